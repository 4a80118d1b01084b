// The XML layer: access rules, integer reads, byte-exact round trips in every
// encoding the program meets, failed saves and hostile documents.
#include "data/AtomicFile.h"
#include "data/DataError.h"
#include "data/TextDecoding.h"
#include "data/Xml.h"

#include "fixtures/QtPrinters.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QStringEncoder>

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <iterator>

using namespace limentor;
using xml::Document;
using xml::Node;

namespace {

Document parse(const char* text) { return Document::parse(QByteArray(text), QStringLiteral("test.xml")); }

// The document written out and read back, so that what a save puts on disk is checked.
Document reparse(const Document& doc) { return Document::parse(doc.serialize(), QStringLiteral("again.xml")); }

QStringList childNames(const Node& node)
{
    QStringList names;
    for (const Node& c : node.children())
        names.append(c.name());
    return names;
}

DataError::Kind parseFailure(const QByteArray& bytes, QString* message = nullptr)
{
    try {
        Document::parse(bytes, QStringLiteral("hostile.xml"));
    } catch (const DataError& e) {
        if (message)
            *message = e.message();
        return e.kind();
    }
    ADD_FAILURE() << "parsed: " << bytes.constData();
    return DataError::Kind::Format;
}

} // namespace

TEST(XmlAccess, ChildByNameIsTheFirstOfThatName)
{
    const Document doc = parse("<r><b>0</b><a>1</a><a>2</a></r>");
    EXPECT_EQ(doc.root().childText("a"), QStringLiteral("1"));
    // childAt counts element children from 1, so position 1 is b and position 2 is the first a;
    // child("a") must return that same first a, not the later one.
    EXPECT_EQ(doc.root().child("a"), doc.root().childAt(2));
}

