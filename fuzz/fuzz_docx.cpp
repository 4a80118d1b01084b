// Arbitrary bytes as the print template, filled with the teacher's data and a
// plan of two records. What a successful fill writes must itself be a template
// that fills again. Bytes that are no zip archive are also tried as the main
// document part of an otherwise valid package, so that the editing of the
// document is reached without first having to forge an archive.
#include "formats/docx/DocxTemplate.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <zip.h>

#include <cstdint>
#include <cstdlib>

namespace {

QTemporaryDir* workDir = nullptr;

QString fill(const QString& from, const QString& to, const QList<QStringList>& rows)
{
    return limentor::docx::fillTemplate({from, to,
                                         {{QStringLiteral("FIO"), QStringLiteral("Иванова Мария Петровна")},
                                          {QStringLiteral("DISC"), QStringLiteral("Математика\tи\nинформатика")},
                                          {QStringLiteral("DT_NOW"), QStringLiteral("01.09.2024")},
                                          {QStringLiteral("DT_NEXT"), QString()}},
                                         rows});
}

// A package around the given main part.
QByteArray packageAround(const QByteArray& document)
{
    static const QByteArray types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/word/document.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";
    static const QByteArray rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"word/document.xml\"/></Relationships>";
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(target);
    zip_t* zip = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    if (!zip)
        abort();
    const QByteArray* parts[] = {&types, &rels, &document};
    const char* names[] = {"[Content_Types].xml", "_rels/.rels", "word/document.xml"};
    for (int i = 0; i < 3; ++i) {
        zip_source_t* s = zip_source_buffer(zip, parts[i]->constData(), zip_uint64_t(parts[i]->size()), 0);
        if (!s || zip_file_add(zip, names[i], s, 0) < 0)
            abort();
    }
    if (zip_close(zip) != 0 || zip_source_open(target) != 0)
        abort();
    zip_source_seek(target, 0, SEEK_END);
    QByteArray bytes(qsizetype(zip_source_tell(target)), Qt::Uninitialized);
    zip_source_seek(target, 0, SEEK_SET);
    if (zip_source_read(target, bytes.data(), zip_uint64_t(bytes.size())) != bytes.size())
        abort();
    zip_source_close(target);
    zip_source_free(target);
    zip_error_fini(&error);
    return bytes;
}

void check(const QByteArray& templateBytes)
{
    const QDir dir(workDir->path());
    const QString templatePath = dir.filePath(QStringLiteral("template.docx"));
    const QString outputPath = dir.filePath(QStringLiteral("out.docx"));
    const QString againPath = dir.filePath(QStringLiteral("again.docx"));
    QFile::remove(outputPath);
    QFile::remove(againPath);
    {
        QFile file(templatePath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            abort();
        file.write(templateBytes);
    }
    const QList<QStringList> rows{
        {QStringLiteral("Тема 1"), QStringLiteral("Курсы"), QStringLiteral("36"), QStringLiteral("Удостоверение"),
         QStringLiteral("2025"), QString()},
        {QStringLiteral("Тема 2"), QString(), QString(), QString(), QStringLiteral("2026"), QStringLiteral("нет")}};
    const QString error = fill(templatePath, outputPath, rows);
    if (!error.isEmpty()) {
        if (QFile::exists(outputPath))
            abort(); // a failed fill writes nothing
        return;
    }
    if (!fill(outputPath, againPath, {}).isEmpty())
        abort(); // the filled document is a valid template again
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    workDir = new QTemporaryDir();
    if (!workDir->isValid())
        abort();
    // Templates in other formats would start LibreOffice: never while fuzzing.
    limentor::docx::setConverterLookupForTests([] { return QString(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    check(bytes);
    if (!bytes.startsWith("PK"))
        check(packageAround(bytes));
    return 0;
}
