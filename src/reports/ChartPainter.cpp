/*
 * Measures and draws a single Chart in units of tenths of a point. layout(width) works out every
 * height and width (title, legend lines, label and value columns, each row), and both heightFor
 * and paint call it. The height heightFor reports is therefore the height paint draws, as long as
 * the chart stays the same between the calls. paint draws the title and legend, then either
 * upright stacked columns or horizontal rows, the rows holding stacked shares or ranked values.
 * picture renders the same drawing onto a white image scaled from units to pixels. m_chart is held
 * by reference, so the Chart must outlive the painter object.
 */
#include "ChartPainter.h"

#include "statistics/Shares.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace limentor::report {

namespace {

// A point in layout units (10), so "4 * pt" below reads as four points.
constexpr double pt = kUnitsPerPoint;

// The scale's marks: whole percents.
QString scaleText(double share) { return QString::number(std::lround(share * 100)) + QStringLiteral("\u00a0%"); }

// Black or white, whichever reads better on the colour.
QColor textOn(const QColor& c)
{
    // Brightness is weighted by the usual red, green and blue luma factors. Pure yellow (1, 1, 0)
    // gives 0.886, over 0.6, so black. Pure blue gives 0.114, so white.
    const double luminance = 0.299 * c.redF() + 0.587 * c.greenF() + 0.114 * c.blueF();
    return luminance > 0.6 ? Qt::black : Qt::white;
}

// The height of text word-wrapped into width, at least one line high. A positive maxLines caps it:
// with a 12-unit line, text wrapping to 5 lines and maxLines 3 gives 36. The 1e7-tall rectangle
// keeps the height from limiting the measurement.
double wrappedHeight(const QFont& font, const QString& text, double width, int maxLines = 0)
{
    const QFontMetricsF fm(font);
    const QRectF r = fm.boundingRect(QRectF(0, 0, width, 1e7), Qt::TextWordWrap, text);
    const double line = fm.lineSpacing();
    double h = std::max(r.height(), line);
    if (maxLines > 0)
        h = std::min(h, maxLines * line);
    return h;
}

} // namespace

// The pixel size is points × 10, rounded, so 8 pt becomes 80 px on a painter that works in tenths
// of a point.
QFont reportFont(double points, bool bold)
{
    // Liberation Sans has Arial's metrics and every Cyrillic letter, and is
    // embedded in the PDF as drawn.
    QFont f(QStringLiteral("Liberation Sans"));
    // The sans-serif hint lets Qt fall back to another sans-serif family when the named one is not
    // installed.
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(int(std::lround(points * pt)));
    f.setBold(bold);
    f.setKerning(true);
    return f;
}

// The measured layout of one chart at one width, all in layout units. Only layout() fills it.
struct ChartPainter::Layout {
    double width = 0;
    double titleHeight = 0;
    double legendHeight = 0;
    QList<QRectF> legendItems; // relative to the legend's top left
    double labelWidth = 0;
    double valueWidth = 0;
    QList<double> rowHeights;
    QList<double> gapsAfter; // the room below each row's bar
    double bar = 0;          // the height of a bar
    double axisHeight = 0;
    double plotHeight = 0; // vertical charts
    double total = 0;
};

namespace {

// Spacing after the title and legend, and between plain rows.
const double kGap = 4 * pt;
// The bar height when rows are not grouped.
const double kBar = 12 * pt;
const double kLegendBox = 8 * pt;

} // namespace

