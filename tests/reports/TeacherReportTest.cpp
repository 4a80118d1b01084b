/*
 * Tests the teacher's personal report in two ways. In one, the limentor-stats runner writes a
 * .docx or PDF that is read back as text, tables and pictures. In the other, report::teacherReport
 * builds the document in memory and its pieces are walked directly. Before each test the
 * TeacherReport fixture writes a methodology template, the teacher's file and a register of six
 * copies into a temporary folder; tests then rewrite the teacher file, the template or the
 * register and build the report again. The fixed levels of the teacher and of five other teachers
 * give every expected figure a source that can be traced by hand.
 */
#include "ReportReading.h"
#include "fixtures/StatisticsFixtures.h"
#include "support/TestSupport.h"

#include "data/TeacherFile.h"
#include "reports/TeacherReport.h"

#include <QFile>
#include <QJsonArray>

#include <gtest/gtest.h>

namespace limentor {

namespace {

using namespace test;

// A no-break space and then a percent sign, so pct("50,0") gives the cell text "50,0", U+00A0,
// "%", as the register's share cells are expected to read.
const QString kNbsp = QStringLiteral("\u00a0%");
QString pct(const char* number) { return QString::fromLatin1(number) + kNbsp; }

// The macro names the runner program; each call starts a separate process and hands back its exit
// code and its output streams.
ProcessResult runStats(const QStringList& args) { return runProgram(QStringLiteral(LIMENTOR_STATS_RUNNER), args); }

// One of the register's other teachers: a single finished interview on 10.10.2024 whose blocks
// carry only levels. All of them share the first name and patronymic set here, which the subject
// teacher does not have, so NamesNoOtherTeacher can search for these two words as well as the
// surnames.
TeacherSpec other(const char* lastname, const char* school, QList<BlockResult> blocks)
{
    TeacherSpec t;
    t.lastname = QString::fromUtf8(lastname);
    t.firstname = QStringLiteral("Ефросинья");
    t.fathername = QStringLiteral("Лукинична");
    t.school = QString::fromUtf8(school);
    t.interviews = {{1, QStringLiteral("10.10.2024"), true, std::move(blocks)}};
    return t;
}

// Two finished interviews on one day (ids 1 and 2) and an unfinished later
// one: the latest is 2, the previous 1. Block 3 is not assessed in the latest.
TeacherSpec teacher()
{
    TeacherSpec t;
    t.area = QStringLiteral("Северный");
    t.educationForms = {QStringLiteral("Курсы"), QStringLiteral("Семинар"), QStringLiteral("Стажировка")};
    // The expected tables show how levels read: "0" is "Вполне владеет", "1" is "Не вполне
    // владеет", "2" is "Не владеет" and "-1" is not assessed. For example, block 1.1 goes from "2"
    // to "1", which is "улучшилось". Selection texts such as "110" choose from educationForms in
    // order. Interview 3's 500-hour topic for 2030 must stay out of every total because that
    // interview is unfinished.
    t.interviews = {
        {1, QStringLiteral("01.09.2024"), true, {{1, "2", {}}, {2, "1", {}}, {3, "0", {}}}},
        {2, QStringLiteral("01.09.2024"), true,
         {{1, "1", {1, 3},
           {{"36", "110", "2025", "Проектирование урока"}, {"72", "", "2026", "Цифровые ресурсы"}}},
          {2, "1", {1}, {{"18", "011", "2025", "Формирующее оценивание"}}},
          {3, "-1", {}}}},
        {3, QStringLiteral("05.10.2024"), false, {{1, "0", {2}, {{"500", "100", "2030", "Незавершённое"}}}}},
    };
    return t;
}

class TeacherReport : public ::testing::Test {
public:
    // Resets the folder's whole state. RegisterComparisonFollowsTheRegister calls it again before
    // each case, so a case that removed or broke the register, or changed the template, leaves
    // nothing behind for the next one.
    void SetUp() override
    {
        writeTemplate(folder, sampleBlocks());
        folder.write(QStringLiteral("Смирнова А.П.xml"), teacherXml(sampleBlocks(), teacher()));
        // In the register: five other teachers, as few as a comparison
        // takes, and this one as added after the first interview.
        registerTeachers(others(5) << registered());
    }

