// Teacher-file operations: interview numbering, block records, selection texts
// and how flags are read.
#include "data/DataError.h"
#include "data/TeacherFile.h"

#include "fixtures/QtPrinters.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

using namespace limentor;
using xml::Node;

namespace {

// Parses a file from the test data's xml folder straight into a TeacherFile, with no file on disk;
// the file name is also passed to the parser as the document's name.
TeacherFile fixture(const char* name)
{
    return TeacherFile::fromDocument(
        xml::Document::parse(test::readTestData(QStringLiteral("xml/") + QString::fromLatin1(name)),
                             QString::fromLatin1(name)));
}

} // namespace

// The id of the k-th appended interview must equal its position k, so lookup by position
// (interviewAt) and lookup by id (findInterview) must find the same node.
TEST(TeacherFileInterviews, AppendedInterviewsKeepIdEqualToPosition)
{
    test::TempFolder folder;
    // The file name has non-ASCII letters and a dot just before the extension, so load and save
    // both go through such a path.
    const QString path = folder.file(QStringLiteral("Смирнова А.П..xml"));
    folder.write(QStringLiteral("Смирнова А.П..xml"), test::readTestData(QStringLiteral("xml/teacher.xml")));

    // Every interview is added the way the program does it: load, append, save.
    for (int k = 1; k <= 4; ++k) {
        // The file is loaded again in every round, so each number comes from the max_id that the
        // previous save wrote, not from state held in memory.
        TeacherFile file = TeacherFile::load(path);
        // appendInterview returns the new number. Getting k in round k means the fixture starts
        // with no interviews and each append raises max_id by exactly one.
        EXPECT_EQ(file.appendInterview(QStringLiteral("0%1.02.2024").arg(k)), k);
        // save reports success as an empty string; any other value is the error text.
        ASSERT_EQ(file.save(path), QString());
    }
    const TeacherFile file = TeacherFile::load(path);
    // After four appends max_id reads "4", one per append, with no gaps.
    EXPECT_EQ(file.results().attr("max_id"), QStringLiteral("4"));
    EXPECT_EQ(file.interviewCount(), 4);
    for (int k = 1; k <= 4; ++k) {
        SCOPED_TRACE(k);
        // interviewAt counts from 1. A fresh interview carries its id, its date, upload_is and
        // end_is both "0", and an empty result_blocks child.
        const Node r = file.interviewAt(k);
        EXPECT_EQ(r.attr("id"), decimal(k));
        EXPECT_EQ(r.attr("date"), QStringLiteral("0%1.02.2024").arg(k));
        EXPECT_EQ(r.attr("upload_is"), QStringLiteral("0"));
        EXPECT_EQ(r.attr("end_is"), QStringLiteral("0"));
        EXPECT_TRUE(r.child("result_blocks"));
        EXPECT_EQ(r.child("result_blocks").childCount(), 0);
        // findInterview(k) compares ids, so it matching interviewAt(k) shows that id and position
        // agree for every appended interview.
        EXPECT_EQ(file.findInterview(k), r);
    }
    // lastInterview is the one appended last, here the fourth.
    EXPECT_EQ(file.lastInterview(), file.interviewAt(4));
    // The two lookups differ past the end: findInterview gives a null node for an unknown id,
    // while interviewAt throws DataError for position 5 and for position 0.
    EXPECT_TRUE(file.findInterview(5).isNull());
    EXPECT_THROW(file.interviewAt(5), DataError);
    EXPECT_THROW(file.interviewAt(0), DataError);
}

// Compares serialized text, so both the attribute order (id, date, upload_is, end_is) and the
// self-closed empty result_blocks are fixed by this test.
TEST(TeacherFileInterviews, AttributesAreWrittenInOrder)
{
    TeacherFile file = fixture("teacher.xml");
    file.appendInterview(QStringLiteral("01.02.2024"));
    EXPECT_TRUE(file.document().serialize().contains(
        "<result id=\"1\" date=\"01.02.2024\" upload_is=\"0\" end_is=\"0\"><result_blocks/></result>"));
}

