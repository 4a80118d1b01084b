/*
 * Checks the .docx and PDF reports that the limentor-stats runner writes with --report against the
 * counts the same runner prints on standard output. Each fixture's SetUp fills temporary program
 * folders with a template, one copy per teacher, a register and a config.ini. report() runs the
 * runner twice, once plain and once with --report, and requires both runs to agree on the block
 * counts. The tests then compare those counts with what readDocx, docxTable, pdfText and pdfPages
 * read back from the file. SmallGroups reuses the fixture with six teachers in three schools to
 * check that anonymous reports hide groups of fewer than 3 teachers.
 */
#include "ReportReading.h"
#include "fixtures/QtPrinters.h"
#include "fixtures/StatisticsFixtures.h"
#include "support/TestSupport.h"

#include "formats/docx/DocxConversion.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <ostream>

namespace limentor {

namespace {

using test::ProcessResult;
using test::TeacherSpec;
using namespace test;

// Runs the runner binary whose path comes from the LIMENTOR_STATS_RUNNER macro; callers read
// exitCode, out and err from the result.
ProcessResult runStats(const QStringList& args) { return test::runProgram(QStringLiteral(LIMENTOR_STATS_RUNNER), args); }

// The counts limentor-stats prints: block id -> the three counts; and the
// topics as "block/topic" -> count.
struct Printed {
    // Key is the block id from field 1; the value is every field from index 2 on, kept as strings
    // so tests compare them exactly as printed.
    QMap<int, QStringList> blocks;
    QMap<QString, int> topics;
};

// Only tab-separated lines tagged B or T are kept, so "B\t1\t2\t1\t0" gives blocks[1] =
// {"2","1","0"} and "T\t1\t3\t3" gives topics["1/3"] = 3. Any other line is skipped, and a
// repeated key keeps the later line because QMap::insert replaces.
Printed printed(const QString& out)
{
    Printed p;
    for (const QString& line : out.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(u'\t');
        // value() rather than [] lets a short line through without indexing past the end; a
        // missing count then parses as 0 through toInt.
        if (f.value(0) == u"B")
            p.blocks.insert(f.value(1).toInt(), f.mid(2));
        else if (f.value(0) == u"T")
            p.topics.insert(f.value(1) + u'/' + f.value(2), f.value(3).toInt());
    }
    return p;
}

// Every teacher gets the same first name and patronymic, which is why
// AnonymousReportHoldsNoSurname searches for those two as well as the surnames.
TeacherSpec person(const char* lastname, const char* school, const char* area, QList<test::InterviewSpec> interviews)
{
    TeacherSpec t;
    t.lastname = QString::fromUtf8(lastname);
    t.firstname = QStringLiteral("Зоя");
    t.fathername = QStringLiteral("Игнатьевна");
    t.school = QString::fromUtf8(school);
    t.area = QString::fromUtf8(area);
    t.interviews = std::move(interviews);
    return t;
}

// Copies are numbered from 1 in list order and all use sampleBlocks(), so they match the template
// written just before them.
void writeFolder(const test::TempFolder& folder, const QList<TeacherSpec>& teachers)
{
    test::writeTemplate(folder, test::sampleBlocks());
    QList<test::RegisteredSpec> reg;
    for (int i = 0; i < teachers.size(); ++i)
        reg.append(test::writeCopy(folder, test::sampleBlocks(), i + 1, teachers[i]));
    test::writeRegister(folder, reg);
    // Fixes the folder's own school and area; DocxTablesHoldTheCounts expects this area to appear
    // in the report text.
    folder.write(QStringLiteral("config.ini"), "[place]\r\nschool=12\r\narea=Северный\r\n");
}

// Three temporary folders: two program folders and one that receives the report files and rendered
// pages.
class ReportFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Traced for block 1 across the three interviews: levels "2", "1", "0", and topic 3 chosen
        // each time. DocxTablesHoldTheCounts relies on both. Абрикосова has two interviews in
        // school 12 and Брусникин one in school 7.
        writeFolder(first, {person("Абрикосова", "12", "Северный",
                                   {{1, "01.02.2023", true, {{1, "2", {1, 3}}, {2, "1", {}}, {3, "0", {}}}},
                                    {2, "05.03.2024", true, {{1, "1", {3}}, {2, "0", {1}}, {3, "0", {}}}}}),
                            person("Брусникин", "7", "Южный",
                                   {{1, "12.12.2024", true, {{1, "0", {3}}, {2, "2", {}}, {3, "1", {1, 2}}}}})});
        // One teacher in school 3. TwoFoldersGiveTheSums adds this folder's counts to the first
        // folder's.
        writeFolder(second, {person("Вишневская", "3", "Северный",
                                    {{1, "01.09.2024", true, {{1, "2", {1}}, {2, "2", {1}}, {3, "-1", {2}}}}})});
    }

