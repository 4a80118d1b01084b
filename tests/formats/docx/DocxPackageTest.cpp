/*
 * Tests the Package class from formats/docx: recognising Word packages among other byte streams,
 * refusing part names that point outside the package, saving changed and new parts while copying
 * the others unchanged, size limits on reading a part, and the blank package. Inputs are built
 * with writeDocx in a temporary folder. Saved archives are inspected with Python's zipfile module,
 * so the results are checked by a reader other than Package.
 */
#include "DocxFixture.h"
#include "formats/docx/DocxPackage.h"

#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace limentor;
using namespace limentor::docx;
using namespace limentor::test::docx;

namespace {

// The smallest body used: one table with one cell holding an empty paragraph. Its content does not
// matter to these tests.
const QString kTable = QStringLiteral("<w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl>");

// Writes the package into a temporary folder and returns its bytes, so that test cases can be
// built as plain values.
QByteArray packageBytes(const QString& body, const QString& mainType = kDocumentType, const QList<Part>& parts = {})
{
    test::TempFolder dir;
    writeDocx(dir.file(QStringLiteral("p.docx")), body, mainType, parts);
    return dir.read(QStringLiteral("p.docx"));
}

// Every part of a package: name, compression, compressed size and content.
const char* kListParts = R"PY(
import sys, json, zipfile
z = zipfile.ZipFile(sys.argv[1])
print(json.dumps([[i.filename, i.compress_type, i.compress_size, z.read(i.filename).decode('latin-1')]
                  for i in z.infolist()]))
)PY";

// Each element is [name, compress_type, compress_size, content] in archive order. compress_type is
// 0 for stored and 8 for deflated. The latin-1 decoding maps each byte to one character, so binary
// parts survive the trip through JSON.
QJsonArray listParts(const QString& path)
{
    QString out, err;
    // EXPECT rather than ASSERT, so a failing script still returns. Its empty output parses to an
    // empty array, and the callers' checks then fail.
    EXPECT_EQ(test::runPython(QString::fromUtf8(kListParts), {path}, &out, &err), 0) << err.toStdString();
    return QJsonDocument::fromJson(out.toUtf8()).array();
}

} // namespace

