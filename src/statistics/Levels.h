#pragma once

#include <QColor>
#include <QString>

namespace limentor {

// The three levels of a block's assessment (0 best, 2 worst) as the
// statistics name and colour them wherever they are shown: on the page, in
// the exports and in the reports.
inline QString levelName(int level)
{
    switch (level) {
    case 0: return QStringLiteral("Вполне владеет");
    case 1: return QStringLiteral("Не вполне владеет");
    default: return QStringLiteral("Не владеет");
    }
}

// Green reads as good, amber as medium, red as poor.
inline QColor levelColor(int level)
{
    switch (level) {
    case 0: return QColor(46, 139, 60);
    case 1: return QColor(240, 165, 0);
    default: return QColor(206, 44, 44);
    }
}

} // namespace limentor
