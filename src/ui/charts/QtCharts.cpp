#include "QtCharts.h"

#include "ChartFonts.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QCursor>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QLegend>
#include <QLineSeries>
#include <QLocale>
#include <QPainter>
#include <QPen>
#include <QSet>
#include <QToolTip>
#include <QValueAxis>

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
    // With localized numbers the axis takes only formats that give a precision.
    axis->setLabelFormat(QStringLiteral("%.0f"));
}

// The widget a chart is shown in, for its hints.
QWidget* viewOf(const QChart* chart)
{
    if (!chart->scene() || chart->scene()->views().isEmpty())
        return nullptr;
    return chart->scene()->views().first();
}

// Shares on the chart as percentages with whole-number ticks.
void setShareRange(QValueAxis* axis)
{
    axis->setRange(0, 100);
    axis->setTickCount(6);
    axis->setLabelFormat(QStringLiteral("%.0f"));
}

// The shares written over the columns of the block chart as every output
// writes a share ("45,0 %"): the chart's own labels would drop a ",0".
// Drawn at the columns' tops wherever the chart lays them out. The texts
// stand in the item's data too, level by level and block by block, for
// whoever looks at the chart from outside.
class ShareLabels : public QGraphicsItem {
public:
    static constexpr int Key = 0x53484c;

    ShareLabels(QChart* chart, QBarSeries* series, const BlockChartData& data, bool upright)
        : QGraphicsItem(chart), m_chart(chart), m_series(series), m_upright(upright)
    {
        QStringList texts;
        for (size_t level = 0; level < 3; ++level) {
            for (qsizetype category = 0; category < data.values.size(); ++category) {
                m_labels.append({int(category), int(level), data.values.at(category).at(level),
                                 data.shareTexts.value(category).at(level)});
                texts.append(m_labels.last().text);
            }
        }
        setData(0, Key);
        setData(1, texts);
        setZValue(100);
    }

    QRectF boundingRect() const override { return m_chart->rect(); }

    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        const qreal barWidth = m_series->barWidth();
        p->setFont(arialFont(11));
        p->setPen(Qt::black);
        const QFontMetricsF fm(p->font());
        for (const Label& label : m_labels) {
            // Columns of a category share the bar width, left to right.
            const qreal x = label.category - barWidth / 2 + barWidth * (label.level + 0.5) / 3;
            const QPointF top = m_chart->mapToPosition(QPointF(x, label.percent), m_series);
            const qreal w = fm.horizontalAdvance(label.text);
            p->save();
            p->translate(top);
            if (m_upright) {
                p->rotate(-90);
                p->drawText(QRectF(4, -fm.height() / 2, w + 2, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                            label.text);
            } else {
                p->drawText(QRectF(-w / 2 - 1, -fm.height() - 2, w + 2, fm.height()), Qt::AlignCenter, label.text);
            }
            p->restore();
        }
    }

private:
    struct Label {
        int category;
        int level;
        double percent;
        QString text;
    };
    QChart* m_chart;
    QBarSeries* m_series;
    QList<Label> m_labels;
    bool m_upright;
};

QChartView* chartView(QWidget* parent)
{
    auto* chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    auto* view = new QChartView(chart, parent);
    view->setRenderHint(QPainter::Antialiasing);
    return view;
}

