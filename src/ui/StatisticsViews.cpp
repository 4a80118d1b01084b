/*
 * Draws the statistics page's charts and small widgets: the block chart on a Qt Charts QChart, the
 * topic chart painted by TopicBarChart itself, pictures of both for export, the list's item
 * delegate, the headline label and the table footer. fillBlockChart refills a chart in place: it
 * keeps the chart's axes and replaces the series and the ShareLabels overlay. blockChartPicture
 * renders that chart off screen and adds a key of block names below it. TopicBarChart rebuilds its
 * Layout from the viewport width for each paint, tooltip, measure or picture, so these agree while
 * the rows and the width stay the same. writePicture encodes either picture in memory and only
 * then writes the file.
 */
#include "StatisticsViews.h"

#include "data/AtomicFile.h"
#include "data/ErrorText.h"
#include "statistics/StatisticsExport.h"
#include "statistics/StatisticsTables.h"
#include "statistics/StatisticsText.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QCursor>
#include <QFontMetricsF>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHash>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QImageWriter>
#include <QLegend>
#include <QLocale>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QScrollBar>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextLayout>
#include <QToolTip>
#include <QValueAxis>

#include <algorithm>
#include <array>
#include <cmath>

namespace limentor {

namespace {

// The axes of a chart are kept and refilled: axes removed from a chart leave
// their drawing behind until the event loop gets to delete it, which a grab
// straight after a change would show.
template <typename Axis>
Axis* keptAxis(QChart* chart, Qt::Orientation orientation, Qt::Alignment alignment)
{
    // Returns the first axis of that orientation that has the wanted type; a new one is added only
    // when there is none, so repeated fills do not pile up axes.
    for (QAbstractAxis* axis : chart->axes(orientation))
        if (auto* kept = qobject_cast<Axis*>(axis))
            return kept;
    auto* axis = new Axis;
    chart->addAxis(axis, alignment);
    return axis;
}

// A category axis drops repeated names, which would shift every later
// column onto the wrong block; repeated numbers are kept apart by invisible
// zero-width spaces.
QString uniqueCategory(const QString& name, QSet<QString>& used)
{
    // Each repeat gets one more space than the last: "1", "1", "1" become "1", "1" plus one, and
    // "1" plus two.
    QString category = name;
    while (used.contains(category))
        category += QChar(0x200B);
    used.insert(category);
    return category;
}

// Whole-number ticks from 0, at most about ten of them.
void setCountRange(QValueAxis* axis, int maximum)
{
    // With maximum 37: raw 3.7, magnitude 1, fraction 3.7, so nice is 5, step 5, top 40 and there
    // are 9 ticks. With maximum 150: raw 15, magnitude 10, fraction 1.5, so step 20, top 160 and 9
    // ticks. Maxima of 0 to 10 keep step 1, and 0 still gives a range up to 1.
    int top = qMax(1, maximum);
    int step = 1;
    if (top > 10) {
        const double raw = top / 10.0;
        const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
        const double fraction = raw / magnitude;
        const double nice = fraction <= 1 ? 1 : fraction <= 2 ? 2 : fraction <= 5 ? 5 : 10;
        step = int(nice * magnitude);
        top = (top + step - 1) / step * step;
    }
    axis->setRange(0, top);
    axis->setTickCount(top / step + 1);
    // With localized numbers the axis takes only formats that give a precision.
    axis->setLabelFormat(QStringLiteral("%.0f"));
}

QFont arial(int pixels)
{
    // Sizes are set in pixels, so every chart text keeps the same pixel size on any screen.
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixels);
    return font;
}

// The widget a chart is shown in, for its hints.
QWidget* viewOf(const QChart* chart)
{
    // Null when the chart is in no scene or the scene has no view; the tooltip then shows with no
    // widget.
    if (!chart->scene() || chart->scene()->views().isEmpty())
        return nullptr;
    return chart->scene()->views().first();
}

// Shares on the chart as percentages with whole-number ticks.
void setShareRange(QValueAxis* axis)
{
    // 0 to 100 with 6 ticks gives a line every 20 %.
    axis->setRange(0, 100);
    axis->setTickCount(6);
    axis->setLabelFormat(QStringLiteral("%.0f"));
}

QFont chartTitleFont()
{
    QFont font = arial(15);
    font.setBold(true);
    return font;
}

// Breaks a text into at most maxLines lines of a width; the last one ends
// with "…" when the text goes on.
QStringList wrapText(const QString& text, const QFont& font, qreal width, int maxLines)
{
    // Wraps at word boundaries and breaks a word only when it is wider than a line.
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
        l.setLineWidth(width);
        if (lines.size() == maxLines - 1 && l.textStart() + l.textLength() < text.size()) {
            lines.append(QFontMetricsF(font).elidedText(text.mid(l.textStart()), Qt::ElideRight, width));
            break;
        }
        lines.append(text.mid(l.textStart(), l.textLength()).trimmed());
    }
    layout.endLayout();
    // Empty text still gives one empty line, so callers always reserve at least one line of
    // height.
    if (lines.isEmpty())
        lines.append(QString());
    return lines;
}

