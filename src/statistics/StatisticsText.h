#pragma once

#include "Period.h"
#include "RegisterList.h"
#include "Shares.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace limentor {

// A number with its noun in the right Russian form: 1 педагог, 2 педагога,
// 5 педагогов, 21 педагог, 11 педагогов.
QString countText(int n, const QString& one, const QString& few, const QString& many);
QString teachersText(int n);   // "30 педагогов"
QString interviewsText(int n); // "30 собеседований"

// What was counted for the numbers on show: the page's summary line, the
// charts' titles and an export's title block all say it the same way.
struct ShownState {
    StatsMode mode = StatsMode::Common;
    QString teacherName;     // personal mode: whose interviews
    int teachers = 0;        // teachers with at least one interview counted
    int interviews = 0;      // interviews counted
    bool onlyCurrent = true; // common mode: the latest interview of each teacher only
    QString school;          // the school filter's text ("Все": every school)
    QString subject;         // the subject filter's text ("Все": every subject)
    Period period;           // the dates counted; unset: all dates
    bool complete = true;    // false: a failure stopped the count midway
    QDateTime when;          // when the count ended
};

// The period as every output names it: "01.01.2025 – 31.12.2025", "с 01.01.2025",
// "по 31.12.2025"; empty when no period is set.
QString periodRange(const Period& period);
// "за период 01.01.2025 – 31.12.2025"; empty when no period is set.
QString periodText(const Period& period);

QString modeText(StatsMode mode); // "Общая статистика" / "Личная статистика"
// "Общая статистика: 30 педагогов, 30 собеседований" or
// "Личная статистика: Смирнова Анна Павловна, 2 собеседования", followed by
// the period when one is set: ", за период 01.01.2025 – 31.12.2025".
QString countedText(const ShownState& state);
// Common mode: "школа: Все; предмет: Все; только актуальные собеседования";
// personal mode: empty.
QString filtersText(const ShownState& state);

// The display choice of a tab as a sentence: the main blocks shown, or how
// many topics are shown of how many chosen (with the ties at the cut, and
// those left out past it).
QString blocksShownText(const QStringList& checkedMainBlocks);
QString topicsShownText(int limit, int shown, int chosen, int tiedLeft = 0);

// The title block of an export: the title, the date of the count, the mode,
// the filters, what was counted and what the sheet shows.
QStringList titleBlock(const QString& title, const ShownState& state, const QString& shown);

} // namespace limentor
