#include "StatisticsViews.h"

#include "data/AtomicFile.h"
#include "data/ErrorText.h"
#include "statistics/StatisticsTables.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QFontMetricsF>
#include <QGraphicsObject>
#include <QCoreApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QImageWriter>
#include <QKeyEvent>
#include <QLegend>
#include <QLegendMarker>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPieSeries>
#include <QPieSlice>
#include <QPixmap>
#include <QSet>
#include <QStyledItemDelegate>
#include <QStylePainter>
#include <QTextLayout>
#include <QTableView>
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
    QString category = name;
    while (used.contains(category))
        category += QChar(0x200B);
    used.insert(category);
    return category;
}

// Whole-number ticks from 0, at most about ten of them.
void setCountRange(QValueAxis* axis, int maximum)
{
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
    axis->setLabelFormat(QStringLiteral("%d"));
}

QFont arial(int pixels)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixels);
    return font;
}

// CIE L*a*b* of an sRGB colour (D65), for telling how far apart two colours look.
std::array<double, 3> lab(const QColor& c)
{
    const auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    const double r = linear(c.redF()), g = linear(c.greenF()), b = linear(c.blueF());
    const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
    const auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

double colourDistance(const QColor& a, const QColor& b)
{
    const auto p = lab(a), q = lab(b);
    return std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]);
}

// The i-th colour: hues a golden angle apart, so that each differs widely
// from the one before it, in two strengths and two brightnesses, none pale.
QColor sliceColor(int i, double hueShift = 0)
{
    double hue = std::fmod(210.0 + i * 137.508 + hueShift, 360.0);
    if (hue < 0)
        hue += 360.0;
    const double saturation = i % 2 ? 0.55 : 0.78;
    const double value = (i / 2) % 2 ? 0.72 : 0.92;
    return QColor::fromHsvF(hue / 360.0, saturation, value);
}

// The topic pie's own legend, drawn inside the chart so that a picture of
// the view shows it too. The toolkit's legend lists its entries in a single
// column and cuts long names at half the chart's width; this one uses as
// many columns as the height needs and wraps the names.
class TopicLegendItem : public QGraphicsObject {
public:
    static constexpr int MaxLines = 3;
    static constexpr qreal MinColumnWidth = 120;
    static constexpr qreal ColumnGap = 14;
    static constexpr qreal EntryGap = 4;
    static constexpr qreal MarkerGap = 5;
    // Shares of the chart's width the legend may take, tried in turn: a long
    // list gets more of the width before its names are cut, as long as the
    // pie keeps room enough to be read.
    static constexpr qreal Shares[] = {0.55, 0.62, 0.7};
    static constexpr qreal MinPieWidth = 280;

    explicit TopicLegendItem(QChart* chart) : QGraphicsObject(chart), m_chart(chart), m_margins(chart->margins())
    {
        setZValue(10);
        QObject::connect(chart, &QGraphicsWidget::geometryChanged, this, [this] { relayout(); });
    }

    static TopicLegendItem* of(const QChart* chart)
    {
        for (QGraphicsItem* child : chart->childItems())
            if (auto* legend = dynamic_cast<TopicLegendItem*>(child))
                return legend;
        return nullptr;
    }

    void setEntries(const QList<QPair<QColor, QString>>& entries)
    {
        m_entries.clear();
        for (const auto& [color, text] : entries)
            m_entries.append({color, text, {}, {}, false});
        relayout();
    }

    const QList<TopicLegendEntry>& entries() const { return m_entries; }

    QRectF boundingRect() const override { return m_bounds; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        const QFont font = topicLegendFont();
        const QFontMetricsF metrics(font);
        const qreal line = metrics.lineSpacing();
        const qreal marker = std::round(metrics.height() * 0.75);
        painter->save();
        painter->setFont(font);
        for (const TopicLegendEntry& e : m_entries) {
            const QRectF box(e.rect.left(), e.rect.top() + (line - marker) / 2, marker, marker);
            painter->setPen(e.color.darker(130));
            painter->setBrush(e.color);
            painter->drawRect(box);
            painter->setPen(m_chart->legend()->labelColor());
            qreal y = e.rect.top();
            for (const QString& text : e.lines) {
                painter->drawText(QRectF(box.right() + MarkerGap, y, e.rect.right() - box.right() - MarkerGap, line),
                                  Qt::AlignLeft | Qt::AlignVCenter, text);
                y += line;
            }
        }
        painter->restore();
    }

