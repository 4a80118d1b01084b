#pragma once

#include <QFont>
#include <QString>

namespace limentor {

// The fonts of the statistics' charts, drawn by the charts module and by the
// program alike.
inline QFont arialFont(int pixels)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixels);
    return font;
}

inline QFont chartTitleFont()
{
    QFont font = arialFont(15);
    font.setBold(true);
    return font;
}

} // namespace limentor
