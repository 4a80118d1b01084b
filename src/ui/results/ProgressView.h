#pragma once

#include "results/TeacherProgress.h"

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QSplitter;
class QTableView;

namespace limentor {

class ProgressTable;

// "Динамика": one teacher's finished interviews side by side. A summary
// line on top; below it the levels per block as a table (arrows where a
// level rose or fell) beside a chart of the share of blocks at "Вполне
// владеет", one line for all blocks and one per main block.
class ProgressView : public QWidget {
    Q_OBJECT
public:
    explicit ProgressView(QWidget* parent = nullptr);

    void showProgress(const results::TeacherProgress& progress);

    QLabel* lab_progress = nullptr; // the summary line
    QSplitter* spl_progress = nullptr;
    QLabel* lab_progress_table = nullptr;
    QTableView* grid_progress = nullptr;
    ProgressTable* dt_progress = nullptr;
    QLabel* lab_progress_chart = nullptr;
    // The chart, made by the charts module the first time progress is shown;
    // where the module could not be loaded, a label that says so.
    QWidget* DBChart_progress = nullptr;
    // The chart's legend: a line of the series' colour and the name, which
    // wraps where a main block's title is long.
    QWidget* pnl_progress_legend = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillChart(const results::TeacherProgress& progress);
    void fitColumns();
    void fillLegend(const QList<QPair<QColor, QString>>& entries);

    QHBoxLayout* m_notes = nullptr; // what the arrows mean
    QWidget* m_chartSlot = nullptr;  // where the chart goes once it is made
    QObject* m_gridViewport = nullptr;
};

} // namespace limentor