// A scale step that gives a handful of ticks up to the top share.
double shareStep(double top) { return top <= 0.2 ? 0.05 : top <= 0.5 ? 0.1 : 0.2; }

// The shares written over the columns of the block chart as every output
// writes a share ("45,0 %"): the chart's own labels would drop a ",0".
// Drawn at the columns' tops wherever the chart lays them out.
class ShareLabels : public QGraphicsItem {
public:
    // Stored as the item's data(0), so fillBlockChart and shareLabelTexts can find the overlay
    // among the chart's child items.
    static constexpr int Key = 0x53484c;

    // The chart is the parent and owns the item; z 100 draws it over the columns.
    ShareLabels(QChart* chart, QBarSeries* series, QList<QList<double>> shares, bool upright)
        : QGraphicsItem(chart), m_chart(chart), m_series(series), m_shares(std::move(shares)), m_upright(upright)
    {
        setData(0, Key);
        setZValue(100);
    }

    // Covers the whole chart, since the labels can fall anywhere over the plot.
    QRectF boundingRect() const override { return m_chart->rect(); }

    // Texts come level by level: every category of level 0, then of level 1, then of level 2.
    QStringList texts() const
    {
        QStringList out;
        for (const QList<double>& level : m_shares)
            for (double share : level)
                out.append(shareText(share));
        return out;
    }

    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        const qreal barWidth = m_series->barWidth();
        const qsizetype sets = m_shares.size();
        p->setFont(arial(11));
        p->setPen(Qt::black);
        const QFontMetricsF fm(p->font());
        for (qsizetype set = 0; set < sets; ++set) {
            for (qsizetype category = 0; category < m_shares[set].size(); ++category) {
                const double share = m_shares[set][category];
                // Columns of a category share the bar width, left to right.
                const qreal x = category - barWidth / 2 + barWidth * (set + 0.5) / sets;
                // The y value is share * 100, in the same units as setShareRange's 0 to 100 axis.
                const QPointF top = m_chart->mapToPosition(QPointF(x, share * 100), m_series);
                const QString text = shareText(share);
                const qreal w = fm.horizontalAdvance(text);
                p->save();
                p->translate(top);
                // Upright labels run upward from 4 px above the column's top; flat ones are
                // centred 2 px above it.
                if (m_upright) {
                    p->rotate(-90);
                    p->drawText(QRectF(4, -fm.height() / 2, w + 2, fm.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
                } else {
                    p->drawText(QRectF(-w / 2 - 1, -fm.height() - 2, w + 2, fm.height()), Qt::AlignCenter, text);
                }
                p->restore();
            }
        }
    }

private:
    QChart* m_chart;
    QBarSeries* m_series;
    QList<QList<double>> m_shares; // [level][category]
    bool m_upright;
};

} // namespace

QStringList shareLabelTexts(const QChart* chart)
{
    // Empty when the chart has no overlay, which is the case for counts or when labels are off.
    for (QGraphicsItem* item : chart->childItems())
        if (item->data(0).toInt() == ShareLabels::Key)
            return static_cast<const ShareLabels*>(item)->texts();
    return {};
}

QString blockHint(const BlockRow& row)
{
    // Gives the block's number and name, then one line per level, such as a level's name followed
    // by ": 4 (45,0 %)". The share in brackets is left out when levelShare has none.
    QString hint = row.blockname + u' ' + row.blockfullname;
    const int counts[3] = {row.rez1, row.rez2, row.rez3};
    for (int level = 0; level < 3; ++level) {
        hint += u'\n' + levelName(level) + QStringLiteral(": ") + QString::number(counts[level]);
        if (const auto share = levelShare(row, level))
            hint += QStringLiteral(" (") + shareText(*share) + u')';
    }
    return hint;
}

