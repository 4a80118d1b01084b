#include "StatisticsViews.h"

#include "data/AtomicFile.h"
#include "data/ErrorText.h"
#include "statistics/StatisticsTables.h"

#include <QAbstractItemView>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QHeaderView>
#include <QImage>
#include <QImageWriter>
#include <QKeyEvent>
#include <QLegend>
#include <QLegendMarker>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QPixmap>
#include <QSet>
#include <QStyledItemDelegate>
#include <QStylePainter>
#include <QTableView>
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
    axis->setLabelFormat(QStringLiteral("%d"));
}

QFont arial(int pixels)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixels);
    return font;
}

} // namespace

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
    QStringList names;
    for (int row : tables.shownTopics()) {
        const TopicRow& t = tables.topics().at(row);
        // The slice's caption is its count; the legend names the topic.
        QPieSlice* slice = series->append(QString::number(t.rez), t.rez);
        slice->setLabelVisible(true);
        slice->setLabelPosition(QPieSlice::LabelOutside);
        slice->setLabelFont(captionFont);
        names.append(t.temaname);
    }
    chart->addSeries(series);

    QLegend* legend = chart->legend();
    legend->setVisible(true);
    legend->setAlignment(Qt::AlignRight);
    legend->setFont(arial(11));
    const QList<QLegendMarker*> markers = legend->markers(series);
    for (int i = 0; i < markers.size() && i < names.size(); ++i)
        markers[i]->setLabel(names[i]);
}

void settleCharts()
{
    // Layouts nest (chart, legend), each posting its own request.
    for (int i = 0; i < 4; ++i)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

bool saveChartPicture(QChart* chart, const QSize& size, const QString& path, const char* format)
{
    QChartView view(chart);
    view.setRenderHint(QPainter::Antialiasing);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(size);
    view.show();
    settleCharts();
    const QPixmap picture = view.grab();
    return !picture.isNull() && writePicture(picture.toImage(), path, format).isEmpty();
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
