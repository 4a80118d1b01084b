/*
 * Tests the export of the statistics pages: the file names and messages offered around saving,
 * then sheets built from the statistics models, written as .xls and read back. The SheetExport
 * fixture writes a template, two teacher copies and a register into a temporary folder and loads
 * and counts them in SetUp, so each sheet test starts from the same counts. Each sheet test picks
 * model columns, builds an xls::Sheet with sheetFromModel, may add a title block and a totals row,
 * writes it with xls::writeWorkbook and checks cells, cell types and formats. The cells are read
 * back either through Python's xlrd (readWorkbook) or through a LibreOffice conversion to CSV
 * text.
 */
#include "fixtures/StatisticsFixtures.h"
#include "support/TestSupport.h"

#include "formats/xls/XlsWriter.h"
#include "statistics/StatisticsExport.h"
#include "statistics/StatisticsModels.h"
#include "statistics/StatisticsTables.h"
#include "statistics/StatisticsText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSortFilterProxyModel>

#include <gtest/gtest.h>

namespace limentor {
namespace {

// An export is offered under a name that says what and when, never one
// that is taken already.
TEST(ExportFileName, WhatAndWhenAndFree)
{
    // The first argument picks the page, and the date ends the name as year-month-day with leading
    // zeros: QDate(2024, 2, 1) gives 2024-02-01.
    EXPECT_EQ(exportBaseName(0, QDate(2026, 12, 13)), QStringLiteral("Оценки_по_блокам_2026-12-13"));
    EXPECT_EQ(exportBaseName(1, QDate(2024, 2, 1)), QStringLiteral("Темы_для_переподготовки_2024-02-01"));

    // The folder starts empty, so the first free path is the bare base name with the extension.
    test::TempFolder folder;
    const QString base = exportBaseName(0, QDate(2026, 12, 13));
    EXPECT_EQ(QFileInfo(freeExportPath(folder.path(), base, QStringLiteral("xls"))).fileName(),
              QStringLiteral("Оценки_по_блокам_2026-12-13.xls"));
    // With both the plain name and " (2)" taken, freeExportPath has to go on to " (3)".
    folder.write(base + QStringLiteral(".xls"), "x");
    folder.write(base + QStringLiteral(" (2).xls"), "x");
    EXPECT_EQ(QFileInfo(freeExportPath(folder.path(), base, QStringLiteral("xls"))).fileName(),
              QStringLiteral("Оценки_по_блокам_2026-12-13 (3).xls"));
    // Only a name with the same extension counts as taken, so the .png name stays plain although
    // .xls files of that base exist.
    EXPECT_EQ(QFileInfo(freeExportPath(folder.path(), base, QStringLiteral("png"))).fileName(),
              QStringLiteral("Оценки_по_блокам_2026-12-13.png"));

    // The question names the folder unless the file is in the program folder.
    const QString inFolder = folder.file(QStringLiteral("a.xls"));
    // With two arguments the file lies in the program folder, so the question gives the file name
    // and no path.
    EXPECT_EQ(exportDoneQuestion(inFolder, folder.path()),
              QStringLiteral("Файл: a.xls сохранён в папке с программой. Открыть?"));
    // With the third argument true the question also spells out the program folder, using native
    // separators and CRLF line breaks.
    EXPECT_EQ(exportDoneQuestion(inFolder, folder.path(), true),
              QStringLiteral("Файл: a.xls сохранён в папке программы:\r\n") + QDir::toNativeSeparators(folder.path())
                  + QStringLiteral("\r\nОткрыть?"));
    const QString elsewhere = folder.file(QStringLiteral("out/b.png"));
    // A file in a subfolder is reported with its own folder, not the program folder.
    EXPECT_EQ(exportDoneQuestion(elsewhere, folder.path()),
              QStringLiteral("Файл: b.png сохранён в папке:\r\n") + QDir::toNativeSeparators(folder.file(QStringLiteral("out")))
                  + QStringLiteral("\r\nОткрыть?"));
    // Only the file name given is put into the error text.
    EXPECT_EQ(exportFailedText(QStringLiteral("a.png")), QStringLiteral("Во время сохранения: a.png произошла ошибка!"));
}

// Builds a row as readWorkbook reports it: each cell as [ctype, value], with ctype 1 for a string
// and 2 for any other value, which in these tests is always a number.
QJsonArray row(std::initializer_list<QJsonValue> cells)
{
    QJsonArray r;
    for (const QJsonValue& v : cells)
        r.append(QJsonArray{v.isString() ? 1 : 2, v});
    return r;
}

// Both teachers are counted once in SetUp, and each test then only filters, picks columns and
// writes.
class SheetExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Reading the .xls back needs the Python module xlrd.
        LIMENTOR_REQUIRE_READER(test::pythonHasModule(QStringLiteral("xlrd")), "python3-xlrd");
        test::writeTemplate(folder, test::sampleBlocks());
        test::TeacherSpec t;
        // Teacher 1: block 1 at level "0" with topics 1 and 3, block 2 at "1", block 3 at "2".
        // Teacher 2: block 1 at "0" with topic 3, block 2 at "0", block 3 at "-1" (unassessed). So
        // block 1 counts {2, 0, 0}, block 2 {1, 1, 0} and block 3 {0, 0, 1}.
        t.interviews = {{1, "01.02.2024", true, {{1, "0", {1, 3}}, {2, "1", {1}}, {3, "2", {1}}}}};
        test::TeacherSpec u;
        u.interviews = {{1, "01.02.2024", true, {{1, "0", {3}}, {2, "0", {}}, {3, "-1", {}}}}};
        test::writeRegister(folder, {test::writeCopy(folder, test::sampleBlocks(), 1, t),
                                     test::writeCopy(folder, test::sampleBlocks(), 2, u)});
        // AnalizLoad must run before AnalizCalc, since the count fills the rows that loading
        // builds from the template.
        ASSERT_TRUE(tables.AnalizLoad());
        StatisticsQuery r;
        // Both register entries are ticked; their numbers match the ids given to writeCopy.
        r.entries = {{"a", 1, true}, {"b", 2, true}};
        ASSERT_TRUE(tables.AnalizCalc(r));
    }

