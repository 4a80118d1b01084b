#pragma once

#include "CheckCombo.h"

#include <QColor>
#include <QComboBox>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QPixmap>
#include <QString>
#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>

class QChart;
class QTableView;

namespace limentor {

class StatisticsTables;

// The column chart of the block table: one category per shown block
// (labelled by its number), the three series of levels, the legend below.
void fillBlockChart(QChart* chart, const StatisticsTables& tables);
// The pie chart of the topic table: one slice per shown topic, its count as
// a caption outside the slice (Arial 13 px), the topics in the legend on the
// right (Arial 11 px).
void fillTopicChart(QChart* chart, const StatisticsTables& tables);

// The slice colours of the topic pie, most chosen first: strong colours whose
// neighbours differ clearly in hue, all of them different.
QList<QColor> topicColors(int count);

// One entry of the topic pie's legend as laid out: its slice's colour, the
// topic, the lines it is drawn on, where it stands in the chart and whether
// its text had to be cut to fit.
struct TopicLegendEntry {
    QColor color;
    QString text;
    QStringList lines;
    QRectF rect;
    bool cut = false;
};
// The legend of the pie chart as it is laid out now (chart coordinates):
// every shown topic, in as many columns as the chart's height needs, with
// names wrapped rather than cut.
QList<TopicLegendEntry> topicLegend(const QChart* chart);
// The font of the legend: Arial, 11 pixels.
QFont topicLegendFont();

// Lays out charts whose data changed since they were last drawn, so that a
// grab straight after a change shows the new layout (legend included).
void settleCharts();

// A picture of a widget as it shows itself, also while it is locked against
// redrawing (a locked widget draws nothing into a picture either).
QPixmap grabLocked(QWidget* widget);

// Writes a picture into a file of that format, through the same checked,
// atomic save as every other file. Returns an empty text on success,
// otherwise what went wrong.
QString writePicture(const QImage& picture, const QString& path, const char* format = "BMP");

// Draws a chart (taken over and freed) at a size into a picture file the way
// the page's export grabs its chart view. Returns an empty text on success,
// otherwise what went wrong.
QString saveChartPicture(QChart* chart, const QSize& size, const QString& path, const char* format = "BMP");

// A combo box whose items carry check boxes: a click in the list toggles an
// item and keeps the list open; the box reads the checked items' texts
// joined by "; ", or "Все" when none is checked.
class CheckComboBox : public CheckCombo {
    Q_OBJECT
public:
    explicit CheckComboBox(QWidget* parent = nullptr);
};

// The entries of the statistics page's check list. A teacher label too long
// for the list keeps its school number, "(12)", whole and cuts the name
// before it; a cut entry shows its whole text as a hint.
class EntryDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The text an entry shows in a width, for the given font.
    static QString fitText(const QString& text, const QFontMetrics& metrics, int width);
    // The text drawn for an entry in a cell of the view.
    QString shownText(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    int textWidth(QStyleOptionViewItem& option, const QModelIndex& index) const;
};

// The footer row under a table view: one text per column, kept under its
// column as columns resize or hide.
class TableFooter : public QWidget {
    Q_OBJECT
public:
    using TextOf = std::function<QString(int column)>;
    TableFooter(QTableView* view, TextOf textOf, QWidget* parent = nullptr);
    QString text(int column) const { return m_textOf ? m_textOf(column) : QString(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTableView* m_view;
    TextOf m_textOf;
};

} // namespace limentor