void fillBlockChart(QChart* chart, const StatisticsTables& tables, const BlockChartOptions& options)
{
    // The previous fill's overlay goes first; otherwise every fill would add another layer of
    // labels.
    for (QGraphicsItem* item : chart->childItems())
        if (item->data(0).toInt() == ShareLabels::Key)
            delete item;
    // Deletes the old series and its sets, and with them the old hovered connection.
    chart->removeAllSeries();
    auto* series = new QBarSeries;
    QBarSet* sets[3];
    for (int level = 0; level < 3; ++level) {
        sets[level] = new QBarSet(levelName(level));
        sets[level]->setColor(levelColor(level));
        sets[level]->setBorderColor(levelColor(level).darker(125));
        sets[level]->setLabelColor(Qt::black);
        sets[level]->setLabelFont(arial(11));
    }
    QStringList categories;
    QStringList hints;
    QSet<QString> used;
    int maximum = 0;
    // Shares are collected in either mode, but only the ShareLabels overlay uses them.
    QList<QList<double>> shares(3);
    for (int row : tables.shownBlocks()) {
        const BlockRow& b = tables.blocks().at(row);
        categories.append(uniqueCategory(b.blockname, used));
        hints.append(blockHint(b));
        const int counts[3] = {b.rez1, b.rez2, b.rez3};
        for (int level = 0; level < 3; ++level) {
            // A level with no share is charted as 0.
            const double share = levelShare(b, level).value_or(0);
            shares[level].append(share);
            if (options.shares)
                *sets[level] << share * 100.0;
            else
                *sets[level] << counts[level];
            // The maximum is taken from the counts even in share mode, where the axis ignores it.
            maximum = qMax(maximum, counts[level]);
        }
    }
    for (QBarSet* set : sets)
        series->append(set);
    // Shares are labelled by ShareLabels, in the one format of shares.
    series->setLabelsVisible(options.labels && !options.shares);
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    series->setLabelsFormat(options.shares ? QStringLiteral("@value %") : QStringLiteral("@value"));
    series->setLabelsPrecision(4);
    // Many columns leave room for a label only standing upright.
    series->setLabelsAngle(categories.size() > 8 ? -90 : 0);
    chart->addSeries(series);
    // Shares written as the page writes them, with a decimal comma.
    chart->setLocalizeNumbers(true);
    chart->setLocale(QLocale(QLocale::Russian, QLocale::Russia));

    // The pointer over a block's columns names the block: the axis has room for its number only.
    QObject::connect(series, &QBarSeries::hovered, series, [chart, hints](bool status, int index, QBarSet*) {
        if (status && index >= 0 && index < hints.size())
            QToolTip::showText(QCursor::pos(), hints.at(index), viewOf(chart));
        else
            QToolTip::hideText();
    });

    auto* x = keptAxis<QBarCategoryAxis>(chart, Qt::Horizontal, Qt::AlignBottom);
    // The kept axis still holds the last fill's categories, so it is cleared first.
    x->clear();
    x->append(categories);
    // Many block numbers only fit standing upright.
    x->setLabelsAngle(categories.size() > 12 ? -90 : 0);
    x->setTruncateLabels(false);
    x->setTitleText(options.forPicture ? QStringLiteral("Блок (номер; названия — под диаграммой)")
                                       : QStringLiteral("Блок (номер; наведите указатель, чтобы увидеть название)"));
    x->setTitleFont(arial(12));
    series->attachAxis(x);
    auto* y = keptAxis<QValueAxis>(chart, Qt::Vertical, Qt::AlignLeft);
    if (options.shares)
        setShareRange(y);
    else
        setCountRange(y, maximum);
    y->setTitleText(options.shares ? QStringLiteral("Доля оценок блока, %") : QStringLiteral("Число оценок"));
    y->setTitleFont(arial(12));
    series->attachAxis(y);

    // The overlay is made only when labels are on in share mode, which is exactly when the series'
    // own labels are hidden.
    if (options.labels && options.shares)
        new ShareLabels(chart, series, shares, categories.size() > 8);

    chart->setTitleFont(chartTitleFont());
    // The tab title goes in bold, with the subtitle on a smaller second line; both are escaped
    // because the title is HTML.
    QString title = QStringLiteral("<b>%1</b>").arg(tabTitle(0).toHtmlEscaped());
    if (!options.subtitle.isEmpty())
        title += QStringLiteral("<br><span style=\"font-size:12px; font-weight:normal;\">%1</span>")
                     .arg(options.subtitle.toHtmlEscaped());
    chart->setTitle(title);
    chart->legend()->setVisible(true);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->legend()->setFont(arial(12));
}

// ---------------------------------------------------------------- TopicBarChart

namespace {
// Padding around the whole chart.
constexpr qreal Margin = 12;
// Vertical space between topic rows.
constexpr qreal RowGap = 8;
// Space between the topic text column and the bars.
constexpr qreal BarGap = 10;
// A topic's text is cut after this many lines.
constexpr int MaxTextLines = 3;

QFont topicFont() { return arial(13); }
QFont valueFont() { return arial(12); }
QFont subtitleFont() { return arial(12); }
} // namespace

// All positions are in content coordinates, measured from the top of the whole chart, not of the
// viewport.
struct TopicBarChart::Layout {
    qreal width = 0;
    qreal height = 0;
    QStringList titleLines;
    QStringList subtitleLines;
    qreal rowsTop = 0;
    qreal rankWidth = 0;
    qreal textLeft = 0;
    qreal textWidth = 0;
    qreal barLeft = 0;
    qreal barWidth = 0;
    // Always a multiple of the scale step, between one step and 1.
    double top = 1;  // the share at the scale's right end
    QList<QStringList> lines;
    QList<QRectF> rowRects;
    QList<QRectF> bars;
    qreal axisTop = 0;
};

TopicBarChart::TopicBarChart(QWidget* parent) : QAbstractScrollArea(parent)
{
    // Only vertical scrolling: the layout always takes the viewport's width.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
}

QColor TopicBarChart::barColor() { return QColor(52, 112, 196); }

QString TopicBarChart::valueText(const Row& row)
{
    return shareText(row.share) + QStringLiteral(" (") + QString::number(row.count) + u')';
}

// The content height depends on the rows and titles, so the scroll range is worked out again.
void TopicBarChart::setRows(const QList<Row>& rows, const QString& title, const QString& subtitle)
{
    m_rows = rows;
    m_title = title;
    m_subtitle = subtitle;
    updateScrollRange();
    viewport()->update();
}

