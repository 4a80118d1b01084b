#pragma once

#include "Period.h"
#include "RegisterList.h"
#include "SelectionList.h"

#include <QList>
#include <QString>

namespace limentor {

// What a count asks: the mode and the list's entries with their checks,
// "Только актуальные", the period, the filters the list was made with and,
// in personal mode, the teacher file. The statistics page, its report and
// limentor-stats each fill one; the count and a report's setup are made
// from it.
struct StatisticsQuery {
    StatsMode mode = StatsMode::Common;
    QList<SelectionEntry> entries;
    // Common mode: only each teacher's latest interview (within the period).
    bool onlyCurrent = true;
    // Unset, every interview counts; set, those dated within it.
    Period period;
    // Common mode: the school and subject whose teachers the list shows.
    SchoolFilter filter;
    // Personal mode: the teacher file whose interviews the list shows.
    QString currentTeacherFile;

    int checkedCount() const;
    bool anyChecked() const { return checkedCount() > 0; }
    // The numbers of the checked entries, in order.
    QList<int> checkedNumbers() const;

    // Whether a count of the other query gives the numbers a count of this
    // one gives: the same mode, entries checked and period, and what the
    // mode reads besides ("Только актуальные" in common mode, the teacher
    // file in personal mode). The filters matter only through the entries
    // they list.
    bool countsAlike(const StatisticsQuery& other) const;
};

} // namespace limentor
