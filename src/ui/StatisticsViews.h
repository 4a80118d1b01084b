#pragma once

#include "CheckCombo.h"

#include <QComboBox>
#include <QString>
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

// Lays out charts whose data changed since they were last drawn, so that a
// grab straight after a change shows the new layout (legend included).
void settleCharts();

// Writes a picture into a file of that format, through the same checked,
// atomic save as every other file. Returns an empty text on success,
// otherwise what went wrong.
QString writePicture(const QImage& picture, const QString& path, const char* format = "BMP");

// Draws a chart (taken over and freed) at a size into a picture file the way
// the page's export grabs its chart view. Returns whether the file was written.
bool saveChartPicture(QChart* chart, const QSize& size, const QString& path, const char* format = "BMP");

// A combo box whose items carry check boxes: a click in the list toggles an
// item and keeps the list open; the box reads the checked items' texts
// joined by "; ", or "Все" when none is checked.
class CheckComboBox : public CheckCombo {
    Q_OBJECT
public:
    explicit CheckComboBox(QWidget* parent = nullptr);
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
