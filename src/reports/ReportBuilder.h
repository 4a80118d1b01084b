#pragma once

#include "ReportDocument.h"
#include "ReportNumbers.h"

#include <QColor>

#include <functional>
#include <memory>
#include <vector>

namespace limentor {
class StatisticsTables;
struct StatisticsQuery;
} // namespace limentor

namespace limentor::report {

// The district report: title, participants, assessment by block, deficits,
// topics in demand, change over time, training plans and the appendix.
Document buildDistrictReport(const ReportSetup& setup, const ReportNumbers& numbers);

// Counts a program folder for a report as "Показать" counts the query,
// gathering the report's details in the same pass. Null when the count did
// not complete (its messages were shown); throws DataError for a broken file
// as the count does.
// `progress` is called now and then meanwhile on the calling thread (see
// StatisticsCount::setProgressHook); returning false cancels the count.
std::unique_ptr<StatisticsTables> countForReport(const QString& programFolder, const StatisticsQuery& query,
                                                 int threads = 0,
                                                 std::function<bool(int done, int total)> progress = {});
// What a district report of the query's count says of how its teachers were
// chosen: the school of the list's filter, the period, the mode, and how
// many teachers of the list were checked. The caller adds the date, the
// folders, the district and whether names are left out.
ReportSetup reportSetup(const StatisticsQuery& query);

// The district report over the folders counted (their numbers summed).
Document districtReport(const ReportSetup& setup, const std::vector<const StatisticsTables*>& folders);

// Pieces the reports share.
QString dateText(const QDate& date); // 01.02.2025
// The three levels, named and coloured as the statistics show them.
QList<ChartSeries> levelSeries();
// Each level's share of the counts, 0..1, rounded so that they add up to 1;
// all 0 when there are none.
QList<double> shares(const std::array<int, 3>& counts);
// The same as the tables write them; "—" each when there are none.
QStringList levelShareTexts(const std::array<int, 3>& counts);
// The plans' hours by form of education and by year, each table with its
// total row under the given caption.
void appendPlanHours(Document& doc, const ReportNumbers& n, const QString& formTotal, const QString& yearTotal);

// How many ranked rows the report shows.
inline constexpr int kDeficitsShown = 10;
inline constexpr int kTopicsShown = 20;

} // namespace limentor::report
