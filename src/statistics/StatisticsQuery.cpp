/*
 * Answers questions about a StatisticsQuery's selection entries: how many are checked, which
 * numbers they carry, and whether two queries would give the same count.
 */
#include "StatisticsQuery.h"

#include <algorithm>

namespace limentor {

int StatisticsQuery::checkedCount() const
{
    return int(std::count_if(entries.cbegin(), entries.cend(), [](const SelectionEntry& e) { return e.checked; }));
}

QList<int> StatisticsQuery::checkedNumbers() const
{
    QList<int> numbers;
    for (const SelectionEntry& e : entries)
        if (e.checked)
            numbers.append(e.number);
    return numbers;
}

bool StatisticsQuery::countsAlike(const StatisticsQuery& other) const
{
    QList<int> mine = checkedNumbers();
    QList<int> theirs = other.checkedNumbers();
    // The lists are sorted so that the order of the entries does not matter; for example, [3, 1]
    // and [1, 3] compare equal.
    std::sort(mine.begin(), mine.end());
    std::sort(theirs.begin(), theirs.end());
    if (mode != other.mode || mine != theirs || period != other.period)
        return false;
    // In common mode, only onlyCurrent also has to match and the teacher file is ignored. In
    // personal mode, only the teacher file has to match.
    return mode == StatsMode::Common ? onlyCurrent == other.onlyCurrent
                                     : currentTeacherFile == other.currentTeacherFile;
}

} // namespace limentor
