/*
 * Writes a share as a Russian percentage with one decimal, and splits a whole into tenths of a
 * percent that add up to exactly 1000 by giving the leftover tenths to the largest remainders.
 */
#include "Shares.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace limentor {

QString shareText(double fraction)
{
    // Rounded to tenths of a percent: 0.4567 gives 456.7, rounded to 457, which is 45.7, written
    // "45,7 %".
    const double percent = std::round(fraction * 1000.0) / 10.0;
    return QLocale(QLocale::Russian, QLocale::Russia).toString(percent, 'f', 1) + QChar(0x00A0) + u'%';
}

QList<double> roundedShares(const QList<qint64>& parts)
{
    QList<double> shares(parts.size(), 0.0);
    qint64 whole = 0;
    for (qint64 p : parts)
        whole += std::max<qint64>(0, p);
    if (whole <= 0)
        return shares;
    // Tenths of a percent: 1000 in all.
    constexpr qint64 kTenths = 1000;
    QList<qint64> tenths(parts.size());
    QList<qint64> remainders(parts.size());
    qint64 given = 0;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        // Parts {1, 1, 1}: whole 3, scaled 1000 each, 333 tenths with remainder 1 each, so 999 are
        // given.
        const qint64 scaled = std::max<qint64>(0, parts[i]) * kTenths;
        tenths[i] = scaled / whole;
        remainders[i] = scaled % whole;
        given += tenths[i];
    }
    QList<qsizetype> order(parts.size());
    std::iota(order.begin(), order.end(), 0);
    // The stable sort keeps equal remainders in part order.
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return remainders[a] > remainders[b]; });
    // In the example one tenth is missing; it goes to part 0, giving 334, 333, 333 tenths, which
    // is 0.334, 0.333, 0.333.
    for (qsizetype k = 0; given < kTenths && k < order.size(); ++k, ++given)
        ++tenths[order[k]];
    for (qsizetype i = 0; i < parts.size(); ++i)
        shares[i] = double(tenths[i]) / kTenths;
    return shares;
}

} // namespace limentor
