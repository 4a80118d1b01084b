/*
 * Builds the statistics page's two charts and the pictures saved from them. For the block chart,
 * blockChartData gathers titles, colours, one category per shown block and per-level values into
 * BlockChartData, and the charts module draws it. TopicBarChart is a scroll area that draws
 * itself: layoutAt computes a fresh Layout for the viewport width on every paint, tooltip,
 * geometry query and picture, so all of them agree on where each row stands. Pictures are drawn at
 * a scale rather than enlarged. The block picture gets a key of block names drawn under the
 * module's drawing. writePicture encodes into memory and hands the bytes to the atomic file write.
 */
#include "StatisticsCharts.h"

#include "data/AtomicFile.h"
#include "data/ErrorText.h"
#include "statistics/Levels.h"
#include "statistics/StatisticsExport.h"
#include "statistics/StatisticsTables.h"
#include "statistics/StatisticsText.h"
#include "ui/charts/ChartFonts.h"
#include "ui/charts/ChartsLoader.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QHash>
#include <QHelpEvent>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QScrollBar>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>
#include <array>
#include <cmath>

namespace limentor {

namespace {

// Breaks a text into at most maxLines lines of a width; the last one ends
// with "…" when the text goes on.
QStringList wrapText(const QString& text, const QFont& font, qreal width, int maxLines)
{
    // QTextLayout does the breaking. WrapAtWordBoundaryOrAnywhere splits a word wider than the
    // width instead of letting it overflow the line.
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
        l.setLineWidth(width);
        // This triggers when the line about to be added is the last one allowed and the text goes
        // on past it. The whole rest of the text from this line's start is then elided to the
        // width, so the "…" stands where the text was cut. With maxLines 1 this already applies to
        // the first line.
        if (lines.size() == maxLines - 1 && l.textStart() + l.textLength() < text.size()) {
            lines.append(QFontMetricsF(font).elidedText(text.mid(l.textStart()), Qt::ElideRight, width));
            break;
        }
        // Trimmed so the space left at a break does not pad the line.
        lines.append(text.mid(l.textStart(), l.textLength()).trimmed());
    }
    layout.endLayout();
    // Guarantees at least one line, so callers that multiply the line count by a line spacing
    // always reserve one line, even for an empty text.
    if (lines.isEmpty())
        lines.append(QString());
    return lines;
}

// A scale step that gives a handful of ticks up to the top share.
double shareStep(double top) { return top <= 0.2 ? 0.05 : top <= 0.5 ? 0.1 : 0.2; }

} // namespace

// The hint's first line is the block's number and name, then one line per level. The share in
// parentheses is added only when levelShare gives one; otherwise the line ends with the bare
// count.
QString blockHint(const BlockRow& row)
{
    QString hint = row.blockname + u' ' + row.blockfullname;
    const int counts[3] = {row.rez1, row.rez2, row.rez3};
    for (int level = 0; level < 3; ++level) {
        hint += u'\n' + levelName(level) + QStringLiteral(": ") + QString::number(counts[level]);
        if (const auto share = levelShare(row, level))
            hint += QStringLiteral(" (") + shareText(*share) + u')';
    }
    return hint;
}

// categories, hints, values and shareTexts are appended in step, one entry per block in
// shownBlocks order, so index i of each list belongs to the same block.
BlockChartData blockChartData(const StatisticsTables& tables, const BlockChartOptions& options)
{
    BlockChartData data;
    data.title = tabTitle(0);
    data.subtitle = options.subtitle;
    data.shares = options.shares;
    data.labels = options.labels;
    // The category axis title tells a picture's reader to look at the key, and a screen user to
    // point at a column.
    data.categoryAxisTitle = options.forPicture ? QStringLiteral("Блок (номер; названия — под диаграммой)")
                                                : QStringLiteral("Блок (номер; наведите указатель, чтобы увидеть название)");
    for (int level = 0; level < 3; ++level) {
        data.levelNames[size_t(level)] = levelName(level);
        data.levelColours[size_t(level)] = levelColor(level);
    }
    for (int row : tables.shownBlocks()) {
        const BlockRow& b = tables.blocks().at(row);
        data.categories.append(b.blockname);
        data.hints.append(blockHint(b));
        const int counts[3] = {b.rez1, b.rez2, b.rez3};
        std::array<double, 3> values{};
        std::array<QString, 3> shares;
        for (int level = 0; level < 3; ++level) {
            // Rounded so that a block's three shares add up to 100 %.
            const double share = levelShare(b, level).value_or(0);
            // With shares on, a share of 0.25 becomes the value 25, in percent. A missing share
            // counts as 0. largestCount always tracks the raw counts, whichever the values are.
            values[size_t(level)] = options.shares ? share * 100.0 : counts[level];
            shares[size_t(level)] = shareText(share);
            data.largestCount = qMax(data.largestCount, counts[level]);
        }
        data.values.append(values);
        data.shareTexts.append(shares);
    }
    return data;
}

