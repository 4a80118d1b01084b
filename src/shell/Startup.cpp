#include "Startup.h"

#include "data/AtomicFile.h"
#include "data/DataError.h"
#include "data/ErrorText.h"
#include "data/ReferenceLists.h"
#include "formats/rtf/RtfReader.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTextDocument>
#include <QThread>
#include <QtEndian>

#include <limits>
#include <system_error>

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

quint16 le16(const QByteArray& bytes, int at)
{
    return qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(bytes.constData()) + at);
}

quint32 le32(const QByteArray& bytes, int at)
{
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(bytes.constData()) + at);
}

// Whether a BMP file holds all the pixel data its header announces. The
// toolkit's reader fills a picture cut short with whatever the memory held
// and reports success, so the check is made here. Files that are not BMP,
// or whose header does not allow the check, are left to the reader.
bool bmpComplete(QIODevice& file)
{
    const QByteArray head = file.peek(54);
    if (head.size() < 26 || !head.startsWith("BM"))
        return true;
    const qint64 dataStart = le32(head, 10);
    const quint32 infoSize = le32(head, 14);
    qint64 width = 0, height = 0;
    quint32 bits = 0, compression = 0, imageSize = 0;
    if (infoSize == 12) { // the old OS/2 header
        width = le16(head, 18);
        height = le16(head, 20);
        bits = le16(head, 24);
    } else if (infoSize >= 40 && head.size() >= 54) {
        width = qint32(le32(head, 18));
        height = qint32(le32(head, 22));
        bits = le16(head, 28);
        compression = le32(head, 30);
        imageSize = le32(head, 34);
    } else {
        return true;
    }
    qint64 dataSize = 0;
    if (compression == 0 || compression == 3 || compression == 6) { // uncompressed rows
        const qint64 rowBytes = (qAbs(width) * bits + 31) / 32 * 4;
        if (rowBytes > 0 && qAbs(height) > std::numeric_limits<qint64>::max() / 4 / rowBytes)
            return false; // more than any file could hold
        dataSize = rowBytes * qAbs(height);
    } else {
        dataSize = imageSize; // run-length data: the header's own count, when it gives one
    }
    return file.size() >= dataStart + dataSize;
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

} // namespace

void readStartupPicture(const QString& path, QImage& picture, QStringList& errors)
{
    if (!QFileInfo::exists(path))
        return;
    // Read as a file only: a named pipe put there would hold the start for good.
    QByteArray bytes;
    QString error;
    if (!readWholeFile(path, bytes, &error)) {
        errors.append(unreadable(path, error));
        return;
    }
    QBuffer file(&bytes);
    file.open(QIODevice::ReadOnly);
    if (!bmpComplete(file)) {
        // Worded as the reader words a picture whose data it cannot read.
        errors.append(unreadable(path, withOriginalText(QStringLiteral("Картинка повреждена"),
                                                        QCoreApplication::translate("QImageReader",
                                                                                    "Unable to read image data"))));
        return;
    }
    QImageReader reader(&file);
    if (!reader.read(&picture)) {
        picture = QImage();
        errors.append(unreadable(path, pictureProblem(reader)));
    }
}

StartupFiles loadStartupFiles(const QString& programFolder)
{
    StartupFiles files;
    const QDir dir(QDir(programFolder).filePath(QStringLiteral("Files")));

    readStartupPicture(dir.filePath(QStringLiteral("back_text_1.bmp")), files.backText1, files.errors);
    readStartupPicture(dir.filePath(QStringLiteral("back_text_2.bmp")), files.backText2, files.errors);

    for (int i = 0; i < 4; ++i) {
        const QString path = dir.filePath(QStringLiteral("instr_%1.rtf").arg(i + 1));
        if (!QFileInfo::exists(path))
            continue;
        QByteArray bytes;
        QString error;
        if (!readWholeFile(path, bytes, &error)) {
            files.errors.append(unreadable(path, error));
            continue;
        }
        auto doc = std::make_unique<QTextDocument>();
        if (!rtf::readRtf(bytes, *doc, &error)) {
            files.errors.append(unreadable(path, error));
            continue;
        }
        files.instructions[i] = std::move(doc);
    }

    readStartupPicture(dir.filePath(QStringLiteral("logo.png")), files.logo, files.errors);

    try {
        const ReferenceLists lists = loadReferenceLists(programFolder);
        files.subjects = lists.subjects;
        files.districts = lists.districts;
        files.schools = lists.schools;
        if (lists.damage)
            files.warnings.append(textDamageWarning(referenceListsPath(programFolder), lists.damage));
    } catch (const DataError& e) {
        files.errors.append(e.message());
    }
    try {
        if (const std::optional<SiteConfig> site = readSiteConfig(programFolder)) {
            files.hasSiteConfig = true;
            files.school = site->school;
            files.district = site->area;
            if (site->damage)
                files.warnings.append(textDamageWarning(siteConfigPath(programFolder), site->damage));
        }
    } catch (const DataError& e) {
        files.errors.append(e.message());
    }
    readStartupPicture(dir.filePath(QStringLiteral("dev_logo.png")), files.devLogo, files.errors);
    return files;
}

std::future<StartupFiles> loadStartupFilesInBackground(const QString& programFolder)
{
    QThread* const receiver = QThread::currentThread();
    auto load = [programFolder, receiver] {
        StartupFiles files = loadStartupFiles(programFolder);
        for (const std::unique_ptr<QTextDocument>& doc : files.instructions)
            if (doc)
                doc->moveToThread(receiver);
        return files;
    };
    try {
        return std::async(std::launch::async, load);
    } catch (const std::system_error&) {
        // No thread to be had (a process limit): read them when asked.
        return std::async(std::launch::deferred, load);
    }
}

} // namespace limentor
