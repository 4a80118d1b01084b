#pragma once

#include "ui/widgets/CheckCombo.h"

#include "ui/charts/Charts.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace limentor {

class StatisticsTables;
struct BlockRow;

// What the block chart shows besides its counts.
struct BlockChartOptions {
    bool shares = false;  // each level's share of the block's assessments instead of the counts
    bool labels = false;  // the value on every column
    QString subtitle;     // what was counted, under the title
    // Drawn for a file: the blocks are named in a key under the chart, and
    // nothing speaks of a pointer.
    bool forPicture = false;
};

// The column chart of the block table, as the charts module draws it: a
// title, one category per shown block (labelled by its number; the pointer
// over a column names the block), the three levels in their colours, the
// axes titled, the legend below.
BlockChartData blockChartData(const StatisticsTables& tables, const BlockChartOptions& options = {});
// The hint of a block's columns: its number and name, and each level's count and share.
QString blockHint(const BlockRow& row);

// The topic chart: the shown topics ranked as horizontal bars of their share
// of the counted interviews, each with its rank (equal counts share a rank),
// its text wrapped beside the bar, and the share and count at the bar's end.
// Topic shares overlap (an interview chooses several topics), so bars that
// read against a common scale say more than slices of a whole would. A long
// list scrolls; its picture holds every row.
class TopicBarChart : public QAbstractScrollArea {
    Q_OBJECT
public:
    struct Row {
        int rank = 0;
        QString text;
        QString hint;
        int count = 0;
        double share = 0; // 0..1
    };

    explicit TopicBarChart(QWidget* parent = nullptr);

    void setRows(const QList<Row>& rows, const QString& title, const QString& subtitle);
    const QList<Row>& rows() const { return m_rows; }
    QString title() const { return m_title; }
    QString subtitle() const { return m_subtitle; }

    // The chart's height at a width, every row included.
    int contentHeight(int width) const;
    // Where a row's bar and text stand in the chart laid out at the view's
    // width, from the chart's top; and the lines its text is drawn on.
    QRectF barRect(int row) const;
    QRectF textRect(int row) const;
    QStringList textLines(int row) const;
    // The value written at a row's bar end: "36,7 % (11)".
    static QString valueText(const Row& row);
    static QColor barColor();

    // The whole chart at the view's width, scale times its size.
    QImage picture(qreal scale) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct Layout;
    Layout layoutAt(int width) const;
    void paintChart(QPainter& painter, const Layout& layout) const;
    void updateScrollRange();

    QList<Row> m_rows;
    QString m_title;
    QString m_subtitle;
};

// The rows of the topic chart from the topics on show.
QList<TopicBarChart::Row> topicChartRows(const StatisticsTables& tables);

// Lays out charts whose data changed since they were last drawn, so that a
// grab straight after a change shows the new layout.
void settleCharts();

// A picture of a widget as it shows itself, also while it is locked against
// redrawing (a locked widget draws nothing into a picture either).
QPixmap grabLocked(QWidget* widget);

// The picture of a chart view as it shows it, at scale times its size: drawn
// anew at that size rather than enlarged, so that lines and letters stay
// sharp in print. A topic chart gives every row, also those scrolled away.
QImage chartPicture(QWidget* view, qreal scale);

// Writes a picture into a file of that format, through the same checked,
// atomic save as every other file. Returns an empty text on success,
// otherwise what went wrong.
QString writePicture(const QImage& picture, const QString& path, const char* format = "PNG");

// The key under a block chart drawn for a file: "1.1 — Планирование", one
// entry per block shown.
QStringList blockChartKey(const StatisticsTables& tables);
// The block chart as a picture for a file, as the page's export and
// limentor-stats make it: drawn with the options at a size on screen, scale
// times that size, with the key of the blocks' names under it. A null image
// when the charts module cannot be loaded (chartsUnavailableText() says why).
QImage blockChartPicture(const StatisticsTables& tables, BlockChartOptions options, const QSize& size, qreal scale);
// Writes that picture at twice the size into a file. Returns an empty text
// when the file was written, otherwise what went wrong.
QString saveBlockChartPicture(const StatisticsTables& tables, const BlockChartOptions& options, const QSize& size,
                              const QString& path, const char* format = "PNG");
// Draws the topic chart of the tables at a width into a picture file at
// twice its size, as the page's export does. Returns an empty text when the
// file was written, otherwise what went wrong.
QString saveTopicChartPicture(const StatisticsTables& tables, int width, const QString& subtitle, const QString& path,
                           const char* format = "PNG");

} // namespace limentor