// Each case edits a parsed document, then saves and reloads it through reparse, so the checks read
// the serialised result rather than the tree in memory.
TEST(XmlAccess, MissingChildrenAreCreatedAtTheEndAndSaved)
{
    // expectedChildren holds the root's child names joined by commas, and path is split on '/' and
    // walked with child() to reach the node whose text is checked.
    struct Case {
        const char* name;
        const char* input;
        void (*change)(Node root);
        const char* expectedChildren; // of the root after a save and a reload
        const char* path;             // where the text lands: "a/b" below the root
        const char* expectedText;
    };
    // The first case shows that a created child goes after the existing ones ("x,a"); the second
    // shows that an existing child keeps its place ("a,x").
    const Case cases[] = {
        {"set text of a missing child", "<r><x/></r>",
         [](Node r) { r.setChildText("a", QStringLiteral("v")); }, "x,a", "a", "v"},
        {"set text of an existing child keeps its place", "<r><a>old</a><x/></r>",
         [](Node r) { r.setChildText("a", QStringLiteral("new")); }, "a,x", "a", "new"},
        {"walk into a missing child, then its missing child", "<r><x/></r>",
         [](Node r) { r.ensureChild("a").setChildText("b", QStringLiteral("deep")); }, "x,a", "a/b", "deep"},
        {"walking into an existing child creates nothing", "<r><a><b>1</b></a></r>",
         [](Node r) { r.ensureChild("a").ensureChild("b"); }, "a", "a/b", "1"},
        {"text with markup characters", "<r/>",
         [](Node r) { r.setChildText("a", QStringLiteral("a < b & \"c\" > d")); }, "a", "a", "a < b & \"c\" > d"},
        {"setting text replaces child elements", "<r><a><b/>x</a></r>",
         [](Node r) { r.child("a").setText(QStringLiteral("plain")); }, "a", "a", "plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document doc = parse(c.input);
        c.change(doc.root());
        const Document again = reparse(doc);
        // Joining the names with commas compares the order of the children as one string, for
        // example "x,a" in the first case.
        EXPECT_EQ(childNames(again.root()).join(u','), QString::fromLatin1(c.expectedChildren));
        Node n = again.root();
        // For "a/b" the walk ends on b below a; for "a" it stops after one step.
        for (const QString& step : QString::fromLatin1(c.path).split(u'/'))
            n = n.child(step.toLatin1().constData());
        EXPECT_EQ(n.text(), QString::fromUtf8(c.expectedText));
        // The target must have no child elements left, which shows that setText dropped the old
        // <b/> in the last case and that ensureChild added nothing on an existing path.
        EXPECT_TRUE(n.children().isEmpty());
    }
}

// Absent names read as empty strings, even through chains of missing children, while strictInt
// turns those empty reads into a DataError rather than 0.
TEST(XmlAccess, MissingValuesReadEmptyAndFailAsIntegers)
{
    const Document doc = parse("<r a=\"1\"><x>5</x></r>");
    const Node root = doc.root();
    EXPECT_EQ(root.childText("missing"), QString());
    // child() of a missing child is a null handle, and child() and text() on a null handle give
    // empty results instead of failing.
    EXPECT_EQ(root.child("missing").child("deeper").text(), QString());
    EXPECT_EQ(root.attr("missing"), QString());
    EXPECT_FALSE(root.hasAttr("missing"));
    EXPECT_EQ(root.child("missing").attr("a"), QString());
    EXPECT_EQ(root.child("missing").childCount(), 0);
    // The second argument only labels the value in the error message; an empty string is never
    // accepted as an integer.
    EXPECT_THROW(xml::strictInt(root.attr("missing"), QStringLiteral("attribute")), DataError);
    EXPECT_THROW(xml::strictInt(root.childText("missing"), QStringLiteral("element")), DataError);
    EXPECT_EQ(xml::strictInt(root.childText("x"), QStringLiteral("x")), 5);
    // Reading never creates anything.
    EXPECT_EQ(childNames(reparse(doc).root()), QStringList{QStringLiteral("x")});
}

// Comments, processing instructions and bare text do not count, so childCount is 2 and positions
// run from 1; both 0 and 3 give null handles.
TEST(XmlAccess, PositionsCountElementsOnly)
{
    // A comment, a processing instruction and loose text appear before and between the two
    // elements.
    const Document doc = parse("<r>\n  <!-- note -->\n  <?pi data?>\n  text\n  <a/>\n  <!-- between -->\n  <b/>\n</r>");
    const Node root = doc.root();
    EXPECT_EQ(root.childCount(), 2);
    EXPECT_EQ(root.childAt(1).name(), QStringLiteral("a"));
    EXPECT_EQ(root.childAt(2).name(), QStringLiteral("b"));
    EXPECT_TRUE(root.childAt(3).isNull());
    EXPECT_TRUE(root.childAt(0).isNull());
    EXPECT_EQ(root.firstChild().name(), QStringLiteral("a"));
    EXPECT_EQ(root.lastChild().name(), QStringLiteral("b"));
    // A comment as the very first node is a real first node; whitespace is not.
    EXPECT_TRUE(root.firstChildNodeIfElement().isNull());
    // With only whitespace before <a/>, the first child node counts as an element and its name
    // comes back.
    EXPECT_EQ(parse("<r>\n  <a/><b/></r>").root().firstChildNodeIfElement().name(), QStringLiteral("a"));
}

// A default-constructed Node is null: every read is empty, every write is ignored without
// throwing, and calls that would create a child return another null handle.
TEST(XmlAccess, NullHandlesAreHarmless)
{
    Node none;
    EXPECT_EQ(none.text(), QString());
    EXPECT_TRUE(none.ensureChild("a").isNull());
    none.setText(QStringLiteral("x"));
    none.setChildText("a", QStringLiteral("x"));
    none.setAttr("a", QStringLiteral("x"));
    EXPECT_TRUE(none.appendChild("a").isNull());
    EXPECT_TRUE(none.children().isEmpty());
}

// Each row gives the text, whether the strict read accepts it and with what value, and what the
// lenient read returns. As the table shows, lenient skips leading space and a '+', reads digits up
// to the first other character, and clamps overflow to INT_MAX or INT_MIN.
TEST(XmlIntegers, StrictAndLenient)
{
    struct Case {
        const char* text;
        bool strictOk;
        int strictValue;
        int lenientValue;
    };
    const Case cases[] = {
        {"12", true, 12, 12},
        {"-3", true, -3, -3},
        {"0", true, 0, 0},
        {"-0", true, 0, 0},
        {"01", true, 1, 1}, // digits only: strictly an integer; as an id text it still is not "1"
        {"+1", false, 0, 1},
        {" 5", false, 0, 5},
        {"5 ", false, 0, 5},
        {"5x", false, 0, 5},
        {"x5", false, 0, 0},
        {"", false, 0, 0},
        {"-", false, 0, 0},
        {"abc", false, 0, 0},
        {"1.5", false, 0, 1},
        {"2147483647", true, INT_MAX, INT_MAX},
        {"-2147483648", true, INT_MIN, INT_MIN},
        {"2147483648", false, 0, INT_MAX},
        {"-2147483649", false, 0, INT_MIN},
        {"99999999999999999999", false, 0, INT_MAX},
        {"٣", false, 0, 0}, // a digit of another script is no decimal digit here
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        SCOPED_TRACE(c.text);
        // The sentinel 12345 shows whether tryStrictInt wrote to value; on a rejected text it must
        // stay 12345.
        int value = 12345;
        EXPECT_EQ(xml::tryStrictInt(text, value), c.strictOk);
        if (c.strictOk) {
            EXPECT_EQ(value, c.strictValue);
            // strictInt must give the same value as tryStrictInt for every text the strict read
            // accepts.
            EXPECT_EQ(xml::strictInt(text, QStringLiteral("v")), c.strictValue);
        } else {
            EXPECT_EQ(value, 12345) << "a failed read must leave the value alone";
            // On rejection strictInt throws NotInteger, and its message must contain the caller's
            // description word for word, non-Latin letters included.
            try {
                xml::strictInt(text, QStringLiteral("атрибут id"));
                ADD_FAILURE() << "no failure";
            } catch (const DataError& e) {
                EXPECT_EQ(e.kind(), DataError::Kind::NotInteger);
                EXPECT_TRUE(e.message().contains(QStringLiteral("атрибут id")));
            }
        }
        // lenientInt never fails: text with no leading digits gives 0, as for "x5", "", "-" and
        // "abc".
        EXPECT_EQ(xml::lenientInt(text), c.lenientValue);
    }
}

// Load, change one value, save: only the bytes of that value change, whatever
// the encoding, byte-order mark, declaration and line ends of the file.
TEST(XmlRoundTrip, OnlyTheEditedValueChanges)
{
    // Each case pairs a fixture with the encoder that produces that file's bytes, so the old
    // value's bytes can be found inside the original.
    struct Case {
        const char* file;
        QByteArray (*encode)(const QString&);
    };
    const auto utf8 = [](const QString& s) { return s.toUtf8(); };
    // QStringEncoder is built without the WriteBom flag, so the value's bytes carry no byte-order
    // mark and can be searched for in the middle of the file.
    const auto utf16le = [](const QString& s) { return QByteArray(QStringEncoder(QStringEncoder::Utf16LE).encode(s)); };
    const auto utf16be = [](const QString& s) { return QByteArray(QStringEncoder(QStringEncoder::Utf16BE).encode(s)); };
    const auto cp1251 = [](const QString& s) { return encodeWindows1251(s); };
    // The fixtures differ in encoding, byte-order mark, presence of a declaration and line ends,
    // and the loop expects the same tree in each.
    const Case cases[] = {
        {"small-utf8.xml", utf8},
        {"small-utf8-bom.xml", utf8},
        {"small-utf8-nodecl.xml", utf8},
        {"small-utf8-crlf.xml", utf8},
        {"small-utf16le.xml", utf16le},
        {"small-utf16be.xml", utf16be},
        {"small-cp1251.xml", cp1251},
        {"small-cp1251-crlf.xml", cp1251},
    };
    const QString oldValue = QStringLiteral("Иванова");
    // The new value differs in length from the old one, so a byte-exact match also shows that
    // nothing around it was shifted or padded.
    const QString newValue = QStringLiteral("Ёлкина-Щукина");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        test::TempFolder folder;
        const QByteArray original = test::readTestData(QStringLiteral("xml/") + QString::fromLatin1(c.file));
        // An empty fixture would make every byte comparison below meaningless.
        ASSERT_FALSE(original.isEmpty());
        folder.write(QStringLiteral("t.xml"), original);

        Document doc = Document::load(folder.file(QStringLiteral("t.xml")));
        Node lastname = doc.root().child("personal_info").child("lastname");
        ASSERT_EQ(lastname.text(), oldValue);
        // A value deeper in the tree is read through childAt(1), the first element child of
        // education_forms, to check decoding beyond the edited element.
        EXPECT_EQ(doc.root().child("notes").child("education_forms").childAt(1).text(), QStringLiteral("Курсы & семинары"));
        // Untouched document: written back byte for byte.
        EXPECT_EQ(doc.serialize(), original);

        lastname.setText(newValue);
        // save returns an empty string on success and a message otherwise, so comparing with
        // QString() prints the message if the save fails.
        ASSERT_EQ(doc.save(folder.file(QStringLiteral("t.xml"))), QString());
        // The expected file is the original with the single occurrence of the old value's encoded
        // bytes swapped for the new value's bytes. Every other byte, including the mark,
        // declaration and line ends, must be unchanged.
        QByteArray expected = original;
        const QByteArray from = c.encode(oldValue);
        // Exactly one occurrence is required, or the replace would also change bytes outside the
        // edited value and the expectation would be wrong.
        ASSERT_EQ(original.count(from), 1);
        expected.replace(from, c.encode(newValue));
        EXPECT_EQ(folder.read(QStringLiteral("t.xml")), expected);
        // Loading the saved file again shows that the new bytes decode back to the new value.
        EXPECT_EQ(Document::load(folder.file(QStringLiteral("t.xml"))).root().child("personal_info").childText("lastname"),
                  newValue);
    }
}

