#include "SaveFolders.h"

#include "WinRegistryUnit.h"

#include <QDir>
#include <QFileInfo>

namespace limentor {

namespace {

const QString kSection = QStringLiteral("Norvelle");

QString settingName(SaveKind kind)
{
    return kind == SaveKind::Report ? QStringLiteral("ReportFolder") : QStringLiteral("ExportFolder");
}

} // namespace

QString saveFolder(SaveKind kind, const QString& defaultFolder)
{
    QString folder;
    if (ReadSetting(2, kSection, settingName(kind), folder) && !folder.isEmpty() && QFileInfo(folder).isDir())
        return folder;
    return defaultFolder;
}

void rememberSaveFolder(SaveKind kind, const QString& savedPath)
{
    const QString folder = QFileInfo(savedPath).absolutePath();
    if (!folder.isEmpty())
        WriteSetting(2, kSection, settingName(kind), QDir::toNativeSeparators(folder));
}

} // namespace limentor