// Ids are matched as exact decimal text: "01" and " 2" are not the numbers 1 and 2, and only the
// third interview, with id "3", is found.
TEST(TeacherFileInterviews, FindInterviewComparesTheIdAsText)
{
    const TeacherFile file = TeacherFile::fromDocument(xml::Document::parse(
        "<s><results max_id=\"3\"><result id=\"01\"/><result id=\" 2\"/><result id=\"3\"/></results></s>",
        QStringLiteral("ids.xml")));
    EXPECT_TRUE(file.findInterview(1).isNull());
    EXPECT_TRUE(file.findInterview(2).isNull());
    // interviewAt(3) is the third result by position, and here it also has id "3".
    EXPECT_EQ(file.findInterview(3), file.interviewAt(3));
}

// Only a plain decimal max_id lets an interview be numbered. Anything else throws, and the
// document is left as it was.
TEST(TeacherFileInterviews, MaxIdMustBeAnInteger)
{
    struct Case {
        const char* text;
        DataError::Kind kind;
    };
    // The first five cases have no integer to read (missing attribute, missing results element,
    // empty text, letters, a leading blank) and give NotInteger. The last three hold an integer
    // but give no valid next id, so they give Format.
    const Case cases[] = {
        {"<s><results/></s>", DataError::Kind::NotInteger},
        {"<s><results max_id=\"\"/></s>", DataError::Kind::NotInteger},
        {"<s><results max_id=\"abc\"/></s>", DataError::Kind::NotInteger},
        {"<s><results max_id=\" 1\"/></s>", DataError::Kind::NotInteger},
        {"<s/>", DataError::Kind::NotInteger},
        // No next number exists: refused rather than wrapping around.
        {"<s><results max_id=\"2147483647\"/></s>", DataError::Kind::Format},
        // A hand-edited negative max_id would number the interview 0 or less.
        {"<s><results max_id=\"-5\"/></s>", DataError::Kind::Format},
        {"<s><results max_id=\"-1\"/></s>", DataError::Kind::Format},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The second argument gives the document's name to fromDocument as well as to the parser.
        TeacherFile file = TeacherFile::fromDocument(xml::Document::parse(c.text, QStringLiteral("t.xml")), QStringLiteral("t.xml"));
        // Serializes before the call, so max_id can later be compared with its value from before
        // the failed append.
        const QByteArray before = file.document().serialize();
        try {
            file.appendInterview(QStringLiteral("01.02.2024"));
            // Reached only if appendInterview did not throw, which fails the case.
            ADD_FAILURE() << "an interview was numbered";
        } catch (const DataError& e) {
            EXPECT_EQ(e.kind(), c.kind);
        }
        // A refused append adds no result element, not even a partial one.
        EXPECT_EQ(file.interviewCount(), 0);
        // max_id is compared with its value in the serialized copy taken before the call. This
        // also covers the cases where the attribute or the results element is absent.
        EXPECT_EQ(file.results().attr("max_id"), xml::Document::parse(before, QStringLiteral("b")).root().child("results").attr("max_id"));
    }
}