TEST(XmlRoundTrip, CharactersOutsideTheEncodingSurvive)
{
    Document doc = Document::parse(test::readTestData(QStringLiteral("xml/small-cp1251.xml")),
                                   QStringLiteral("small-cp1251.xml"));
    // The text mixes characters windows-1251 has with ones it lacks, including an emoji that needs
    // a surrogate pair.
    const QString text = QStringLiteral("Zoë 😀 中文 Ёё");
    doc.root().child("personal_info").setChildText("firstname", text);
    doc.root().child("personal_info").setAttr("note", text);
    // The value goes into both element text and an attribute, and both must come back unchanged
    // after a save and a reparse.
    const Document again = reparse(doc);
    EXPECT_EQ(again.root().child("personal_info").childText("firstname"), text);
    EXPECT_EQ(again.root().child("personal_info").attr("note"), text);
    // The label is lowercased because its letter case in the source form is not fixed by this
    // test.
    EXPECT_EQ(again.sourceForm().bodyEncoding.toLower(), QByteArray("windows-1251"));
}

// Characters that XML 1.0 cannot carry are left out, so the file stays readable.
TEST(XmlRoundTrip, CharactersXmlCannotCarryAreDropped)
{
    // Each pair holds the input and what a read-back must give. U+0001, the noncharacters U+FFFE
    // and U+FFFF, and a lone surrogate are removed, while tab, newline and a valid surrogate pair
    // survive.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Иван\x01ов"), QStringLiteral("Иванов")},
        {QStringLiteral("таб\tи\nстрока"), QStringLiteral("таб\tи\nстрока")},
        {QStringLiteral("a") + QChar(0xFFFE) + QStringLiteral("b") + QChar(0xFFFF), QStringLiteral("ab")},
        {QStringLiteral("x") + QChar(0xD800) + QStringLiteral("y"), QStringLiteral("xy")},
        {QStringLiteral("😀"), QStringLiteral("😀")},
    };
    for (const auto& [in, out] : cases) {
        Document doc = parse("<r><a/></r>");
        doc.root().child("a").setText(in);
        // The same string is written into an attribute as well, so text and attribute writing must
        // filter in the same way.
        doc.root().child("a").setAttr("v", in);
        const Document again = reparse(doc);
        EXPECT_EQ(again.root().child("a").text(), out);
        EXPECT_EQ(again.root().child("a").attr("v"), out);
    }
}