    void relayout()
    {
        prepareGeometryChange();
        m_bounds = QRectF();
        const QRectF area = m_chart->rect().marginsRemoved(m_margins.toMarginsF());
        if (m_entries.isEmpty() || area.width() <= 0 || area.height() <= 0) {
            setRoom(0);
            return;
        }
        const QFont font = topicLegendFont();
        const QFontMetricsF metrics(font);
        const qreal line = metrics.lineSpacing();
        const qreal marker = std::round(metrics.height() * 0.75);
        const auto columnsIn = [](qreal room) {
            return std::max(1, int((room + ColumnGap) / (MinColumnWidth + ColumnGap)));
        };

        // The narrowest share and the fewest columns in which every name fits
        // whole; failing that, the widest share with names cut to as many
        // lines as fit; failing that too, one line each.
        struct Layout {
            int columns = 0;
            QList<QStringList> lines;
            QList<bool> cut;
        };
        qreal room = 0;
        int maxColumns = 1;
        const auto attempt = [&](int columns, int maxLines, bool allowCut, Layout& out) {
            const qreal columnWidth = (room - (columns - 1) * ColumnGap) / columns;
            const qreal textWidth = columnWidth - marker - MarkerGap;
            Layout layout{columns, {}, {}};
            const int perColumn = int((m_entries.size() + columns - 1) / columns);
            qreal tallest = 0, height = 0;
            for (int i = 0; i < m_entries.size(); ++i) {
                bool cut = false;
                const QStringList lines = wrap(m_entries[i].text, font, textWidth, maxLines, &cut);
                if (cut && !allowCut)
                    return false;
                layout.lines.append(lines);
                layout.cut.append(cut);
                if (i % perColumn == 0)
                    height = 0;
                else
                    height += EntryGap;
                height += lines.size() * line;
                tallest = std::max(tallest, height);
            }
            if (tallest > area.height())
                return false;
            out = layout;
            return true;
        };
        Layout chosen;
        bool found = false;
        for (const qreal share : Shares) {
            room = std::max(area.width() * Shares[0],
                            std::min(area.width() * share, area.width() - std::min(area.height(), MinPieWidth)));
            maxColumns = columnsIn(room);
            for (int columns = 1; columns <= maxColumns && !found; ++columns)
                found = attempt(columns, MaxLines, false, chosen);
            if (found)
                break;
        }
        for (int lines = MaxLines; lines >= 1 && !found; --lines)
            for (int columns = 1; columns <= maxColumns && !found; ++columns)
                found = attempt(columns, lines, true, chosen);
        if (!found) {
            // More entries than the height holds even one line each: the
            // last ones run below the chart.
            chosen = Layout{maxColumns, {}, {}};
            const qreal textWidth = (room - (maxColumns - 1) * ColumnGap) / maxColumns - marker - MarkerGap;
            for (const TopicLegendEntry& e : m_entries) {
                bool cut = false;
                chosen.lines.append(wrap(e.text, font, textWidth, 1, &cut));
                chosen.cut.append(cut);
            }
        }

        // A single column is only as wide as its longest line; the pie gets the rest.
        const int columns = chosen.columns;
        qreal width = room;
        if (columns == 1) {
            qreal widest = 0;
            for (const QStringList& lines : chosen.lines)
                for (const QString& text : lines)
                    widest = std::max(widest, metrics.horizontalAdvance(text));
            width = std::min(room, std::ceil(marker + MarkerGap + widest + 1));
        }
        const qreal columnWidth = (width - (columns - 1) * ColumnGap) / columns;
        const int perColumn = int((m_entries.size() + columns - 1) / columns);
        QList<qreal> heights(columns, 0);
        for (int i = 0; i < m_entries.size(); ++i)
            heights[i / perColumn] += (i % perColumn ? EntryGap : 0) + chosen.lines[i].size() * line;
        const qreal tallest = *std::max_element(heights.cbegin(), heights.cend());
        const qreal left = area.right() - width;
        const qreal top = area.top() + std::max<qreal>(0, (area.height() - tallest) / 2);
        qreal y = top;
        for (int i = 0; i < m_entries.size(); ++i) {
            if (i % perColumn == 0)
                y = top;
            TopicLegendEntry& e = m_entries[i];
            e.lines = chosen.lines[i];
            e.cut = chosen.cut[i];
            const qreal x = left + (i / perColumn) * (columnWidth + ColumnGap);
            e.rect = QRectF(x, y, columnWidth, e.lines.size() * line);
            m_bounds |= e.rect;
            y += e.rect.height() + EntryGap;
        }
        setRoom(int(std::ceil(width + ColumnGap)));
        update();
    }

private:
    static QStringList wrap(const QString& text, const QFont& font, qreal width, int maxLines, bool* cut)
    {
        *cut = false;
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
                *cut = true;
                break;
            }
            lines.append(text.mid(l.textStart(), l.textLength()).trimmed());
        }
        layout.endLayout();
        if (lines.isEmpty())
            lines.append(QString());
        return lines;
    }

    // Keeps the legend's width free of the pie on the chart's right, inside
    // the chart's background.
    void setRoom(int width)
    {
        const QMargins margins = m_margins + QMargins(0, 0, width, 0);
        if (m_chart->margins() != margins)
            m_chart->setMargins(margins);
    }

    QChart* m_chart;
    QMargins m_margins; // the chart's own, around both the pie and the legend
    QList<TopicLegendEntry> m_entries;
    QRectF m_bounds;
};

} // namespace

