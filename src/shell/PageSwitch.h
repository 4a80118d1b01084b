#pragma once

namespace limentor {

enum class Page { Info = 0, Questions = 1, Results = 2, Analiz = 3 };

// Who asks for the page: the results page is also entered from the statistics
// page, which then hides its own bar as well.
enum class PageOrigin { Other, Statistics };

// Visibility of the three bottom bars.
struct BarState {
    bool ques = false;  // pnl_ques
    bool rez = false;   // pnl_rez
    bool analiz = false;// pnl_analiz
    bool operator==(const BarState&) const = default;
};

// The bars after switching to a page: each switch shows its page's bar and
// hides the bars that the page could have been reached from.
BarState switchBars(BarState current, Page target, PageOrigin origin = PageOrigin::Other);

} // namespace limentor
