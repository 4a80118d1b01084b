/*
 * Builds a report in a blank package with WordDocument (two headings, a paragraph holding a tab
 * and a line break, an 80-row table and two PNG pictures), then checks the saved file with outside
 * readers: python-docx with lxml, and LibreOffice Writer through the program's convertWithOffice.
 * writeReport is the shared builder: text pieces go into the WordDocument, pictures also go into
 * the Package, and the document XML is written back into the main part before saving. Two more
 * tests check that data which is not a usable PNG is refused without adding word/media/image1.png,
 * and that pieces appended to XML made elsewhere land before its sectPr.
 */
#include "DocxFixture.h"
#include "formats/docx/DocxConversion.h"
#include "formats/docx/DocxPackage.h"
#include "formats/docx/WordDocument.h"

#include "support/TestSupport.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace limentor;
using namespace limentor::docx;

namespace {

// Fills an RGB32 image with one colour and encodes it as PNG into the returned array through a
// QBuffer. Its pixel size drives the EMU sizes that the first test expects.
QByteArray png(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Rows are numbered from 1 and hold the label, i and count − i, so with count 80 the last row is
// {"Блок 80", "80", "0"}, found at index 80 once the header row comes first.
QList<QStringList> blockRows(int count)
{
    QList<QStringList> rows;
    for (int i = 1; i <= count; ++i)
        rows.append({QStringLiteral("Блок %1").arg(i), QString::number(i), QString::number(count - i)});
    return rows;
}

// Three columns, while writeReport passes only two widths, so the width of the third has to be
// derived.
const QStringList kHeader{QStringLiteral("Блок"), QStringLiteral("Владеет"), QStringLiteral("Не владеет")};

// A report of every kind of piece, written to `path`.
void writeReport(const QString& path, const QByteArray& picture, const QByteArray& widePicture)
{
    // appendPicture also needs the package, because the picture bytes are stored there. The
    // document text reaches the saved file only through setPart, after every append.
    Package package = Package::blank();
    WordDocument doc(package.part(package.mainPart(), kMaxMainPartBytes));
    // A heading level is expected to read back as style "Heading 1" with outlineLvl 0, while
    // naming the style id on its own gives "Heading 2" with no outline level.
    doc.appendParagraph(QStringLiteral("Отчёт по району"), {.headingLevel = 1});
    doc.appendParagraph(QStringLiteral("Школы\tи\nпедагоги"));
    doc.appendParagraph(QStringLiteral("Блоки"), {.styleId = QStringLiteral("Heading2"), .bold = true});
    doc.appendTable(kHeader, blockRows(80), {4000, 2000});
    doc.appendPicture(package, picture, QStringLiteral("Диаграмма \"блоки\""));
    doc.appendPicture(package, widePicture, QStringLiteral("Широкая"));
    package.setPart(package.mainPart(), doc.toXml());
    // ASSERT_TRUE in a void helper only returns from the helper, so the calling test goes on and
    // then fails at the reader.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(package.save());
}

// What python-docx and lxml find in a report.
const char* kReadReport = R"PY(
import sys, json, zipfile, hashlib
import docx
from lxml import etree
W = '{http://schemas.openxmlformats.org/wordprocessingml/2006/main}'
d = docx.Document(sys.argv[1])
body = d.element.body
t = d.tables[0]
rows = t._tbl.findall(W + 'tr')
print(json.dumps({
    'paragraphs': [[p.text, p.style.name] for p in d.paragraphs if p.text],
    'outline': [p._p.find(W + 'pPr/' + W + 'outlineLvl').get(W + 'val') if p._p.find(W + 'pPr/' + W + 'outlineLvl') is not None else ''
                for p in d.paragraphs if p.text],
    'rows': [[c.text for c in r.cells] for r in t.rows],
    'repeated': [r.find(W + 'trPr/' + W + 'tblHeader') is not None for r in rows],
    'widths': [int(g.get(W + 'w')) for g in t._tbl.findall(W + 'tblGrid/' + W + 'gridCol')],
    'shapes': [[s.width, s.height] for s in d.inline_shapes],
    'images': [hashlib.sha256(r.target_part.blob).hexdigest() for r in d.part.rels.values() if 'image' in r.reltype],
    'descriptions': [e.get('descr') for e in body.iter('{http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing}docPr')],
    'last': etree.QName(body[-1]).localname,
}))
)PY";

} // namespace