    // Members are built in declaration order: the folder must exist before the tables take its
    // path, and the models wrap the tables.
    test::TempFolder folder;
    test::ScriptedMessages messages;
    StatisticsTables tables{folder.path()};
    StatisticsModels models{tables};
};

TEST_F(SheetExport, BlockSheetHasTheCaptionsAndNumbersAsNumbers)
{
    // Main block choice 1 is the second main block of sampleBlocks, which holds only block 2.1;
    // AnalizFilter(0) applies the choice to the blocks page.
    tables.setMainBlockChecked(1, true); // "Воспитание" only: the shown rows
    tables.AnalizFilter(0);
    const QString path = folder.file(QStringLiteral("blocks.xls"));
    // Columns 0, 1, 2, 4 and 6 are the number, the name and the three count columns; the share
    // columns 3, 5 and 7 are left out.
    const xls::Sheet sheet = sheetFromModel(*models.blocks(), {0, 1, 2, 4, 6}, QStringLiteral("Блоки собеседования"));
    // An empty string from writeWorkbook means the file was written.
    ASSERT_EQ(xls::writeWorkbook(path, sheet), QString());

    const QJsonObject book = test::readWorkbook(path);
    // The sheet name is the one passed to sheetFromModel.
    EXPECT_EQ(book.value("name").toString(), QStringLiteral("Блоки собеседования"));
    // The short captions of the page's table are the levels' full names here.
    const QJsonArray expected{row({"#", "Название блока", "Вполне владеет", "Не вполне владеет", "Не владеет"}),
                              row({"2.1", "Классное руководство", 0, 0, 1})};
    EXPECT_EQ(book.value("rows").toArray(), expected);
}

