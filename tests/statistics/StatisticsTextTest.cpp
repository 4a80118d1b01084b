#include "statistics/StatisticsText.h"

#include <gtest/gtest.h>

namespace limentor {
namespace {

TEST(StatisticsText, RussianPluralsOfCounts)
{
    const std::pair<int, const char*> teachers[] = {
        {0, "0 педагогов"},  {1, "1 педагог"},    {2, "2 педагога"},    {4, "4 педагога"},     {5, "5 педагогов"},
        {11, "11 педагогов"}, {12, "12 педагогов"}, {14, "14 педагогов"}, {21, "21 педагог"},   {22, "22 педагога"},
        {101, "101 педагог"}, {111, "111 педагогов"}, {2000, "2000 педагогов"},
    };
    for (const auto& [n, text] : teachers)
        EXPECT_EQ(teachersText(n), QString::fromUtf8(text)) << n;
    EXPECT_EQ(interviewsText(1), QStringLiteral("1 собеседование"));
    EXPECT_EQ(interviewsText(3), QStringLiteral("3 собеседования"));
    EXPECT_EQ(interviewsText(30), QStringLiteral("30 собеседований"));
}

TEST(StatisticsText, SharesWithACommaAndNoNeedlessDecimal)
{
    const std::pair<double, const char*> cases[] = {
        {0.0, "0"}, {0.5, "50"}, {1.0, "100"}, {1.0 / 3, "33,3"}, {2.0 / 3, "66,7"}, {0.4549, "45,5"}, {0.12345, "12,3"},
        {0.9999, "100"},
    };
    for (const auto& [share, text] : cases)
        EXPECT_EQ(shareText(share), QString::fromUtf8(text) + QChar(0x00A0) + u'%') << share;
}

// What the page says about the topics on show, ties at the cut included.
TEST(StatisticsText, TopicsShown)
{
    struct Case {
        int limit, shown, chosen;
        const char* text;
    } cases[] = {
        {10, 10, 33, "Показаны первые 10 тем из 33 выбранных"},
        {10, 11, 33, "Показаны первые 10 тем из 33 выбранных и ещё 1 с тем же числом выборов, что у 10-й"},
        {5, 3, 3, "Показаны все выбранные темы: 3"},
        {-1, 33, 33, "Показаны все выбранные темы: 33"},
        {5, 0, 0, "Ни одна тема не выбрана"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(topicsShownText(c.limit, c.shown, c.chosen), QString::fromUtf8(c.text)) << c.text;
    EXPECT_EQ(blocksShownText({}), QStringLiteral("Показаны все блоки"));
    EXPECT_EQ(blocksShownText({QStringLiteral("A"), QStringLiteral("B")}), QStringLiteral("Показаны блоки: A; B"));
}

TEST(StatisticsText, WhoseNumbersAndTheTitleBlock)
{
    ShownState common;
    common.teachers = 21;
    common.interviews = 42;
    common.onlyCurrent = false;
    common.school = QStringLiteral("12");
    common.subject = QStringLiteral("Все");
    EXPECT_EQ(countedText(common), QStringLiteral("Общая статистика: 21 педагог, 42 собеседования"));
    EXPECT_EQ(filtersText(common), QStringLiteral("школа: 12; предмет: Все; все собеседования"));

    ShownState personal;
    personal.mode = StatsMode::Personal;
    personal.teacherName = QStringLiteral(" Смирнова Анна Павловна ");
    personal.interviews = 1;
    personal.complete = false;
    personal.when = QDateTime(QDate(2026, 12, 13), QTime(6, 47, 34));
    EXPECT_EQ(countedText(personal), QStringLiteral("Личная статистика: Смирнова Анна Павловна, 1 собеседование"));
    EXPECT_TRUE(filtersText(personal).isEmpty());
    EXPECT_EQ(titleBlock(QStringLiteral("Темы для переподготовки"), personal, QStringLiteral("Показаны все выбранные темы: 4")),
              (QStringList{"Темы для переподготовки", "Дата подсчёта: 13.12.2026 06:47", "Режим: Личная статистика",
                           "Педагог: Смирнова Анна Павловна", "Собеседований подсчитано: 1",
                           "Подсчёт прерван ошибкой: числа неполные", "Показаны все выбранные темы: 4"}));
}

} // namespace
} // namespace limentor