// Measures top to bottom in the order paint draws. total is the sum of the parts, which heightFor
// returns.
ChartPainter::Layout ChartPainter::layout(double width) const
{
    Layout l;
    l.width = width;
    const QFont titleFont = reportFont(10, true);
    const QFont small = reportFont(8);
    const QFontMetricsF fm(small);
    // An empty title keeps titleHeight at 0, which paint uses to skip it.
    if (!m_chart.title.isEmpty())
        l.titleHeight = wrappedHeight(titleFont, m_chart.title, width) + kGap;

    // The legend: coloured boxes with names, as many to a line as fit.
    if (m_chart.kind != ChartKind::Ranked && !m_chart.series.isEmpty()) {
        // Legend items flow left to right. A new line starts only when an item that is not first
        // on its line would pass the width, so a single over-wide item overflows on its own line.
        // An item is box (80) + 30 + the name's width + 100 units.
        double x = 0, y = 0;
        const double line = std::max(fm.height(), kLegendBox) + 2 * pt;
        for (const ChartSeries& s : m_chart.series) {
            const double w = kLegendBox + 3 * pt + fm.horizontalAdvance(s.name) + 10 * pt;
            if (x > 0 && x + w > width) {
                x = 0;
                y += line;
            }
            l.legendItems.append(QRectF(x, y, w, line));
            x += w;
        }
        // The last line's top plus one line, so one line of items gives line + kGap.
        l.legendHeight = y + line + kGap;
    }

    if (m_chart.kind == ChartKind::StackedVertical) {
        // The label column fits "100 %", the widest scale mark.
        l.labelWidth = fm.horizontalAdvance(QStringLiteral("100\u00a0%")) + 4 * pt;
        l.plotHeight = 170 * pt;
        // Categories share the plot width equally. The max with 1 avoids dividing by zero when
        // there are none.
        const double slot = (width - l.labelWidth) / std::max<qsizetype>(1, m_chart.categories.size());
        double labels = fm.lineSpacing();
        for (const QString& c : m_chart.categories)
            labels = std::max(labels, wrappedHeight(small, c, slot - 2 * pt, 3));
        l.axisHeight = labels + 4 * pt;
        l.total = l.titleHeight + l.legendHeight + l.plotHeight + l.axisHeight;
        return l;
    }

    double widest = 0;
    for (const QString& c : m_chart.categories)
        widest = std::max(widest, fm.horizontalAdvance(c));
    const double share = m_chart.kind == ChartKind::Ranked ? 0.45 : 0.3;
    // The label column is the widest category plus 6 pt, capped at 45 % of the width for ranked
    // charts and 30 % otherwise. At width 4000 with a 2000-unit label, a stacked chart gets
    // min(2060, 1200) = 1200.
    l.labelWidth = std::min(widest + 6 * pt, width * share);
    if (m_chart.kind == ChartKind::Ranked) {
        // Ranked charts write each value to the right of its bar and have no scale. Stacked rows
        // get a band of scale marks below.
        for (const QString& v : m_chart.valueTexts)
            l.valueWidth = std::max(l.valueWidth, fm.horizontalAdvance(v));
        l.valueWidth += 6 * pt;
    } else {
        l.axisHeight = fm.lineSpacing() + 4 * pt;
    }
    const bool grouped = m_chart.groupSize > 1;
    // Grouped rows have thinner bars. The 7 pt gap after the last row of each group sets the
    // groups apart, with 1.5 pt between rows inside one. With groupSize 3, rows 0 and 1 get 1.5 pt
    // and row 2 gets 7 pt.
    l.bar = grouped ? 9 * pt : kBar;
    for (qsizetype i = 0; i < m_chart.categories.size(); ++i) {
        const double gap = !grouped ? kGap : (i + 1) % m_chart.groupSize == 0 ? 7 * pt : 1.5 * pt;
        // Grouped labels keep to one line and others to three, so a row is as tall as its bar or
        // its label, whichever is taller.
        const double label = wrappedHeight(small, m_chart.categories[i], l.labelWidth - 6 * pt, grouped ? 1 : 3);
        l.rowHeights.append(std::max(l.bar, label) + gap);
        l.gapsAfter.append(gap);
    }
    double rows = 0;
    for (double h : l.rowHeights)
        rows += h;
    l.total = l.titleHeight + l.legendHeight + rows + l.axisHeight;
    return l;
}

// Runs the whole measurement again on each call.
double ChartPainter::heightFor(double width) const { return layout(width).total; }