// ---------------------------------------------------------------- TopicBarChart

namespace {
// Pixel spacings of the topic chart: Margin around everything, RowGap between rows, and BarGap
// between the text column and the bars. MaxTextLines caps a topic's wrapped text, whose last line
// then ends with "…".
constexpr qreal Margin = 12;
constexpr qreal RowGap = 8;
constexpr qreal BarGap = 10;
constexpr int MaxTextLines = 3;

QFont topicFont() { return arialFont(13); }
QFont valueFont() { return arialFont(12); }
QFont subtitleFont() { return arialFont(12); }
} // namespace

// Positions are in chart coordinates from the top, before any scrolling or scaling. lines,
// rowRects and bars are parallel lists with one entry per row, in m_rows order.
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
    double top = 1;  // the share at the scale's right end
    QList<QStringList> lines;
    QList<QRectF> rowRects;
    QList<QRectF> bars;
    qreal axisTop = 0;
};

// Rows are always laid out to the viewport's width, so only vertical scrolling can be needed.
TopicBarChart::TopicBarChart(QWidget* parent) : QAbstractScrollArea(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
}

QColor TopicBarChart::barColor() { return QColor(52, 112, 196); }

// For example, share 0.367 and count 11 give the share text followed by "(11)".
QString TopicBarChart::valueText(const Row& row)
{
    return shareText(row.share) + QStringLiteral(" (") + QString::number(row.count) + u')';
}

// The scroll range is recomputed first because the content height depends on the new rows and
// title.
void TopicBarChart::setRows(const QList<Row>& rows, const QString& title, const QString& subtitle)
{
    m_rows = rows;
    m_title = title;
    m_subtitle = subtitle;
    updateScrollRange();
    viewport()->update();
}

