#include "StatisticsFixtures.h"
#include "support/TestSupport.h"

#include "formats/XlsWriter.h"
#include "statistics/StatisticsExport.h"
#include "statistics/StatisticsTables.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSortFilterProxyModel>

#include <gtest/gtest.h>

namespace limentor {
namespace {

TEST(ExportFileName, DayMonthYearThenTwentyFourHourTime)
{
    struct Case {
        QDateTime when;
        const char* name;
    } cases[] = {
        {QDateTime(QDate(2015, 12, 10), QTime(14, 30, 5)), "print_10122015143005"},
        {QDateTime(QDate(2024, 2, 1), QTime(9, 5, 7)), "print_01022024090507"},
        {QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)), "print_31121999235959"},
        {QDateTime(QDate(2030, 7, 4), QTime(0, 0, 0)), "print_04072030000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(exportBaseName(c.when), QString::fromLatin1(c.name));
    EXPECT_EQ(exportDoneQuestion(QStringLiteral("print_1.xls")),
              QStringLiteral("Файл: print_1.xls сохранён в папке с программой. Открыть?"));
    EXPECT_EQ(exportFailedText(QStringLiteral("print_1.bmp")),
              QStringLiteral("Во время сохранения: print_1.bmp произошла ошибка!"));
}

QJsonArray row(std::initializer_list<QJsonValue> cells)
{
    QJsonArray r;
    for (const QJsonValue& v : cells)
        r.append(QJsonArray{v.isString() ? 1 : 2, v});
    return r;
}

class SheetExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        LIMENTOR_REQUIRE_READER(test::pythonHasModule(QStringLiteral("xlrd")), "python3-xlrd");
        test::writeTemplate(folder, test::sampleBlocks());
        test::TeacherSpec t;
        t.interviews = {{1, "01.02.2024", true, {{1, "0", {1, 3}}, {2, "1", {1}}, {3, "2", {1}}}}};
        test::TeacherSpec u;
        u.interviews = {{1, "01.02.2024", true, {{1, "0", {3}}, {2, "0", {}}, {3, "-1", {}}}}};
        test::writeRegister(folder, {test::writeCopy(folder, test::sampleBlocks(), 1, t),
                                     test::writeCopy(folder, test::sampleBlocks(), 2, u)});
        ASSERT_TRUE(tables.AnalizLoad());
        CalcRequest r;
        r.entries = {{"a", 1, true}, {"b", 2, true}};
        ASSERT_TRUE(tables.AnalizCalc(r));
    }

    test::TempFolder folder;
    test::ScriptedMessages messages;
    StatisticsTables tables{folder.path()};
};

TEST_F(SheetExport, BlockSheetHasTheCaptionsAndNumbersAsNumbers)
{
    tables.setMainBlockChecked(1, true); // "Воспитание" only: the shown rows
    tables.AnalizFilter(0);
    const QString path = folder.file(QStringLiteral("blocks.xls"));
    const xls::Sheet sheet = sheetFromModel(*tables.blockModel(), {0, 1, 2, 3, 4}, QStringLiteral("Блоки собеседования"));
    ASSERT_EQ(xls::writeWorkbook(path, sheet), QString());

    const QJsonObject book = test::readWorkbook(path);
    EXPECT_EQ(book.value("name").toString(), QStringLiteral("Блоки собеседования"));
    const QJsonArray expected{row({"#", "Название блока", "Владеет", "Частично", "Не владеет"}),
                              row({"2.1", "Классное руководство", 0, 0, 1})};
    EXPECT_EQ(book.value("rows").toArray(), expected);
}

TEST_F(SheetExport, TopicSheetFollowsTheViewOrderAndSkipsHiddenColumns)
{
    // The view sorted by name, as a header click sorts it.
    QSortFilterProxyModel sorted;
    sorted.setSourceModel(tables.topicModel());
    sorted.sort(TopicNameColumn, Qt::AscendingOrder);
    const QString path = folder.file(QStringLiteral("topics.xls"));
    ASSERT_EQ(xls::writeWorkbook(path, sheetFromModel(sorted, {TopicNameColumn, TopicCountColumn}, QStringLiteral("Темы"))),
              QString());

    const QJsonArray rows = test::readWorkbook(path).value("rows").toArray();
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows.at(0), row({"Тема", "Кол-во"}));
    QMap<QString, int> counts;
    for (int r = 1; r < rows.size(); ++r) {
        const QJsonArray cells = rows.at(r).toArray();
        ASSERT_EQ(cells.size(), 2);
        // In the view's order, the count as a number.
        EXPECT_EQ(cells.at(0).toArray().at(1).toString(), sorted.index(r - 1, TopicNameColumn).data().toString());
        EXPECT_EQ(cells.at(1).toArray().at(0).toInt(), 2);
        counts.insert(cells.at(0).toArray().at(1).toString(), cells.at(1).toArray().at(1).toInt());
    }
    EXPECT_EQ(counts, (QMap<QString, int>{{"Цифровые ресурсы", 2}, {"Проектирование урока", 1},
                                          {"Формирующее оценивание", 1}, {"Работа с родителями", 1}}));
    // The table's own order is untouched: by count, highest first.
    EXPECT_EQ(tables.topicModel()->index(0, TopicCountColumn).data().toInt(), 2);
}

} // namespace
} // namespace limentor
