#include "Startup.h"

#include "data/DataError.h"
#include "data/ErrorText.h"
#include "data/ReferenceLists.h"
#include "formats/RtfReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTextDocument>

namespace limentor {

StartupFiles::StartupFiles() = default;
StartupFiles::~StartupFiles() = default;
StartupFiles::StartupFiles(StartupFiles&&) noexcept = default;
StartupFiles& StartupFiles::operator=(StartupFiles&&) noexcept = default;

namespace {

QString unreadable(const QString& path, const QString& reason)
{
    return QStringLiteral("Не удалось загрузить файл %1: %2").arg(QDir::toNativeSeparators(path), reason);
}

// Why a picture could not be read, in Russian, with the reader's own text.
QString pictureProblem(const QImageReader& reader)
{
    switch (reader.error()) {
    case QImageReader::DeviceError: return describeSystemError(reader.errorString());
    case QImageReader::FileNotFoundError:
        return withOriginalText(QStringLiteral("Файл не найден"), reader.errorString());
    case QImageReader::UnsupportedFormatError:
        return withOriginalText(QStringLiteral("Формат картинки не поддерживается"), reader.errorString());
    case QImageReader::InvalidDataError:
        return withOriginalText(QStringLiteral("Картинка повреждена"), reader.errorString());
    case QImageReader::UnknownError: break;
    }
    return withOriginalText(QStringLiteral("Картинку не удалось прочитать"), reader.errorString());
}

void loadPicture(const QString& path, QImage& picture, QStringList& errors)
{
    if (!QFileInfo::exists(path))
        return;
    QImageReader reader(path);
    if (!reader.read(&picture)) {
        picture = QImage();
        errors.append(unreadable(path, pictureProblem(reader)));
    }
}

} // namespace

StartupFiles loadStartupFiles(const QString& programFolder)
{
    StartupFiles files;
    const QDir dir(QDir(programFolder).filePath(QStringLiteral("Files")));

    loadPicture(dir.filePath(QStringLiteral("back_text_1.bmp")), files.backText1, files.errors);
    loadPicture(dir.filePath(QStringLiteral("back_text_2.bmp")), files.backText2, files.errors);

    for (int i = 0; i < 4; ++i) {
        const QString path = dir.filePath(QStringLiteral("instr_%1.rtf").arg(i + 1));
        if (!QFileInfo::exists(path))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            files.errors.append(unreadable(path, describeFileError(file)));
            continue;
        }
        auto doc = std::make_unique<QTextDocument>();
        QString error;
        if (!rtf::readRtf(file.readAll(), *doc, &error)) {
            files.errors.append(unreadable(path, error));
            continue;
        }
        files.instructions[i] = std::move(doc);
    }

    loadPicture(dir.filePath(QStringLiteral("logo.png")), files.logo, files.errors);

    try {
        const ReferenceLists lists = loadReferenceLists(programFolder);
        files.subjects = lists.subjects;
        files.districts = lists.districts;
        files.schools = lists.schools;
    } catch (const DataError& e) {
        files.errors.append(e.message());
    }
    try {
        if (const std::optional<SiteConfig> site = readSiteConfig(programFolder)) {
            files.hasSiteConfig = true;
            files.school = site->school;
            files.district = site->area;
        }
    } catch (const DataError& e) {
        files.errors.append(e.message());
    }
    return files;
}

} // namespace limentor