// y runs down from the top margin through the title, the subtitle, the rows and the axis; its
// final value becomes the layout's height.
TopicBarChart::Layout TopicBarChart::layoutAt(int width) const
{
    Layout l;
    l.width = width;
    const QFontMetricsF text(topicFont());
    const QFontMetricsF value(valueFont());
    const QFontMetricsF title(chartTitleFont());
    const QFontMetricsF subtitle(subtitleFont());
    // The inner width never drops below 100, so a very narrow view still lays out instead of
    // giving negative widths.
    const qreal inner = std::max<qreal>(100, width - 2 * Margin);

    qreal y = Margin;
    // The title may wrap over two lines and the subtitle over three; without a subtitle no space
    // is reserved for it.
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
    // The rank column fits the widest rank followed by a dot, and is never narrower than "9.",
    // plus 6 of spacing. Ranks up to 12, for example, are measured as "12.".
    l.rankWidth = text.horizontalAdvance(QString::number(std::max(widestRank, 9)) + u'.') + 6;
    l.textLeft = Margin + l.rankWidth;
    // The text takes a little under half; the bars and their values the rest.
    l.textWidth = std::clamp<qreal>(inner * 0.45, 160, 560);
    l.barLeft = l.textLeft + l.textWidth + BarGap;
    // The bars end where the widest value text, plus 8, still fits before the right margin. They
    // get at least 40 even if that overflows.
    l.barWidth = std::max<qreal>(40, width - Margin - (widestValue + 8) - l.barLeft);

    double top = 0;
    for (const Row& r : m_rows)
        top = std::max(top, r.share);
    const double step = shareStep(top);
    // The scale's end is the largest share rounded up to a whole step. The epsilon keeps an exact
    // multiple from being pushed a step higher. For example, 0.37 with step 0.1 gives 0.4, and 0.2
    // with step 0.05 stays 0.2. A top of 0 is clamped up to one step, 0.05, and no end exceeds 1.
    l.top = std::clamp(std::ceil(top / step - 1e-9) * step, step, 1.0);

    const qreal barHeight = std::min<qreal>(22, text.lineSpacing() + 4);
    for (const Row& r : m_rows) {
        const QStringList lines = wrapText(r.text, topicFont(), l.textWidth, MaxTextLines);
        // A row is as tall as its wrapped lines, but never shorter than a bar.
        const qreal h = std::max(lines.size() * text.lineSpacing(), barHeight);
        const QRectF row(Margin, y, inner, h);
        l.lines.append(lines);
        l.rowRects.append(row);
        // The bar's length is its share's fraction of the scale end, capped at the full bar width.
        const qreal length = l.top > 0 ? l.barWidth * std::min(1.0, r.share / l.top) : 0;
        // The bar is centred on the row's first two text lines at most, so a three-line topic
        // keeps its bar beside the top of its text.
        l.bars.append(QRectF(l.barLeft, y + (std::min(h, text.lineSpacing() * 2) - barHeight) / 2, length, barHeight));
        y += h + RowGap;
    }
    l.axisTop = y;
    // Below the last row come the tick labels (value font), a gap of 4, the axis title (subtitle
    // font) and the bottom margin.
    y += value.lineSpacing() + 4 + subtitle.lineSpacing() + Margin;
    l.height = y;
    return l;
}

int TopicBarChart::contentHeight(int width) const { return int(std::ceil(layoutAt(width).height)); }

// Like textRect and textLines, this lays the chart out anew at the current viewport width. A row
// outside the range gives an empty result.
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

// Draws in layout coordinates; paintEvent shifts the painter for scrolling and picture scales it.
void TopicBarChart::paintChart(QPainter& p, const Layout& l) const
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The white fill ignores the palette, so the screen and a saved picture look the same.
    p.fillRect(QRectF(0, 0, l.width, l.height), Qt::white);
    const QColor ink(30, 30, 30);
    const QColor faint(110, 110, 110);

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

    // With no rows, only the title, the subtitle and a notice are drawn: no scale and no bars.
    if (m_rows.isEmpty()) {
        p.setFont(topicFont());
        p.drawText(QRectF(0, l.rowsTop, l.width, 60), Qt::AlignCenter, QStringLiteral("Ни одна тема не выбрана"));
        return;
    }

    // The scale: light lines at each step, their shares under the last row.
    const double step = shareStep(l.top);
    p.setFont(valueFont());
    const qreal valueLine = QFontMetricsF(valueFont()).lineSpacing();
    // One grid line and label per step from 0 up to the scale end inclusive, with the epsilon
    // absorbing rounding. An end of 0.4 with step 0.1 gives five ticks, 0 to 40 %.
    for (int i = 0; i * step <= l.top + 1e-9; ++i) {
        const qreal x = l.barLeft + l.barWidth * (i * step / l.top);
        p.setPen(QPen(QColor(225, 225, 225), 1));
        p.drawLine(QPointF(x, l.rowsTop - 4), QPointF(x, l.axisTop));
        p.setPen(faint);
        // Each tick label sits in an 80-wide box centred on its grid line.
        p.drawText(QRectF(x - 40, l.axisTop + 2, 80, valueLine), Qt::AlignCenter, shareText(i * step));
    }
    p.setPen(QPen(QColor(150, 150, 150), 1));
    // The zero line is drawn darker, over the light grid line at the same x.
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
        // The rank is right-aligned in its column, on the row's first text line.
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

// The whole chart is painted shifted up by the scroll position; the viewport clips what lies
// outside.
void TopicBarChart::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    p.translate(0, -verticalScrollBar()->value());
    paintChart(p, layoutAt(viewport()->width()));
}

