#pragma once

#include "ReportDocument.h"
#include "ReportNumbers.h"

#include <QColor>

namespace limentor::report {

// The district report: title, participants, assessment by block, deficits,
// topics in demand, change over time, training plans and the appendix.
Document buildDistrictReport(const ReportSetup& setup, const ReportNumbers& numbers);

// How many ranked rows the report shows.
inline constexpr int kDeficitsShown = 10;
inline constexpr int kTopicsShown = 20;

} // namespace limentor::report