// Unicode and the usual single-byte encodings are written without reading the
// bytes back (a save must cost no more than writing); only encoders that
// cannot be trusted with every character are checked.
TEST(XmlEncodingCheck, OnlyUntrustedEncodersAreReadBack)
{
    // Only the windows.1252 and ibm037 fixtures are marked true; the UTF-8, UTF-16 and
    // windows-1251 fixtures save without a read-back.
    const std::pair<const char*, bool> cases[] = {
        {"small-utf8.xml", false},     {"small-utf8-nodecl.xml", false},  {"small-utf16le.xml", false},
        {"small-utf16be.xml", false},  {"small-cp1251-crlf.xml", false},  {"small-windows.1252.xml", true},
        {"small-ibm037.xml", true},
    };
    for (const auto& [file, readBack] : cases) {
        SCOPED_TRACE(file);
        const Document doc = Document::parse(test::readTestData(QStringLiteral("xml/") + QString::fromLatin1(file)),
                                             QString::fromLatin1(file));
        // The flag is checked right after the parse, before any edit, so it depends on the source
        // file alone.
        EXPECT_EQ(doc.savesAreReadBack(), readBack);
    }
}

// An encoding label that only a lenient converter knows: its encoder garbles
// characters it lacks, so such a save is refused and the file kept; a change
// the encoding can carry is saved.
TEST(XmlEncodingCheck, ASaveThatWouldNotReadBackIsRefused)
{
    test::TempFolder folder;
    // The save targets the real file so the test can confirm that a refused save leaves the bytes
    // on disk untouched.
    const QByteArray original = test::readTestData(QStringLiteral("xml/small-windows.1252.xml"));
    folder.write(QStringLiteral("t.xml"), original);
    const QString path = folder.file(QStringLiteral("t.xml"));

    Document doc = Document::load(path);
    EXPECT_EQ(doc.root().child("personal_info").childText("lastname"), QStringLiteral("Müller"));
    // The new value holds characters the file's encoding lacks, so serialize must throw Format
    // rather than return bytes.
    doc.root().child("personal_info").setChildText("lastname", QStringLiteral("Иванова & ‹Петрова>"));
    try {
        doc.serialize();
        ADD_FAILURE() << "serialised";
    } catch (const DataError& e) {
        EXPECT_EQ(e.kind(), DataError::Kind::Format);
    }
    // save does not throw; it turns the refusal into a message that names the encoding label, and
    // the file keeps its original bytes.
    const QString error = doc.save(path);
    EXPECT_TRUE(error.startsWith(QStringLiteral("Файл нельзя сохранить в его кодировке windows.1252 без потерь")))
        << error.toStdString();
    EXPECT_EQ(folder.read(QStringLiteral("t.xml")), original);

    // This value uses only characters the encoding can carry, plus markup characters that need
    // escaping, so the save goes through and reloads equal.
    doc.root().child("personal_info").setChildText("lastname", QStringLiteral("Zoë & <Ä>"));
    ASSERT_EQ(doc.save(path), QString());
    EXPECT_EQ(Document::load(path).root().child("personal_info").childText("lastname"), QStringLiteral("Zoë & <Ä>"));
}