// A block record must read the same whether appendBlockRecord created it or a rewrite put its
// children in another order.
TEST(TeacherFileBlocks, NewAndRewrittenBlockRecordsReadTheSame)
{
    TeacherFile file = fixture("teacher.xml");
    file.appendInterview(QStringLiteral("01.02.2024"));
    Node interview = file.interviewAt(1);
    // A new record carries the given id and three children in a fixed order: result_questions,
    // result_index, result_temas.
    const Node fresh = TeacherFile::appendBlockRecord(interview, 1);
    EXPECT_EQ(fresh.attr("id"), QStringLiteral("1"));
    QStringList names;
    for (const Node& c : fresh.children())
        names.append(c.name());
    EXPECT_EQ(names, (QStringList{QStringLiteral("result_questions"), QStringLiteral("result_index"), QStringLiteral("result_temas")}));
    // A new record's result_index holds "-1".
    EXPECT_EQ(fresh.childText("result_index"), QStringLiteral("-1"));

    // The same content in the order of a rewritten record, and in the order of a new one.
    const char* orders[] = {
        "<result_block id=\"2\"><result_index>1</result_index><result_questions><result_question id=\"3\"/>"
        "</result_questions><result_temas><result_tema id=\"7\"><name>Тема</name></result_tema></result_temas></result_block>",
        "<result_block id=\"2\"><result_questions><result_question id=\"3\"/></result_questions>"
        "<result_index>1</result_index><result_temas><result_tema id=\"7\"><name>Тема</name></result_tema></result_temas></result_block>",
        "<result_block id=\"2\"><result_temas><result_tema id=\"7\"><name>Тема</name></result_tema></result_temas>"
        "<result_questions><result_question id=\"3\"/></result_questions><result_index>1</result_index></result_block>",
    };
    // Each order of the same record is placed after an empty block with id 1, so the record under
    // test has id 2 and is second in place.
    for (const char* record : orders) {
        SCOPED_TRACE(record);
        const TeacherFile f = TeacherFile::fromDocument(xml::Document::parse(
            QByteArray("<s><results max_id=\"1\"><result id=\"1\"><result_blocks><result_block id=\"1\"/>") + record +
                "</result_blocks></result></results></s>",
            QStringLiteral("t.xml")));
        const Node r = f.interviewAt(1);
        // findBlockRecord looks the block up by id and gives a null node when none matches.
        const Node byId = TeacherFile::findBlockRecord(r, 2);
        ASSERT_TRUE(byId);
        // blockRecordAt returns the same node for 2, but for 3 it throws DataError where
        // findBlockRecord gives null, as the checks below show.
        EXPECT_EQ(TeacherFile::blockRecordAt(r, 2), byId);
        // strictInt turns the text into a number and is given the element name as well. The value
        // 1 shows the index is found wherever it stands among the children.
        EXPECT_EQ(xml::strictInt(byId.childText("result_index"), QStringLiteral("result_index")), 1);
        ASSERT_EQ(byId.child("result_questions").childCount(), 1);
        // childAt counts from 1: the only question is childAt(1).
        EXPECT_EQ(byId.child("result_questions").childAt(1).attr("id"), QStringLiteral("3"));
        // topicRecord finds a topic by its id attribute (7 here) and gives a null node for an id
        // that is not there.
        EXPECT_EQ(TeacherFile::topicRecord(byId, 7).childText("name"), QStringLiteral("Тема"));
        EXPECT_TRUE(TeacherFile::topicRecord(byId, 1).isNull());
        EXPECT_THROW(TeacherFile::blockRecordAt(r, 3), DataError);
        EXPECT_TRUE(TeacherFile::findBlockRecord(r, 3).isNull());
    }
}

// Reads the fixture's methodology part: two blocks, so blockAt(3) is null, the print template
// name, and the lists of forms.
TEST(TeacherFileBlocks, MethodologyIsReadByPosition)
{
    const TeacherFile file = fixture("teacher-interviews.xml");
    EXPECT_EQ(file.blockCount(), 2);
    EXPECT_EQ(TeacherFile::blockLabel(file.blockAt(2)), QStringLiteral("1.2 Оценивание"));
    EXPECT_TRUE(file.blockAt(3).isNull());
    EXPECT_EQ(file.printTemplateName(), QStringLiteral("plan_template.docx"));
    const auto forms = file.formList(FormList::Education);
    // The education list has four entries; the QList index 1 is the second entry, whose id is 2.
    ASSERT_EQ(forms.size(), 4);
    EXPECT_EQ(forms.at(1).id, 2);
    EXPECT_EQ(forms.at(1).label, QStringLiteral("Семинар"));
    EXPECT_EQ(file.formList(FormList::Result).size(), 3);
    // The topic record stored under the first interview's first block.
    const Node tema = TeacherFile::topicRecord(TeacherFile::blockRecordAt(file.interviewAt(1), 1), 2);
    EXPECT_EQ(tema.childText("edu_forms"), QStringLiteral("0110"));
    // A topic with no comments reads as an empty string.
    EXPECT_EQ(tema.childText("comments"), QString());
}