    // The teacher as registered after the first interview.
    static TeacherSpec registered()
    {
        TeacherSpec t = teacher();
        // Keeps interview 1 alone, with levels 2, 1 and 0; these are what the register's shares
        // count for this teacher, while the report's "Уровень педагога" column comes from
        // interview 2.
        t.interviews = t.interviews.mid(0, 1);
        return t;
    }

    // The first `count` of five other teachers with known levels.
    static QList<TeacherSpec> others(int count)
    {
        // Levels per block across the five: 1.1 is 0, 2, 0, 1, 0; 1.2 is 2, 2, 1, 0, 0; 2.1 is 1,
        // 0, 0, 0, 2.
        const QList<TeacherSpec> all{other("Брусникин", "7", {{1, "0"}, {2, "2"}, {3, "1"}}),
                                     other("Вишневская", "3", {{1, "2"}, {2, "2"}, {3, "0"}}),
                                     other("Горохова", "3", {{1, "0"}, {2, "1"}, {3, "0"}}),
                                     other("Дынина", "5", {{1, "1"}, {2, "0"}, {3, "0"}}),
                                     other("Ежевикин", "5", {{1, "0"}, {2, "0"}, {3, "2"}})};
        // QList::mid with a count above five returns all five.
        return all.mid(0, count);
    }

    // Copies are numbered from 1 in list order, the number passed to writeCopy being the index
    // plus one; the register written afterwards lists every copy.
    void registerTeachers(const QList<TeacherSpec>& teachers)
    {
        QList<RegisteredSpec> reg;
        for (int i = 0; i < teachers.size(); ++i)
            reg.append(writeCopy(folder, sampleBlocks(), i + 1, teachers[i]));
        writeRegister(folder, reg);
    }

    QString teacherPath() const { return folder.file(QStringLiteral("Смирнова А.П.xml")); }

    // The report written by limentor-stats.
    QString write(const QString& name)
    {
        // The exit code is checked, but the path is returned either way, so a failed run shows as
        // this failure and then as whatever the reader reports for the file.
        const QString file = out.file(name);
        const ProcessResult r =
            runStats({folder.path(), QStringLiteral("--personal"), teacherPath(), QStringLiteral("--report"), file});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return file;
    }

    // The report's document, built without a file.
    report::Document document()
    {
        return report::teacherReport({QDate(2025, 2, 1)}, folder.path(), teacherPath());
    }