QFont topicLegendFont() { return arial(11); }

QList<QColor> topicColors(int count)
{
    QList<QColor> colors;
    for (int i = 0; i < count; ++i)
        colors.append(sliceColor(i));
    // The last slice of the pie also touches the first: if the two look
    // alike, turn the last one's hue to stand apart from both its neighbours.
    if (count > 2 && colourDistance(colors.last(), colors.first()) < 40) {
        QColor best = colors.last();
        double bestScore = 0;
        for (int step = 1; step < 12; ++step) {
            for (int strength = 0; strength < 4; ++strength) {
                const QColor candidate = sliceColor(count - 1 + strength, step * 30.0 - strength * 137.508);
                double others = 1e9;
                for (int i = 1; i < count - 2; ++i)
                    others = std::min(others, colourDistance(candidate, colors[i]));
                // Clearly apart from both neighbours, and not a copy of any other slice.
                const double score = std::min({colourDistance(candidate, colors.first()),
                                               colourDistance(candidate, colors[count - 2]), 4 * others});
                if (score > bestScore) {
                    bestScore = score;
                    best = candidate;
                }
            }
        }
        colors.last() = best;
    }
    return colors;
}

QList<TopicLegendEntry> topicLegend(const QChart* chart)
{
    const TopicLegendItem* legend = TopicLegendItem::of(chart);
    return legend ? legend->entries() : QList<TopicLegendEntry>();
}