// A selection text holds one character per list entry. Only a text whose length equals the list
// size is decoded; any other length chooses nothing.
TEST(TeacherFileSelection, SelectionTexts)
{
    struct Case {
        const char* text;
        int listSize;
        QList<bool> chosen;
    };
    // "011" is one short and "01100" one long of four, so both decode to all false. In "0x1y" only
    // the character 1 chooses, so only the third entry is chosen. A list size of 0 always gives an
    // empty list.
    const Case cases[] = {
        {"0110", 4, {false, true, true, false}},
        {"1111", 4, {true, true, true, true}},
        {"", 4, {false, false, false, false}},
        {"011", 4, {false, false, false, false}},
        {"01100", 4, {false, false, false, false}},
        {"0x1y", 4, {false, false, true, false}}, // only "1" chooses
        {"", 0, {}},
        {"1", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(decodeSelection(QString::fromLatin1(c.text), c.listSize), c.chosen);
    }
    // Encoding writes 1 for chosen and 0 for not chosen, and an empty list gives an empty text.
    EXPECT_EQ(encodeSelection({false, true, true, false}), QStringLiteral("0110"));
    EXPECT_EQ(encodeSelection({}), QString());
}

// Consent is given only by the exact text "1", so the stored text must come
// back exactly as written, blanks and all.
TEST(TeacherFileFlags, PersonalDataTextComesBackExactly)
{
    // Each stored text goes through a real save and load, so any trimming or normalising of blanks
    // and line breaks by the writer or the reader would show up here.
    struct Case {
        const char* stored;
        bool consent;
    };
    const Case cases[] = {{"1", true}, {"0", false}, {"", false}, {" 1", false}, {"1 ", false},
                          {"01", false}, {"true", false}, {"  ", false}, {"\n1\n", false}};
    test::TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        folder.write(QStringLiteral("t.xml"), test::readTestData(QStringLiteral("xml/teacher.xml")));
        TeacherFile file = TeacherFile::load(folder.file(QStringLiteral("t.xml")));
        // Writes the text exactly as given, including blanks and the newlines around "1".
        file.setPersonalValue(Personal::PersonalData, QString::fromLatin1(c.stored));
        ASSERT_EQ(file.save(folder.file(QStringLiteral("t.xml"))), QString());
        const QString read = TeacherFile::load(folder.file(QStringLiteral("t.xml"))).personalValue(Personal::PersonalData);
        EXPECT_EQ(read, QString::fromLatin1(c.stored));
        // Consent is an exact comparison with "1", so " 1", "1 ", "01" and "true" all count as no
        // consent.
        EXPECT_EQ(read == QLatin1String("1"), c.consent);
    }
    // A missing element reads empty: no consent.
    const TeacherFile none = TeacherFile::fromDocument(xml::Document::parse("<s><personal_info/></s>", QStringLiteral("t")));
    // personal_info exists but has no element for this field, and the value reads as empty.
    EXPECT_EQ(none.personalValue(Personal::PersonalData), QString());
}

// The document has no personal_info. Setting a personal value creates it, and it must come before
// the elements already there, such as system_info.
TEST(TeacherFileFlags, MissingPersonalInfoIsCreatedFirst)
{
    TeacherFile file = TeacherFile::fromDocument(
        xml::Document::parse("<s>\n  <system_info/>\n  <results max_id=\"0\"/>\n</s>", QStringLiteral("t")));
    file.setPersonalValue(Personal::Lastname, QStringLiteral("Смирнова"));
    file.setPersonalValue(Personal::Firstname, QStringLiteral("Анна"));
    // Parses the serialized text again, so the check is on what would be written, not only on the
    // tree in memory.
    const xml::Document again = xml::Document::parse(file.document().serialize(), QStringLiteral("again"));
    const Node first = again.root().firstChildNodeIfElement();
    ASSERT_TRUE(first);
    EXPECT_EQ(first.name(), QStringLiteral("personal_info"));
    // lastname lands first and firstname second inside the new personal_info.
    EXPECT_EQ(first.childAt(1).text(), QStringLiteral("Смирнова"));
    EXPECT_EQ(first.childAt(2).text(), QStringLiteral("Анна"));
}