// The Python script prints one JSON object. Its paragraphs and outline lists skip empty
// paragraphs, so they hold only the three text paragraphs.
TEST(WordDocument, ReportPiecesReadBackAsHeadingsTablesAndPictures)
{
    LIMENTOR_REQUIRE_READER(test::pythonHasModule(QStringLiteral("docx")), "python3-docx");
    test::TempFolder dir;
    const QByteArray red = png(400, 200, qRgb(255, 0, 0));
    const QByteArray wide = png(2000, 500, qRgb(0, 0, 255));
    writeReport(dir.file(QStringLiteral("report.docx")), red, wide);

    QString out, err;
    ASSERT_EQ(test::runPython(QString::fromUtf8(kReadReport), {dir.file(QStringLiteral("report.docx"))}, &out, &err), 0)
        << err.toStdString();
    const QJsonObject r = QJsonDocument::fromJson(out.toUtf8()).object();
    EXPECT_EQ(r["paragraphs"].toArray(),
              (QJsonArray{QJsonArray{"Отчёт по району", "Heading 1"}, QJsonArray{"Школы\tи\nпедагоги", "Normal"},
                          QJsonArray{"Блоки", "Heading 2"}}));
    EXPECT_EQ(r["outline"].toArray(), (QJsonArray{"0", "", ""}));

    // The grid widths checked below are 4000, 2000 and (11906 − 2 × 1134) / 3 = 9638 / 3 = 3212
    // twips, with the integer division dropping .67.
    const QJsonArray rows = r["rows"].toArray();
    // 81 rows: the header plus the 80 rows from blockRows(80).
    ASSERT_EQ(rows.size(), 81);
    EXPECT_EQ(rows[0].toArray(), QJsonArray::fromStringList(kHeader));
    EXPECT_EQ(rows[80].toArray(), (QJsonArray{"Блок 80", "80", "0"}));
    // Only the header row repeats on every page.
    QJsonArray repeated{true};
    // Entry 0 is the header and is true; the 80 data rows follow as false.
    for (int i = 0; i < 80; ++i)
        repeated.append(false);
    EXPECT_EQ(r["repeated"].toArray(), repeated);
    // A column without a width shares what is left of the text width.
    EXPECT_EQ(r["widths"].toArray(), (QJsonArray{4000, 2000, (11906 - 2 * 1134) / 3}));

    // 96 dots per inch; the wide picture is scaled down to the text width.
    const qint64 textWidth = qint64(11906 - 2 * 1134) * 635;
    // 9525 EMU per pixel at 96 dpi: 400 × 9525 = 3,810,000. The wide picture would be 19,050,000
    // EMU, more than the text width 9638 × 635 = 6,120,130 EMU, so it shrinks to that width with
    // height 6,120,130 × 500 / 2000 = 1,530,032.
    EXPECT_EQ(r["shapes"].toArray(),
              (QJsonArray{QJsonArray{400 * 9525, 200 * 9525}, QJsonArray{textWidth, textWidth * 500 / 2000}}));
    const auto sha = [](const QByteArray& b) {
        return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex());
    };
    // The script gathers relationships, so image order is not tied to insertion order. Both lists
    // are sorted and compared by SHA-256.
    QStringList images;
    for (const QJsonValue& v : r["images"].toArray())
        images.append(v.toString());
    images.sort();
    QStringList expected{sha(red), sha(wide)};
    expected.sort();
    EXPECT_EQ(images, expected);
    // The quotes in the first description must survive as the docPr descr attribute.
    EXPECT_EQ(r["descriptions"].toArray(), (QJsonArray{"Диаграмма \"блоки\"", "Широкая"}));
    // The section properties stay the body's last element.
    EXPECT_EQ(r["last"].toString(), QStringLiteral("sectPr"));
}