// The whole sheet the page exports: a title block that says what, when and
// over whom; formatted captions; counts as numbers and shares as
// percentages; a totals row equal to the page's sums.
TEST_F(SheetExport, TitleBlockSharesAndTotalsComeBack)
{
    // These fields feed the title lines checked below: the counts, the school, the subject and the
    // date and time of the count.
    ShownState state;
    state.teachers = 2;
    state.interviews = 2;
    state.school = QStringLiteral("Все");
    state.subject = QStringLiteral("Физика");
    state.when = QDateTime(QDate(2026, 12, 13), QTime(14, 30));
    QList<int> columns;
    // Every block column, the shares included, in model order.
    for (int c = 0; c < BlockColumnCount; ++c)
        columns.append(c);
    xls::Sheet sheet = sheetFromModel(*models.blocks(), columns, QStringLiteral("Блоки собеседования"));
    // blocksShownText with an empty list gives the "all blocks shown" line.
    sheet.title = titleBlock(tabTitle(0), state, blocksShownText({}));
    // The totals row takes the same column list, so its cells line up under the captions.
    sheet.totals = totalsRow(tables, 0, columns);
    const QString path = folder.file(QStringLiteral("Оценки_по_блокам_2026-12-13.xls"));
    ASSERT_EQ(xls::writeWorkbook(path, sheet), QString());

    const QJsonObject book = test::readWorkbook(path);
    const QJsonArray rows = book.value("rows").toArray();
    QStringList title;
    int r = 0;
    // Title lines are read from column A up to the caption row, which is found by its "#" cell;
    // the blank line that separates the title from the table is part of the title.
    for (; r < rows.size() && rows.at(r).toArray().at(0).toArray().at(1).toString() != QStringLiteral("#"); ++r)
        title.append(rows.at(r).toArray().at(0).toArray().at(1).toString());
    EXPECT_EQ(title, (QStringList{"Оценки по блокам собеседования", "Дата подсчёта: 13.12.2026 14:30",
                                  "Режим: Общая статистика", "Школа: Все", "Предмет: Физика",
                                  "Собеседования: только актуальные", "Педагогов подсчитано: 2",
                                  "Собеседований подсчитано: 2", "Показаны все блоки", ""}));
    const int captions = r;
    // Ten title lines, the caption row, the three blocks and the totals row: 15 rows.
    ASSERT_EQ(rows.size(), captions + 1 + 3 + 1);
    EXPECT_EQ(rows.at(captions), row({"#", "Название блока", "Вполне владеет", "Вполне владеет, доля", "Не вполне владеет",
                                      "Не вполне владеет, доля", "Не владеет", "Не владеет, доля"}));
    // Block 1.1: "Вполне владеет" by both teachers: 2, 100 %.
    EXPECT_EQ(rows.at(captions + 1).toArray().at(2), QJsonArray({2, 2}));
    // A share is stored as a fraction (1 here, for two of two teachers); only its number format
    // shows it as a percentage.
    EXPECT_EQ(rows.at(captions + 1).toArray().at(3), QJsonArray({2, 1}));
    // Block 1.2: "Вполне" once, "Частично" once: 50 % each.
    EXPECT_EQ(rows.at(captions + 2).toArray().at(Share1Column), QJsonArray({2, 0.5}));
    EXPECT_EQ(rows.at(captions + 2).toArray().at(Share2Column), QJsonArray({2, 0.5}));

    // The totals row: the sums and shares of the footer.
    const QJsonArray totals = rows.at(captions + 4).toArray();
    // Here the sums are {2 + 1 + 0, 0 + 1 + 0, 0 + 0 + 1} = {3, 1, 1}, so the shares in the totals
    // are 0.6, 0.2 and 0.2.
    const std::array<int, 3> sums = tables.blockSums();
    EXPECT_EQ(totals.at(1).toArray().at(1).toString(), QStringLiteral("Итого"));
    for (int level = 0; level < 3; ++level) {
        // countColumn and shareColumn map a level 0..2 to its column of the full sheet.
        EXPECT_EQ(totals.at(countColumn(level)).toArray().at(1).toInt(), sums[size_t(level)]) << level;
        EXPECT_DOUBLE_EQ(totals.at(shareColumn(level)).toArray().at(1).toDouble(),
                         levelShare(sums, level).value()) << level;
    }

    // Formats: the title larger, captions bold and shaded, shares with one
    // decimal and a no-break space before "%", the totals bold.
    EXPECT_TRUE(book.value("large").toArray().contains(QJsonArray({0, 0})));
    for (int c = 0; c < BlockColumnCount; ++c) {
        EXPECT_TRUE(book.value("bold").toArray().contains(QJsonArray({captions, c}))) << c;
        EXPECT_TRUE(book.value("shaded").toArray().contains(QJsonArray({captions, c}))) << c;
    }
    EXPECT_TRUE(book.value("bold").toArray().contains(QJsonArray({captions + 4, Rez1Column})));
    // Block rows are not bold, so the bold totals row is told apart.
    EXPECT_FALSE(book.value("bold").toArray().contains(QJsonArray({captions + 1, Rez1Column})));
    // In a spreadsheet number format "%" multiplies by 100, so the stored 0.5 shows as 50.0; the
    // no-break space is quoted as literal text.
    const QString percent = QStringLiteral("0.0\"\u00a0\"%");
    EXPECT_TRUE(book.value("formats").toArray().contains(QJsonArray({captions + 1, Share1Column, percent})));
    EXPECT_TRUE(book.value("formats").toArray().contains(QJsonArray({captions + 4, Share3Column, percent})));
}

