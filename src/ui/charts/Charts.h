#pragma once

// The charts drawn with Qt Charts, and what the program hands them. Qt
// Charts takes a good part of a start-up when it is linked, while most work
// never shows a chart: it lives in a module of the program's own beside the
// executable, loaded the first time a chart is shown (ChartsLoader.h). This
// header is all the program sees of it: plain data in, widgets and pictures
// out, no Qt Charts type.

#include <QColor>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QStringList>

#include <array>

class QWidget;

namespace limentor {

// The column chart of the statistics' block table: one category per block
// shown, three columns (the levels) in each.
struct BlockChartData {
    QString title;    // the tab's title
    QString subtitle; // what was counted, under the title; empty for none
    QStringList categories; // the blocks' numbers, in the order shown
    QStringList hints;      // per category: what the pointer over its columns says
    std::array<QString, 3> levelNames;
    std::array<QColor, 3> levelColours;
    // Per category, the three levels' values: counts, or shares in percent.
    QList<std::array<double, 3>> values;
    int largestCount = 0; // the count axis reaches it
    bool shares = false;  // the values are shares
    bool labels = false;  // the value written on every column
    // Under the blocks' numbers: what they are and where their names are.
    QString categoryAxisTitle;
    // Per category, the three levels' shares as every output writes them
    // ("45,0 %"); written over the columns when shares are labelled, since
    // the chart's own labels would drop a ",0".
    QList<std::array<QString, 3>> shareTexts;
};

// The chart of one teacher's progress ("Динамика"): a line per series over
// the interviews, on a scale of 0 to 100 percent.
struct ProgressChartData {
    QStringList interviews; // the labels along the bottom, one per interview
    struct Line {
        QString name;
        QColor colour;
        int width = 2;
        int markerSize = 7;
        QList<QPointF> points; // x: the interview's position, y: the percentage
    };
    QList<Line> lines;
};

// What the charts module does. Every widget it makes is an ordinary QWidget
// to the program, laid out and locked like any other.
class ChartsModule {
public:
    virtual ~ChartsModule() = default;

    // A view for the block chart, empty until filled.
    virtual QWidget* createBlockChart(QWidget* parent) = 0;
    // Shows the data in a view made by createBlockChart.
    virtual void fillBlockChart(QWidget* view, const BlockChartData& data) = 0;
    // The block chart drawn at a size (as a view of that size shows it), in
    // a picture scale times as large.
    virtual QImage blockChartPicture(const BlockChartData& data, const QSize& size, qreal scale) = 0;

    // A view for the progress chart, empty until filled.
    virtual QWidget* createProgressChart(QWidget* parent) = 0;
    virtual void fillProgressChart(QWidget* view, const ProgressChartData& data) = 0;
};

} // namespace limentor

// Changes whenever ChartsModule or its data change, so that an old module
// beside a newer program is refused rather than misread.
#define LIMENTOR_CHARTS_MODULE_IID "example.velmora.limentor.ChartsModule/2"
Q_DECLARE_INTERFACE(limentor::ChartsModule, LIMENTOR_CHARTS_MODULE_IID)