TopicBarChart::Layout TopicBarChart::layoutAt(int width) const
{
    Layout l;
    l.width = width;
    const QFontMetricsF text(topicFont());
    const QFontMetricsF value(valueFont());
    const QFontMetricsF title(chartTitleFont());
    const QFontMetricsF subtitle(subtitleFont());
    // At least 100 px, even in a very narrow viewport.
    const qreal inner = std::max<qreal>(100, width - 2 * Margin);

    qreal y = Margin;
    l.titleLines = wrapText(m_title, chartTitleFont(), inner, 2);
    y += l.titleLines.size() * title.lineSpacing();
    if (!m_subtitle.isEmpty()) {
        l.subtitleLines = wrapText(m_subtitle, subtitleFont(), inner, 3);
        y += l.subtitleLines.size() * subtitle.lineSpacing();
    }
    y += 10;
    l.rowsTop = y;

    int widestRank = 0;
    qreal widestValue = 0;
    for (const Row& r : m_rows) {
        widestRank = std::max(widestRank, r.rank);
        widestValue = std::max(widestValue, value.horizontalAdvance(valueText(r)));
    }
    // The rank column is as wide as the widest rank, but never narrower than "9.", plus 6 px.
    l.rankWidth = text.horizontalAdvance(QString::number(std::max(widestRank, 9)) + u'.') + 6;
    l.textLeft = Margin + l.rankWidth;
    // The text takes a little under half; the bars and their values the rest.
    l.textWidth = std::clamp<qreal>(inner * 0.45, 160, 560);
    l.barLeft = l.textLeft + l.textWidth + BarGap;
    // The bars get what is left after the widest value text and 8 px, and never less than 40 px.
    l.barWidth = std::max<qreal>(40, width - Margin - (widestValue + 8) - l.barLeft);

    double top = 0;
    for (const Row& r : m_rows)
        top = std::max(top, r.share);
    const double step = shareStep(top);
    // Rounds the largest share up to a whole step. 0.37 has step 0.2, and ceil(1.85) gives 0.4;
    // the -1e-9 stops an exact 0.4 from rounding up to 0.6. No shares, or all zero, give one step
    // of 0.05.
    l.top = std::clamp(std::ceil(top / step - 1e-9) * step, step, 1.0);

    const qreal barHeight = std::min<qreal>(22, text.lineSpacing() + 4);
    for (const Row& r : m_rows) {
        const QStringList lines = wrapText(r.text, topicFont(), l.textWidth, MaxTextLines);
        // A row is as tall as its text lines, but no shorter than a bar.
        const qreal h = std::max(lines.size() * text.lineSpacing(), barHeight);
        const QRectF row(Margin, y, inner, h);
        l.lines.append(lines);
        l.rowRects.append(row);
        // The length follows share / top and is capped at the full bar width.
        const qreal length = l.top > 0 ? l.barWidth * std::min(1.0, r.share / l.top) : 0;
        // The bar is centred on the first two text lines, or on the whole row when it is shorter
        // than that.
        l.bars.append(QRectF(l.barLeft, y + (std::min(h, text.lineSpacing() * 2) - barHeight) / 2, length, barHeight));
        y += h + RowGap;
    }
    l.axisTop = y;
    // Below the rows come the line of scale shares and the scale's caption.
    y += value.lineSpacing() + 4 + subtitle.lineSpacing() + Margin;
    l.height = y;
    return l;
}

int TopicBarChart::contentHeight(int width) const { return int(std::ceil(layoutAt(width).height)); }

QRectF TopicBarChart::barRect(int row) const
{
    const Layout l = layoutAt(viewport()->width());
    return row >= 0 && row < l.bars.size() ? l.bars.at(row) : QRectF();
}

QRectF TopicBarChart::textRect(int row) const
{
    const Layout l = layoutAt(viewport()->width());
    if (row < 0 || row >= l.rowRects.size())
        return {};
    const QRectF r = l.rowRects.at(row);
    return QRectF(l.textLeft, r.top(), l.textWidth, r.height());
}

QStringList TopicBarChart::textLines(int row) const
{
    const Layout l = layoutAt(viewport()->width());
    return row >= 0 && row < l.lines.size() ? l.lines.at(row) : QStringList();
}