TEST(WordDocument, LibreOfficeRepeatsTheHeaderRowAndShowsThePictures)
{
    // An empty path means no Writer was found, and the test is handed to LIMENTOR_REQUIRE_READER.
    const QString writer = test::soffice(test::Office::Writer);
    LIMENTOR_REQUIRE_READER(!writer.isEmpty(), "LibreOffice Writer (libreoffice-writer-nogui)");
    test::TempFolder dir;
    writeReport(dir.file(QStringLiteral("report.docx")), png(40, 20, qRgb(255, 0, 0)), png(60, 30, qRgb(0, 0, 255)));
    // Through the program's own conversion, as a report on paper goes.
    QString flatPath, pdfPath;
    // Flat ODF (fodt) is one XML file, so header rows and embedded images can be found by plain
    // text search; the PDF is used to count pages.
    ASSERT_NO_THROW(flatPath = convertWithOffice(writer, dir.file(QStringLiteral("report.docx")), QStringLiteral("fodt"),
                                                 dir.file(QStringLiteral("fodt"))));
    ASSERT_NO_THROW(pdfPath = convertWithOffice(writer, dir.file(QStringLiteral("report.docx")), QStringLiteral("pdf"),
                                                dir.file(QStringLiteral("pdf"))));
    QFile flatFile(flatPath);
    ASSERT_TRUE(flatFile.open(QIODevice::ReadOnly));
    const QString flat = QString::fromUtf8(flatFile.readAll());
    const qsizetype headerRows = flat.indexOf(QStringLiteral("<table:table-header-rows>"));
    ASSERT_GE(headerRows, 0) << "no repeated header row";
    // Takes the text from the opening header-rows tag up to its closing tag.
    const QString header = flat.mid(headerRows, flat.indexOf(QStringLiteral("</table:table-header-rows>")) - headerRows);
    EXPECT_TRUE(header.contains(QStringLiteral("Не владеет")));
    // "Блок 1<" matches only the first data row's cell text followed by a tag. It matches neither
    // the header cell "Блок" nor "Блок 10".
    EXPECT_FALSE(header.contains(QStringLiteral("Блок 1<")));
    // Both pictures must be embedded in the flat file as binary data, one image element each.
    EXPECT_EQ(flat.count(QStringLiteral("<draw:image")), 2);
    EXPECT_EQ(flat.count(QStringLiteral("<office:binary-data>")), 2);

    // 80 rows run onto a second page.
    QFile pdf(pdfPath);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF-"));
    // "/Type/Page" also matches inside every "/Type/Pages", so those are subtracted to count pages
    // alone: at least 2.
    EXPECT_GE(bytes.count("/Type/Page") - bytes.count("/Type/Pages"), 2);
}

TEST(WordDocument, PictureThatIsNoPngIsRefused)
{
    QByteArray zeroWide = png(10, 10, qRgb(0, 0, 0));
    // Bytes 16–19 of a PNG are the IHDR width, so this image keeps a valid signature but declares
    // width 0.
    zeroWide.replace(16, 4, QByteArray(4, '\0'));
    // The cases are a GIF header, a PNG cut to its first 20 bytes (IHDR cut short), the zero-width
    // PNG, and empty data.
    const QByteArray cases[] = {QByteArray("GIF89a\x01\x00\x01\x00", 10), png(10, 10, 0).left(20), zeroWide, {}};
    for (const QByteArray& bytes : cases) {
        Package package = Package::blank();
        WordDocument doc(package.part(package.mainPart(), kMaxMainPartBytes));
        EXPECT_THROW(doc.appendPicture(package, bytes, QString()), Error);
        // A refused picture must leave nothing in the package.
        EXPECT_FALSE(package.hasPart(QStringLiteral("word/media/image1.png")));
    }
}

TEST(WordDocument, PiecesGoBeforeTheSectionOfATemplate)
{
    // A document made elsewhere: its own namespaces, a body ending in its section.
    const QByteArray xml =
        "<?xml version=\"1.0\"?><w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
        "<w:body><w:p><w:r><w:t>Шапка</w:t></w:r></w:p><w:sectPr><w:pgSz w:w=\"16838\" w:h=\"11906\"/></w:sectPr>"
        "</w:body></w:document>";
    // Built straight from XML bytes that carry their own namespace declaration and end the body
    // with a landscape sectPr.
    WordDocument doc(xml);
    doc.appendParagraph(QStringLiteral("Итог"), {.bold = true});
    // An empty header list must produce no header row; the row is a single data row.
    doc.appendTable({}, {{QStringLiteral("a"), QStringLiteral("b")}});
    const QString written = QString::fromUtf8(doc.toXml());
    // The sectPr must still follow both appended pieces.
    const qsizetype section = written.indexOf(QStringLiteral("<w:sectPr>"));
    EXPECT_GT(section, written.indexOf(QStringLiteral("Итог")));
    EXPECT_GT(section, written.indexOf(QStringLiteral("<w:tbl>")));
    EXPECT_TRUE(written.contains(QStringLiteral("<w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">Итог</w:t></w:r>")))
        << written.toStdString();
    EXPECT_FALSE(written.contains(QStringLiteral("tblHeader"))) << "no header row was asked for";
    // The w prefix already declared on the root is reused and not declared again.
    EXPECT_EQ(written.count(QStringLiteral("xmlns:w=")), 1);
}