// The picture uses the viewport's width but the layout's full height, so rows scrolled out of view
// are included. The painter is scaled, so the layout keeps its unscaled units.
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

// The range is the content height beyond the viewport; content that fits gives a range of 0 and no
// scrolling.
void TopicBarChart::updateScrollRange()
{
    const int height = contentHeight(viewport()->width());
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setRange(0, std::max(0, height - viewport()->height()));
}

// A new width changes the wrapping and so the content height.
void TopicBarChart::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
}

// No pixels are moved: paintEvent reads the scroll bar's value and repaints everything.
void TopicBarChart::scrollContentsBy(int, int) { viewport()->update(); }

// A tooltip position is shifted by the scroll value into chart coordinates before it is tested
// against the rows.
bool TopicBarChart::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const Layout l = layoutAt(viewport()->width());
        const QPointF at(help->pos().x(), help->pos().y() + verticalScrollBar()->value());
        for (int i = 0; i < l.rowRects.size(); ++i) {
            // Each row's area is widened by half the row gap above and below, so the gaps between
            // rows still belong to a row.
            const QRectF row = l.rowRects.at(i).adjusted(0, -RowGap / 2, 0, RowGap / 2);
            if (row.contains(at)) {
                QToolTip::showText(help->globalPos(), m_rows.at(i).hint, viewport());
                return true;
            }
        }
        // Off every row, any shown tip is hidden and the event is still consumed, so the scroll
        // area shows no tooltip of its own.
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

QList<TopicBarChart::Row> topicChartRows(const StatisticsTables& tables)
{
    // If ids repeat, the first block with an id is the one kept.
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
        // A share topicShare cannot give is drawn as 0.
        r.share = tables.topicShare(t.rez).value_or(0);
        r.hint = t.temaname;
        // The hint names the topic's block only when a block with that id exists.
        if (const BlockRow* b = blockById.value(t.blockId))
            r.hint += QStringLiteral("\nБлок ") + b->blockname + u' ' + b->blockfullname;
        // %1 is the count; the two-argument arg then fills %2 with the interviews text and %3 with
        // the share.
        r.hint += QStringLiteral("\nВыбрана в %1 из %2 (%3)")
                      .arg(r.count)
                      .arg(interviewsText(interviews), shareText(r.share));
        rows.append(r);
    }
    return rows;
}