void TopicBarChart::paintChart(QPainter& p, const Layout& l) const
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.fillRect(QRectF(0, 0, l.width, l.height), Qt::white);
    const QColor ink(30, 30, 30);
    const QColor faint(110, 110, 110);

    // The titles are placed with the same steps layoutAt used to find rowsTop.
    qreal y = Margin;
    p.setFont(chartTitleFont());
    p.setPen(ink);
    const qreal titleLine = QFontMetricsF(chartTitleFont()).lineSpacing();
    for (const QString& line : l.titleLines) {
        p.drawText(QRectF(Margin, y, l.width - 2 * Margin, titleLine), Qt::AlignHCenter | Qt::AlignVCenter, line);
        y += titleLine;
    }
    p.setFont(subtitleFont());
    p.setPen(faint);
    const qreal subtitleLine = QFontMetricsF(subtitleFont()).lineSpacing();
    for (const QString& line : l.subtitleLines) {
        p.drawText(QRectF(Margin, y, l.width - 2 * Margin, subtitleLine), Qt::AlignHCenter | Qt::AlignVCenter, line);
        y += subtitleLine;
    }

    // With no rows there is a message and no scale.
    if (m_rows.isEmpty()) {
        p.setFont(topicFont());
        p.drawText(QRectF(0, l.rowsTop, l.width, 60), Qt::AlignCenter, QStringLiteral("Ни одна тема не выбрана"));
        return;
    }

    // The scale: light lines at each step, their shares under the last row.
    const double step = shareStep(l.top);
    p.setFont(valueFont());
    const qreal valueLine = QFontMetricsF(valueFont()).lineSpacing();
    for (int i = 0; i * step <= l.top + 1e-9; ++i) {
        const qreal x = l.barLeft + l.barWidth * (i * step / l.top);
        p.setPen(QPen(QColor(225, 225, 225), 1));
        p.drawLine(QPointF(x, l.rowsTop - 4), QPointF(x, l.axisTop));
        p.setPen(faint);
        p.drawText(QRectF(x - 40, l.axisTop + 2, 80, valueLine), Qt::AlignCenter, shareText(i * step));
    }
    p.setPen(QPen(QColor(150, 150, 150), 1));
    p.drawLine(QPointF(l.barLeft, l.rowsTop - 4), QPointF(l.barLeft, l.axisTop));
    p.setFont(subtitleFont());
    p.setPen(faint);
    p.drawText(QRectF(l.barLeft, l.axisTop + 2 + valueLine, l.barWidth, subtitleLine), Qt::AlignCenter,
               QStringLiteral("Доля собеседований, в которых выбрана тема"));

    const QFontMetricsF text(topicFont());
    for (int i = 0; i < m_rows.size(); ++i) {
        const Row& r = m_rows.at(i);
        const QRectF row = l.rowRects.at(i);
        p.setFont(topicFont());
        p.setPen(faint);
        // Ranks are right-aligned in their column, on the row's first line.
        p.drawText(QRectF(Margin, row.top(), l.rankWidth - 6, text.lineSpacing()), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(r.rank) + u'.');
        p.setPen(ink);
        qreal ty = row.top();
        for (const QString& line : l.lines.at(i)) {
            p.drawText(QRectF(l.textLeft, ty, l.textWidth, text.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
            ty += text.lineSpacing();
        }
        const QRectF bar = l.bars.at(i);
        p.fillRect(bar, barColor());
        p.setFont(valueFont());
        p.setPen(ink);
        p.drawText(QRectF(bar.right() + 6, bar.top(), l.width - bar.right() - 6, bar.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, valueText(r));
    }
}

void TopicBarChart::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    // Shifting by the scroll value maps content coordinates onto the viewport.
    p.translate(0, -verticalScrollBar()->value());
    paintChart(p, layoutAt(viewport()->width()));
}

// Paints the full content height at the viewport's width, not just the visible part. The image is
// scale times larger, and the painter is scaled to match.
QImage TopicBarChart::picture(qreal scale) const
{
    const Layout l = layoutAt(viewport()->width());
    const QSize size(viewport()->width(), int(std::ceil(l.height)));
    QImage image((QSizeF(size) * scale).toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.scale(scale, scale);
    paintChart(p, l);
    return image;
}

void TopicBarChart::updateScrollRange()
{
    const int height = contentHeight(viewport()->width());
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(20);
    // The range is 0 when the content fits, so the bar hides.
    verticalScrollBar()->setRange(0, std::max(0, height - viewport()->height()));
}

void TopicBarChart::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
}

// Nothing is moved here; paintEvent reads the scroll value, so a repaint is enough.
void TopicBarChart::scrollContentsBy(int, int) { viewport()->update(); }

bool TopicBarChart::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const Layout l = layoutAt(viewport()->width());
        // The pointer's position is changed to content coordinates, in the same way as paintEvent.
        const QPointF at(help->pos().x(), help->pos().y() + verticalScrollBar()->value());
        for (int i = 0; i < l.rowRects.size(); ++i) {
            // Each row is widened by half the gap on both sides, so pointing between rows still
            // names one of them.
            const QRectF row = l.rowRects.at(i).adjusted(0, -RowGap / 2, 0, RowGap / 2);
            if (row.contains(at)) {
                QToolTip::showText(help->globalPos(), m_rows.at(i).hint, viewport());
                return true;
            }
        }
        QToolTip::hideText();
        // The event is marked ignored but still returns true, so the base class does not handle
        // it.
        event->ignore();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

QList<TopicBarChart::Row> topicChartRows(const StatisticsTables& tables)
{
    // When two blocks share an id, the first one listed is used.
    QHash<int, const BlockRow*> blockById;
    for (const BlockRow& b : tables.blocks())
        if (!blockById.contains(b.id))
            blockById.insert(b.id, &b);
    const int interviews = tables.summary().interviews;
    QList<TopicBarChart::Row> rows;
    const QList<int> shown = tables.shownTopics();
    for (int i = 0; i < shown.size(); ++i) {
        const TopicRow& t = tables.topics().at(shown[i]);
        TopicBarChart::Row r;
        // Equal counts share a rank: the rank of the first of them.
        r.rank = i > 0 && rows.last().count == t.rez ? rows.last().rank : i + 1;
        r.text = t.temaname;
        r.count = t.rez;
        r.share = tables.topicShare(t.rez).value_or(0);
        r.hint = t.temaname;
        if (const BlockRow* b = blockById.value(t.blockId))
            r.hint += QStringLiteral("\nБлок ") + b->blockname + u' ' + b->blockfullname;
        // The first arg fills %1. The two-argument arg then fills %2 with the interview text and
        // %3 with the share.
        r.hint += QStringLiteral("\nВыбрана в %1 из %2 (%3)")
                      .arg(r.count)
                      .arg(interviewsText(interviews), shareText(r.share));
        rows.append(r);
    }
    return rows;
}

void settleCharts()
{
    // Layouts nest (chart, legend), each posting its own request.
    for (int i = 0; i < 4; ++i)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

QPixmap grabLocked(QWidget* widget)
{
    // A view whose updates are disabled has them enabled just for the grab, then disabled again.
    const bool locked = !widget->updatesEnabled();
    if (locked)
        widget->setUpdatesEnabled(true);
    const QPixmap picture = widget->grab();
    if (locked)
        widget->setUpdatesEnabled(false);
    return picture;
}

QImage chartPicture(QWidget* view, qreal scale)
{
    // TopicBarChart paints its full content itself; any other view is rendered at its current
    // size.
    if (auto* topics = qobject_cast<TopicBarChart*>(view))
        return topics->picture(scale);
    const bool locked = !view->updatesEnabled();
    if (locked)
        view->setUpdatesEnabled(true);
    QImage image(view->size() * scale, QImage::Format_RGB32);
    // The device pixel ratio makes render draw at scale: an 800×500 view at scale 2 gives
    // 1600×1000 pixels. The ratio is set back to 1 so users of the image see its plain pixel size.
    image.setDevicePixelRatio(scale);
    image.fill(Qt::white);
    view->render(&image);
    if (locked)
        view->setUpdatesEnabled(false);
    image.setDevicePixelRatio(1);
    return image;
}

QStringList blockChartKey(const StatisticsTables& tables)
{
    QStringList key;
    for (int row : tables.shownBlocks()) {
        const BlockRow& b = tables.blocks().at(row);
        // simplified collapses line breaks and runs of spaces inside the full name.
        key.append(b.blockname + QStringLiteral(" — ") + b.blockfullname.simplified());
    }
    return key;
}

QImage blockChartPicture(const StatisticsTables& tables, BlockChartOptions options, const QSize& size, qreal scale)
{
    // options is a copy, so forPicture is set only for this picture.
    options.forPicture = true;
    auto* chart = new QChart;
    // No animation, so the render shows the final columns rather than a frame of their growth.
    chart->setAnimationOptions(QChart::NoAnimation);
    fillBlockChart(chart, tables, options);
    QChartView view(chart);
    view.setRenderHint(QPainter::Antialiasing);
    // Shown off screen so the view is laid out, and settleCharts then finishes the chart's nested
    // layouts before rendering.
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(size);
    view.show();
    settleCharts();
    const QImage drawn = chartPicture(&view, scale);

    // The key: each block's number and name, in columns, a long name
    // wrapped over at most three lines.
    const QStringList key = blockChartKey(tables);
    const QFont font = arial(12);
    const QFontMetricsF metrics(font);
    constexpr qreal margin = 12, gap = 16;
    // Two columns only when the picture is at least 700 px wide and there are more than 4 blocks.
    const int columns = size.width() >= 700 && key.size() > 4 ? 2 : 1;
    const qreal columnWidth = (size.width() - 2 * margin - (columns - 1) * gap) / columns;
    QList<QStringList> entries;
    for (const QString& entry : key)
        entries.append(wrapText(entry, font, columnWidth, 3));
    // Rounded up: 7 entries in 2 columns give 4 and 3.
    const qsizetype perColumn = (entries.size() + columns - 1) / columns;
    qreal keyHeight = 0;
    for (int c = 0; c < columns; ++c) {
        qreal h = 0;
        for (qsizetype i = c * perColumn; i < std::min(entries.size(), (c + 1) * perColumn); ++i)
            h += entries[i].size() * metrics.lineSpacing() + 3;
        keyHeight = std::max(keyHeight, h);
    }
    const qreal titleHeight = metrics.lineSpacing() + 4;
    // The extra height is in logical pixels and is scaled with the chart; with no blocks, nothing
    // is added below the chart.
    const qreal extra = key.isEmpty() ? 0 : titleHeight + keyHeight + margin;
    QImage picture(drawn.width(), drawn.height() + int(std::ceil(extra * scale)), QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.drawImage(0, 0, drawn);
    if (!key.isEmpty()) {
        p.scale(scale, scale);
        p.setRenderHint(QPainter::TextAntialiasing);
        // Drawing continues below the chart, in logical units once the painter is scaled.
        p.translate(0, drawn.height() / scale);
        QFont bold = font;
        bold.setBold(true);
        p.setFont(bold);
        p.setPen(QColor(30, 30, 30));
        p.drawText(QRectF(margin, 0, size.width() - 2 * margin, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Блоки:"));
        p.setFont(font);
        for (int c = 0; c < columns; ++c) {
            qreal y = titleHeight;
            const qreal x = margin + c * (columnWidth + gap);
            for (qsizetype i = c * perColumn; i < std::min(entries.size(), (c + 1) * perColumn); ++i) {
                for (const QString& line : entries[i]) {
                    p.drawText(QRectF(x, y, columnWidth, metrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
                    y += metrics.lineSpacing();
                }
                y += 3;
            }
        }
    }
    p.end();
    return picture;
}

QString saveBlockChartPicture(const StatisticsTables& tables, const BlockChartOptions& options, const QSize& size,
                              const QString& path, const char* format)
{
    return writePicture(blockChartPicture(tables, options, size, 2), path, format);
}

QString saveTopicChartPicture(const StatisticsTables& tables, int width, const QString& subtitle, const QString& path,
                           const char* format)
{
    // The height of 400 only sets the viewport; the picture takes the full content height at this
    // width.
    TopicBarChart chart;
    chart.setAttribute(Qt::WA_DontShowOnScreen);
    chart.resize(width, 400);
    chart.show();
    chart.setRows(topicChartRows(tables), tabTitle(1), subtitle);
    return writePicture(chartPicture(&chart, 2), path, format);
}

QString writePicture(const QImage& picture, const QString& path, const char* format)
{
    // A null image gives a message instead of a file.
    if (picture.isNull())
        return QStringLiteral("Изображение диаграммы не построено");
    // Drawn at twice the screen's density: printed at the size it had on screen.
    QImage marked = picture;
    // 192 dots per inch is about 7559 per metre; this is the density the marked image carries.
    constexpr int PrintDotsPerMetre = int(192 / 0.0254);
    marked.setDotsPerMeterX(PrintDotsPerMetre);
    marked.setDotsPerMeterY(PrintDotsPerMetre);
    // Encoding into memory first means a failed encode writes no file.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(marked))
        return withOriginalText(QStringLiteral("Изображение не удалось преобразовать в формат %1")
                                    .arg(QString::fromLatin1(format)),
                                writer.errorString());
    return writeFileAtomically(path, bytes);
}

// ---------------------------------------------------------------- CheckComboBox

// Main-block choices: none checked reads "Все", since every block is shown then.
CheckComboBox::CheckComboBox(QWidget* parent) : CheckCombo(QStringLiteral("Все"), parent) {}

// ---------------------------------------------------------------- EntryDelegate

QString EntryDelegate::fitText(const QString& text, const QFontMetrics& metrics, int width)
{
    // Text that fits is returned unchanged.
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    // A teacher label ends with its school, "Смирнова А. П.  (12)".
    const qsizetype open = text.lastIndexOf(QStringLiteral(" ("));
    // For a teacher label like "Смирнова А. П.  (12)", the part " (12)" is kept whole and only the
    // name is elided. The name is trimmed, so the double space becomes one. If the room left is no
    // wider than "…", the whole text is elided instead.
    if (open > 0 && text.endsWith(u')')) {
        const QString school = QStringLiteral(" ") + text.mid(open + 1);
        const int room = width - metrics.horizontalAdvance(school);
        const QString name = text.left(open).trimmed();
        if (room > metrics.horizontalAdvance(QChar(0x2026)))
            return metrics.elidedText(name, Qt::ElideRight, room) + school;
    }
    return metrics.elidedText(text, Qt::ElideRight, width);
}

int EntryDelegate::textWidth(QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Fills the caller's option with the item's text and font, which shownText and paint then use.
    initStyleOption(&option, index);
    const QWidget* widget = option.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    // The area where the style draws the item's text.
    QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &option, widget);
    // An item may stand wider than the list shows; only what is in sight counts.
    if (const auto* view = qobject_cast<const QAbstractItemView*>(widget))
        text.setRight(std::min(text.right(), view->viewport()->rect().right()));
    // The style keeps this margin on either side of an item's text.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    return text.width() - 2 * margin;
}

QString EntryDelegate::shownText(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    const int width = textWidth(opt, index);
    return fitText(opt.text, opt.fontMetrics, width);
}

// The text is fitted before drawing, so the style draws it already cut and the school stays in
// sight.
void EntryDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    const int width = textWidth(opt, index);
    opt.text = fitText(opt.text, opt.fontMetrics, width);
    const QWidget* widget = opt.widget;
    (widget ? widget->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
}

bool EntryDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                              const QModelIndex& index)
{
    if (!event || !view || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString text = index.data(Qt::DisplayRole).toString();
    const QString tip = index.data(Qt::ToolTipRole).toString();
    // A tooltip is shown when the visible text is cut or the tooltip says more than the text;
    // otherwise any tooltip is hidden. Every tooltip event is reported as handled.
    if (shownText(option, index) != text || tip != text)
        QToolTip::showText(event->globalPos(), tip, view->viewport(), option.rect);
    else
        QToolTip::hideText();
    return true;
}

// ---------------------------------------------------------------- HeadlineLabel

HeadlineLabel::HeadlineLabel(int lines, QWidget* parent) : QLabel(parent), m_lineCount(lines)
{
    setTextFormat(Qt::RichText);
    // An ignored horizontal policy keeps long lines from widening the layout; the height fits
    // exactly the set number of bold lines.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
}

void HeadlineLabel::setLines(const QList<Line>& lines)
{
    m_lines = lines;
    QStringList html, plain;
    for (const Line& l : lines) {
        QString h;
        if (!l.strong.isEmpty())
            h += QStringLiteral("<b>%1</b>").arg(l.strong.toHtmlEscaped());
        h += l.text.toHtmlEscaped();
        // Warning lines are bold and red throughout.
        if (l.warning)
            h = QStringLiteral("<span style=\"color:#b3261e; font-weight:bold;\">%1</span>").arg(h);
        html.append(h);
        plain.append(l.strong + l.text);
    }
    setText(html.join(QStringLiteral("<br>")));
    // The tooltip holds the full plain lines, however much of them is cut on screen.
    setToolTip(plain.join(u'\n'));
    update();
}

QString HeadlineLabel::shownText(int line) const
{
    if (line < 0 || line >= m_lines.size())
        return {};
    const Line& l = m_lines.at(line);
    QFont bold = font();
    bold.setBold(true);
    const int width = contentsRect().width();
    // The strong part is cut first. If it had to be cut, or there is no other text, nothing else
    // is shown; otherwise the rest is elided into the width left, in bold for warnings.
    const QString strong = QFontMetrics(bold).elidedText(l.strong, Qt::ElideRight, width);
    const int rest = width - QFontMetrics(bold).horizontalAdvance(strong);
    const QString text = strong != l.strong || l.text.isEmpty()
                             ? QString()
                             : QFontMetrics(l.warning ? bold : font()).elidedText(l.text, Qt::ElideRight, rest);
    return strong + text;
}

QSize HeadlineLabel::sizeHint() const
{
    QFont bold = font();
    bold.setBold(true);
    const int line = QFontMetrics(bold).lineSpacing();
    const QMargins m = contentsMargins();
    // Each of the line count takes a bold line's spacing, plus the margins and 2 px; the width of
    // 100 is only nominal.
    return {100, m_lineCount * line + m.top() + m.bottom() + 2};
}

QSize HeadlineLabel::minimumSizeHint() const { return {20, sizeHint().height()}; }

void HeadlineLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QFont bold = font();
    bold.setBold(true);
    const QRect area = contentsRect();
    const int lineHeight = QFontMetrics(bold).lineSpacing();
    // Lines beyond the label's line count are not drawn.
    for (int i = 0; i < m_lines.size() && i < m_lineCount; ++i) {
        const Line& l = m_lines.at(i);
        const QRect row(area.left(), area.top() + i * lineHeight, area.width(), lineHeight);
        p.setPen(l.warning ? QColor(0xb3, 0x26, 0x1e) : palette().color(QPalette::WindowText));
        const QString shown = shownText(i);
        // The strong part in bold, then the rest.
        const qsizetype strongLength = std::min(shown.size(), l.strong.size());
        const QString strong = shown.left(strongLength);
        p.setFont(bold);
        p.drawText(row, Qt::AlignLeft | Qt::AlignVCenter, strong);
        p.setFont(l.warning ? bold : font());
        p.drawText(row.adjusted(QFontMetrics(bold).horizontalAdvance(strong), 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   shown.mid(strongLength));
    }
}

// ---------------------------------------------------------------- TableFooter

TableFooter::TableFooter(QTableView* view, TextOf textOf, int textColumn, QWidget* parent)
    : QWidget(parent), m_view(view), m_textOf(std::move(textOf)), m_textColumn(textColumn)
{
    QHeaderView* header = view->horizontalHeader();
    // Repaints when columns resize, move or change in number, so the totals stay under their
    // columns.
    connect(header, &QHeaderView::sectionResized, this, qOverload<>(&QWidget::update));
    connect(header, &QHeaderView::geometriesChanged, this, qOverload<>(&QWidget::update));
    connect(header, &QHeaderView::sectionCountChanged, this, qOverload<>(&QWidget::update));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize TableFooter::sizeHint() const { return {100, fontMetrics().height() + 10}; }

void TableFooter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    // Ruled off from the rows above it, as a totals row is on paper.
    painter.setPen(QPen(palette().color(QPalette::WindowText), 2));
    painter.drawLine(0, 1, width(), 1);
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(palette().color(QPalette::WindowText));
    QHeaderView* header = m_view->horizontalHeader();
    // Header positions are relative to the view's viewport. Adding the viewport's and the view's
    // offsets and subtracting the footer's own moves them into footer coordinates, since each
    // geometry is given in its parent's coordinates.
    const int offset = m_view->viewport()->geometry().x() + m_view->geometry().x() - geometry().x();
    for (int c = 0; c < header->count(); ++c) {
        if (header->isSectionHidden(c))
            continue;
        // Hidden columns and columns with no text are skipped.
        const QString text = this->text(c);
        if (text.isEmpty())
            continue;
        const QRect cell(offset + header->sectionViewportPosition(c), 0, header->sectionSize(c), height());
        // The text column is left-aligned and the others centred; each cell's text is elided to
        // its width less 6 px.
        const Qt::Alignment align = c == m_textColumn ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter;
        painter.drawText(cell.adjusted(4, 0, -2, 0), align, QFontMetrics(bold).elidedText(text, Qt::ElideRight, cell.width() - 6));
    }
}

} // namespace limentor
