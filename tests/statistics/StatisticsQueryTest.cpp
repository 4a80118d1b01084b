/*
 * Tests StatisticsQuery::countsAlike, which tells whether numbers counted for one query can stand
 * for another. A base query from counted() is changed in one way per table case and compared with
 * a fresh copy in both directions. Then personal mode is checked on its own: there the teacher
 * file matters and the only-current flag does not.
 */
#include "statistics/StatisticsQuery.h"

#include <gtest/gtest.h>

#include <functional>

namespace limentor {
namespace {

// Common mode; two of the three entries ticked; a period open at its end from 2024-01-01.
StatisticsQuery counted()
{
    StatisticsQuery q;
    q.mode = StatsMode::Common;
    q.entries = {{QStringLiteral("Смирнова"), 1, true}, {QStringLiteral("Иванов"), 2, false}, {QStringLiteral("Орлова"), 3, true}};
    q.onlyCurrent = true;
    q.period = {QDate(2024, 1, 1), {}};
    q.currentTeacherFile = QStringLiteral("/a/teacher.xml");
    return q;
}

// Whether the numbers counted for one query stand for another: every
// control that changes a count makes a difference, and only those.
TEST(StatisticsQuery, CountsAlikeOnlyWhenACountWouldGiveTheSameNumbers)
{
    // One change per case, with whether the counts must still be alike.
    const struct {
        const char* what;
        std::function<void(StatisticsQuery&)> change;
        bool alike;
    } cases[] = {
        {"nothing changed", [](StatisticsQuery&) {}, true},
        {"a tick taken off", [](StatisticsQuery& q) { q.entries[0].checked = false; }, false},
        {"a tick added", [](StatisticsQuery& q) { q.entries[1].checked = true; }, false},
        {"the same ticks in another order", [](StatisticsQuery& q) { std::swap(q.entries[0], q.entries[2]); }, true},
        {"an unticked teacher filtered away", [](StatisticsQuery& q) { q.entries.removeAt(1); }, true},
        {"another school filter, the same ticks", [](StatisticsQuery& q) { q.filter = {false, QStringLiteral("12")}; }, true},
        {"Только актуальные off", [](StatisticsQuery& q) { q.onlyCurrent = false; }, false},
        {"another start of the period", [](StatisticsQuery& q) { q.period.from = QDate(2024, 2, 1); }, false},
        {"an end to the period", [](StatisticsQuery& q) { q.period.to = QDate(2024, 12, 31); }, false},
        {"no period", [](StatisticsQuery& q) { q.period = {}; }, false},
        {"another mode", [](StatisticsQuery& q) { q.mode = StatsMode::Personal; }, false},
        {"another teacher file, which common mode does not read",
         [](StatisticsQuery& q) { q.currentTeacherFile = QStringLiteral("/b/other.xml"); }, true},
    };
    // Each case starts from a fresh counted(), so changes do not pile up from case to case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StatisticsQuery now = counted();
        c.change(now);
        // Both directions are checked, so the comparison must not depend on which query is asked.
        EXPECT_EQ(counted().countsAlike(now), c.alike);
        EXPECT_EQ(now.countsAlike(counted()), c.alike);
    }

    // Personal mode reads the teacher file, not "Только актуальные".
    StatisticsQuery personal = counted();
    personal.mode = StatsMode::Personal;
    // A copy of the personal query with one field changed at a time.
    StatisticsQuery other = personal;
    other.onlyCurrent = false;
    EXPECT_TRUE(personal.countsAlike(other));
    // Reset before the second change, so onlyCurrent = false does not carry into it.
    other = personal;
    other.currentTeacherFile = QStringLiteral("/b/other.xml");
    EXPECT_FALSE(personal.countsAlike(other));
}

} // namespace
} // namespace limentor