void fillBlockChart(QChart* chart, const StatisticsTables& tables)
{
    chart->removeAllSeries();
    auto* series = new QBarSeries;
    QBarSet* sets[] = {new QBarSet(QStringLiteral("Вполне владеет")), new QBarSet(QStringLiteral("Не вполне владеет")),
                       new QBarSet(QStringLiteral("Не владеет"))};
    QStringList categories;
    QSet<QString> used;
    int maximum = 0;
    for (int row : tables.shownBlocks()) {
        const BlockRow& b = tables.blocks().at(row);
        categories.append(uniqueCategory(b.blockname, used));
        *sets[0] << b.rez1;
        *sets[1] << b.rez2;
        *sets[2] << b.rez3;
        maximum = qMax(maximum, qMax(b.rez1, qMax(b.rez2, b.rez3)));
    }
    for (QBarSet* set : sets)
        series->append(set);
    chart->addSeries(series);

    auto* x = keptAxis<QBarCategoryAxis>(chart, Qt::Horizontal, Qt::AlignBottom);
    x->clear();
    x->append(categories);
    // Many block numbers only fit standing upright.
    x->setLabelsAngle(categories.size() > 12 ? -90 : 0);
    x->setTruncateLabels(false);
    series->attachAxis(x);
    auto* y = keptAxis<QValueAxis>(chart, Qt::Vertical, Qt::AlignLeft);
    setCountRange(y, maximum);
    series->attachAxis(y);

    chart->legend()->setVisible(true);
    chart->legend()->setAlignment(Qt::AlignBottom);
}

void fillTopicChart(QChart* chart, const StatisticsTables& tables)
{
    chart->removeAllSeries();
    auto* series = new QPieSeries;
    series->setName(QStringLiteral("Кол-во"));
    const QFont captionFont = arial(13);
    const QList<int> shown = tables.shownTopics();
    const QList<QColor> colors = topicColors(int(shown.size()));
    QList<QPair<QColor, QString>> entries;
    for (int i = 0; i < shown.size(); ++i) {
        const TopicRow& t = tables.topics().at(shown[i]);
        // The slice's caption is its count; the legend names the topic.
        QPieSlice* slice = series->append(QString::number(t.rez), t.rez);
        slice->setLabelVisible(true);
        slice->setLabelPosition(QPieSlice::LabelOutside);
        slice->setLabelFont(captionFont);
        slice->setBrush(colors[i]);
        slice->setPen(QPen(Qt::white, 1));
        entries.append({colors[i], t.temaname});
    }
    chart->addSeries(series);

    chart->legend()->hide();
    TopicLegendItem* legend = TopicLegendItem::of(chart);
    if (!legend)
        legend = new TopicLegendItem(chart);
    legend->setEntries(entries);
}

void settleCharts()
{
    // Layouts nest (chart, legend), each posting its own request.
    for (int i = 0; i < 4; ++i)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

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

QString saveChartPicture(QChart* chart, const QSize& size, const QString& path, const char* format)
{
    QChartView view(chart);
    view.setRenderHint(QPainter::Antialiasing);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(size);
    view.show();
    settleCharts();
    return writePicture(view.grab().toImage(), path, format);
}

QString writePicture(const QImage& picture, const QString& path, const char* format)
{
    if (picture.isNull())
        return QStringLiteral("Изображение диаграммы не построено");
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(picture))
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
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    // A teacher label ends with its school, "Смирнова А. П.  (12)".
    const qsizetype open = text.lastIndexOf(QStringLiteral(" ("));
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
    initStyleOption(&option, index);
    const QWidget* widget = option.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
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
    if (shownText(option, index) != text || tip != text)
        QToolTip::showText(event->globalPos(), tip, view->viewport(), option.rect);
    else
        QToolTip::hideText();
    return true;
}

// ---------------------------------------------------------------- TableFooter

TableFooter::TableFooter(QTableView* view, TextOf textOf, QWidget* parent)
    : QWidget(parent), m_view(view), m_textOf(std::move(textOf))
{
    QHeaderView* header = view->horizontalHeader();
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
    painter.setPen(palette().color(QPalette::WindowText));
    QHeaderView* header = m_view->horizontalHeader();
    const int offset = m_view->viewport()->geometry().x() + m_view->geometry().x() - geometry().x();
    for (int c = 0; c < header->count(); ++c) {
        if (header->isSectionHidden(c))
            continue;
        const QString text = this->text(c);
        if (text.isEmpty())
            continue;
        const QRect cell(offset + header->sectionViewportPosition(c), 0, header->sectionSize(c), height());
        painter.drawText(cell.adjusted(2, 0, -2, 0), Qt::AlignCenter, text);
    }
}

} // namespace limentor
