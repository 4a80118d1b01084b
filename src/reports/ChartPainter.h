#pragma once

#include "ReportDocument.h"

#include <QImage>
#include <QRectF>

class QPainter;

namespace limentor::report {

// Lengths of a report's layout are in tenths of a point: fonts take whole
// pixel sizes, and a tenth of a point is fine enough for any of them.
inline constexpr double kUnitsPerPoint = 10.0;

// The one drawing of a chart, for the PDF (vector, on the writer's painter)
// and the .docx (a picture). The painter works in tenths of a point.
class ChartPainter {
public:
    explicit ChartPainter(const Chart& chart) : m_chart(chart) {}

    // The height the chart takes at a width, both in tenths of a point.
    double heightFor(double width) const;
    void paint(QPainter& painter, const QRectF& rect) const;
    // The chart as a picture of the given width in points at `dpi` dots per
    // inch, which the picture records.
    QImage picture(double widthPoints, int dpi) const;

private:
    struct Layout;
    Layout layout(double width) const;

    const Chart& m_chart;
};

// The report's font at a size in points, for a painter in tenths of a point.
QFont reportFont(double points, bool bold = false);

} // namespace limentor::report