    TempFolder folder, out;
};

// The .docx read back: the teacher's levels beside the previous ones, the
// deficits, the plan with its totals by form and by year, and the
// register's shares beside the teacher's level.
TEST_F(TeacherReport, DocxTablesHoldLevelsPlanAndTotals)
{
    // readDocx gives a JSON object whose "title", "parts" and "pictures" entries the checks below
    // read; "parts" holds the document's text as one string.
    LIMENTOR_REQUIRE_READER(pythonHasModule(QStringLiteral("docx")), "python3-docx");
    const QJsonObject docx = readDocx(write(QStringLiteral("teacher.docx")));
    EXPECT_EQ(docx["title"].toArray(), QJsonArray{"Отчёт о собеседованиях педагога"});
    const QString parts = docx["parts"].toString();
    for (const char* line : {"Педагог: Смирнова Анна Павловна", "Предмет: Физика", "Школа: 12", "Район: Северный"})
        EXPECT_TRUE(parts.contains(QString::fromUtf8(line))) << line;

    // The text streamed after the check is only a failure message: the expected wording agrees in
    // gender with the word for date.
    EXPECT_TRUE(parts.contains(QStringLiteral("Дата следующей аттестации: не указана"))) << "a date is feminine";
    // Interviews 1 and 2 share the date 01.09.2024, so the report must say that it orders them by
    // the order they were held in, not by date.
    EXPECT_TRUE(parts.contains(QStringLiteral("Они сравниваются по порядку проведения, а не по датам.")));
    // One column per finished interview, as "Динамика" shows them.
    EXPECT_EQ(docxTable(docx, {QStringLiteral("№"), QStringLiteral("Блок"), QStringLiteral("01.09.2024 (№1)")}),
              (QList<QStringList>{
                  {"№", "Блок", "01.09.2024 (№1)", "01.09.2024 (№2)", "Изменение"},
                  {"1.1", "Планирование", "Не владеет", "Не вполне владеет", "улучшилось"},
                  {"1.2", "Оценивание", "Не вполне владеет", "Не вполне владеет", "без изменений"},
                  {"2.1", "Классное руководство", "Вполне владеет", "—", "нет данных"},
              }));
    // Tally of the Изменение column: 1.1 went from 2 to 1, 1.2 stayed at 1, and 2.1 went from 0 to
    // not assessed, which counts as no data; nothing fell.
    EXPECT_TRUE(parts.contains(QStringLiteral("улучшилось — 1, без изменений — 1, ухудшилось — 0, нет данных — 1.")));
    // Deficits of the latest interview, 2: 1.1 and 1.2 at level 1. Block 2.1 is not assessed there
    // and is not listed.
    EXPECT_EQ(docxTable(docx, {QStringLiteral("№"), QStringLiteral("Блок"), QStringLiteral("Уровень")}),
              (QList<QStringList>{{"№", "Блок", "Уровень"},
                                  {"1.1", "Планирование", "Не вполне владеет"},
                                  {"1.2", "Оценивание", "Не вполне владеет"}}));

    // The plan of interview 2 only: the unfinished interview 3 adds nothing.
    EXPECT_EQ(docxTable(docx, {QStringLiteral("№ блока"), QStringLiteral("Тема")}),
              (QList<QStringList>{
                  {"№ блока", "Тема", "Часы", "Форма обучения", "Форма результата", "Год", "Комментарии"},
                  {"1.1", "Проектирование урока", "36", "Курсы; Семинар", "Не выбрано", "2025", ""},
                  {"1.1", "Цифровые ресурсы", "72", "Не выбрано", "Не выбрано", "2026", ""},
                  {"1.2", "Формирующее оценивание", "18", "Семинар; Стажировка", "Не выбрано", "2025", ""},
                  {"", "Всего", "126", "", "", "", ""},
              }));
    // A topic of two forms counts under each of them and once in the total.
    EXPECT_EQ(docxTable(docx, {QStringLiteral("Форма обучения"), QStringLiteral("Часов")}),
              (QList<QStringList>{{"Форма обучения", "Часов"},
                                  {"Курсы", "36"},
                                  {"Семинар", "54"},
                                  {"Стажировка", "18"},
                                  {"Не выбрано", "72"},
                                  {"Всего часов", "126"}}));
    // By year, 2025 has 36 + 18 = 54 and 2026 has 72, and interview 3's 2030 does not appear. In
    // the form table above, Семинар's 54 is 36 from "110" plus 18 from "011". The form rows add up
    // to 180, while the total stays 126 = 36 + 72 + 18.
    EXPECT_EQ(docxTable(docx, {QStringLiteral("Год обучения"), QStringLiteral("Часов")}),
              (QList<QStringList>{{"Год обучения", "Часов"}, {"2025", "54"}, {"2026", "72"}, {"Всего часов", "126"}}));

    // The register: the five others and this teacher's registered interview
    // 1. Each row's shares add up to 100 %, rounded by the largest remainder.
    EXPECT_EQ(docxTable(docx, {QStringLiteral("№"), QStringLiteral("Блок"), QStringLiteral("Оценок")}),
              (QList<QStringList>{
                  {"№", "Блок", "Оценок", "Вполне владеет, доля", "Не вполне владеет, доля", "Не владеет, доля",
                   "Уровень педагога"},
                  {"1.1", "Планирование", "6", pct("50,0"), pct("16,7"), pct("33,3"), "Не вполне владеет"},
                  {"1.2", "Оценивание", "6", pct("33,4"), pct("33,3"), pct("33,3"), "Не вполне владеет"},
                  {"2.1", "Классное руководство", "6", pct("66,7"), pct("16,7"), pct("16,6"), "—"},
              }));
    // Worked shares. For 1.1, the others' 0, 2, 0, 1, 0 and the teacher's registered 2 give three
    // 0s, one 1 and two 2s: 50,0, 16,7 and 33,3. For 1.2, two of each give 33,33 three times, and
    // the missing tenth goes to the first column as 33,4. For 2.1, four 0s, one 1 and one 2 give
    // 66,6, 16,6 and 16,6 after truncation, summing to 99,8; the two spare tenths go to the first
    // two columns. The last column shows interview 2's levels, with "—" for the unassessed 2.1.
    EXPECT_TRUE(parts.contains(QStringLiteral("Учтено педагогов: 6, собеседований: 6.")));
    EXPECT_TRUE(parts.contains(QStringLiteral("Педагог есть в реестре и учтён в этих долях")));
    EXPECT_EQ(docx["pictures"].toArray().size(), 1) << "the register's chart";
}

// The PDF: the same levels, plan and totals in its text.
TEST_F(TeacherReport, PdfTextHoldsLevelsPlanAndTotals)
{
    // Needs both pdftotext for the text and pdftoppm for the page images.
    LIMENTOR_REQUIRE_READER(!tool("pdftotext").isEmpty() && !tool("pdftoppm").isEmpty(), "poppler-utils");
    const QString file = write(QStringLiteral("teacher.pdf"));
    const QString text = pdfText(file, true);
    // Each pattern puts \s+ between cells, so any whitespace the extracted text has between them
    // matches; a failure prints the whole text.
    const auto line = [&](const QString& pattern) {
        EXPECT_TRUE(text.contains(QRegularExpression(pattern))) << pattern.toStdString() << "\n" << text.toStdString();
    };
    line(QStringLiteral("1\\.1\\s+Планирование\\s+Не владеет\\s+Не вполне владеет\\s+улучшилось"));
    line(QStringLiteral("2\\.1\\s+Классное руководство\\s+Вполне владеет\\s+—\\s+нет данных"));
    line(QStringLiteral("Проектирование урока\\s+36\\s+Курсы; Семинар\\s+Не выбрано\\s+2025"));
    line(QStringLiteral("Цифровые ресурсы\\s+72\\s+Не выбрано\\s+Не выбрано\\s+2026"));
    line(QStringLiteral("Всего\\s+126"));
    line(QStringLiteral("Семинар\\s+54"));
    line(QStringLiteral("2026\\s+72"));
    // \s* lets the percent sign follow the number with or without whitespace in between.
    line(QStringLiteral("Планирование\\s+6\\s+50,0\\s*%\\s+16,7\\s*%\\s+33,3\\s*%\\s+Не вполне владеет"));
    // Renders the pages as images into the out folder.
    const QList<QImage> pages = pdfPages(file, out.path());
    ASSERT_FALSE(pages.isEmpty());
    bool chart = false;
    // The chart counts as present only when a single page holds both colours; colours spread over
    // different pages do not satisfy the check.
    for (const QImage& page : pages)
        chart = chart || (hasColour(page, QColor(46, 139, 60)) && hasColour(page, QColor(206, 44, 44)));
    EXPECT_TRUE(chart);
}

// No other teacher's name anywhere in either file, metadata included; the
// teacher's own name is there.
TEST_F(TeacherReport, NamesNoOtherTeacher)
{
    LIMENTOR_REQUIRE_READER(pythonHasModule(QStringLiteral("docx")), "python3-docx");
    LIMENTOR_REQUIRE_READER(!tool("pdftotext").isEmpty(), "poppler-utils");
    // The surnames of the five others, plus the first name and patronymic they all share.
    const QStringList others{QStringLiteral("Брусникин"), QStringLiteral("Вишневская"), QStringLiteral("Горохова"),
                             QStringLiteral("Дынина"), QStringLiteral("Ежевикин"), QStringLiteral("Ефросинья"),
                             QStringLiteral("Лукинична")};
    // Each file comes from a separate runner process writing into out.
    for (const char* name : {"t.docx", "t.pdf"}) {
        const QString file = write(QString::fromLatin1(name));
        QString text;
        if (file.endsWith(u"docx")) {
            text = readDocx(file)["parts"].toString();
        } else {
            // For the PDF, three sources are searched together: the text layer, pdfinfo's metadata
            // output and the raw file bytes read as UTF-8. A name stored in the document
            // information therefore fails the check too.
            text = pdfText(file) + runProgram(tool("pdfinfo"), {file}).out;
            QFile raw(file);
            ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
            text += QString::fromUtf8(raw.readAll());
        }
        // The subject's surname must be present, which shows that the searched text is not empty.
        EXPECT_TRUE(text.contains(QStringLiteral("Смирнова"))) << name;
        for (const QString& s : others)
            EXPECT_FALSE(text.contains(s)) << name << ' ' << s.toStdString();
    }
}

// Whether the register is compared, and what the report says of it.
TEST_F(TeacherReport, RegisterComparisonFollowsTheRegister)
{
    // Each case has a change to make to the fixture's folder, a sentence the report must contain,
    // and whether the comparison table appears.
    struct Case {
        const char* name;
        std::function<void(TeacherReport&)> arrange;
        const char* says;
        bool table;
    };
    // Shared by the three cases with fewer than five other teachers.
    const char* tooFew = "Сравнение не приводится: в подсчёте по реестру учтено менее 5 других педагогов, а по долям "
                         "столь малой группы можно узнать их уровни.";
    // With exactly five others the table is shown, whether or not the teacher's own copy is
    // registered. One, two or four others give tooFew. A register holding only the teacher, a
    // missing register, an unreadable register and a different methodology each have their own
    // sentence.
    const Case cases[] = {
        {"the teacher in the register", [](TeacherReport&) {}, "Педагог есть в реестре и учтён", true},
        {"the teacher not in the register", [](TeacherReport& t) { t.registerTeachers(others(5)); },
         "Педагога нет в реестре: в этих долях он не учтён.", true},
        // Fewer than five others: their shares would give their levels away.
        {"one other teacher", [](TeacherReport& t) { t.registerTeachers(others(1) << registered()); }, tooFew, false},
        {"two other teachers", [](TeacherReport& t) { t.registerTeachers(others(2) << registered()); }, tooFew, false},
        {"four others without the teacher", [](TeacherReport& t) { t.registerTeachers(others(4)); }, tooFew, false},
        {"only the teacher in the register",
         [](TeacherReport& t) { t.registerTeachers({teacher()}); },
         "Сравнение не приводится: в реестре педагогов нет других педагогов.", false},
        {"no register", [](TeacherReport& t) { QFile::remove(t.folder.file(QStringLiteral("Files/AnalysisData.xml"))); },
         "Сравнение не приводится: в папке программы нет реестра педагогов.", false},
        {"a broken register",
         [](TeacherReport& t) { t.folder.write(QStringLiteral("Files/AnalysisData.xml"), "<analysis><teachers"); },
         "Сравнение не приводится: реестр педагогов не прочитан (файл повреждён).", false},
        // The teacher's block 3 is not the register's block 3.
        {"another methodology",
         [](TeacherReport& t) {
             // Renames the third block but keeps its position, so the template differs from the
             // methodology in the teacher's file, and the report quotes block 2.1 under both
             // names.
             QList<BlockSpec> blocks = sampleBlocks();
             blocks[2].name = QStringLiteral("Воспитательная работа");
             writeTemplate(t.folder, blocks);
         },
         "Сравнение не приводится: методика файла педагога отличается от методики программы: у блока 2.1 название "
         "«Классное руководство», а не «Воспитательная работа»",
         false},
    };
    // SCOPED_TRACE tags every failure below with the case name. SetUp runs again before each
    // arrange because the cases share one folder; each case then starts from five others and the
    // registered copy.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.arrange(*this);
        const report::Document doc = document();
        QStringList paragraphs;
        bool table = false;
        // The texts of all pieces are collected into one string, and the comparison table is
        // recognised by its "Уровень педагога" header cell.
        for (const report::Piece& p : doc.pieces) {
            paragraphs.append(p.text);
            table = table || p.table.header.contains(QStringLiteral("Уровень педагога"));
        }
        EXPECT_TRUE(paragraphs.join(u'\n').contains(QString::fromUtf8(c.says))) << paragraphs.join(u'\n').toStdString();
        EXPECT_EQ(table, c.table);
        // Without the table nothing of the others is shown: no share, no count.
        if (!c.table) {
            EXPECT_FALSE(paragraphs.join(u'\n').contains(QStringLiteral("Учтено педагогов")));
        }
    }
}

// A teacher with one finished interview, or none: nothing to compare, the
// rest as far as there is something to show.
TEST_F(TeacherReport, FewInterviews)
{
    TeacherSpec one = teacher();
    // mid(1, 1) keeps only interview 2, the finished one that has a plan.
    one.interviews = one.interviews.mid(1, 1);
    folder.write(QStringLiteral("Смирнова А.П.xml"), teacherXml(sampleBlocks(), one));
    report::Document doc = document();
    // Returns the first table whose first and third header cells match. If none matches it returns
    // an empty Table, so the checks on its header and rows fail instead of reading out of range.
    const auto table = [](const report::Document& d, const QString& first, const QString& third) {
        for (const report::Piece& p : d.pieces)
            if (p.kind == report::Piece::Kind::Table && p.table.header.value(0) == first
                && p.table.header.value(2) == third)
                return p.table;
        return report::Table{};
    };
    // With one finished interview, the level table has only number, block and one date column,
    // headed by the bare date.
    const report::Table levels = table(doc, QStringLiteral("№"), QStringLiteral("01.09.2024"));
    EXPECT_EQ(levels.header.size(), 3);
    EXPECT_EQ(levels.rows.value(0), (QStringList{"1.1", "Планирование", "Не вполне владеет"}));
    // The two-column form table has no third header cell, and value(2) yields an empty string,
    // which matches QString().
    EXPECT_EQ(table(doc, QStringLiteral("Форма обучения"), QString()).rows.value(0),
              (QStringList{"Курсы", "36"}));

    TeacherSpec none = teacher();
    // mid(2) keeps only interview 3, which is unfinished.
    none.interviews = none.interviews.mid(2);
    folder.write(QStringLiteral("Смирнова А.П.xml"), teacherXml(sampleBlocks(), none));
    doc = document();
    QStringList paragraphs;
    for (const report::Piece& p : doc.pieces)
        paragraphs.append(p.text);
    EXPECT_TRUE(paragraphs.contains(QStringLiteral("У педагога нет завершённых собеседований.")));
    // No plan table is found, so the empty default Table is returned and its rows are empty.
    EXPECT_TRUE(table(doc, QStringLiteral("№ блока"), QStringLiteral("Часы")).rows.isEmpty()) << "no plan";
}

// The deficits of the latest interview, the poorest level first: "Не владеет"
// before "Не вполне владеет", each in the methodology's order.
TEST_F(TeacherReport, DeficitsPoorestFirst)
{
    TeacherSpec t = teacher();
    // One interview with levels 0, 1 and 2 for blocks 1.1, 1.2 and 2.1. Block 1.1 has no deficit,
    // and 2.1 at level 2 comes before 1.2 at level 1 even though it is later in the methodology.
    t.interviews = {{1, QStringLiteral("01.09.2024"), true, {{1, "0", {}}, {2, "1", {}}, {3, "2", {}}}}};
    folder.write(QStringLiteral("Смирнова А.П.xml"), teacherXml(sampleBlocks(), t));
    const report::Document doc = document();
    bool inDeficits = false;
    report::Table deficits;
    for (const report::Piece& p : doc.pieces) {
        // Every heading resets the flag, so only tables between the heading starting "3. Дефициты"
        // and the next heading are taken, and the last of them wins.
        if (p.kind == report::Piece::Kind::Heading)
            inDeficits = p.text.startsWith(QStringLiteral("3. Дефициты"));
        else if (inDeficits && p.kind == report::Piece::Kind::Table)
            deficits = p.table;
    }
    EXPECT_EQ(deficits.rows, (QList<QStringList>{{"2.1", "Классное руководство", "Не владеет"},
                                                 {"1.2", "Оценивание", "Не вполне владеет"}}));
}

// The runner refuses what the teacher's report does not take, and writes
// nothing for a missing teacher file.
TEST_F(TeacherReport, RunnerRefusesWhatDoesNotApply)
{
    const QString file = out.file(QStringLiteral("r.pdf"));
    const QStringList base{folder.path(), QStringLiteral("--personal"), teacherPath(), QStringLiteral("--report"), file};
    // Options that the teacher's report does not take must end in exit code 2, with a message
    // naming the teacher's report.
    for (const QStringList& extra : {QStringList{QStringLiteral("--anonymous")},
                                     QStringList{QStringLiteral("--from"), QStringLiteral("01.01.2024")}}) {
        const ProcessResult r = runStats(base + extra);
        EXPECT_EQ(r.exitCode, 2) << extra.join(u' ').toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("отчёт педагога"))) << r.err.toStdString();
    }
    // Without the teacher's file the run ends with exit code 1 and leaves no report file behind.
    QFile::remove(teacherPath());
    EXPECT_EQ(runStats(base).exitCode, 1);
    EXPECT_FALSE(QFile::exists(file));
}

} // namespace
} // namespace limentor