// The same sheet read by LibreOffice: the title block, the shares as
// percentages and the totals, in a conversion to text.
TEST_F(SheetExport, LibreOfficeReadsTheTitleBlockAndTotals)
{
    // An empty path means no Calc was found, and the require macro is given that condition.
    const QString soffice = test::soffice(test::Office::Calc);
    LIMENTOR_REQUIRE_READER(!soffice.isEmpty(), "LibreOffice Calc (libreoffice-calc-nogui)");
    ShownState state;
    // In personal mode the title names the teacher instead of the school and the subject.
    state.mode = StatsMode::Personal;
    state.teacherName = QStringLiteral("Смирнова Анна Павловна");
    state.interviews = 2;
    state.when = QDateTime(QDate(2026, 12, 13), QTime(9, 5));
    const QList<int> columns{TopicNameColumn, TopicCountColumn, TopicShareColumn};
    // The top-N choice has to be set before AnalizFilter(1) filters the topics page.
    tables.setTopNIndex(4);
    tables.AnalizFilter(1);
    xls::Sheet sheet = sheetFromModel(*models.topics(), columns, QStringLiteral("Темы для переподготовки"));
    sheet.title = titleBlock(tabTitle(1), state, topicsShownText(-1, 4, 4));
    sheet.totals = totalsRow(tables, 1, columns);
    const QString path = folder.file(QStringLiteral("topics.xls"));
    ASSERT_EQ(xls::writeWorkbook(path, sheet), QString());

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The fixed locale makes the converted text use a decimal point ("100.0"), while the page
    // itself shows a decimal comma.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    p.setProcessEnvironment(env);
    // Formatted text, as the cells are shown: the shares as percentages.
    p.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + folder.file(QStringLiteral("profile")),
                      QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                      QStringLiteral("csv:Text - txt - csv (StarCalc):59,34,76,1,,0,false,true,true"),
                      QStringLiteral("--outdir"), folder.file(QStringLiteral("out")), path});
    // The wait allows up to five minutes.
    ASSERT_TRUE(p.waitForFinished(300000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // The converter names its output after the input file, with .csv, in the out folder.
    QFile csv(folder.file(QStringLiteral("out/topics.csv")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly)) << p.readAllStandardOutput().toStdString();
    // Each line is trimmed so that line-end characters do not take part in the comparisons.
    QStringList lines = QString::fromUtf8(csv.readAll()).split(u'\n');
    for (QString& l : lines)
        l = l.trimmed();
    // The three columns show as two trailing separators after the title text.
    EXPECT_EQ(lines.at(0), QStringLiteral("Темы для переподготовки;;"));
    EXPECT_TRUE(lines.contains(QStringLiteral("Педагог: Смирнова Анна Павловна;;")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Собеседований подсчитано: 2;;")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Тема;Кол-во;Доля, %")));
    // Topic 3 of block 1 was chosen in both interviews (100.0 %), and topic 1 of block 1 in one of
    // the two (50.0 %).
    EXPECT_TRUE(lines.contains(QStringLiteral("Цифровые ресурсы;2;100.0\u00a0%"))) << lines.join(u'|').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Проектирование урока;1;50.0\u00a0%")));
    // 5 is the sum of the topic counts, 2 + 1 + 1 + 1; the share cell of the totals is empty.
    EXPECT_TRUE(lines.contains(QStringLiteral("Итого (100\u00a0% = 2 собеседования);5;")));
}

TEST_F(SheetExport, TopicSheetFollowsTheViewOrderAndSkipsHiddenColumns)
{
    // The view sorted by name, as a header click sorts it.
    QSortFilterProxyModel sorted;
    // The proxy sorts its own view of the rows; the source model keeps its order.
    sorted.setSourceModel(models.topics());
    sorted.sort(TopicNameColumn, Qt::AscendingOrder);
    const QString path = folder.file(QStringLiteral("topics.xls"));
    // Given the proxy, sheetFromModel writes the rows in the proxy's order and only the two
    // columns asked for.
    ASSERT_EQ(xls::writeWorkbook(path, sheetFromModel(sorted, {TopicNameColumn, TopicCountColumn}, QStringLiteral("Темы"))),
              QString());

    const QJsonArray rows = test::readWorkbook(path).value("rows").toArray();
    // The caption row and four topic rows: only the topics that were chosen are shown.
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows.at(0), row({"Тема", "Кол-во"}));
    QMap<QString, int> counts;
    for (int r = 1; r < rows.size(); ++r) {
        const QJsonArray cells = rows.at(r).toArray();
        ASSERT_EQ(cells.size(), 2);
        // In the view's order, the count as a number.
        EXPECT_EQ(cells.at(0).toArray().at(1).toString(), sorted.index(r - 1, TopicNameColumn).data().toString());
        // ctype 2: the count is written as a number.
        EXPECT_EQ(cells.at(1).toArray().at(0).toInt(), 2);
        counts.insert(cells.at(0).toArray().at(1).toString(), cells.at(1).toArray().at(1).toInt());
    }
    EXPECT_EQ(counts, (QMap<QString, int>{{"Цифровые ресурсы", 2}, {"Проектирование урока", 1},
                                          {"Формирующее оценивание", 1}, {"Работа с родителями", 1}}));
    // The table's own order is untouched: by count, highest first.
    EXPECT_EQ(models.topics()->index(0, TopicCountColumn).data().toInt(), 2);
}

} // namespace
} // namespace limentor