// EBCDIC: the declaration is not ASCII, so the writer puts its own; the file
// opens again after a save, with the change in it.
TEST(XmlEncodingCheck, AnEbcdicFileKeepsItsDeclaration)
{
    test::TempFolder folder;
    folder.write(QStringLiteral("t.xml"), test::readTestData(QStringLiteral("xml/small-ibm037.xml")));
    const QString path = folder.file(QStringLiteral("t.xml"));
    Document doc = Document::load(path);
    EXPECT_EQ(doc.root().child("personal_info").childText("lastname"), QStringLiteral("Ivanova"));
    // The new value uses letters from another script and a markup character, yet the save must
    // succeed and reload with exactly this text.
    doc.root().child("personal_info").setChildText("lastname", QStringLiteral("Петрова & Co"));
    ASSERT_EQ(doc.save(path), QString());

    const QByteArray saved = folder.read(QStringLiteral("t.xml"));
    // The saved file must still open with a declaration written in the file's own encoding.
    EXPECT_TRUE(saved.startsWith("\x4C\x6F\xA7\x94\x93")) << "\"<?xml\" in EBCDIC";
    const Document again = Document::load(path);
    EXPECT_EQ(again.root().child("personal_info").childText("lastname"), QStringLiteral("Петрова & Co"));
    // A field left untouched must read the same after the save.
    EXPECT_EQ(again.root().child("personal_info").childText("firstname"), QStringLiteral("Maria"));
    // The label is uppercased because its letter case is not fixed here.
    EXPECT_EQ(again.sourceForm().bodyEncoding.toUpper(), QByteArray("IBM037"));
}

