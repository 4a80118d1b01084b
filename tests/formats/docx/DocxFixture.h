/*
 * Builds small Word packages for the .docx tests and writes them to disk as zip archives through
 * libzip. writeDocx first makes a default list of Part entries: content types, root relationships,
 * a main document that wraps the given body, the document's relationships, styles and a fake PNG.
 * Entries the caller passes then replace default entries of the same name or are added after them,
 * and every entry goes into the archive in list order. The two content-type constants let a test
 * declare the main part as either a document or a template. PrintTo lets gtest print QString
 * values in failure messages.
 */
#pragma once

// Word packages written part by part for the .docx tests.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <gtest/gtest.h>
#include <zip.h>

#include <ostream>

// Readable failure output for Qt strings.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace limentor::test::docx {

// Written into the Override for /word/document.xml unless the caller passes another main type,
// such as kTemplateType to declare a template.
inline const QString kDocumentType =
    QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml");
inline const QString kTemplateType =
    QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml");

// One archive entry, identified by its path inside the package.
struct Part {
    QString name;
    QByteArray data;
    // True writes the entry uncompressed with ZIP_CM_STORE, and false deflates it. The default
    // fake PNG sets it so that tests can check that copied parts keep their compression method.
    bool stored = false;
};

// Writes a minimal package with the body given, plus a few other parts so that
// their copying can be checked; parts of the same name are replaced, others added.
inline void writeDocx(const QString& path, const QString& body, const QString& mainType = kDocumentType,
                      const QList<Part>& replaceParts = {})
{
    // The body is spliced in raw by QString::arg, with no escaping, so it must already be
    // well-formed WordprocessingML. The page width of 11906 twips is 11906 / 1440 ≈ 8.27 in, which
    // is about 210 mm.
    const QString documentXml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
        "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
        "xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\" mc:Ignorable=\"w14\">"
        "<w:body>%1<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr></w:body></w:document>")
                                    .arg(body);
    // Tests index the listed archive entries by position, so this order matters: 0 content types,
    // 1 root rels, 2 document, 3 document rels, 4 styles, 5 image. The image holds 28 bytes: the
    // 8-byte PNG signature followed by 20 characters of text.
    QList<Part> parts{
        {QStringLiteral("[Content_Types].xml"),
         QStringLiteral(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
             "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
             "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
             "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
             "<Default Extension=\"png\" ContentType=\"image/png\"/>"
             "<Override PartName=\"/word/document.xml\" ContentType=\"%1\"/>"
             "<Override PartName=\"/word/styles.xml\" "
             "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
             "</Types>")
             .arg(mainType)
             .toUtf8()},
        {QStringLiteral("_rels/.rels"),
         QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                    "<Relationship Id=\"rId1\" "
                    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                    "Target=\"word/document.xml\"/></Relationships>")},
        {QStringLiteral("word/document.xml"), documentXml.toUtf8()},
        {QStringLiteral("word/_rels/document.xml.rels"),
         QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                    "<Relationship Id=\"rId1\" "
                    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
                    "Target=\"styles.xml\"/></Relationships>")},
        {QStringLiteral("word/styles.xml"),
         QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                    "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                    "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
                    "</w:style></w:styles>")},
        {QStringLiteral("word/media/image1.png"), QByteArray("\x89PNG\r\n\x1a\nnot really a picture", 28), true},
    };
    // Names match exactly, so the comparison is case-sensitive. "WORD/document.XML" is therefore
    // appended as a second entry instead of replacing word/document.xml. Unmatched parts are
    // appended in the order given.
    for (const Part& r : replaceParts) {
        bool found = false;
        for (Part& p : parts)
            if (p.name == r.name) {
                // The whole Part is copied, including stored, so a replacement is deflated unless
                // it asks to be stored.
                p = r;
                found = true;
            }
        if (!found)
            parts.append(r);
    }
    int error = 0;
    // ZIP_TRUNCATE discards any archive already at path. On failure, error receives the libzip
    // error code.
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // An ASSERT inside a void helper returns only from writeDocx, so the calling test keeps
    // running and must check for itself whether the file exists.
    ASSERT_NE(zip, nullptr);
    for (const Part& p : parts) {
        // With freep 0, libzip neither copies nor frees the buffer and reads it when the archive
        // is closed. That is why parts must stay alive until zip_close below.
        zip_source_t* src = zip_source_buffer(zip, p.data.constData(), zip_uint64_t(p.data.size()), 0);
        const zip_int64_t index = zip_file_add(zip, p.name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0);
        // Compression is set per entry after it is added, using the index that zip_file_add
        // returned.
        zip_set_file_compression(zip, zip_uint64_t(index), p.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    }
    // The archive is actually written here, and the data buffers are read at this point. A nonzero
    // result means the file was not produced.
    ASSERT_EQ(zip_close(zip), 0);
}

} // namespace limentor::test::docx