TEST(DocxPackage, OpensWordPackagesAndTellsOtherFormatsApart)
{
    // The root relationship names the main part with a leading slash. The test expects
    // "doc/main.xml" without the slash, so the main part is taken from this target instead of the
    // default location.
    const QByteArray rels = "<?xml version=\"1.0\"?>"
                            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                            "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                            "relationships/officeDocument\" Target=\"/doc/main.xml\"/></Relationships>";
    const QByteArray mainElsewhere =
        "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/><Override PartName=\"/doc/main.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";
    struct Case {
        const char* name;
        QByteArray bytes;
        bool word;
        QString mainPart;
        bool isTemplate;
    };
    // Only Word document and template types open. The macro-enabled type yields no package instead
    // of an error. "[Content_Types]" and "[Other_Parts__]" are both 15 bytes long, so renaming
    // every occurrence keeps the archive's name lengths and offsets valid while removing the
    // content-types part.
    const Case cases[] = {
        {"document", packageBytes(kTable), true, QStringLiteral("word/document.xml"), false},
        {"template", packageBytes(kTable, kTemplateType), true, QStringLiteral("word/document.xml"), true},
        {"main part named by the relationships",
         packageBytes(kTable, kDocumentType,
                      {{QStringLiteral("_rels/.rels"), rels},
                       {QStringLiteral("[Content_Types].xml"), mainElsewhere},
                       {QStringLiteral("doc/main.xml"), QByteArray("<w:document/>")}}),
         true, QStringLiteral("doc/main.xml"), false},
        {"macro-enabled document",
         packageBytes(kTable, QStringLiteral("application/vnd.ms-word.document.macroEnabled.main+xml")), false, {}, false},
        {"no content types (an OpenDocument file)",
         packageBytes(kTable, kDocumentType, {{QStringLiteral("[Content_Types].xml"), {}}}).replace("[Content_Types]",
                                                                                                    "[Other_Parts__]"),
         false, {}, false},
        {"no archive", QByteArray("{\\rtf1 plan}"), false, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Package> package = Package::open(c.bytes);
        // An ASSERT here stops the whole test at the first case whose recognition differs from
        // what is expected.
        ASSERT_EQ(package.has_value(), c.word);
        if (!package)
            continue;
        EXPECT_EQ(package->mainPart(), c.mainPart);
        EXPECT_EQ(package->isTemplate(), c.isTemplate);
        // Upper-casing "word/document.xml" gives "WORD/DOCUMENT.XML", which must still be found.
        EXPECT_TRUE(package->hasPart(c.mainPart.toUpper())) << "part names ignore letter case";
    }
}

TEST(DocxPackage, RefusesPartNamesThatLeaveThePackage)
{
    struct Case {
        const char* name;
        QList<Part> parts;
        QString expected;
    };
    // Each bad name is added as an extra archive entry, and opening must throw an Error with
    // exactly this message. The last case collides with word/document.xml only when letter case is
    // ignored.
    const Case cases[] = {
        {"a parent folder", {{QStringLiteral("word/../../evil.xml"), "<x/>"}},
         QStringLiteral("недопустимое имя части word/../../evil.xml")},
        {"a parent folder, other separator", {{QStringLiteral("media\\..\\..\\evil.png"), "x"}},
         QStringLiteral("недопустимое имя части media\\..\\..\\evil.png")},
        {"an absolute path", {{QStringLiteral("/etc/evil.xml"), "<x/>"}},
         QStringLiteral("недопустимое имя части /etc/evil.xml")},
        {"a drive", {{QStringLiteral("C:evil.xml"), "<x/>"}}, QStringLiteral("недопустимое имя части C:evil.xml")},
        {"one part twice", {{QStringLiteral("WORD/document.XML"), "<x/>"}},
         QStringLiteral("две части с именем WORD/document.XML")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            Package::open(packageBytes(kTable, kDocumentType, c.parts));
            ADD_FAILURE() << "opened";
        } catch (const Error& e) {
            EXPECT_EQ(e.message, c.expected);
        }
    }
    // Names with dots that stay inside are parts like any other.
    EXPECT_TRUE(Package::open(packageBytes(kTable, kDocumentType, {{QStringLiteral("word/media/план..png"), "x"}})));

    // setPart applies its own checks: a parent step, a leading slash, a backslash, an empty
    // segment, a "." segment and an empty name each throw, and no part is left behind.
    std::optional<Package> package = Package::open(packageBytes(kTable));
    ASSERT_TRUE(package);
    for (const QString& name : {QStringLiteral("../x.xml"), QStringLiteral("/x.xml"), QStringLiteral("word\\x.xml"),
                                QStringLiteral("word//x.xml"), QStringLiteral("word/./x.xml"), QString()}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_THROW(package->setPart(name, "x"), Error);
        EXPECT_FALSE(package->hasPart(name));
    }
}

TEST(DocxPackage, WritesChangedAndNewPartsAndCopiesTheRestAsStored)
{
    test::TempFolder dir;
    writeDocx(dir.file(QStringLiteral("in.docx")), kTable);
    std::optional<Package> package = Package::open(dir.read(QStringLiteral("in.docx")));
    ASSERT_TRUE(package);
    package->setPart(QStringLiteral("word/styles.xml"), "<w:styles/>");
    package->setPart(QStringLiteral("word/media/chart1.png"), "png bytes", QStringLiteral("image/png"));
    package->setPart(QStringLiteral("word/notes.txt"), "text", QStringLiteral("text/plain"));
    // chart1.png now exists, so the first free number with this prefix and suffix is 2.
    EXPECT_EQ(package->freePartName(QStringLiteral("word/media"), QStringLiteral("chart"), QStringLiteral(".png")),
              QStringLiteral("word/media/chart2.png"));
    const QString first = package->addRelationship(QStringLiteral("word/document.xml"), QStringLiteral("urn:t/a"),
                                                   QStringLiteral("media/chart1.png"));
    const QString second = package->addRelationship(QStringLiteral("word/document.xml"), QStringLiteral("urn:t/b"),
                                                    QStringLiteral("notes.txt"));
    const QString fresh = package->addRelationship(QStringLiteral("word/notes.txt"), QStringLiteral("urn:t/c"),
                                                   QStringLiteral("styles.xml"));
    // Ids continue after the ids already in document.xml.rels. notes.txt has no relationships part
    // yet, so its numbering starts at rId1, and saving creates word/_rels/notes.txt.rels.
    EXPECT_EQ(first, QStringLiteral("rId2")); // rId1 is the styles'
    EXPECT_EQ(second, QStringLiteral("rId3"));
    EXPECT_EQ(fresh, QStringLiteral("rId1"));
    EXPECT_EQ(package->contentType(QStringLiteral("word/media/chart1.png")), QStringLiteral("image/png"));
    EXPECT_EQ(package->contentType(QStringLiteral("word/notes.txt")), QStringLiteral("text/plain"));
    dir.write(QStringLiteral("out.docx"), package->save());

    const QJsonArray before = listParts(dir.file(QStringLiteral("in.docx")));
    const QJsonArray after = listParts(dir.file(QStringLiteral("out.docx")));
    QStringList names;
    for (const QJsonValue& p : after)
        names.append(p.toArray()[0].toString());
    // Existing parts keep their archive order. New parts follow in the order setPart was called,
    // and the new relationships part comes last.
    EXPECT_EQ(names, (QStringList{"[Content_Types].xml", "_rels/.rels", "word/document.xml",
                                  "word/_rels/document.xml.rels", "word/styles.xml", "word/media/image1.png",
                                  "word/media/chart1.png", "word/notes.txt", "word/_rels/notes.txt.rels"}));
    // Index 0 content types, 3 document rels and 4 styles change. Entries 1, 2 and 5 must match in
    // method, compressed size and content, so the stored image stays stored.
    for (int i : {1, 2, 5}) // untouched: the same bytes, still compressed as they were
        EXPECT_EQ(after[i].toArray(), before[i].toArray()) << names[i].toStdString();
    EXPECT_EQ(after[4].toArray()[3].toString(), QStringLiteral("<w:styles/>"));
    const QString types = after[0].toArray()[3].toString();
    // png has a default type already; the text part needs its own.
    EXPECT_FALSE(types.contains(QStringLiteral("/word/media/chart1.png"))) << types.toStdString();
    EXPECT_TRUE(types.contains(QStringLiteral("<Override PartName=\"/word/notes.txt\" ContentType=\"text/plain\"/>")))
        << types.toStdString();
    const QString rels = after[3].toArray()[3].toString();
    EXPECT_TRUE(rels.contains(QStringLiteral("Id=\"rId2\" Type=\"urn:t/a\" Target=\"media/chart1.png\"")))
        << rels.toStdString();
    // Index 8 is the relationships part created for notes.txt.
    EXPECT_TRUE(after[8].toArray()[3].toString().contains(QStringLiteral("Target=\"styles.xml\"")));

    // What was written opens again with its new parts.
    std::optional<Package> again = Package::open(dir.read(QStringLiteral("out.docx")));
    ASSERT_TRUE(again);
    // Reading the saved archive back proves that the new part was written into it.
    EXPECT_EQ(again->part(QStringLiteral("word/media/chart1.png")), QByteArray("png bytes"));
}

TEST(DocxPackage, PartsAreReadWithinTheirLimit)
{
    // A 3 MiB part is allowed with a 4 MiB limit and must come back whole. With a 2 MiB limit it
    // must throw, and the message names the limit in megabytes.
    std::optional<Package> package = Package::open(
        packageBytes(kTable, kDocumentType, {{QStringLiteral("word/big.bin"), QByteArray(3 * 1024 * 1024, 'a')}}));
    ASSERT_TRUE(package);
    EXPECT_EQ(package->part(QStringLiteral("word/big.bin"), 4 * 1024 * 1024).size(), 3 * 1024 * 1024);
    try {
        package->part(QStringLiteral("word/big.bin"), 2 * 1024 * 1024);
        ADD_FAILURE() << "read beyond the limit";
    } catch (const Error& e) {
        EXPECT_EQ(e.message, QStringLiteral("часть word/big.bin больше 2 МБ"));
    }
    // A missing part throws even with the default limit; it does not return empty bytes.
    EXPECT_THROW(package->part(QStringLiteral("word/missing.xml")), Error);
}

TEST(DocxPackage, BlankPackageIsAnEmptyWordDocumentWithHeadingStyles)
{
    // python-docx reads the blank package here, so the test depends on that module being
    // available.
    LIMENTOR_REQUIRE_READER(test::pythonHasModule(QStringLiteral("docx")), "python3-docx");
    test::TempFolder dir;
    const Package blank = Package::blank();
    EXPECT_EQ(blank.mainPart(), QStringLiteral("word/document.xml"));
    EXPECT_FALSE(blank.isTemplate());
    dir.write(QStringLiteral("blank.docx"), blank.save());
    QString out, err;
    ASSERT_EQ(test::runPython(QStringLiteral("import docx,sys\n"
                                             "d=docx.Document(sys.argv[1])\n"
                                             "names={s.name for s in d.styles}\n"
                                             "print(len(d.paragraphs), len(d.tables),"
                                             " all(n in names for n in ['Heading 1','Heading 2','Heading 3','Title']),"
                                             " round(d.sections[0].page_width.mm))"),
                              {dir.file(QStringLiteral("blank.docx"))}, &out, &err),
              0)
        << err.toStdString();
    // The expected output means no paragraphs, no tables, all four named styles present, and a
    // page width that rounds to 210 mm.
    EXPECT_EQ(out.trimmed(), QStringLiteral("0 0 True 210"));
}