void fillBlocks(QChart* chart, const BlockChartData& data)
{
    for (QGraphicsItem* item : chart->childItems())
        if (item->data(0).toInt() == ShareLabels::Key)
            delete item;
    chart->removeAllSeries();
    auto* series = new QBarSeries;
    QBarSet* sets[3];
    for (int level = 0; level < 3; ++level) {
        sets[level] = new QBarSet(data.levelNames[size_t(level)]);
        sets[level]->setColor(data.levelColours[size_t(level)]);
        sets[level]->setBorderColor(data.levelColours[size_t(level)].darker(125));
        sets[level]->setLabelColor(Qt::black);
        sets[level]->setLabelFont(arialFont(11));
    }
    QStringList categories;
    QSet<QString> used;
    for (int i = 0; i < data.categories.size(); ++i) {
        categories.append(uniqueCategory(data.categories.at(i), used));
        for (int level = 0; level < 3; ++level)
            *sets[level] << data.values.value(i).at(size_t(level));
    }
    for (QBarSet* set : sets)
        series->append(set);
    // Shares are labelled by ShareLabels, in the one format of shares.
    series->setLabelsVisible(data.labels && !data.shares);
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    series->setLabelsFormat(data.shares ? QStringLiteral("@value %") : QStringLiteral("@value"));
    series->setLabelsPrecision(4);
    // Many columns leave room for a label only standing upright.
    series->setLabelsAngle(categories.size() > 8 ? -90 : 0);
    chart->addSeries(series);
    // Shares written as the page writes them, with a decimal comma.
    chart->setLocalizeNumbers(true);
    chart->setLocale(QLocale(QLocale::Russian, QLocale::Russia));

    // The pointer over a block's columns names the block: the axis has room for its number only.
    QObject::connect(series, &QBarSeries::hovered, series, [chart, hints = data.hints](bool status, int index, QBarSet*) {
        if (status && index >= 0 && index < hints.size())
            QToolTip::showText(QCursor::pos(), hints.at(index), viewOf(chart));
        else
            QToolTip::hideText();
    });

    auto* x = keptAxis<QBarCategoryAxis>(chart, Qt::Horizontal, Qt::AlignBottom);
    x->clear();
    x->append(categories);
    // Many block numbers only fit standing upright.
    x->setLabelsAngle(categories.size() > 12 ? -90 : 0);
    x->setTruncateLabels(false);
    x->setTitleText(data.categoryAxisTitle);
    x->setTitleFont(arialFont(12));
    series->attachAxis(x);
    auto* y = keptAxis<QValueAxis>(chart, Qt::Vertical, Qt::AlignLeft);
    if (data.shares)
        setShareRange(y);
    else
        setCountRange(y, data.largestCount);
    y->setTitleText(data.shares ? QStringLiteral("Доля оценок блока, %") : QStringLiteral("Число оценок"));
    y->setTitleFont(arialFont(12));
    series->attachAxis(y);

    if (data.labels && data.shares)
        new ShareLabels(chart, series, data, categories.size() > 8);

    chart->setTitleFont(chartTitleFont());
    QString title = QStringLiteral("<b>%1</b>").arg(data.title.toHtmlEscaped());
    if (!data.subtitle.isEmpty())
        title += QStringLiteral("<br><span style=\"font-size:12px; font-weight:normal;\">%1</span>")
                     .arg(data.subtitle.toHtmlEscaped());
    chart->setTitle(title);
    chart->legend()->setVisible(true);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->legend()->setFont(arialFont(12));
}

} // namespace

QWidget* QtChartsDrawing::createBlockChart(QWidget* parent) { return chartView(parent); }

void QtChartsDrawing::fillBlockChart(QWidget* view, const BlockChartData& data)
{
    if (auto* chartView = qobject_cast<QChartView*>(view))
        fillBlocks(chartView->chart(), data);
}

QImage QtChartsDrawing::blockChartPicture(const BlockChartData& data, const QSize& size, qreal scale)
{
    QChartView view;
    view.chart()->setAnimationOptions(QChart::NoAnimation);
    view.setRenderHint(QPainter::Antialiasing);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    fillBlocks(view.chart(), data);
    view.resize(size);
    view.show();
    // Layouts nest (chart, legend), each posting its own request.
    for (int i = 0; i < 4; ++i)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QImage image(view.size() * scale, QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::white);
    view.QWidget::render(&image); // the widget as it shows itself, not the scene
    image.setDevicePixelRatio(1);
    return image;
}

QWidget* QtChartsDrawing::createProgressChart(QWidget* parent)
{
    auto* view = new QChartView(parent);
    view->setRenderHint(QPainter::Antialiasing);
    return view;
}

void QtChartsDrawing::fillProgressChart(QWidget* view, const ProgressChartData& data)
{
    auto* chartView = qobject_cast<QChartView*>(view);
    if (!chartView)
        return;
    auto* chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    // The names stand in a legend of their own, which wraps long titles.
    chart->legend()->hide();
    chart->setMargins(QMargins(4, 8, 12, 4));

    const QStringList& labels = data.interviews;
    auto* x = new QCategoryAxis;
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    x->setStartValue(-0.5);
    for (int i = 0; i < labels.size(); ++i)
        x->append(labels[i], i);
    // Room on both sides, so that the first and the last points are whole.
    x->setRange(-0.4, qMax(0.4, labels.size() - 1 + 0.4));
    x->setLabelsAngle(labels.size() > 4 ? -90 : 0);
    x->setTruncateLabels(false);
    x->setGridLineVisible(true);
    chart->addAxis(x, Qt::AlignBottom);

    // A little room beyond 0 and 100, so that points there are whole.
    auto* y = new QValueAxis;
    y->setRange(-4, 104);
    y->setTickType(QValueAxis::TicksDynamic);
    y->setTickAnchor(0);
    y->setTickInterval(20);
    y->setLabelFormat(QStringLiteral("%d"));
    chart->addAxis(y, Qt::AlignLeft);

    for (const ProgressChartData::Line& line : data.lines) {
        auto* series = new QLineSeries;
        series->setName(line.name);
        series->append(line.points);
        series->setPointsVisible(true);
        chart->addSeries(series);
        QPen pen = series->pen();
        pen.setWidth(line.width);
        pen.setColor(line.colour);
        series->setPen(pen);
        series->setBrush(pen.color());
        series->setMarkerSize(line.markerSize);
        series->attachAxis(x);
        series->attachAxis(y);
    }
    // The view gives the chart it showed back to its owner, which is this.
    QChart* previous = chartView->chart();
    chartView->setChart(chart);
    delete previous;
}

} // namespace limentor