TEST(XmlSave, FailedSaveKeepsTheOldBytes)
{
    // Each failed save must return a non-empty message and leave whatever was at the target
    // unchanged; a final save to a writable target then succeeds.
    test::TempFolder folder;
    const QByteArray original = test::readTestData(QStringLiteral("xml/small-utf8.xml"));
    folder.write(QStringLiteral("t.xml"), original);
    Document doc = Document::load(folder.file(QStringLiteral("t.xml")));
    doc.root().child("personal_info").setChildText("lastname", QStringLiteral("Другая"));

    // A target whose folder is a plain file: nothing can be written there.
    folder.write(QStringLiteral("plain"), "not a folder");
    // The parent of this target is a regular file, so nothing can be created below it.
    const QString blocked = folder.file(QStringLiteral("plain/t.xml"));
    EXPECT_FALSE(doc.save(blocked).isEmpty());
    // The file standing in the way must not be replaced or truncated.
    EXPECT_EQ(folder.read(QStringLiteral("plain")), QByteArray("not a folder"));

    // A target that is a folder.
    ASSERT_TRUE(QDir().mkpath(folder.file(QStringLiteral("dir.xml"))));
    // A folder carrying the target's name must remain a folder after the refused save.
    EXPECT_FALSE(doc.save(folder.file(QStringLiteral("dir.xml"))).isEmpty());
    EXPECT_TRUE(QFileInfo(folder.file(QStringLiteral("dir.xml"))).isDir());

    // An injected write fault: the error comes back and the file keeps its bytes.
    setWriteFaultForTests(QStringLiteral("Диск переполнен"));
    EXPECT_EQ(doc.save(folder.file(QStringLiteral("t.xml"))), QStringLiteral("Диск переполнен"));
    setWriteFaultForTests(QString());
    EXPECT_EQ(folder.read(QStringLiteral("t.xml")), original);
    // Only t.xml and plain may be files here; any temporary file the failed save made must be
    // gone. dir.xml is a folder and is not counted.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary file left";

    EXPECT_EQ(doc.save(folder.file(QStringLiteral("t.xml"))), QString());
    // With the fault cleared, the same document saves and the file now differs from the original.
    EXPECT_NE(folder.read(QStringLiteral("t.xml")), original);
}

