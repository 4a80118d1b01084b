#pragma once

#include <QList>

namespace limentor {

// Where a short list of the highest ranked items ends: the first `limit`,
// and every further one that ties with the last of them, since which of
// equals fell inside the cut would be chance. Ties are kept only while the
// list stays within one and a half times the limit; past that the list ends
// at the limit, and the ties left out are counted so that it can say so.
struct RankedCut {
    qsizetype shown = 0;    // items in the list
    qsizetype tiedLeft = 0; // items left out that tie with the last one shown
};

// The longest list that keeping ties allows for a limit.
constexpr qsizetype tiedListMaximum(qsizetype limit) { return limit + limit / 2; }

// `ranked` runs from the highest; `same(a, b)` tells whether two items tie.
// A limit below 0 keeps every item.
template <typename T, typename Same> RankedCut rankedCut(const QList<T>& ranked, qsizetype limit, Same same)
{
    if (limit < 0 || ranked.size() <= limit)
        return {ranked.size(), 0};
    if (limit == 0)
        return {0, 0};
    qsizetype end = limit;
    while (end < ranked.size() && same(ranked[end], ranked[limit - 1]))
        ++end;
    if (end <= tiedListMaximum(limit))
        return {end, 0};
    return {limit, end - limit};
}

} // namespace limentor