    // The folder's counts, and the report of the same arguments.
    Printed report(const QStringList& args, const QString& file)
    {
        // The plain run supplies the reference counts; the second run adds only --report and the
        // file.
        ProcessResult r = runStats(args);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        const Printed counts = printed(r.out);
        r = runStats(QStringList(args) << QStringLiteral("--report") << file);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        // Only the block counts are compared between the two runs; topics are taken from the plain
        // run alone.
        EXPECT_EQ(printed(r.out).blocks, counts.blocks) << "the report changes the counts";
        return counts;
    }

    test::TempFolder first, second, out;
};

// The .docx: its tables read back hold the counts that limentor-stats prints,
// with the header row repeated, the charts as pictures of at least 200 dots
// per inch, and page numbers in the footer.
TEST_F(ReportFiles, DocxTablesHoldTheCounts)
{
    // Needs the Python docx module to read the file back; the macro names the package.
    LIMENTOR_REQUIRE_READER(test::pythonHasModule(QStringLiteral("docx")), "python3-docx");
    const QString file = out.file(QStringLiteral("report.docx"));
    // With --all-interviews both of Абрикосова's interviews count, giving 2 teachers and 3
    // interviews.
    const Printed counts = report({first.path(), QStringLiteral("--all-interviews")}, file);
    const QJsonObject docx = readDocx(file);

    // The whole heading list is compared in order, so adding, removing or reordering a section
    // breaks this check.
    EXPECT_EQ(docx["headings"].toArray(),
              (QJsonArray{"1. Участники", "По школам", "По предметам", "По районам", "2. Оценка по блокам",
                          "3. Дефициты", "4. Востребованные темы", "5. Изменения по годам", "6. Планы обучения",
                          "Часы по формам обучения", "Часы по годам обучения", "Приложение. Учтённые педагоги"}));
    const QList<QStringList> blocks =
        docxTable(docx, {QStringLiteral("№"), QStringLiteral("Блок"), QStringLiteral("Вполне владеет")});
    // Rows are the header, one per block, and one more row.
    ASSERT_EQ(blocks.size(), 1 + 3 + 1);
    const QStringList ids{"1", "2", "3"};
    // Columns 2 to 4 hold the three level counts, in the same order the runner prints them.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(blocks[1 + i].mid(2, 3), counts.blocks.value(i + 1)) << i;
    // Block 1 was assessed 2, 1, 0: a third each, rounded to add up to 100 %.
    EXPECT_EQ(blocks[1].mid(5), (QStringList{"33,4\u00a0%", "33,3\u00a0%", "33,3\u00a0%"}));

    // The topics: "1/3" was chosen three times, in 3 interviews of 3.
    const QList<QStringList> topics = docxTable(docx, {QStringLiteral("Место"), QStringLiteral("Тема")});
    ASSERT_GE(topics.size(), 2);
    // Row of place 1: the topic name, its block number, 3 choices, and 3 of 3 interviews as 100,0
    // %.
    EXPECT_EQ(topics[1], (QStringList{"1", "Цифровые ресурсы", "1.1", "3", "100,0\u00a0%"}));
    // Summing the count column over every data row must equal the sum of all topic counts from
    // stdout.
    int listed = 0;
    for (const QStringList& row : topics.mid(1))
        listed += row[3].toInt();
    int total = 0;
    for (int c : counts.topics)
        total += c;
    EXPECT_EQ(listed, total); // fewer than 20 topics: every chosen one is listed

    const QList<QStringList> schools = docxTable(docx, {QStringLiteral("Школа"), QStringLiteral("Педагогов")});
    // Schools sort by number, so 7 comes before 12; a string sort would put "12" first. The total
    // row reads 2 teachers and 3 interviews.
    EXPECT_EQ(schools, (QList<QStringList>{{"Школа", "Педагогов", "Собеседований"}, {"7", "1", "1"}, {"12", "1", "2"},
                                           {"Всего", "2", "3"}}));
    const QList<QStringList> teachers = docxTable(docx, {QStringLiteral("№"), QStringLiteral("Педагог")});
    // The second data row: Абрикосова with school, subject and both interview dates joined by a
    // comma.
    EXPECT_EQ(teachers.value(2), (QStringList{"2", "Абрикосова Зоя Игнатьевна", "12", "Физика", "01.02.2023, 05.03.2024"}));

    // Every entry in "repeated" must be true, meaning each table repeats its header row on later
    // pages.
    for (const QJsonValue& repeated : docx["repeated"].toArray())
        EXPECT_TRUE(repeated.toBool());
    const QJsonArray pictures = docx["pictures"].toArray();
    ASSERT_GE(pictures.size(), 3); // levels, topics, years
    for (const QJsonValue& p : pictures) {
        // Picture width is in EMU, at 914400 per inch, and p[1] is its width in pixels. For
        // example, a 6-inch chart is 5486400 EMU and needs at least 1200 pixels.
        const double inches = p[0].toDouble() / 914400.0;
        EXPECT_GE(p[1].toDouble() / inches, 200.0);
    }
    // The footer must hold a PAGE field so that Word fills in page numbers itself.
    EXPECT_TRUE(docx["footer"].toString().contains(QStringLiteral("PAGE")));
    EXPECT_TRUE(docx["parts"].toString().contains(QStringLiteral("Северный")));
}