TEST(XmlLoad, FailuresAreReportedAsDataErrors)
{
    test::TempFolder folder;
    try {
        Document::load(folder.file(QStringLiteral("absent.xml")));
        ADD_FAILURE();
    } catch (const DataError& e) {
        // A path that does not exist is reported as MissingFile, not Malformed.
        EXPECT_EQ(e.kind(), DataError::Kind::MissingFile);
    }

    struct Case {
        const char* name;
        QByteArray bytes;
        // An empty messagePart is found in any string, so those cases check only the kind and the
        // path.
        const char* messagePart; // part of the parser's own message
    };
    const Case cases[] = {
        {"mismatched tags", "<r><a></r>", "mismatch"},
        {"unclosed root", "<r><a/>", ""},
        {"two roots", "<r/><s/>", "Extra content"},
        {"empty file", "", ""},
        {"only a declaration", "<?xml version=\"1.0\"?>\n", ""},
        {"text instead of XML", "Иванова Мария", "Start tag expected"},
        {"undeclared entity", "<r>&nbsp;</r>", "nbsp"},
        {"bad character in UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>\xC0\xAF</r>", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder.write(QStringLiteral("bad.xml"), c.bytes);
        try {
            Document::load(folder.file(QStringLiteral("bad.xml")));
            ADD_FAILURE() << "loaded";
        } catch (const DataError& e) {
            EXPECT_EQ(e.kind(), DataError::Kind::Malformed);
            // Each message must name the full path of the file that failed to load.
            EXPECT_TRUE(e.message().contains(folder.file(QStringLiteral("bad.xml")))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QLatin1String(c.messagePart))) << e.message().toStdString();
        }
    }
}

TEST(XmlLoad, EntityTricksAreRefused)
{
    // Ten nested entities, each holding ten references to the one before, so expanding lol9 in
    // full would need 10^9 copies of the innermost text.
    const QByteArray laughs =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n <!ENTITY lol \"lol\">\n"
        " <!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">\n"
        " <!ENTITY lol2 \"&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;\">\n"
        " <!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">\n"
        " <!ENTITY lol4 \"&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;\">\n"
        " <!ENTITY lol5 \"&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;\">\n"
        " <!ENTITY lol6 \"&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;\">\n"
        " <!ENTITY lol7 \"&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;\">\n"
        " <!ENTITY lol8 \"&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;\">\n"
        " <!ENTITY lol9 \"&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;\">\n"
        "]>\n<lolz>&lol9;</lolz>\n";
    QString message;
    EXPECT_EQ(parseFailure(laughs, &message), DataError::Kind::Malformed);
    // The message must mention ENTITY, which ties the refusal to the entity declarations.
    EXPECT_TRUE(message.contains(QStringLiteral("ENTITY"))) << message.toStdString();

    // A general entity whose value is an external file, named by a URL.
    const QByteArray external = "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>\n<r>&x;</r>";
    EXPECT_EQ(parseFailure(external), DataError::Kind::Malformed);

    const QByteArray parameter =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY % p SYSTEM \"file:///etc/passwd\"> %p;]>\n<r/>";
    EXPECT_EQ(parseFailure(parameter), DataError::Kind::Malformed);

    // An external DTD is never fetched: the document may load, but nothing of
    // the named file reaches it.
    const QByteArray externalDtd = "<?xml version=\"1.0\"?>\n<!DOCTYPE r SYSTEM \"file:///etc/passwd\">\n<r><a>&x;</a></r>";
    // Either outcome passes: a Malformed refusal, or a document in which no content of the named
    // file appears, checked by looking for a marker text in the serialised bytes and in the a
    // element.
    try {
        const Document doc = Document::parse(externalDtd, QStringLiteral("dtd.xml"));
        EXPECT_FALSE(QString::fromUtf8(doc.serialize()).contains(QStringLiteral("root:")));
        EXPECT_FALSE(doc.root().childText("a").contains(QStringLiteral("root:")));
    } catch (const DataError& e) {
        EXPECT_EQ(e.kind(), DataError::Kind::Malformed);
    }
}

