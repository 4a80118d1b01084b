#pragma once

#include <QList>
#include <QString>

namespace limentor {

// Shares as every output writes them: the page, its exports and the reports.

// A share (0..1) with one decimal, a decimal comma and a no-break space
// before "%", so that "%" stays on the line of its number: "45,0 %".
QString shareText(double fraction);

// The parts of a whole as shares rounded to a tenth of a percent that add
// up to exactly 100 %: each part gets its rounded-down tenths, and the
// tenths still missing go to the largest remainders (the earlier part first
// among equal ones). All 0 when the parts add up to 0; a negative part
// counts as 0.
QList<double> roundedShares(const QList<qint64>& parts);

} // namespace limentor
