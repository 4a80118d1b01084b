/*
 * Tests the results page's print command end to end. Each test builds a docx template with a
 * Python helper that uses python-docx, writes a teacher file, enters the results page and presses
 * print. It then reads the produced print_plan_* document back as JSON with the same helper and
 * compares its first table and its bookmarks. ResultsPrint extends ResultsPageFixture, whose
 * folder, messages and opened lists record the files, message boxes and shell opens that a print
 * leaves behind. A template must exist under Files before print(), and readPrinted() expects
 * exactly one produced document in the folder root.
 */
#include "fixtures/ResultsPageFixture.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>

using namespace limentor;
using limentor::test::ResultsPageFixture;
namespace fx = limentor::test::results;

namespace {

// Reads the helper script's source from the source tree on every call and returns an empty string
// when the file cannot be opened.
QString docxTool()
{
    QFile f(QStringLiteral(LIMENTOR_SOURCE_DIR "/tests/fixtures/plan_docx.py"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

using Rows = QList<QStringList>;

// The header row that the read-back table starts with; each row of the template table has these
// six cells.
const QStringList Headings = {"Тема", "Форма обучения", "Часы", "Форма результата", "Год", "Комментарии"};
// A template row that no topic filled, as read back.
const QStringList EmptyRow = {"", "", "", "", "", ""};

// What the print of interview 2 of the fixture writes, row by row.
const Rows PlanOfInterview2 = {
    {"Целеполагание", "", "36", "", "2025", ""},
    {"Проектирование урока", "Семинар; Вебинар", "18", "Удостоверение; Открытый урок", "2025", "Весной"},
    {"Трудные темы курса", "Вебинар", "72", "Открытый урок", "2026", "Очно"},
};

// The bookmark texts expected for the fixture's teacher in the default interview, when the
// template carries all four bookmarks.
const QJsonObject AllBookmarks = {
    {"FIO", "Петрова Анна Сергеевна"}, {"DISC", "Математика"}, {"DT_NOW", "01.09.2024"}, {"DT_NEXT", "01.09.2029"}};

} // namespace

// Adds template building, output discovery and docx read-back on top of the results page fixture.
class ResultsPrint : public ResultsPageFixture {
protected:
    void SetUp() override
    {
        ResultsPageFixture::SetUp();
        // Every test here needs python-docx, both to build templates and to read the output, so
        // the whole suite is gated on that module.
        LIMENTOR_REQUIRE_READER(test::pythonHasModule(QStringLiteral("docx")), "python3-docx");
    }

    // The layout is JSON for the helper's make command. From the cases, "tabl" and each "texts"
    // entry address cells by 1-based row and column, and a null "tabl" makes a template without
    // the TABL bookmark. A failed ASSERT here only leaves this helper, so the calling test goes
    // on.
    void makeTemplate(const char* layout, const QString& name = QStringLiteral("plan_template.docx"))
    {
        QDir().mkpath(folder.file(QStringLiteral("Files")));
        QString err;
        ASSERT_EQ(test::runPython(docxTool(), {"make", folder.file("Files/" + name), QString::fromUtf8(layout)}, nullptr, &err), 0)
            << err.toStdString();
    }

    // Lists the produced documents in the folder root, sorted by name; the template under Files
    // never matches.
    QStringList printed() const
    {
        return QDir(folder.path()).entryList({QStringLiteral("print_plan_*")}, QDir::Files, QDir::Name);
    }

    // Reads the one produced document with python-docx.
    QJsonObject readPrinted()
    {
        const QStringList files = printed();
        // A count other than one is reported, but the first file is still read so the later checks
        // can show what was printed.
        EXPECT_EQ(files.size(), 1) << files.join(", ").toStdString();
        // With no output, an empty object is returned, and tableRows then yields no rows.
        if (files.isEmpty())
            return {};
        QString out, err;
        EXPECT_EQ(test::runPython(docxTool(), {"read", folder.file(files.first())}, &out, &err), 0) << err.toStdString();
        // The helper's read command prints the document as JSON with "tables" and "bookmarks"
        // keys.
        return QJsonDocument::fromJson(out.toUtf8()).object();
    }

    // Only the first table is compared. A document without tables gives an empty list, because a
    // missing key converts to an empty array.
    static Rows tableRows(const QJsonObject& doc)
    {
        Rows rows;
        for (const QJsonValue& row : doc["tables"].toArray().at(0).toArray()) {
            QStringList cells;
            for (const QJsonValue& c : row.toArray())
                cells.append(c.toString());
            rows.append(cells);
        }
        return rows;
    }

    void print()
    {
        // Runs the click inside the fixture's guard. The following check requires that every path
        // through the print, errors included, restores the override cursor.
        guarded([&] { page().BPrintClick(); });
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr); // the busy cursor is gone
    }
};

TEST_F(ResultsPrint, FillsTheTemplateAndOpensTheNewDocument)
{
    struct Case {
        const char* name;
        const char* layout;
        QList<fx::Interview> interviews;
        Rows rows;
        QJsonObject bookmarks;
        QStringList absent;
    };
    // A record that has no topics at all, so the plan is empty.
    const fx::Interview noTopics{"01.09.2024", {fx::Record{"1", {"1"}, "0", {}}}};
    // One topic whose two selection fields have lengths the print does not accept; the case below
    // expects those two cells to be empty.
    const fx::Interview wrongLengths{
        "01.09.2024", {fx::Record{"1", {}, "-1", {fx::Topic{"1", "Тема", "4", "01", "101", "2025", "к"}}}}};
    // One template layout, teacher data and expectation per case. The "absent" names must not
    // appear as bookmarks in the output.
    const Case cases[] = {
        {"TABL in row 2 of a 2-row table: rows are added for the later topics",
         R"({"bookmarks":["FIO","DISC","DT_NOW","DT_NEXT"],"rows":2,"tabl":[2,1]})", fx::twoInterviews(),
         Rows{Headings} + PlanOfInterview2, AllBookmarks, {}},
        {"4-row table: texts go after what the cells hold, two rows are added",
         R"({"bookmarks":["FIO","DISC","DT_NOW","DT_NEXT"],"rows":4,"tabl":[2,1],
             "texts":[[2,1,"1. "],[3,3,"ч: "],[4,6,"-"]]})",
         fx::twoInterviews(),
         Rows{Headings,
              {"1. Целеполагание", "", "36", "", "2025", ""},
              {"Проектирование урока", "Семинар; Вебинар", "ч: 18", "Удостоверение; Открытый урок", "2025", "Весной"},
              {"Трудные темы курса", "Вебинар", "72", "Открытый урок", "2026", "-Очно"},
              EmptyRow, EmptyRow},
         AllBookmarks, {}},
        {"no DT_NEXT: the other bookmarks are filled",
         R"({"bookmarks":["FIO","DISC","DT_NOW"],"rows":2,"tabl":[2,1]})", fx::twoInterviews(),
         Rows{Headings} + PlanOfInterview2,
         QJsonObject{{"FIO", "Петрова Анна Сергеевна"}, {"DISC", "Математика"}, {"DT_NOW", "01.09.2024"}},
         {"DT_NEXT"}},
        {"an empty plan adds no row and writes nothing into the table",
         R"({"bookmarks":["FIO","DISC","DT_NOW","DT_NEXT"],"rows":2,"tabl":[2,1]})", {noTopics},
         Rows{Headings, EmptyRow}, AllBookmarks, {}},
        {"the district's bookmarks: the plan's total hours, the school, the district",
         R"({"bookmarks":["FIO","SCHOOL","AREA","DT_NOW","DT_NEXT","HOURS"],"rows":2,"tabl":[2,1]})",
         fx::twoInterviews(), Rows{Headings} + PlanOfInterview2,
         QJsonObject{{"FIO", "Петрова Анна Сергеевна"},
                     {"SCHOOL", "12"},
                     {"AREA", "Центральный"},
                     {"DT_NOW", "01.09.2024"},
                     {"HOURS", "126"}},
         {"DISC"}},
        {"selection texts of the wrong length print empty forms",
         R"({"bookmarks":["FIO","DISC","DT_NOW","DT_NEXT"],"rows":2,"tabl":[2,1]})", {wrongLengths},
         Rows{Headings, {"Тема", "", "4", "", "2025", "к"}}, AllBookmarks, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Earlier cases' documents and shell opens are cleared so that each case sees only its own
        // single output.
        for (const QString& f : printed())
            QFile::remove(folder.file(f));
        opened.clear();
        makeTemplate(c.layout);
        // The template's bytes are kept to prove later that printing writes only to a new file.
        const QByteArray templateBefore = folder.read(QStringLiteral("Files/plan_template.docx"));
        writeTeacher(fx::teacherXml(c.interviews));
        enter(path);
        print();

        EXPECT_EQ(messages.count(), 0) << messages.texts().join(" | ").toStdString();
        const QJsonObject doc = readPrinted();
        EXPECT_EQ(tableRows(doc), c.rows);
        const QJsonObject marks = doc["bookmarks"].toObject();
        for (auto it = c.bookmarks.begin(); it != c.bookmarks.end(); ++it)
            EXPECT_EQ(marks[it.key()].toString(), it.value().toString()) << it.key().toStdString();
        for (const QString& name : c.absent)
            EXPECT_FALSE(marks.contains(name)) << name.toStdString();
        // A template without the district's bookmarks gains none of them.
        for (const QString& name : {QStringLiteral("HOURS"), QStringLiteral("SCHOOL"), QStringLiteral("AREA")})
            if (!QString::fromUtf8(c.layout).contains(name)) {
                EXPECT_FALSE(marks.contains(name)) << name.toStdString();
            }

        ASSERT_EQ(printed().size(), 1);
        // The file name starts with the last name and initials taken from the teacher's full name.
        EXPECT_TRUE(printed().first().startsWith(QStringLiteral("print_plan_Петрова_А_С_")));
        ASSERT_EQ(opened.size(), 1);
        // The shell is asked to open exactly the produced file.
        EXPECT_EQ(opened.first(), QUrl::fromLocalFile(folder.file(printed().first())));
        // The template itself is never changed.
        EXPECT_EQ(folder.read(QStringLiteral("Files/plan_template.docx")), templateBefore);
    }
}

TEST_F(ResultsPrint, TemplateWithoutTablBookmarkGivesTheErrorBoxAndNoDocument)
{
    // No TABL bookmark: the print must fail before it writes any output.
    makeTemplate(R"({"bookmarks":["FIO","DISC","DT_NOW","DT_NEXT"],"rows":2,"tabl":null})");
    const QByteArray templateBefore = folder.read(QStringLiteral("Files/plan_template.docx"));
    enter(path);
    print();
    ASSERT_EQ(messages.count(), 1);
    const Message& m = messages.shown().at(0);
    // This failure comes as a plain box with an Ok button and no error icon, and its text has
    // content after the "Error: " line.
    EXPECT_EQ(m.kind, MsgKind::Plain);
    EXPECT_EQ(m.buttons, Buttons::Ok);
    EXPECT_FALSE(m.errorIcon);
    EXPECT_TRUE(m.text.startsWith(QStringLiteral("Error: \r\n")));
    EXPECT_GT(m.text.size(), QStringLiteral("Error: \r\n").size());
    EXPECT_TRUE(printed().isEmpty());
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(folder.read(QStringLiteral("Files/plan_template.docx")), templateBefore);
}

TEST_F(ResultsPrint, MissingTemplateIsReportedWithItsPath)
{
    struct Case {
        const char* name;
        QString templateName;
    };
    // Both a name that matches no file and an empty name must report the path built from the name
    // by filesPath.
    const Case cases[] = {
        {"no such file", QStringLiteral("plan_template.docx")},
        {"empty template name", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        writeTeacher(fx::teacherXml(fx::twoInterviews(), fx::defaultBlocks(), {}, c.templateName));
        enter(path);
        print();
        const QString expectedPath = form->state().filesPath(c.templateName);
        EXPECT_EQ(messages.texts(),
                  QStringList{QStringLiteral("Файл шаблона печати не найден!\r\n (") + expectedPath + QStringLiteral(")")});
        EXPECT_EQ(messages.shown().at(0).kind, MsgKind::Error);
        EXPECT_TRUE(printed().isEmpty());
        EXPECT_TRUE(opened.isEmpty());
    }
}

// The template's name comes from the teacher file: a name that leads out of
// the Files folder reaches nothing, even where such a file exists.
TEST_F(ResultsPrint, TemplateNamedOutsideTheFilesFolderIsRefused)
{
    const char* layout = R"({"bookmarks":["FIO","DISC","DT_NOW","DT_NEXT"],"rows":2,"tabl":[2,1]})";
    QDir().mkpath(folder.file(QStringLiteral("outside")));
    makeTemplate(layout, QStringLiteral("../outside/plan_template.docx"));
    ASSERT_TRUE(folder.exists(QStringLiteral("outside/plan_template.docx")));
    // Three ways out of Files: a relative path with forward slashes, the same path with
    // backslashes, and an absolute path to the existing file. Each must be refused with the same
    // text and print nothing.
    for (const QString& name : {QStringLiteral("../outside/plan_template.docx"),
                                QStringLiteral("..\\outside\\plan_template.docx"),
                                folder.file(QStringLiteral("outside/plan_template.docx"))}) {
        SCOPED_TRACE(name.toStdString());
        messages.clear();
        writeTeacher(fx::teacherXml(fx::twoInterviews(), fx::defaultBlocks(), {}, name));
        enter(path);
        print();
        EXPECT_EQ(messages.texts(), QStringList{results::templateNameRefusedText(name)});
        ASSERT_EQ(messages.count(), 1);
        EXPECT_EQ(messages.shown().at(0).kind, MsgKind::Error);
        EXPECT_TRUE(printed().isEmpty());
        EXPECT_TRUE(opened.isEmpty());
    }

    // A subfolder of Files, named with either separator, and dots inside a name are fine.
    QDir().mkpath(folder.file(QStringLiteral("Files/шаблоны")));
    // "план..docx" has a double dot inside the name, which must not count as a step up. The
    // teacher file names the subfolder with a backslash.
    makeTemplate(layout, QStringLiteral("шаблоны/план..docx"));
    messages.clear();
    writeTeacher(fx::teacherXml(fx::twoInterviews(), fx::defaultBlocks(), {}, QStringLiteral("шаблоны\\план..docx")));
    enter(path);
    print();
    EXPECT_EQ(messages.count(), 0) << messages.texts().join(" | ").toStdString();
    EXPECT_EQ(tableRows(readPrinted()), Rows{Headings} + PlanOfInterview2);
}

TEST_F(ResultsPrint, WithoutAnApplicationForDocxTheMessageNamesTheProducedFile)
{
    makeTemplate(R"({"bookmarks":["FIO"],"rows":2,"tabl":[2,1]})");
    // The shell reports that it could not open the file. The document still exists, the message
    // names it with native separators, and the open attempt is still recorded.
    shellAnswer = false;
    enter(path);
    print();
    ASSERT_EQ(printed().size(), 1);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_TRUE(messages.shown().at(0).text.contains(QDir::toNativeSeparators(folder.file(printed().first()))));
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(ResultsPrint, PrintsTheInformationPageFieldsAndTheUnsavedPlan)
{
    makeTemplate(R"({"bookmarks":["FIO","DISC","DT_NOW","DT_NEXT","SCHOOL","HOURS"],"rows":2,"tabl":[2,1]})");
    // The handler answers the open dialog with the teacher file and is cleared right after, so
    // later dialogs are unaffected.
    setOpenFileHandler([this](const OpenFileRequest&) { return path; });
    form->info()->BOpenClick();
    setOpenFileHandler({});
    ASSERT_EQ(form->info()->loadedFile(), path);
    // These edits on the information page are not saved. The print must take the last name and
    // school number from the page, not from the file.
    form->info()->lastname->setText(QStringLiteral("Сидорова"));
    form->info()->number_school->setText(QStringLiteral("7"));
    form->info()->BResultsClick();
    ASSERT_EQ(form->currentPage(), Page::Results);
    // An edit not saved yet, its editor still open.
    QLineEdit* editor = openEditor<QLineEdit>(0, PlanTable::ColName);
    ASSERT_TRUE(editor);
    editor->setText(QStringLiteral("Не сохранённая тема"));

    print();
    const QJsonObject doc = readPrinted();
    EXPECT_EQ(doc["bookmarks"].toObject()["FIO"].toString(), QStringLiteral("Сидорова Анна Сергеевна"));
    EXPECT_EQ(doc["bookmarks"].toObject()["SCHOOL"].toString(), QStringLiteral("7"));
    // Row 0 is the header, so row 1 holds the first topic.
    EXPECT_EQ(tableRows(doc).at(1).at(0), QStringLiteral("Не сохранённая тема"));
    EXPECT_TRUE(printed().first().startsWith(QStringLiteral("print_plan_Сидорова_А_С_")));
}

TEST_F(ResultsPrint, RegisteredTeacherIsPrintedFromTheViewedCopy)
{
    makeTemplate(R"({"bookmarks":["FIO","DISC","DT_NOW","DT_NEXT"],"rows":2,"tabl":[2,1]})");
    // The information page holds Петрова; the statistics' detailed view shows Смирнова's copy.
    setOpenFileHandler([this](const OpenFileRequest&) { return path; });
    form->info()->BOpenClick();
    setOpenFileHandler({});
    fx::Person other;
    other.lastname = QStringLiteral("Смирнова");
    other.firstname = QStringLiteral("Ольга");
    other.fathername = QStringLiteral("Игоревна");
    other.discipline = QStringLiteral("Физика");
    other.dateNow = QStringLiteral("15.03.2023");
    other.dateNext = QStringLiteral("15.03.2028");
    const fx::Interview in{"15.03.2023",
                           {fx::Record{"3", {"1"}, "2", {fx::Topic{"1", "Трудные темы курса", "72", "100", "01", "2024", ""}}}}};
    writeTeacher(fx::teacherXml({in}, fx::defaultBlocks(), other), QStringLiteral("Files/results/3.xml"));
    // The lists set on the page hold other form names. The expected row below shows "Курсы", so
    // the print does not take its form texts from these lists.
    page().setFormLists({{1, "Чужая форма"}, {2, "Ещё"}, {3, "И ещё"}}, {{1, "Чужой итог"}, {2, "Ещё"}});

    // Entering from Statistics shows the copy at Files/results/3.xml instead of the teacher loaded
    // on the information page.
    enter(folder.file(QStringLiteral("Files/results/3.xml")), PageOrigin::Statistics);
    // Shows that the viewed copy's content is on the page before printing.
    EXPECT_TRUE(shownText().contains(QStringLiteral("2.1 Знание предмета:")));
    print();

    const QJsonObject doc = readPrinted();
    const QJsonObject marks = doc["bookmarks"].toObject();
    EXPECT_EQ(marks["FIO"].toString(), QStringLiteral("Смирнова Ольга Игоревна"));
    EXPECT_EQ(marks["DISC"].toString(), QStringLiteral("Физика"));
    EXPECT_EQ(marks["DT_NOW"].toString(), QStringLiteral("15.03.2023"));
    EXPECT_EQ(marks["DT_NEXT"].toString(), QStringLiteral("15.03.2028"));
    EXPECT_EQ(tableRows(doc).at(1), (QStringList{"Трудные темы курса", "Курсы", "72", "Открытый урок", "2024", ""}));

    // The copy is gone by the next print: the error, and nothing printed.
    QFile::remove(folder.file(printed().first()));
    opened.clear();
    // With the viewed copy deleted, the next print must report the missing teacher file and not
    // fall back to the information page's teacher.
    QFile::remove(folder.file(QStringLiteral("Files/results/3.xml")));
    print();
    EXPECT_EQ(messages.texts(), QStringList{"Не удалось найти файл педагога!"});
    EXPECT_EQ(messages.shown().at(0).kind, MsgKind::Error);
    EXPECT_TRUE(printed().isEmpty());
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(ResultsPrint, SampleTemplateOfTheProgramFolderPrints)
{
    // The sample template in the program folder must work with the default teacher, district
    // bookmarks included.
    const QString sample = QStringLiteral(LIMENTOR_SOURCE_DIR "/program/Files/plan_template.docx");
    ASSERT_TRUE(QFile::exists(sample)) << "the sample print template is missing from program/Files";
    QDir().mkpath(folder.file(QStringLiteral("Files")));
    ASSERT_TRUE(QFile::copy(sample, folder.file(QStringLiteral("Files/plan_template.docx"))));
    enter(path);
    print();
    EXPECT_EQ(messages.count(), 0) << messages.texts().join(" | ").toStdString();
    const QJsonObject doc = readPrinted();
    const QJsonObject marks = doc["bookmarks"].toObject();
    EXPECT_EQ(marks["FIO"].toString(), QStringLiteral("Петрова Анна Сергеевна"));
    EXPECT_EQ(marks["SCHOOL"].toString(), QStringLiteral("12"));
    EXPECT_EQ(marks["AREA"].toString(), QStringLiteral("Центральный"));
    EXPECT_EQ(marks["HOURS"].toString(), QStringLiteral("126"));
    const Rows rows = tableRows(doc);
    // Only checks that some row of the sample's table holds the two-form text of the second topic,
    // because the sample's table layout is not built by this test.
    bool found = false;
    for (const QStringList& row : rows)
        found = found || row.contains(QStringLiteral("Семинар; Вебинар"));
    EXPECT_TRUE(found);
}
