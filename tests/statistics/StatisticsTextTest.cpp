/*
 * Tests for the helpers that turn statistics into Russian page text. Covered: plural forms of
 * counts, one-decimal shares, shares of a whole rounded to add up to 100 %, the cut of a ranked
 * list with its ties, and the period and title lines. Each test runs a table of cases through one
 * helper and compares each result with the expected text or numbers. ShownState carries the mode,
 * counts, filters, period and count time that countedText, filtersText and titleBlock read.
 */
#include "statistics/RankedCut.h"
#include "statistics/StatisticsText.h"

#include <gtest/gtest.h>

namespace limentor {
namespace {

TEST(StatisticsText, RussianPluralsOfCounts)
{
    // The form follows the last digits. Numbers ending in 1 (1, 21, 101) take the singular, and
    // those ending in 2–4 (2, 4, 22) take "педагога". Any number ending in 11–14 (11, 12, 14, 111)
    // takes "педагогов", as do 0, 5 and 2000.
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

// One format for every share: one decimal, a comma, a no-break space before "%".
TEST(StatisticsText, SharesWithOneDecimalAndAComma)
{
    // Rounding is to the nearest tenth of a percent. For example, 0.4549 is 45.49 %, which gives
    // "45,5", and 0.9999 is 99.99 %, which gives "100,0" rather than "99,9".
    const std::pair<double, const char*> cases[] = {
        {0.0, "0,0"}, {0.5, "50,0"}, {1.0, "100,0"}, {1.0 / 3, "33,3"}, {2.0 / 3, "66,7"}, {0.4549, "45,5"},
        {0.12345, "12,3"}, {0.9999, "100,0"}, {0.45, "45,0"},
    };
    for (const auto& [share, text] : cases)
        EXPECT_EQ(shareText(share), QString::fromUtf8(text) + QChar(0x00A0) + u'%') << share;
}

// The shares of one whole add up to 100 %: the tenths left over after
// rounding down go to the largest remainders, the earlier part first.
TEST(StatisticsText, SharesOfAWholeAddUpToAHundred)
{
    // Shares are fractions in whole thousandths, so each tenth of a percent is 0.001.
    struct Case {
        QList<qint64> parts;
        QList<double> shares;
    } cases[] = {
        {{1, 1, 1}, {0.334, 0.333, 0.333}},
        {{4, 1, 1}, {0.667, 0.167, 0.166}},
        {{1, 4, 4}, {0.111, 0.445, 0.444}},
        {{2, 1, 1}, {0.5, 0.25, 0.25}},
        {{1, 0, 0}, {1.0, 0.0, 0.0}},
        {{0, 0, 0}, {0.0, 0.0, 0.0}},
        {{1, 5, 6, 7}, {0.053, 0.263, 0.316, 0.368}},
        {{-2, 1, 1}, {0.0, 0.5, 0.5}},
    };
    for (const Case& c : cases) {
        const QList<double> shares = roundedShares(c.parts);
        ASSERT_EQ(shares.size(), c.shares.size());
        double sum = 0;
        for (qsizetype i = 0; i < shares.size(); ++i) {
            EXPECT_NEAR(shares[i], c.shares[i], 1e-12) << i;
            sum += shares[i];
        }
        // The sum is checked only where some share is expected to be non-zero. With all parts
        // zero, as in {0, 0, 0}, there is no whole to add up to.
        if (c.shares != QList<double>(c.shares.size(), 0.0)) {
            EXPECT_NEAR(sum, 1.0, 1e-12);
        }
    }
    // As written: 33,4 + 33,3 + 33,3.
    QStringList texts;
    for (double s : roundedShares({1, 1, 1}))
        texts.append(shareText(s));
    EXPECT_EQ(texts, (QStringList{"33,4\u00a0%", "33,3\u00a0%", "33,3\u00a0%"}));
}

// A short list keeps the ties at its cut while it stays within one and a
// half times its length; past that it stops at its length and counts the
// ties it left out.
TEST(StatisticsText, RankedCutKeepsTiesWhileTheListIsShort)
{
    struct Case {
        QList<int> ranked;
        qsizetype limit, shown, tiedLeft;
    } cases[] = {
        {{9, 8, 7}, 5, 3, 0},
        {{9, 8, 7, 6, 5, 4}, 5, 5, 0},
        {{9, 8, 7, 6, 5, 5, 5, 4}, 5, 7, 0},
        {{9, 8, 7, 6, 5, 5, 5, 5, 4}, 5, 5, 3},
        {QList<int>(94, 1), 20, 20, 74},
        {QList<int>(30, 1), 20, 30, 0},
        {QList<int>(31, 1), 20, 20, 11},
        {{3, 2, 1}, -1, 3, 0},
    };
    for (const Case& c : cases) {
        // The lambda decides what counts as a tie.
        const RankedCut cut = rankedCut(c.ranked, c.limit, [](int a, int b) { return a == b; });
        EXPECT_EQ(cut.shown, c.shown) << c.limit << ' ' << c.ranked.size();
        EXPECT_EQ(cut.tiedLeft, c.tiedLeft) << c.limit << ' ' << c.ranked.size();
    }
}

TEST(StatisticsText, PeriodIsNamedTheSameWayEverywhere)
{
    EXPECT_EQ(periodText({QDate(2025, 1, 1), QDate(2025, 12, 31)}), QStringLiteral("за период 01.01.2025 – 31.12.2025"));
    // An open end drops the dash. Only a start gives "с …", and only an end gives "по …".
    EXPECT_EQ(periodText({QDate(2025, 1, 1), {}}), QStringLiteral("за период с 01.01.2025"));
    EXPECT_EQ(periodText({{}, QDate(2025, 12, 31)}), QStringLiteral("за период по 31.12.2025"));
    EXPECT_TRUE(periodText({}).isEmpty());
    ShownState state;
    state.teachers = 2;
    state.interviews = 3;
    state.period = {QDate(2025, 1, 1), QDate(2025, 12, 31)};
    EXPECT_EQ(countedText(state),
              QStringLiteral("Общая статистика: 2 педагога, 3 собеседования, за период 01.01.2025 – 31.12.2025"));
    // titleBlock names the period on its own line as "Период:" without the "за период" wording.
    EXPECT_TRUE(titleBlock(QStringLiteral("T"), state, {}).contains(QStringLiteral("Период: 01.01.2025 – 31.12.2025")));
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
    // The fourth argument is the count of tied topics left out, as RankedCut's tiedLeft reports
    // it.
    EXPECT_EQ(topicsShownText(5, 5, 94, 74),
              QStringLiteral("Показаны первые 5 тем из 94 выбранных; ещё 74 темы с тем же числом выборов, что у 5-й, "
                             "не показаны"));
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
    // With no period set, countedText ends after the counts.
    EXPECT_EQ(countedText(common), QStringLiteral("Общая статистика: 21 педагог, 42 собеседования"));
    EXPECT_EQ(filtersText(common), QStringLiteral("школа: 12; предмет: Все; все собеседования"));

    ShownState personal;
    personal.mode = StatsMode::Personal;
    // The blanks around the name are trimmed in every text that shows it.
    personal.teacherName = QStringLiteral(" Смирнова Анна Павловна ");
    personal.interviews = 1;
    personal.complete = false;
    personal.when = QDateTime(QDate(2026, 12, 13), QTime(6, 47, 34));
    EXPECT_EQ(countedText(personal), QStringLiteral("Личная статистика: Смирнова Анна Павловна, 1 собеседование"));
    EXPECT_TRUE(filtersText(personal).isEmpty());
    // The title block lists its lines in this order: title, count time to the minute, mode,
    // teacher, counted interviews, the warning that complete is false, then the shown-items line
    // passed in. In personal mode there is no filters line.
    EXPECT_EQ(titleBlock(QStringLiteral("Темы для переподготовки"), personal, QStringLiteral("Показаны все выбранные темы: 4")),
              (QStringList{"Темы для переподготовки", "Дата подсчёта: 13.12.2026 06:47", "Режим: Личная статистика",
                           "Педагог: Смирнова Анна Павловна", "Собеседований подсчитано: 1",
                           "Подсчёт прерван ошибкой: числа неполные", "Показаны все выбранные темы: 4"}));
}

} // namespace
} // namespace limentor