// lenientInt reads what it can and gives 0 otherwise. Empty, missing and non-numeric text count as
// 0, while " 1", "1x", "2" and "-1" all give nonzero. Only whether the result is nonzero is
// checked.
TEST(TeacherFileFlags, InactiveIsLenientZero)
{
    struct Case {
        const char* element;
        bool active;
    };
    const Case cases[] = {
        {"<q active=\"1\"/>", true},   {"<q active=\"0\"/>", false},  {"<q active=\"\"/>", false},
        {"<q/>", false},               {"<q active=\"abc\"/>", false}, {"<q active=\" 1\"/>", true},
        {"<q active=\"2\"/>", true},   {"<q active=\"-1\"/>", true},  {"<q active=\"1x\"/>", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        const xml::Document doc = xml::Document::parse(c.element, QStringLiteral("q"));
        EXPECT_EQ(xml::lenientInt(doc.root().attr("active")) != 0, c.active);
    }
}

namespace limentor {

// Declared in the same namespace as InterviewRecords, so GoogleTest uses it to print records in
// failure messages. It prints the id, then each block's id, quoted index and comma-joined topic
// ids.
void PrintTo(const InterviewRecords& r, std::ostream* os)
{
    *os << "result " << r.id.toStdString() << ':';
    for (const InterviewRecords::Block& b : r.blocks)
        *os << " [" << b.id.toStdString() << " '" << b.index.toStdString() << "' "
            << b.topicIds.join(u',').toStdString() << ']';
}

} // namespace limentor

// The interviews read as a stream are the interviews read from the tree, in
// whatever shape the file takes; a file the stream cannot read alike is
// left to the tree.
TEST(TeacherFileInterviewRecords, StreamReadsWhatTheTreeReads)
{
    // Each line exercises a reading rule. Only the first results element directly under the root
    // counts, not the one under notes or the second one. Elements and attributes match by local
    // name whatever their prefix. Text gathers CDATA, child element text and references, and of
    // repeated children only the first is read. That gives four interviews, counting x:result and
    // the result without an id.
    const QByteArray tricky =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<r xmlns:x=\"urn:x\">\n"
        "  <notes><results><result id=\"55\"/></results></notes>\n"
        "  <results max_id=\"3\"><!-- комментарий --><?pi x?>\n"
        "    <result id=\"1\" date=\"d\"><result_blocks>\n"
        "      <result_block id=\"1\"><result_index> 1<![CDATA[2]]><b>3</b>&amp;&#52;&lt;</result_index>"
        "<result_index>9</result_index>\n"
        "        <result_temas><t id=\"5\"/><x:t x:id=\"9\" id=\"6\"/><t/><t id=\" 7 \">x</t></result_temas>"
        "<result_temas><t id=\"8\"/></result_temas></result_block>\n"
        "      <result_block x:id=\"2\" id=\"a&amp;b&#38;c&#38;#38;&lt;д\">текст<result_temas/></result_block>\n"
        "      <x:result_block id=\"3\"><x:result_index>2</x:result_index></x:result_block>\n"
        "      <result_block id=\"a&amp;b&#38;c&#38;#38;&lt;д\"/>\n"
        "    </result_blocks><result_blocks><result_block id=\"99\"/></result_blocks></result>\n"
        "    <x:result id=\"2\"/>\n"
        "    <result/>\n"
        "    <result id=\"4\"><result_blocks/></result>\n"
        "  </results>\n"
        "  <results><result id=\"77\"/></results>\n"
        "</r>\n";
    // Declares windows-1251 and uses CR LF line ends; the index text is given as raw bytes in that
    // encoding, so both readers must decode it the same way.
    const QByteArray windows1251 = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n"
                                   "<r><results><result id=\"1\"><result_blocks><result_block id=\"1\">"
                                   "<result_index>\xe4\xe2\xe0</result_index></result_block></result_blocks>"
                                   "</result></results></r>\r\n";
    struct Case {
        const char* what;
        QByteArray bytes;
        // -1 means the count is not fixed, and only a non-empty result is required.
        int interviews;
    };
    const Case cases[] = {
        {"a teacher file", test::readTestData(QStringLiteral("xml/teacher-interviews.xml")), -1},
        {"names, texts and references of every kind", tricky, 4},
        {"windows-1251 with CR LF", windows1251, 1},
        {"no results", "<r><notes/></r>", 0},
    };
    test::TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        folder.write(QStringLiteral("t.xml"), c.bytes);
        const QString path = folder.file(QStringLiteral("t.xml"));
        // An empty optional means the stream reader declined the file, so here it must accept
        // every case.
        const std::optional<QList<InterviewRecords>> streamed = readInterviewRecords(path);
        ASSERT_TRUE(streamed.has_value());
        // The full tree load is the reference the stream reading must equal.
        const QList<InterviewRecords> fromTree = interviewRecords(TeacherFile::load(path));
        EXPECT_EQ(*streamed, fromTree);
        // The detailed reading must also equal what teacherRecords derives from the tree.
        const std::optional<TeacherRecords> detailed = readTeacherRecords(path);
        ASSERT_TRUE(detailed.has_value());
        EXPECT_EQ(*detailed, teacherRecords(TeacherFile::load(path)));
        if (c.interviews >= 0)
            EXPECT_EQ(streamed->size(), c.interviews);
        else
            EXPECT_FALSE(streamed->isEmpty());
    }
    // What the tree reads there, spelled out.
    folder.write(QStringLiteral("t.xml"), tricky);
    // The rules the tricky file tests, spelled out on the tree's reading.
    const QList<InterviewRecords> r = interviewRecords(TeacherFile::load(folder.file(QStringLiteral("t.xml"))));
    ASSERT_EQ(r.size(), 4);
    // The first result_blocks holds four blocks, including the prefixed x:result_block; the second
    // result_blocks, with block 99, is ignored.
    ASSERT_EQ(r[0].blocks.size(), 4);
    // Traced: " 1" (leading blank kept) + CDATA "2" + "3" from the child b + "&" from &amp; + "4"
    // from &#52; + "<" from &lt;. The second result_index, "9", is ignored.
    EXPECT_EQ(r[0].blocks[0].index, QStringLiteral(" 123&4<"));
    // An attribute is found by its name whatever its prefix, the first one.
    EXPECT_EQ(r[0].blocks[0].topicIds, (QStringList{"5", "9", "", " 7 "}));
    // x:id="2" comes before the plain id attribute, so as the first attribute named id it gives
    // the block id "2".
    EXPECT_EQ(r[0].blocks[1].id, QStringLiteral("2"));
    // The prefixed x:result_block and its x:result_index count, giving index "2".
    EXPECT_EQ(r[0].blocks[2].index, QStringLiteral("2"));
    // References in an attribute are expanded once: &amp; and &#38; each become &, &#38;#38;
    // becomes the text "&#38;", and &lt; becomes <.
    EXPECT_EQ(r[0].blocks[3].id, QStringLiteral("a&b&c&#38;<д"));
    // The second interview is the prefixed x:result, with id "2".
    EXPECT_EQ(r[1].id, QStringLiteral("2"));

    // Left to the tree: a document type declaration (its attribute defaults
    // count), and every file that is not read cleanly.
    const QByteArray withDefaults = "<!DOCTYPE r [<!ATTLIST result_block id CDATA \"2\">]>"
                                    "<r><results><result id=\"1\"><result_blocks><result_block>"
                                    "<result_index>0</result_index></result_block></result_blocks></result></results></r>";
    // An ATTLIST default supplies the block id. The stream reader declines the file, while the
    // tree applies the default and reads "2".
    folder.write(QStringLiteral("t.xml"), withDefaults);
    EXPECT_FALSE(readInterviewRecords(folder.file(QStringLiteral("t.xml"))).has_value());
    EXPECT_EQ(interviewRecords(TeacherFile::load(folder.file(QStringLiteral("t.xml")))).at(0).blocks.at(0).id,
              QStringLiteral("2"));
    // A truncated file, an empty file, an undeclared prefix and a declared entity used in the
    // text: the stream reader declines each one.
    for (const QByteArray& bad : {QByteArray("<r><results><result id=\"1\">"), QByteArray(""),
                                  QByteArray("<r><results><y:result id=\"1\"/></results></r>"),
                                  QByteArray("<!DOCTYPE r [<!ENTITY e \"x\">]><r>&e;</r>")}) {
        folder.write(QStringLiteral("t.xml"), bad);
        EXPECT_FALSE(readInterviewRecords(folder.file(QStringLiteral("t.xml"))).has_value()) << bad.constData();
    }
    // A missing file also gives an empty optional rather than an exception.
    EXPECT_FALSE(readInterviewRecords(folder.file(QStringLiteral("missing.xml"))).has_value());
}