// The PDF: A4 pages with their numbers, the same numbers in its text, the
// charts drawn, no page blank.
TEST_F(ReportFiles, PdfHoldsTheNumbersOnA4Pages)
{
    // pdfinfo is also run below but is not part of this guard.
    LIMENTOR_REQUIRE_READER(!tool("pdftotext").isEmpty() && !tool("pdftoppm").isEmpty(), "poppler-utils");
    const QString file = out.file(QStringLiteral("report.pdf"));
    const Printed counts = report({first.path(), QStringLiteral("--all-interviews")}, file);

    const ProcessResult info = test::runProgram(tool("pdfinfo"), {file});
    // A4 is 595 × 842 points; the pattern also accepts 841 and fractional parts.
    EXPECT_TRUE(info.out.contains(QRegularExpression(QStringLiteral("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts \\(A4\\)"))))
        << info.out.toStdString();
    const QString text = pdfText(file, true);
    // Each block's row: its number, name and three counts in a line.
    for (int id = 1; id <= 3; ++id) {
        const QStringList c = counts.blocks.value(id);
        // A block's row: its number, a name that starts with a non-space character, then the three
        // printed counts separated by whitespace.
        const QRegularExpression row(QStringLiteral("%1\\s+\\S.*\\s%2\\s+%3\\s+%4\\s").arg(
            QRegularExpression::escape(test::sampleBlocks()[id - 1].number), c[0], c[1], c[2]));
        EXPECT_TRUE(text.contains(row)) << id;
    }
    // Matches the teacher and interview totals of the schools table above.
    EXPECT_TRUE(text.contains(QStringLiteral("Учтено педагогов: 2, собеседований: 3.")));
    // The topic chart's bars say their share, then their count, as the page does.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Цифровые ресурсы\\s+100,0\\s%\\s\\(3\\)"))))
        << text.toStdString();
    // Plans: 2 + 2 + 3 topics of 36 hours.
    EXPECT_TRUE(text.simplified().contains(QStringLiteral("всего запланировано часов: 252."))) << text.toStdString();
    const QList<QImage> pages = pdfPages(file, out.path());
    ASSERT_GE(pages.size(), 2);
    const QString plain = pdfText(file);
    // Both the first and the last page number must appear with the page count, checked against the
    // rendered pages.
    EXPECT_TRUE(plain.contains(QStringLiteral("Страница 1 из %1").arg(pages.size())));
    EXPECT_TRUE(plain.contains(QStringLiteral("Страница %1 из %1").arg(pages.size())));
    bool chart = false;
    for (const QImage& page : pages) {
        // Each page must have more than 1% ink, so no page is blank.
        EXPECT_GT(inkOf(page), 0.01);
        // The chart check passes only if one single page holds both level colours.
        chart = chart || (hasColour(page, QColor(46, 139, 60)) && hasColour(page, QColor(206, 44, 44)));
    }
    EXPECT_TRUE(chart) << "no chart in the levels' colours";
}

