#include "ProgressView.h"

#include "results/ProgressTable.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QPen>
#include <QSplitter>
#include <QTableView>
#include <QValueAxis>
#include <QVBoxLayout>

namespace limentor {

using results::Change;

namespace {

QFont pageFont(int pixels)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixels);
    return font;
}

// An arrow as the table draws it, with what it means.
QWidget* arrowNote(QWidget* parent, const ProgressTable& table, Change change, const QString& text)
{
    auto* box = new QWidget(parent);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    // The table's own icon: the first cell whose change is this one, or an
    // empty place where there is none.
    QIcon icon;
    for (int r = 0; r < table.rowCount() && icon.isNull(); ++r)
        for (int c = ProgressTable::FirstInterview; c < table.columnCount() && icon.isNull(); ++c)
            if (table.index(r, c).data(ProgressTable::ChangeRole).toInt() == int(change))
                icon = qvariant_cast<QIcon>(table.index(r, c).data(Qt::DecorationRole));
    auto* picture = new QLabel(box);
    picture->setFixedSize(14, 14);
    if (!icon.isNull())
        picture->setPixmap(icon.pixmap(14, 14));
    layout->addWidget(picture);
    layout->addWidget(new QLabel(text, box));
    return box;
}

} // namespace

ProgressView::ProgressView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnl_progress"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 4);
    layout->setSpacing(6);

    lab_progress = new QLabel(this);
    lab_progress->setObjectName(QStringLiteral("lab_progress"));
    lab_progress->setWordWrap(true);
    lab_progress->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont summaryFont = pageFont(16);
    summaryFont.setBold(true);
    lab_progress->setFont(summaryFont);
    layout->addWidget(lab_progress);

    spl_progress = new QSplitter(Qt::Horizontal, this);
    spl_progress->setObjectName(QStringLiteral("spl_progress"));
    spl_progress->setChildrenCollapsible(false);
    layout->addWidget(spl_progress, 1);

    auto* left = new QWidget(spl_progress);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 2, 0);
    lab_progress_table = new QLabel(QStringLiteral("Оценки блоков по собеседованиям:"), left);
    lab_progress_table->setObjectName(QStringLiteral("lab_progress_table"));
    leftLayout->addWidget(lab_progress_table);

    dt_progress = new ProgressTable(this);
    dt_progress->setObjectName(QStringLiteral("dt_progress"));
    grid_progress = new QTableView(left);
    grid_progress->setObjectName(QStringLiteral("grid_progress"));
    grid_progress->setModel(dt_progress);
    grid_progress->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_progress->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_progress->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid_progress->setWordWrap(true);
    grid_progress->setSortingEnabled(false);
    grid_progress->verticalHeader()->hide();
    grid_progress->setIconSize(QSize(14, 14));
    QHeaderView* header = grid_progress->horizontalHeader();
    header->setSectionsMovable(false);
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    header->setMinimumSectionSize(40);
    leftLayout->addWidget(grid_progress, 1);

    auto* notes = new QHBoxLayout;
    notes->setContentsMargins(0, 0, 0, 0);
    notes->setSpacing(16);
    m_notes = notes;
    leftLayout->addLayout(notes);

    DBChart_progress = new QChartView(spl_progress);
    DBChart_progress->setObjectName(QStringLiteral("DBChart_progress"));
    DBChart_progress->setRenderHint(QPainter::Antialiasing);
    DBChart_progress->setMinimumWidth(280);

    spl_progress->addWidget(left);
    spl_progress->addWidget(DBChart_progress);
    spl_progress->setStretchFactor(0, 3);
    spl_progress->setStretchFactor(1, 2);

    connect(header, &QHeaderView::sectionResized, this, [this] { grid_progress->resizeRowsToContents(); });
}

void ProgressView::showProgress(const results::TeacherProgress& progress)
{
    dt_progress->setProgress(progress);
    lab_progress->setText(results::progressSummary(progress));
    fitColumns();

    // What the arrows mean, where there are any.
    while (QLayoutItem* item = m_notes->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QWidget* panel = m_notes->parentWidget();
    if (progress.interviews.size() >= 2) {
        m_notes->addWidget(arrowNote(panel, *dt_progress, Change::Rose, QStringLiteral("уровень выше, чем в предыдущем собеседовании")));
        m_notes->addWidget(arrowNote(panel, *dt_progress, Change::Fell, QStringLiteral("ниже")));
        m_notes->addStretch(1);
    }

    // Without a finished interview there is nothing to show but the line.
    spl_progress->setVisible(!progress.interviews.isEmpty());
    fillChart(progress);
}

void ProgressView::fitColumns()
{
    QHeaderView* header = grid_progress->horizontalHeader();
    header->setSectionResizeMode(ProgressTable::ColNumber, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(ProgressTable::ColName, QHeaderView::Stretch);
    for (int c = ProgressTable::FirstInterview; c < dt_progress->columnCount(); ++c)
        header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    grid_progress->resizeRowsToContents();
}

void ProgressView::fillChart(const results::TeacherProgress& progress)
{
    auto* chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setTitle(QStringLiteral("Доля блоков «Вполне владеет» среди оценённых, %"));
    chart->setTitleFont(pageFont(14));
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->legend()->setShowToolTips(true);

    const QStringList labels = progress.labels();
    auto* x = new QCategoryAxis;
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    x->setStartValue(-0.5);
    for (int i = 0; i < labels.size(); ++i)
        x->append(labels[i], i);
    // Room on both sides, so that the first and the last points are whole.
    x->setRange(-0.4, qMax(0.4, labels.size() - 1 + 0.4));
    x->setLabelsAngle(labels.size() > 5 ? -45 : 0);
    x->setGridLineVisible(true);
    chart->addAxis(x, Qt::AlignBottom);

    auto* y = new QValueAxis;
    y->setRange(0, 100);
    y->setTickCount(6);
    y->setLabelFormat(QStringLiteral("%d"));
    chart->addAxis(y, Qt::AlignLeft);

    const QList<results::LevelShares> shares = progress.fullShares();
    for (int s = 0; s < shares.size(); ++s) {
        auto* series = new QLineSeries;
        series->setName(shares[s].name);
        for (int i = 0; i < shares[s].percents.size(); ++i)
            if (const std::optional<double>& p = shares[s].percents[i])
                series->append(i, *p);
        series->setPointsVisible(true);
        chart->addSeries(series);
        // The line of all blocks stands out; the main blocks take the theme's colours.
        QPen pen = series->pen();
        pen.setWidth(s == 0 ? 4 : 2);
        if (s == 0)
            pen.setColor(QColor(40, 40, 40));
        series->setPen(pen);
        series->setMarkerSize(s == 0 ? 9 : 7);
        series->attachAxis(x);
        series->attachAxis(y);
    }
    // The view gives the chart it showed back to its owner, which is this.
    QChart* previous = DBChart_progress->chart();
    DBChart_progress->setChart(chart);
    delete previous;
}

} // namespace limentor