// A report's details come from the same reading: the district, the forms of
// education and each topic record's plan, found as the tree finds them.
TEST(TeacherFileInterviewRecords, DetailedReadTakesDistrictFormsAndPlans)
{
    // Tests the detailed rules. Of repeated elements only the first is read (education_forms,
    // areaname, hours). Text joins across comments and child elements. An interview without blocks
    // still counts, giving two interviews.
    const QByteArray file =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<r><notes><education_forms><f id=\"1\">Курсы</f><f id=\"2\">Семинар <b>в школе</b></f></education_forms>"
        "<education_forms><f>Лишняя</f></education_forms></notes>\n"
        "<personal_info><lastname>Смирнова</lastname><areaname>Северный<!-- x --> район</areaname>"
        "<areaname>Второй</areaname></personal_info>\n"
        "<results max_id=\"2\"><result id=\"1\" date=\"03.03.2024\"><result_blocks>"
        "<result_block id=\"1\"><result_index>0</result_index><result_temas>"
        "<t id=\"2\"><name>Тема</name><hours>3<!-- x -->6</hours><hours>99</hours><edu_forms>1д𝄞1</edu_forms>"
        "<plan_year> 2025</plan_year></t><t id=\"3\"><hours>-0</hours><plan_year>2026</plan_year>"
        "<edu_forms>0000000000000000000000000000000000000000000000000000000000000000001</edu_forms></t>"
        "</result_temas></result_block>"
        "</result_blocks></result><result id=\"2\"/></results></r>\n";
    test::TempFolder folder;
    folder.write(QStringLiteral("t.xml"), file);
    const QString path = folder.file(QStringLiteral("t.xml"));
    // The detailed reading must accept this file and equal the tree's reading.
    const std::optional<TeacherRecords> streamed = readTeacherRecords(path);
    ASSERT_TRUE(streamed.has_value());
    const TeacherRecords fromTree = teacherRecords(TeacherFile::load(path));
    EXPECT_EQ(*streamed, fromTree);
    // The comment inside areaname is dropped and the text around it joined, giving "Северный
    // район"; the second areaname is ignored.
    EXPECT_EQ(fromTree.area, QStringLiteral("Северный район"));
    // The first education_forms only; the text of the nested b joins the entry's own text.
    EXPECT_EQ(fromTree.educationForms, (QStringList{"Курсы", "Семинар в школе"}));
    // The second result has no blocks but is still an interview.
    ASSERT_EQ(fromTree.interviews.size(), 2);
    EXPECT_EQ(fromTree.interviews[0].date, QStringLiteral("03.03.2024"));
    const QList<InterviewRecords::Topic> topics = fromTree.interviews[0].blocks.at(0).topics;
    ASSERT_EQ(topics.size(), 2);
    // Hours 36 (the text around a comment); a plan year with a blank is no number.
    EXPECT_EQ(topics[0].hours, std::optional<int>(36));
    // " 2025" has a leading blank, so it is not read as a number and the plan year is left empty.
    EXPECT_FALSE(topics[0].planYear.has_value());
    // "1д𝄞1": five characters as a QString counts them, the first and the last chosen.
    EXPECT_EQ(topics[0].eduForms, (SelectionSet{5, 0b10001, {}}));
    // "-0" reads as the number 0.
    EXPECT_EQ(topics[1].hours, std::optional<int>(0));
    EXPECT_EQ(topics[1].planYear, std::optional<int>(2026));
    // The text has 66 zeros and then a 1, so its length is 67. The expected value leaves the mask
    // empty and lists index 66 in the third field.
    EXPECT_EQ(topics[1].eduForms, (SelectionSet{67, 0, {66}}));
    QList<int> chosen;
    // forEachChosen given the set's own length 67 calls back once, with 66.
    topics[1].eduForms.forEachChosen(67, [&](int i) { chosen.append(i); });
    EXPECT_EQ(chosen, QList<int>{66});
    topics[0].eduForms.forEachChosen(4, [&](int i) { chosen.append(i); });
    // A length of 4 does not match the set's 5, so no index is added and the list still holds only
    // 66.
    EXPECT_EQ(chosen, QList<int>{66}); // another length chooses nothing
    // The counting read leaves the plans out.
    EXPECT_TRUE(readInterviewRecords(path)->at(0).blocks.at(0).topics.isEmpty());
}