// sendPostedEvents delivers only what is already queued; a request posted while one is being
// handled waits for the next pass.
void settleCharts()
{
    // Layouts nest (chart, legend), each posting its own request.
    for (int i = 0; i < 4; ++i)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// A widget locked against updates is unlocked only for the grab, then locked again, so its state
// afterwards is as before.
QPixmap grabLocked(QWidget* widget)
{
    const bool locked = !widget->updatesEnabled();
    if (locked)
        widget->setUpdatesEnabled(true);
    const QPixmap picture = widget->grab();
    if (locked)
        widget->setUpdatesEnabled(false);
    return picture;
}

// A topic chart draws itself at full height. Any other view renders into an image whose device
// pixel ratio equals the scale, so the view draws at that density. The ratio is then reset to 1 so
// the image's size reads in plain pixels.
QImage chartPicture(QWidget* view, qreal scale)
{
    if (auto* topics = qobject_cast<TopicBarChart*>(view))
        return topics->picture(scale);
    const bool locked = !view->updatesEnabled();
    if (locked)
        view->setUpdatesEnabled(true);
    QImage image(view->size() * scale, QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::white);
    view->render(&image);
    if (locked)
        view->setUpdatesEnabled(false);
    image.setDevicePixelRatio(1);
    return image;
}

// simplified() folds line breaks and runs of spaces in a full name into single spaces, so each
// entry is one line of text before wrapping.
QStringList blockChartKey(const StatisticsTables& tables)
{
    QStringList key;
    for (int row : tables.shownBlocks()) {
        const BlockRow& b = tables.blocks().at(row);
        key.append(b.blockname + QStringLiteral(" — ") + b.blockfullname.simplified());
    }
    return key;
}

// The options come by value because forPicture is forced on for this drawing only.
QImage blockChartPicture(const StatisticsTables& tables, BlockChartOptions options, const QSize& size, qreal scale)
{
    ChartsModule* module = charts();
    if (!module)
        return {};
    options.forPicture = true;
    const QImage drawn = module->blockChartPicture(blockChartData(tables, options), size, scale);

    // The key: each block's number and name, in columns, a long name
    // wrapped over at most three lines.
    const QStringList key = blockChartKey(tables);
    const QFont font = arialFont(12);
    const QFontMetricsF metrics(font);
    constexpr qreal margin = 12, gap = 16;
    // Two columns only when the picture is at least 700 wide and there are more than four blocks.
    const int columns = size.width() >= 700 && key.size() > 4 ? 2 : 1;
    // For example, a width of 800 with two columns gives (800 − 24 − 16) / 2 = 380 per column.
    const qreal columnWidth = (size.width() - 2 * margin - (columns - 1) * gap) / columns;
    QList<QStringList> entries;
    for (const QString& entry : key)
        entries.append(wrapText(entry, font, columnWidth, 3));
    // The entries are split top to bottom and then across, rounding up: 7 entries in 2 columns
    // gives 4 and then 3.
    const qsizetype perColumn = (entries.size() + columns - 1) / columns;
    qreal keyHeight = 0;
    for (int c = 0; c < columns; ++c) {
        qreal h = 0;
        // Each entry takes its lines plus a gap of 3; the key is as tall as its tallest column.
        for (qsizetype i = c * perColumn; i < std::min(entries.size(), (c + 1) * perColumn); ++i)
            h += entries[i].size() * metrics.lineSpacing() + 3;
        keyHeight = std::max(keyHeight, h);
    }
    const qreal titleHeight = metrics.lineSpacing() + 4;
    // An empty key adds no height, and then nothing is drawn under the chart.
    const qreal extra = key.isEmpty() ? 0 : titleHeight + keyHeight + margin;
    // The drawn image is already at scale, while the key's height is in unscaled units, so only
    // the key's height is multiplied.
    QImage picture(drawn.width(), drawn.height() + int(std::ceil(extra * scale)), QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.drawImage(0, 0, drawn);
    if (!key.isEmpty()) {
        // Scaled first and then moved below the drawing, whose height is divided back into
        // unscaled units; from here the key is drawn in on-screen units.
        p.scale(scale, scale);
        p.setRenderHint(QPainter::TextAntialiasing);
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
    // A null picture, when the module gives none, is reported with chartsUnavailableText.
    const QImage picture = blockChartPicture(tables, options, size, 2);
    if (picture.isNull())
        return chartsUnavailableText();
    return writePicture(picture, path, format);
}

QString saveTopicChartPicture(const StatisticsTables& tables, int width, const QString& subtitle, const QString& path,
                           const char* format)
{
    // The chart is shown without appearing on screen, so its viewport takes the resized width. The
    // height of 400 only sets the scroll range; the picture holds every row regardless.
    TopicBarChart chart;
    chart.setAttribute(Qt::WA_DontShowOnScreen);
    chart.resize(width, 400);
    chart.show();
    chart.setRows(topicChartRows(tables), tabTitle(1), subtitle);
    return writePicture(chartPicture(&chart, 2), path, format);
}

QString writePicture(const QImage& picture, const QString& path, const char* format)
{
    if (picture.isNull())
        return QStringLiteral("Изображение диаграммы не построено");
    // Drawn at twice the screen's density: printed at the size it had on screen.
    QImage marked = picture;
    // 192 dots per inch expressed in dots per metre, about 7559.
    constexpr int PrintDotsPerMetre = int(192 / 0.0254);
    marked.setDotsPerMeterX(PrintDotsPerMetre);
    marked.setDotsPerMeterY(PrintDotsPerMetre);
    // The picture is encoded into memory first, so a failed encoding touches no file, and the
    // bytes then go through the atomic write.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // The error joins a message naming the format with the writer's own error text.
    if (!writer.write(marked))
        return withOriginalText(QStringLiteral("Изображение не удалось преобразовать в формат %1")
                                    .arg(QString::fromLatin1(format)),
                                writer.errorString());
    return writeFileAtomically(path, bytes);
}

} // namespace limentor
