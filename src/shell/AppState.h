#pragma once

#include <QDir>
#include <QString>

namespace limentor {

// The state that every page shares; the main window holds the one instance.
struct AppState {
    QString programFolder;      // folder of the executable, no trailing separator
    QString currentTeacherFile; // empty: none
    QString printTemplateName;  // from the last loaded teacher file; never reset
    int currentBlockId = 1;
    int currentResultId = 0;

    // A path under the program folder, built with the platform's separator.
    QString path(const QString& relative) const
    {
        return QDir::toNativeSeparators(QDir(programFolder).filePath(relative));
    }
    QString filesPath(const QString& name) const { return path(QStringLiteral("Files/") + name); }
    QString templatePath() const { return filesPath(QStringLiteral("DefaultSettings.xml")); }
    QString registerPath() const { return filesPath(QStringLiteral("AnalysisData.xml")); }
    QString registerCopyPath(int id) const
    {
        return filesPath(QStringLiteral("results/%1.xml").arg(id));
    }
};

} // namespace limentor