void ChartPainter::paint(QPainter& p, const QRectF& rect) const
{
    // Only the rect's width feeds the layout. Drawing goes down from rect.top() by the layout's
    // heights and is not clipped to the rect.
    const Layout l = layout(rect.width());
    const QFont titleFont = reportFont(10, true);
    const QFont small = reportFont(8);
    const QFontMetricsF fm(small);
    // save and restore bracket every change of pen, brush, font and hints, on both return paths.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    double y = rect.top();

    if (l.titleHeight > 0) {
        p.setFont(titleFont);
        p.setPen(Qt::black);
        p.drawText(QRectF(rect.left(), y, rect.width(), l.titleHeight), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                   m_chart.title);
        y += l.titleHeight;
    }
    p.setFont(small);
    // legendItems were built one per series in order, so index i names series i.
    for (int i = 0; i < l.legendItems.size(); ++i) {
        const QRectF item = l.legendItems[i].translated(rect.left(), y);
        const QRectF box(item.left(), item.center().y() - kLegendBox / 2, kLegendBox, kLegendBox);
        // The box is outlined in a darker shade of its own fill.
        p.setPen(QPen(m_chart.series[i].color.darker(130), 0.5 * pt));
        p.setBrush(m_chart.series[i].color);
        p.drawRect(box);
        p.setPen(Qt::black);
        p.drawText(QRectF(box.right() + 3 * pt, item.top(), item.width(), item.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   m_chart.series[i].name);
    }
    y += l.legendHeight;

    const QPen gridPen(QColor(190, 190, 190), 0.5 * pt);
    const QPen axisPen(QColor(80, 80, 80), 0.7 * pt);

    if (m_chart.kind == ChartKind::StackedVertical) {
        const double left = rect.left() + l.labelWidth;
        const double plotWidth = rect.width() - l.labelWidth;
        const double bottom = y + l.plotHeight;
        // Five grid lines and marks, at 0, 25, 50, 75 and 100 % of the plot's height from the
        // bottom.
        for (int t = 0; t <= 4; ++t) {
            const double ty = bottom - l.plotHeight * t / 4.0;
            p.setPen(gridPen);
            p.drawLine(QPointF(left, ty), QPointF(left + plotWidth, ty));
            p.setPen(Qt::black);
            p.drawText(QRectF(rect.left(), ty - fm.height() / 2, l.labelWidth - 3 * pt, fm.height()),
                       Qt::AlignRight | Qt::AlignVCenter, scaleText(t / 4.0));
        }
        const qsizetype n = std::max<qsizetype>(1, m_chart.categories.size());
        const double slot = plotWidth / n;
        // A column takes 70 % of its slot, but no more than 40 pt, and is centred in the slot.
        const double barWidth = std::min(slot * 0.7, 40 * pt);
        for (qsizetype c = 0; c < m_chart.categories.size(); ++c) {
            const double x = left + slot * c + (slot - barWidth) / 2;
            double top = bottom;
            // A category without values gives an empty list, whose shares then read as 0, so
            // nothing is drawn for it.
            const QList<double>& v = m_chart.values.value(c);
            for (qsizetype s = 0; s < m_chart.series.size(); ++s) {
                // Shares are clamped to 0..1 and stacked upward from the bottom. Zero or negative
                // ones are skipped.
                const double h = std::clamp(v.value(s), 0.0, 1.0) * l.plotHeight;
                if (h <= 0)
                    continue;
                const QRectF seg(x, top - h, barWidth, h);
                p.setPen(Qt::NoPen);
                p.setBrush(m_chart.series[s].color);
                p.drawRect(seg);
                const QString text = shareText(v.value(s));
                // A segment is labelled only if it is taller than a text line and wider than the
                // text plus 2 pt.
                if (seg.height() > fm.height() && seg.width() > fm.horizontalAdvance(text) + 2 * pt) {
                    p.setPen(textOn(m_chart.series[s].color));
                    p.drawText(seg, Qt::AlignCenter, text);
                }
                top -= h;
            }
            p.setPen(Qt::black);
            p.drawText(QRectF(left + slot * c + pt, bottom + 2 * pt, slot - 2 * pt, l.axisHeight - 2 * pt),
                       Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_chart.categories[c]);
        }
        p.setPen(axisPen);
        p.drawLine(QPointF(left, bottom), QPointF(left + plotWidth, bottom));
        p.restore();
        return;
    }

    const double left = rect.left() + l.labelWidth;
    // Bars run between the label column and the value column, which is 0 wide for stacked charts.
    const double plotWidth = rect.width() - l.labelWidth - l.valueWidth;
    double rowsHeight = 0;
    for (double h : l.rowHeights)
        rowsHeight += h;
    if (m_chart.kind == ChartKind::StackedHorizontal) {
        for (int t = 0; t <= 4; ++t) {
            const double tx = left + plotWidth * t / 4.0;
            p.setPen(gridPen);
            p.drawLine(QPointF(tx, y), QPointF(tx, y + rowsHeight));
            p.setPen(Qt::black);
            const QString text = scaleText(t / 4.0);
            const double w = fm.horizontalAdvance(text);
            // The marks are clamped inside the plot, so 0 % starts at its left edge and 100 % ends
            // at its right one instead of hanging past it.
            const double x = std::clamp(tx - w / 2, left, left + plotWidth - w);
            p.drawText(QRectF(x, y + rowsHeight + 2 * pt, w + pt, fm.height()), Qt::AlignLeft | Qt::AlignTop, text);
        }
    }
    // For ranked charts the largest first value fills the whole plot width.
    double maximum = 0;
    if (m_chart.kind == ChartKind::Ranked)
        for (const QList<double>& v : m_chart.values)
            maximum = std::max(maximum, v.value(0));

    for (qsizetype c = 0; c < m_chart.categories.size(); ++c) {
        const double rowHeight = l.rowHeights[c];
        const double gap = l.gapsAfter[c];
        const double bar = l.bar;
        // The bar is centred in the part of the row above its gap.
        const double barTop = y + (rowHeight - gap - bar) / 2;
        p.setPen(Qt::black);
        p.drawText(QRectF(rect.left(), y, l.labelWidth - 6 * pt, rowHeight - gap),
                   Qt::AlignRight | Qt::AlignVCenter | Qt::TextWordWrap, m_chart.categories[c]);
        const QList<double>& v = m_chart.values.value(c);
        if (m_chart.kind == ChartKind::Ranked) {
            // Bars scale against the largest value: with maximum 20, value 5 and a 3000-unit plot,
            // the bar is 750. A zero maximum gives no width.
            const double w = maximum > 0 ? plotWidth * v.value(0) / maximum : 0;
            const QColor colour = m_chart.series.value(0).color.isValid() ? m_chart.series.value(0).color
                                                                           : QColor(52, 101, 164);
            p.setPen(Qt::NoPen);
            p.setBrush(colour);
            // A bar is drawn at least 0.5 pt wide, so a zero value still shows a mark.
            p.drawRect(QRectF(left, barTop, std::max(w, 0.5 * pt), bar));
            p.setPen(Qt::black);
            p.drawText(QRectF(left + w + 3 * pt, barTop, l.valueWidth + plotWidth - w, bar),
                       Qt::AlignLeft | Qt::AlignVCenter, m_chart.valueTexts.value(c));
        } else {
            double x = left;
            double sum = 0;
            // Only positive shares count. A row with none prints its value text or "нет оценок" in
            // place of a bar.
            for (qsizetype s = 0; s < m_chart.series.size(); ++s)
                sum += std::max(0.0, v.value(s));
            if (sum <= 0) {
                p.setPen(QColor(90, 90, 90));
                const QString empty = m_chart.valueTexts.value(c);
                p.drawText(QRectF(left + 3 * pt, barTop, plotWidth, bar), Qt::AlignLeft | Qt::AlignVCenter,
                           empty.isEmpty() ? QStringLiteral("нет оценок") : empty);
            }
            for (qsizetype s = 0; s < m_chart.series.size() && sum > 0; ++s) {
                // A segment is its share of the full plot width. Shares are fractions of 1 and are
                // not rescaled by sum.
                const double w = plotWidth * std::max(0.0, v.value(s));
                if (w <= 0)
                    continue;
                const QRectF seg(x, barTop, w, bar);
                p.setPen(Qt::NoPen);
                p.setBrush(m_chart.series[s].color);
                p.drawRect(seg);
                const QString text = shareText(v.value(s));
                if (seg.width() > fm.horizontalAdvance(text) + 3 * pt) {
                    p.setPen(textOn(m_chart.series[s].color));
                    p.drawText(seg, Qt::AlignCenter, text);
                }
                x += w;
            }
        }
        y += rowHeight;
    }
    p.setPen(axisPen);
    // The vertical axis runs along the left of all rows: y now stands below the last row, and y -
    // rowsHeight is the top of the first.
    p.drawLine(QPointF(left, y - rowsHeight), QPointF(left, y));
    p.restore();
}

QImage ChartPainter::picture(double widthPoints, int dpi) const
{
    // The width in points becomes layout units, and the height comes from the layout at that
    // width.
    const double width = widthPoints * pt;
    const double height = heightFor(width);
    // The pixels per layout unit. At 300 dpi that is 300 / 72 / 10 ≈ 0.417, so 500 pt (5000 units)
    // becomes ceil(2083.3) = 2084 pixels.
    const double scale = dpi / 72.0 / pt;
    QImage image(int(std::ceil(width * scale)), int(std::ceil(height * scale)), QImage::Format_RGB32);
    // RGB32 pixels start uninitialised, and the chart draws no background of its own.
    image.fill(Qt::white);
    // Records the resolution in dots per metre: 300 dpi gives round(300 / 0.0254) = 11811.
    const int dotsPerMeter = int(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    QPainter painter(&image);
    painter.scale(scale, scale);
    paint(painter, QRectF(0, 0, width, height));
    painter.end();
    return image;
}

} // namespace limentor::report