// Checks that LibreOffice can open and render the .docx, by converting it to PDF.
TEST_F(ReportFiles, LibreOfficeOpensTheDocx)
{
    // An empty path means Writer was not found, and the guard below then applies.
    const QString writer = test::soffice(test::Office::Writer);
    LIMENTOR_REQUIRE_READER(!writer.isEmpty(), "LibreOffice Writer (libreoffice-writer-nogui)");
    LIMENTOR_REQUIRE_READER(!tool("pdftotext").isEmpty(), "poppler-utils");
    const QString file = out.file(QStringLiteral("report.docx"));
    report({first.path(), QStringLiteral("--all-interviews")}, file);
    QString pdf;
    // ASSERT_NO_THROW ends the test if the conversion throws; the PDF is written under the "lo"
    // path in the output folder.
    ASSERT_NO_THROW(pdf = docx::convertWithOffice(writer, file, QStringLiteral("pdf"), out.file(QStringLiteral("lo"))));
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("2. Оценка по блокам")));
    EXPECT_TRUE(text.contains(QStringLiteral("Абрикосова Зоя Игнатьевна")));
    const QList<QImage> pages = pdfPages(pdf, out.path());
    ASSERT_FALSE(pages.isEmpty());
    bool chart = false;
    for (const QImage& page : pages)
        chart = chart || hasColour(page, QColor(240, 165, 0));
    EXPECT_TRUE(chart) << "LibreOffice shows no chart";
}

// Two program folders: each counted alone, the sums printed and reported.
TEST_F(ReportFiles, TwoFoldersGiveTheSums)
{
    LIMENTOR_REQUIRE_READER(test::pythonHasModule(QStringLiteral("docx")), "python3-docx");
    // No --all-interviews here, so each folder is counted with the runner's default selection.
    const Printed a = printed(runStats({first.path()}).out);
    const Printed b = printed(runStats({second.path()}).out);
    const QString file = out.file(QStringLiteral("both.docx"));
    const Printed both = report({first.path(), second.path()}, file);
    // Each of the three levels of each block must equal the sum of the two folders' counts.
    for (int id = 1; id <= 3; ++id)
        for (int level = 0; level < 3; ++level)
            EXPECT_EQ(both.blocks.value(id).value(level).toInt(),
                      a.blocks.value(id).value(level).toInt() + b.blocks.value(id).value(level).toInt())
                << id << ' ' << level;
    // Loops over the combined keys; a key missing from one folder reads as 0 through QMap::value.
    for (const QString& key : both.topics.keys())
        EXPECT_EQ(both.topics.value(key), a.topics.value(key) + b.topics.value(key)) << key.toStdString();
    // Only Вишневская's choice counts. Абрикосова's first interview also chose topic 1 of block 1
    // but is not counted without --all-interviews; with it, this would be 2.
    EXPECT_EQ(both.topics.value(QStringLiteral("1/1")), 1);

    const QJsonObject docx = readDocx(file);
    const QList<QStringList> schools = docxTable(docx, {QStringLiteral("Школа"), QStringLiteral("Педагогов")});
    // The total row reads 3 teachers and 3 interviews, one counted interview each.
    EXPECT_EQ(schools.last(), (QStringList{"Всего", "3", "3"}));
    // The folders are counted, not named: their paths hold the computer's users.
    const QString parts = docx["parts"].toString();
    EXPECT_TRUE(parts.contains(QStringLiteral("Сведены данные папок программы: 2"))) << parts.toStdString();
    EXPECT_TRUE(parts.contains(QStringLiteral("Школы: 3, 7, 12")));
    // Checks the native-separator form of each path too, as it would appear on Windows.
    for (const QString& path : {first.path(), second.path()})
        EXPECT_FALSE(parts.contains(QDir::toNativeSeparators(path)));
}

// A folder of another methodology is refused, named with the first difference.
TEST_F(ReportFiles, AnotherMethodologyIsRefused)
{
    QList<test::BlockSpec> blocks = test::sampleBlocks();
    // Renames the block at index 1 (number 1.2, named «Оценивание») in the second folder's
    // template only.
    blocks[1].name = QStringLiteral("Контроль");
    test::writeTemplate(second, blocks);
    const ProcessResult r = runStats({first.path(), second.path(), QStringLiteral("--report"), out.file(QStringLiteral("r.pdf"))});
    // A refusal gives exit code 1 and an empty stdout, names the folder and the first difference,
    // and writes no report file.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.contains(second.path())) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("у блока 1.2 название «Контроль», а не «Оценивание»"))) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(out.file(QStringLiteral("r.pdf"))));
}

