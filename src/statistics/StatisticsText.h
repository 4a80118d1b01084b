#pragma once

#include "RegisterList.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace limentor {

// A number with its noun in the right Russian form: 1 педагог, 2 педагога,
// 5 педагогов, 21 педагог, 11 педагогов.
QString countText(int n, const QString& one, const QString& few, const QString& many);
QString teachersText(int n);   // "30 педагогов"
QString interviewsText(int n); // "30 собеседований"

// A share (0..1) as the page shows it: one decimal with a comma, whole
// numbers without it, a narrow gap before "%": "45,5 %", "50 %".
QString shareText(double fraction);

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
    bool complete = true;    // false: a failure stopped the count midway
    QDateTime when;          // when the count ended
};

QString modeText(StatsMode mode); // "Общая статистика" / "Личная статистика"
// "Общая статистика: 30 педагогов, 30 собеседований" or
// "Личная статистика: Смирнова Анна Павловна, 2 собеседования".
QString countedText(const ShownState& state);
// Common mode: "школа: Все; предмет: Все; только актуальные собеседования";
// personal mode: empty.
QString filtersText(const ShownState& state);

// The display choice of a tab as a sentence: the main blocks shown, or how
// many topics are shown of how many chosen (with the ties at the cut).
QString blocksShownText(const QStringList& checkedMainBlocks);
QString topicsShownText(int limit, int shown, int chosen);

// The title block of an export: the title, the date of the count, the mode,
// the filters, what was counted and what the sheet shows.
QStringList titleBlock(const QString& title, const ShownState& state, const QString& shown);

} // namespace limentor
