#pragma once

#include "formats/xls/XlsWriter.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class QAbstractItemModel;

namespace limentor {

class StatisticsTables;

// What each tab shows, as a title and as the start of an export's name.
QString tabTitle(int tab);    // "Оценки по блокам собеседования", "Темы для переподготовки"
// The date in every name a file is offered under: "2026-12-13".
QString fileNameDate(const QDate& date);
// The name an export is offered under: what and when, with no folder and no
// extension, e.g. "Оценки_по_блокам_2026-12-13".
QString exportBaseName(int tab, const QDate& date);
// The first of "<base>.<ext>", "<base> (2).<ext>", ... that is not in the
// folder, so that an export of the same day never offers to overwrite one.
QString freeExportPath(const QString& folder, const QString& baseName, const QString& extension);

// The export's question after a successful write and its error text. A file
// in the program folder is named as being there; elsewhere (or with a
// per-user program folder, which the user would not find as "the folder of
// the program") the question names the folder by its path. The reason of a
// failure, when known, follows on a line of its own.
QString exportDoneQuestion(const QString& path, const QString& programFolder, bool perUserFolder = false);
QString exportFailedText(const QString& fileName, const QString& reason = QString());

// A worksheet from what a table view shows: the given columns (the visible
// ones, in display order) with their header captions, and every row of the
// model in its order. Numbers stay numbers and shares become percentages.
xls::Sheet sheetFromModel(const QAbstractItemModel& model, const QList<int>& columns, const QString& sheetName);

// The totals row of a tab's table under the given columns: "Итого" under the
// name, the sums of the counts over the shown rows and, for the blocks, each
// level's share of the summed assessments. The same numbers as the page's
// footer.
QList<xls::Cell> totalsRow(const StatisticsTables& tables, int tab, const QList<int>& columns);
// The topic table's footer under the name: the counted interviews, which
// every topic's share is of, and, when the first N topics are shown, that
// its sum is over those only.
QString topicTotalsCaption(int interviews, int shownTopics, int chosenTopics);
QString topicTotalsCaption(const StatisticsTables& tables);

} // namespace limentor
