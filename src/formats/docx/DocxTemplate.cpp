/*
 * Turns a print template into a filled Word document. fillTemplate checks the path, openOrConvert
 * reads the file under a size cap and opens it as a Word package, falling back to a LibreOffice
 * conversion in a temporary folder. fillPackage fills the bookmarks and the "TABL" table in the
 * main part and saves the archive, and writeResult writes it atomically. Every Error and lack of
 * memory ends as the text fillTemplate returns; an empty text means success.
 */
#include "formats/docx/DocxTemplate.h"

#include "data/AtomicFile.h"
#include "data/ErrorText.h"
#include "formats/docx/DocxPackage.h"
#include "formats/docx/WordDocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <new>
#include <optional>

namespace limentor::docx {

namespace {

QString nativePath(const QString& path) { return QDir::toNativeSeparators(path); }

QString damagedText(const QString& path, const QString& detail)
{
    return QStringLiteral("Шаблон печати %1 повреждён или не является документом Word (.docx): %2.")
        .arg(nativePath(path), detail);
}

QByteArray readTemplate(const QString& path)
{
    // A named pipe or a device at the template's name is never opened (it would not end).
    if (QFileInfo::exists(path) && !QFileInfo(path).isFile())
        fail(QStringLiteral("Не удалось прочитать шаблон печати: %1").arg(notAFileText(path)));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Не удалось прочитать шаблон печати %1: %2").arg(nativePath(path), describeFileError(file)));
    // The size is checked before readAll, so a file over kMaxPackageBytes (256 MB) is never
    // loaded.
    if (file.size() > kMaxPackageBytes)
        fail(QStringLiteral("Шаблон печати %1 слишком велик (больше %2 МБ).")
                 .arg(nativePath(path))
                 .arg(kMaxPackageBytes / (1024 * 1024)));
    QByteArray bytes = file.readAll();
    // readAll can stop early on a read error; the file's error state tells that apart from a full
    // read.
    if (file.error() != QFileDevice::NoError)
        fail(QStringLiteral("Не удалось прочитать шаблон печати %1: %2").arg(nativePath(path), describeFileError(file)));
    return bytes;
}

// The template as a Word package; `shownPath` is the file the user named.
std::optional<Package> openTemplate(const QString& file, const QString& shownPath)
{
    QByteArray bytes = readTemplate(file);
    try {
        // Another format passes through as nullopt; a damaged package is reported under shownPath,
        // so a converted copy is named as the user's file.
        return Package::open(std::move(bytes));
    } catch (const Error& e) {
        fail(damagedText(shownPath, e.message));
    }
}

// The conversion folder is created in the caller's optional, which keeps it until fillTemplate
// returns.
Package openOrConvert(const QString& path, std::optional<QTemporaryDir>& work)
{
    if (std::optional<Package> package = openTemplate(path, path))
        return std::move(*package);
    const QString suffix = QFileInfo(path).suffix().toLower();
    // A .docx or .dotx that did not open as a Word package is refused here rather than sent to
    // LibreOffice.
    if (!isConvertibleToDocx(path) || suffix == QLatin1String("docx") || suffix == QLatin1String("dotx"))
        fail(QStringLiteral("Шаблон печати %1 не является документом Word (.docx). Сохраните шаблон в формате .docx.")
                 .arg(nativePath(path)));
    const QString soffice = findOfficeConverter();
    if (soffice.isEmpty())
        fail(QStringLiteral("Шаблон печати %1 сохранён не в формате документа Word (.docx), а LibreOffice, "
                            "который мог бы его преобразовать, не установлен. Сохраните шаблон в формате .docx.")
                 .arg(nativePath(path)));
    work.emplace();
    if (!work->isValid())
        fail(QStringLiteral("Не удалось создать временную папку: %1").arg(describeSystemError(work->errorString())));
    QString converted;
    try {
        converted = convertWithOffice(soffice, path, QStringLiteral("docx"), work->path());
    } catch (const Error& e) {
        fail(QStringLiteral("Не удалось преобразовать шаблон печати %1 в формат .docx с помощью LibreOffice: %2")
                 .arg(nativePath(path), e.message));
    }
    // The converted file is read and opened under the same rules; a result that is still not a
    // Word package fails below.
    if (std::optional<Package> package = openTemplate(converted, path))
        return std::move(*package);
    fail(QStringLiteral("LibreOffice не смог преобразовать шаблон печати %1 в документ Word (.docx).")
             .arg(nativePath(path)));
}

QByteArray fillPackage(Package& package, const FillRequest& request)
{
    const QString main = package.mainPart();
    std::optional<WordDocument> document;
    try {
        // The main part is read under the larger main-part limit; parse errors and the switch from
        // template to document are reported as a damaged template.
        document.emplace(package.part(main, kMaxMainPartBytes), main);
        if (package.isTemplate())
            package.declareMainPartDocument();
    } catch (const Error& e) {
        fail(damagedText(request.templatePath, e.message));
    }
    // Errors from filling and from setPart are not rewrapped here; fillTemplate returns their
    // message as it stands.
    for (const auto& [name, text] : request.bookmarks)
        document->fillBookmark(name, text);
    document->fillTable(QStringLiteral("TABL"), request.rows, kPlanColumns);
    package.setPart(main, document->toXml());
    try {
        return package.save();
    } catch (const Error& e) {
        fail(QStringLiteral("Не удалось собрать документ из шаблона печати %1: %2")
                 .arg(nativePath(request.templatePath), e.message));
    }
}

void writeResult(const QString& path, const QByteArray& bytes)
{
    // Written beside the target and renamed over it only when complete and checked.
    const QString error = writeFileAtomically(path, bytes);
    if (!error.isEmpty())
        fail(QStringLiteral("Не удалось записать документ %1: %2").arg(nativePath(path), error));
}

} // namespace

QString fillTemplate(const FillRequest& request)
{
    try {
        const QString& path = request.templatePath;
        // An empty path or anything other than a regular file is reported as not found.
        if (path.isEmpty() || !QFileInfo(path).isFile())
            fail(QStringLiteral("Файл шаблона печати не найден: %1").arg(nativePath(path)));
        std::optional<QTemporaryDir> work; // a converted template lives there
        Package package = openOrConvert(path, work);
        writeResult(request.outputPath, fillPackage(package, request));
        return {};
    } catch (const Error& e) {
        return e.message;
    } catch (const std::bad_alloc&) {
        return QStringLiteral("Недостаточно памяти для заполнения шаблона печати.");
    }
}

} // namespace limentor::docx