// Saving again with only the children of one element serialised anew gives
// the bytes of a whole serialisation, in every encoding and line end, as the
// children are added, rewritten, emptied and removed.
TEST(XmlSplice, GivesTheBytesOfAWholeSerialisation)
{
    // These are the same fixtures as the round-trip test, covering every encoding and line-end
    // variant.
    const char* const files[] = {"small-utf8.xml",  "small-utf8-bom.xml", "small-utf8-nodecl.xml", "small-utf8-crlf.xml",
                                 "small-utf16le.xml", "small-utf16be.xml", "small-cp1251.xml",     "small-cp1251-crlf.xml"};
    // Each step changes the children of result_blocks only.
    const std::function<void(Node)> steps[] = {
        [](Node blocks) {
            // The first step adds a block with an id attribute and a child whose text is a
            // negative number.
            Node r = blocks.appendChild("result_block");
            r.setAttr("id", QStringLiteral("1"));
            r.appendChild("result_index").setText(QStringLiteral("-1"));
        },
        [](Node blocks) {
            Node r = blocks.appendChild("result_block");
            // The attribute and the text carry markup characters, a CRLF and characters outside
            // windows-1251, so escaping, line ends and unencodable characters are compared between
            // the spliced and the whole output.
            r.setAttr("id", QStringLiteral("2 & \"<два>\""));
            Node t = r.appendChild("result_temas").appendChild("result_tema");
            t.appendChild("name").setText(QStringLiteral("Тема & <урок>\r\nвторая строка, Zoë 😀 中文"));
            t.appendChild("comments");
        },
        [](Node blocks) { blocks.childAt(1).child("result_index").setText(QStringLiteral("2")); },
        [](Node blocks) { blocks.childAt(1).remove(); },
        [](Node blocks) {
            // Nothing left: the element is written as an empty-element tag.
            while (Node c = blocks.firstChild())
                c.remove();
        },
        [](Node blocks) { blocks.appendChild("result_block").setAttr("id", QStringLiteral("1")); },
    };
    for (const char* file : files) {
        SCOPED_TRACE(file);
        Document doc = Document::parse(test::readTestData(QStringLiteral("xml/") + QString::fromLatin1(file)),
                                       QString::fromLatin1(file));
        Node blocks = doc.root().child("results").child("result").child("result_blocks");
        ASSERT_FALSE(blocks.isNull());
        // One splice is reused across all steps and prepared again only when isFor reports that it
        // no longer matches this element of this document.
        xml::ChildrenSplice splice;
        for (int i = 0; i < int(std::size(steps)); ++i) {
            SCOPED_TRACE(i);
            steps[i](blocks);
            if (!splice.isFor(doc, blocks))
                splice.prepare(doc, blocks);
            // After prepare, isFor must hold, and at each step the spliced output must equal a
            // whole serialisation byte for byte.
            EXPECT_TRUE(splice.isFor(doc, blocks));
            EXPECT_EQ(splice.serialize(doc), doc.serialize());
        }
        // Kept for that element of that document only.
        EXPECT_FALSE(splice.isFor(doc, doc.root().child("results")));
        // A parse of the same bytes is a different document, so the splice must not match its
        // element even though it looks the same.
        Document other = Document::parse(doc.serialize(), QStringLiteral("other.xml"));
        EXPECT_FALSE(splice.isFor(other, other.root().child("results").child("result").child("result_blocks")));
    }
}

// A document whose saves must be read back to be checked is always
// serialised whole, so the check is never skipped.
TEST(XmlSplice, DocumentsCheckedOnSaveAreSerialisedWhole)
{
    Document doc = Document::parse(test::readTestData(QStringLiteral("xml/small-windows.1252.xml")),
                                   QStringLiteral("small-windows.1252.xml"));
    // The windows.1252 fixture is one whose saves are read back, as the encoding test above
    // asserts.
    ASSERT_TRUE(doc.savesAreReadBack());
    Node results = doc.root().child("results");
    ASSERT_FALSE(results.isNull());
    results.appendChild("result").setAttr("id", QStringLiteral("1"));
    xml::ChildrenSplice splice;
    // For such a document prepare leaves the splice unbound, so isFor is false, yet serialize
    // still gives the same bytes as a whole serialisation.
    splice.prepare(doc, results);
    EXPECT_FALSE(splice.isFor(doc, results));
    EXPECT_EQ(splice.serialize(doc), doc.serialize());
}
