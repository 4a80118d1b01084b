#pragma once

#include "CheckCombo.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QComboBox>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QList>
#include <QRectF>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QWidget>

#include "statistics/Levels.h"

#include <functional>

class QChart;
class QTableView;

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

// The column chart of the block table: a title, one category per shown block
// (labelled by its number; the pointer over a column names the block), the
// three levels in their colours, the axes titled, the legend below.
void fillBlockChart(QChart* chart, const StatisticsTables& tables, const BlockChartOptions& options = {});
// The shares written over the block chart's columns ("50,0 %"), level by
// level and block by block; none unless it shows shares with their values.
QStringList shareLabelTexts(const QChart* chart);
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
// times that size, with the key of the blocks' names under it.
QImage blockChartPicture(const StatisticsTables& tables, BlockChartOptions options, const QSize& size, qreal scale);
// Writes that picture at twice the size into a file. Returns an empty text
// when the file was written, otherwise what went wrong.
QString saveBlockChartPicture(const StatisticsTables& tables, const BlockChartOptions& options, const QSize& size,
                              const QString& path, const char* format = "PNG");
// The same for the topic chart of the tables at a width.
QString saveTopicChartPicture(const StatisticsTables& tables, int width, const QString& subtitle, const QString& path,
                           const char* format = "PNG");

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

// A headline of a fixed number of lines, each cut with "…" to the width and
// the whole text in its hint, so that the controls under it stay where they
// are whatever it says. text() holds the whole text as rich text.
class HeadlineLabel : public QLabel {
    Q_OBJECT
public:
    struct Line {
        QString strong;        // in bold, first
        QString text;          // after it
        bool warning = false;  // in red and bold
    };
    HeadlineLabel(int lines, QWidget* parent = nullptr);
    void setLines(const QList<Line>& lines);
    const QList<Line>& lines() const { return m_lines; }
    // The text of a line as it is drawn at the label's width.
    QString shownText(int line) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_lineCount;
    QList<Line> m_lines;
};

// The totals row under a table view: one text per column, kept under its
// column as columns resize or hide, in bold and ruled off from the table.
class TableFooter : public QWidget {
    Q_OBJECT
public:
    using TextOf = std::function<QString(int column)>;
    // textColumn: the column whose text ("Итого") stands at its left.
    TableFooter(QTableView* view, TextOf textOf, int textColumn, QWidget* parent = nullptr);
    QString text(int column) const { return m_textOf ? m_textOf(column) : QString(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTableView* m_view;
    TextOf m_textOf;
    int m_textColumn;
};

} // namespace limentor