// A period leaves out the interviews outside it, and the title says how many
// were left out for a date that is no date.
TEST_F(ReportFiles, PeriodLeavesOutInterviews)
{
    LIMENTOR_REQUIRE_READER(!tool("pdftotext").isEmpty(), "poppler-utils");
    // "весной" is not a date, so this interview falls outside any period and is counted as having
    // an unrecognised date.
    TeacherSpec undated = person("Голубева", "12", "Северный", {{1, "весной", true, {{1, "2", {}}}}});
    writeFolder(second, {person("Вишневская", "3", "Северный", {{1, "01.09.2024", true, {{1, "2", {1}}}}}), undated});
    const QString file = out.file(QStringLiteral("period.pdf"));
    // Both bounds are inclusive: 12.12.2024 is the --to date itself and is still counted.
    const Printed p = report({first.path(), second.path(), QStringLiteral("--all-interviews"), QStringLiteral("--from"),
                              QStringLiteral("01.01.2024"), QStringLiteral("--to"), QStringLiteral("12.12.2024")},
                             file);
    // Block 1 in 2024: 1 (05.03), 0 (12.12, the last day), 2 (01.09); not 01.02.2023 nor "весной".
    EXPECT_EQ(p.blocks.value(1), (QStringList{"1", "1", "1"}));
    // Only Голубева is left out for her date; the interview dated 01.02.2023 is simply outside the
    // period.
    const QString text = pdfText(file);
    // The period in the heading and in the lines under it, as the page names it.
    EXPECT_TRUE(text.simplified().contains(
        QStringLiteral("Отчёт о результатах собеседований с педагогами за период 01.01.2024 – 12.12.2024")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Период: 01.01.2024 – 12.12.2024")));
    EXPECT_TRUE(text.contains(QStringLiteral("Не учтено собеседований с нераспознанной датой: 1")));
    // Брусникин, Абрикосова's 2024 interview and Вишневская make 3 teachers and 3 interviews.
    EXPECT_TRUE(text.contains(QStringLiteral("Учтено педагогов: 3, собеседований: 3.")));
    EXPECT_FALSE(text.contains(QStringLiteral("Голубева")));
}

// "--anonymous": no surname anywhere in either file, metadata included.
TEST_F(ReportFiles, AnonymousReportHoldsNoSurname)
{
    LIMENTOR_REQUIRE_READER(test::pythonHasModule(QStringLiteral("docx")), "python3-docx");
    LIMENTOR_REQUIRE_READER(!tool("pdftotext").isEmpty(), "poppler-utils");
    // The shared first name and patronymic are searched for too, since they would identify the
    // teachers just as well.
    const QStringList surnames{QStringLiteral("Абрикосова"), QStringLiteral("Брусникин"), QStringLiteral("Вишневская"),
                               QStringLiteral("Зоя"), QStringLiteral("Игнатьевна")};
    // The same out folder receives both files; each format is checked against the same list.
    for (const char* name : {"a.docx", "a.pdf"}) {
        const QString file = out.file(QString::fromLatin1(name));
        const ProcessResult r = runStats({first.path(), second.path(), QStringLiteral("--all-interviews"),
                                          QStringLiteral("--report"), file, QStringLiteral("--anonymous")});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        QString text;
        if (file.endsWith(u"docx")) {
            const QJsonObject docx = readDocx(file);
            text = docx["parts"].toString();
            // Teachers and interviews by school and subject: each school has
            // fewer than 3 teachers, so its numbers are not given; in all,
            // Абрикосова's two interviews count as two, she as one.
            EXPECT_EQ(docxTable(docx, {QStringLiteral("Школа"), QStringLiteral("Предмет"), QStringLiteral("Педагогов")}),
                      (QList<QStringList>{{"Школа", "Предмет", "Педагогов", "Собеседований"},
                                          {"3", "Физика", "менее 3", "менее 3"},
                                          {"7", "Физика", "менее 3", "менее 3"},
                                          {"12", "Физика", "менее 3", "менее 3"},
                                          {"Всего", "", "3", "4"}}));
        } else {
            // The PDF check covers the extracted text, the pdfinfo metadata and the raw bytes, so
            // a surname left in uncompressed metadata also fails.
            text = pdfText(file) + test::runProgram(tool("pdfinfo"), {file}).out;
            QFile raw(file);
            ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
            text += QString::fromUtf8(raw.readAll());
        }
        // The report must say it was made without surnames.
        EXPECT_TRUE(text.contains(QStringLiteral("без фамилий"))) << name;
        for (const QString& s : surnames)
            EXPECT_FALSE(text.contains(s)) << name << ' ' << s.toStdString();
    }
}

// Neither format names a folder of the computer: a path holds a login or a
// surname. The schools counted stand there instead, and the line on dates
// that are no dates only when something was left out for one.
TEST_F(ReportFiles, NoPathAndNoEmptyLines)
{
    LIMENTOR_REQUIRE_READER(test::pythonHasModule(QStringLiteral("docx")), "python3-docx");
    LIMENTOR_REQUIRE_READER(!tool("pdftotext").isEmpty(), "poppler-utils");
    // Runs once with no period and once from 01.01.2020. Every interview in the first folder is
    // dated after that, so the line on unrecognised dates must be absent both times.
    for (const QStringList& period : {QStringList{}, QStringList{QStringLiteral("--from"), QStringLiteral("01.01.2020")}}) {
        for (const char* name : {"r.docx", "r.pdf"}) {
            SCOPED_TRACE(std::string(name) + ' ' + period.join(u' ').toStdString());
            const QString file = out.file(QString::fromLatin1(name));
            const ProcessResult r = runStats(QStringList{first.path(), QStringLiteral("--report"), file} + period);
            ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
            // pdfinfo output is appended for the .docx as well as for the PDF.
            QString text = file.endsWith(u"docx") ? readDocx(file)["parts"].toString() : pdfText(file);
            text += test::runProgram(tool("pdfinfo"), {file}).out;
            EXPECT_FALSE(text.contains(first.path()));
            EXPECT_FALSE(text.contains(QDir::toNativeSeparators(first.path())));
            // "Папк" is the common start of папка and папок, so any wording about folders fails.
            EXPECT_FALSE(text.contains(QStringLiteral("Папк")));
            // The schools counted in the first folder, in numeric order, stand where the folder
            // would be.
            EXPECT_TRUE(text.contains(QStringLiteral("Школы: 7, 12")));
            EXPECT_FALSE(text.contains(QStringLiteral("нераспознанной датой")));
        }
    }
}

// A folder with a school of one teacher, one of two and one of three. A
// report without names shows no number of a group of fewer than 3 teachers,
// and no levels at all when it counts fewer; the report with names is
// unchanged.
class SmallGroups : public ReportFiles {
protected:
    // Does not call ReportFiles::SetUp, so only the first folder is filled and the second stays
    // empty. Schools: 77 has one teacher, 78 two, 12 three.
    void SetUp() override
    {
        // Every teacher except Ежова has only this 2024 interview.
        const QList<test::InterviewSpec> latest{{1, "10.02.2024", true, {{1, "1", {1}}, {2, "0", {}}, {3, "2", {}}}}};
        // Ежова has a 2023 interview too: the year 2023 then has one teacher.
        const QList<test::InterviewSpec> twoYears{{1, "10.02.2023", true, {{1, "2", {}}, {2, "2", {}}, {3, "2", {}}}},
                                                  {2, "10.02.2024", true, {{1, "0", {1}}, {2, "0", {}}, {3, "0", {}}}}};
        TeacherSpec alone = person("Одинокова", "77", "Северный", latest);
        alone.subject = QStringLiteral("История");
        writeFolder(first, {alone, person("Парова", "78", "Северный", latest), person("Вторая", "78", "Северный", latest),
                            person("Ежова", "12", "Северный", twoYears), person("Жукова", "12", "Северный", latest),
                            person("Зайцева", "12", "Северный", latest)});
    }

    // Runs with --report and --anonymous plus extra. It returns the file path even after a failed
    // run, leaving the failure to the EXPECT.
    QString anonymous(const QStringList& extra, const QString& name)
    {
        const QString file = out.file(name);
        const ProcessResult r =
            runStats(QStringList{first.path(), QStringLiteral("--report"), file, QStringLiteral("--anonymous")} + extra);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return file;
    }
};

TEST_F(SmallGroups, WholeFolderHidesTheSmallSchools)
{
    LIMENTOR_REQUIRE_READER(test::pythonHasModule(QStringLiteral("docx")), "python3-docx");
    // Without --all-interviews each teacher counts once, so there are 6 teachers and 6 interviews.
    // Ежова's two interviews count as one.
    const QJsonObject docx = readDocx(anonymous({}, QStringLiteral("all.docx")));
    EXPECT_EQ(docxTable(docx, {QStringLiteral("Школа"), QStringLiteral("Педагогов")}),
              (QList<QStringList>{{"Школа", "Педагогов", "Собеседований"},
                                  {"12", "3", "3"},
                                  {"77", "менее 3", "менее 3"},
                                  {"78", "менее 3", "менее 3"},
                                  {"Всего", "6", "6"}}));
    // The first data row is История, taught by Одинокова alone, so it is hidden.
    EXPECT_EQ(docxTable(docx, {QStringLiteral("Предмет"), QStringLiteral("Педагогов")}).value(1),
              (QStringList{"История", "менее 3", "менее 3"}));
    EXPECT_EQ(docxTable(docx, {QStringLiteral("Школа"), QStringLiteral("Предмет")}),
              (QList<QStringList>{{"Школа", "Предмет", "Педагогов", "Собеседований"},
                                  {"12", "Физика", "3", "3"},
                                  {"77", "История", "менее 3", "менее 3"},
                                  {"78", "Физика", "менее 3", "менее 3"},
                                  {"Всего", "", "6", "6"}}));
    // The year 2023 holds Ежова alone: its numbers are hidden, 2024's shown.
    const QList<QStringList> years = docxTable(docx, {QStringLiteral("№"), QStringLiteral("Блок"), QStringLiteral("Год")});
    ASSERT_GE(years.size(), 3);
    // Every count of 2023 is hidden because that year holds Ежова alone.
    EXPECT_EQ(years[1], (QStringList{"1.1", "Планирование", "2023", "менее 3", "менее 3", "менее 3", "менее 3"}));
    // 2024 holds all six teachers, so its teacher count is shown.
    EXPECT_EQ(years[2].mid(2, 2), (QStringList{"2024", "6"}));
    const QString parts = docx["parts"].toString();
    EXPECT_TRUE(parts.contains(QStringLiteral("в которой учтено менее 3 педагогов, не приводятся: вместо них стоит "
                                              "«менее 3»")))
        << "the note on anonymity says its rule";
    // The anonymous appendix must not name teachers from the hidden groups.
    for (const char* name : {"Одинокова", "Парова", "Вторая", "Ежова"})
        EXPECT_FALSE(parts.contains(QString::fromUtf8(name))) << name;
}

TEST_F(SmallGroups, SchoolOfOneOrTwoShowsNoLevels)
{
    LIMENTOR_REQUIRE_READER(test::pythonHasModule(QStringLiteral("docx")), "python3-docx");
    LIMENTOR_REQUIRE_READER(!tool("pdftotext").isEmpty(), "poppler-utils");
    // The school of one and the school of two must both lose every level.
    for (const char* school : {"77", "78"}) {
        SCOPED_TRACE(school);
        const QStringList extra{QStringLiteral("--school"), QString::fromLatin1(school)};
        const QJsonObject docx = readDocx(anonymous(extra, QStringLiteral("s.docx")));
        const QString parts = docx["parts"].toString();
        EXPECT_TRUE(parts.contains(QStringLiteral("Учтено менее 3 педагогов: уровни не приводятся.")));
        EXPECT_TRUE(parts.contains(QStringLiteral("Учтено педагогов: менее 3.")));
        // Only the participants sections and the anonymous appendix remain: no levels, topics,
        // years or plans.
        EXPECT_EQ(docx["headings"].toArray(),
                  (QJsonArray{"1. Участники", "По школам", "По предметам", "Приложение. Учтённые педагоги (без фамилий)"}));
        EXPECT_EQ(docxTable(docx, {QStringLiteral("Школа"), QStringLiteral("Педагогов")}).value(1),
                  (QStringList{QString::fromLatin1(school), "менее 3", "менее 3"}));
        // No cell may hold a percentage or the numbers 1 or 2, which would give away the size of
        // the group or a level count.
        for (const QJsonValue& t : docx["tables"].toArray())
            for (const QJsonValue& row : t.toArray())
                for (const QJsonValue& cell : row.toArray())
                    EXPECT_FALSE(cell.toString().contains(u'%') || cell.toString() == u"1" || cell.toString() == u"2")
                        << cell.toString().toStdString();
        const QString pdf = pdfText(anonymous(extra, QStringLiteral("s.pdf")));
        EXPECT_TRUE(pdf.contains(QStringLiteral("Учтено менее 3 педагогов: уровни не приводятся.")));
        EXPECT_FALSE(pdf.contains(QStringLiteral("Вполне владеет")));
    }
    // With names, the school of one is reported as it always was.
    const QString named = out.file(QStringLiteral("named.docx"));
    // Without --anonymous, school 77 is reported in full.
    ASSERT_EQ(runStats({first.path(), QStringLiteral("--school"), QStringLiteral("77"), QStringLiteral("--report"), named})
                  .exitCode,
              0);
    const QJsonObject docx = readDocx(named);
    EXPECT_TRUE(docx["parts"].toString().contains(QStringLiteral("Учтено педагогов: 1, собеседований: 1.")));
    // Одинокова's block 1 level "1" lands in the middle count column.
    EXPECT_EQ(docxTable(docx, {QStringLiteral("№"), QStringLiteral("Блок"), QStringLiteral("Вполне владеет")}).value(1).mid(2, 3),
              (QStringList{"0", "1", "0"}));
}

// "Изменения по годам" with "Только актуальные": each teacher's latest
// interview of each year, so that the years hold the same teachers.
TEST_F(ReportFiles, YearsCompareTheSameTeachers)
{
    LIMENTOR_REQUIRE_READER(test::pythonHasModule(QStringLiteral("docx")), "python3-docx");
    // Two 2023 interviews with levels 2 then 1, and one 2024 interview with level 0, for block 1
    // only.
    const QList<test::InterviewSpec> twoYears{{1, "10.02.2023", true, {{1, "2", {}}}},
                                              {2, "01.03.2023", true, {{1, "1", {}}}},
                                              {3, "10.02.2024", true, {{1, "0", {}}}}};
    // Both teachers share the same interviews, so each year has the same 2 teachers.
    writeFolder(first, {person("Ежова", "12", "", twoYears), person("Жукова", "12", "", twoYears)});
    const QString file = out.file(QStringLiteral("years.docx"));
    // No --all-interviews: the "Только актуальные" selection this test covers.
    report({first.path()}, file);
    const QJsonObject docx = readDocx(file);
    const QList<QStringList> years = docxTable(docx, {QStringLiteral("№"), QStringLiteral("Блок"), QStringLiteral("Год")});
    ASSERT_GE(years.size(), 3);
    // 2023: the later interview of that year (level 1) of both; 2024: level 0.
    EXPECT_EQ(years[1], (QStringList{"1.1", "Планирование", "2023", "2", "0,0\u00a0%", "100,0\u00a0%", "0,0\u00a0%"}));
    // The 2024 level 0 fills the first percentage column.
    EXPECT_EQ(years[2], (QStringList{"1.1", "Планирование", "2024", "2", "100,0\u00a0%", "0,0\u00a0%", "0,0\u00a0%"}));
    // The note must describe the choice by date within the year, not by highest interview number.
    EXPECT_TRUE(docx["parts"].toString().contains(QStringLiteral("последнее собеседование педагога в этом году")));
    EXPECT_FALSE(docx["parts"].toString().contains(QStringLiteral("с наибольшим номером")));
}

// A school of two where every topic was chosen once and every block has the
// same deficit: the lists stop at 20 topics and 10 blocks and say how many
// more tie, rather than running to every one.
TEST_F(ReportFiles, TiesKeepShortListsShort)
{
    LIMENTOR_REQUIRE_READER(test::pythonHasModule(QStringLiteral("docx")), "python3-docx");
    // Twenty blocks with two topics each, written straight into the folder because writeFolder
    // always uses sampleBlocks(). No config.ini is written here.
    QList<test::BlockSpec> blocks;
    QList<test::BlockResult> first20, second20;
    for (int b = 1; b <= 20; ++b) {
        blocks.append({b, QStringLiteral("Главный"), QStringLiteral("%1").arg(b), QStringLiteral("Блок %1").arg(b),
                       {{1, true, QStringLiteral("Тема %1-1").arg(b)}, {2, true, QStringLiteral("Тема %1-2").arg(b)}}});
        // The first teacher takes topic 1 of every block and the second topic 2, so all 40 topics
        // are chosen once. Both give level "1" everywhere, so every block has the same deficit
        // share.
        first20.append({b, "1", {1}});
        second20.append({b, "1", {2}});
    }
    test::writeTemplate(first, blocks);
    TeacherSpec a = person("Ежова", "12", "", {{1, "10.02.2024", true, first20}});
    TeacherSpec b = person("Жукова", "12", "", {{1, "10.02.2024", true, second20}});
    test::writeRegister(first, {test::writeCopy(first, blocks, 1, a), test::writeCopy(first, blocks, 2, b)});
    const QString file = out.file(QStringLiteral("ties.docx"));
    report({first.path()}, file);
    const QJsonObject docx = readDocx(file);
    // The topic list stops at 20 rows plus the header.
    EXPECT_EQ(docxTable(docx, {QStringLiteral("Место"), QStringLiteral("Тема")}).size(), 1 + 20);
    // The block list stops at 10 rows plus the header.
    EXPECT_EQ(docxTable(docx, {QStringLiteral("Место"), QStringLiteral("№")}).size(), 1 + 10);
    const QString parts = docx["parts"].toString();
    // 40 topics − 20 listed = 20 more, each chosen once.
    EXPECT_TRUE(parts.contains(QStringLiteral("И ещё 20 тем с тем же числом выборов (1)"))) << parts.toStdString();
    // 20 blocks − 10 listed = 10 more with the same share.
    EXPECT_TRUE(parts.contains(QStringLiteral("И ещё 10 блоков с той же долей дефицита")));
}

} // namespace
} // namespace limentor
