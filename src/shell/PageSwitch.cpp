#include "PageSwitch.h"

namespace limentor {

BarState switchBars(BarState bars, Page target, PageOrigin origin)
{
    switch (target) {
    case Page::Info:
        bars.analiz = false;
        bars.rez = false;
        break;
    case Page::Questions:
        bars.ques = true;
        break;
    case Page::Results:
        bars.rez = true;
        bars.ques = false;
        if (origin == PageOrigin::Statistics)
            bars.analiz = false;
        break;
    case Page::Analiz:
        bars.analiz = true;
        bars.rez = false;
        bars.ques = false;
        break;
    }
    return bars;
}

} // namespace limentor
