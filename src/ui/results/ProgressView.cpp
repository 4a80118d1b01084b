/*
 * Builds the teacher's progress page: a bold summary line over a splitter that holds, on the left,
 * the table of block levels per interview with notes on the arrows and, on the right, a chart with
 * its legend. showProgress is the entry for new data: it loads the table model, sets the summary,
 * refits the columns, rebuilds the arrow notes, hides the splitter when there are no interviews
 * and refills the chart. Column widths follow the table viewport through an event filter, and rows
 * follow the column widths. The chart widget is made on the first fill, from the charts module
 * when charts() returns one and otherwise as a label.
 */
#include "ProgressView.h"

#include "results/ProgressTable.h"
#include "ui/charts/Charts.h"
#include "ui/charts/ChartsLoader.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPen>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <iterator>

namespace limentor {

using results::Change;

namespace {

// A legend name on one line, cut with "…" where the column is too narrow and
// whole in its tooltip: wrapped names would push the chart down to nothing
// on a small screen.
class OneLineLabel : public QLabel {
public:
    // An Ignored horizontal policy and a minimum width of zero let the layout make the label as
    // narrow as it likes; the full text is kept for cutting again.
    OneLineLabel(const QString& text, QWidget* parent) : QLabel(parent), m_full(text)
    {
        setToolTip(text);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setText(text);
    }
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    // At each size the full name is cut again to the width, so a widened label shows more of it;
    // the text is set only when the cut differs from what is shown.
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        const QString shown = fontMetrics().elidedText(m_full, Qt::ElideRight, contentsRect().width());
        if (shown != text())
            setText(shown);
    }

private:
    QString m_full;
};


// The size is given in pixels, not points.
QFont pageFont(int pixels)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixels);
    return font;
}

// The main blocks' lines: strong colours, far apart in hue, none of them
// near the dark line of all blocks. More main blocks than colours repeat them.
QColor mainBlockColour(int index)
{
    // Ten colours, picked by index modulo ten: index 12 takes the third.
    static const QColor colours[] = {
        {31, 119, 180}, {214, 39, 40},  {44, 160, 44},  {255, 127, 14}, {148, 103, 189},
        {23, 190, 207}, {227, 119, 194}, {140, 86, 75}, {188, 189, 34}, {127, 127, 127},
    };
    return colours[index % std::size(colours)];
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
    // Scans the interview columns row by row and stops at the first icon found; with none, the 14
    // by 14 picture stays blank and keeps the notes aligned.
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

// Cells with a little air above and below their text.
class RoomyDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Eight pixels more height than the base hint, with the width unchanged.
        return QStyledItemDelegate::sizeHint(option, index) + QSize(0, 8);
    }
};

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

    // The model belongs to the view as a whole, not to the table widget.
    dt_progress = new ProgressTable(this);
    dt_progress->setObjectName(QStringLiteral("dt_progress"));
    grid_progress = new QTableView(left);
    grid_progress->setObjectName(QStringLiteral("grid_progress"));
    grid_progress->setModel(dt_progress);
    // The table is read-only, with single cells selected.
    grid_progress->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_progress->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_progress->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid_progress->setWordWrap(true);
    grid_progress->setSortingEnabled(false);
    grid_progress->verticalHeader()->hide();
    grid_progress->setIconSize(QSize(14, 14));
    grid_progress->setItemDelegate(new RoomyDelegate(grid_progress));
    QHeaderView* header = grid_progress->horizontalHeader();
    header->setSectionsMovable(false);
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    header->setMinimumSectionSize(40);
    // Sections are Fixed and not stretched, because fitColumns sets every width itself.
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setStretchLastSection(false);
    grid_progress->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    leftLayout->addWidget(grid_progress, 1);

    auto* notes = new QHBoxLayout;
    notes->setContentsMargins(0, 0, 0, 0);
    notes->setSpacing(16);
    // Kept so showProgress can empty and refill the notes.
    m_notes = notes;
    leftLayout->addLayout(notes);

    auto* right = new QWidget(spl_progress);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(2, 0, 0, 0);
    lab_progress_chart = new QLabel(QStringLiteral("Доля блоков на уровне «Вполне владеет» среди оценённых, %:"), right);
    lab_progress_chart->setObjectName(QStringLiteral("lab_progress_chart"));
    lab_progress_chart->setWordWrap(true);
    rightLayout->addWidget(lab_progress_chart);
    // The chart goes in here later, from fillChart; the minimum size keeps room for it.
    m_chartSlot = new QWidget(right);
    m_chartSlot->setMinimumSize(240, 160);
    auto* slot = new QVBoxLayout(m_chartSlot);
    slot->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(m_chartSlot, 1);
    pnl_progress_legend = new QWidget(right);
    pnl_progress_legend->setObjectName(QStringLiteral("pnl_progress_legend"));
    auto* legend = new QGridLayout(pnl_progress_legend);
    legend->setContentsMargins(4, 0, 0, 0);
    legend->setHorizontalSpacing(6);
    legend->setVerticalSpacing(2);
    // The name column of the legend takes the spare width.
    legend->setColumnStretch(1, 1);
    rightLayout->addWidget(pnl_progress_legend);

    spl_progress->addWidget(left);
    spl_progress->addWidget(right);
    // The table, with its names and a column per interview, wants the more room.
    spl_progress->setStretchFactor(0, 3);
    spl_progress->setStretchFactor(1, 2);

    // Rows take the height of their wrapped names at the width they get.
    m_gridViewport = grid_progress->viewport();
    m_gridViewport->installEventFilter(this);
    // Any change to a column's width, fitColumns' own included, lays out the row heights again.
    connect(header, &QHeaderView::sectionResized, this, [this] { grid_progress->resizeRowsToContents(); });
}

bool ProgressView::eventFilter(QObject* watched, QEvent* event)
{
    // Runs fitColumns on each viewport resize; the event then goes on to the base filter.
    if (watched == m_gridViewport && event->type() == QEvent::Resize)
        fitColumns();
    return QWidget::eventFilter(watched, event);
}

void ProgressView::showProgress(const results::TeacherProgress& progress)
{
    // The model is loaded first, because fitColumns measures its columns and arrowNote reads its
    // icons.
    dt_progress->setProgress(progress);
    lab_progress->setText(results::progressSummary(progress));
    fitColumns();

    // What the arrows mean, where there are any.
    while (QLayoutItem* item = m_notes->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QWidget* panel = m_notes->parentWidget();
    // Arrows need an earlier interview, so the notes are shown only from two interviews on.
    if (progress.interviews.size() >= 2) {
        m_notes->addWidget(arrowNote(panel, *dt_progress, Change::Rose, QStringLiteral("уровень выше, чем в предыдущем собеседовании")));
        m_notes->addWidget(arrowNote(panel, *dt_progress, Change::Fell, QStringLiteral("ниже")));
        m_notes->addStretch(1);
    }

    // Without a finished interview there is nothing to show but the line.
    spl_progress->setVisible(!progress.interviews.isEmpty());
    // The chart and legend are refilled even while the splitter is hidden.
    fillChart(progress);
}

void ProgressView::fitColumns()
{
    // The number and the levels take what they need; the block's name takes
    // the rest, wrapping over more lines where the view is narrow. Below a
    // readable width of the name the table scrolls sideways instead.
    constexpr int NameMinWidth = 160;
    // Example: a viewport 600 wide with 300 taken by the other columns gives the name 300; with
    // 500 taken, the 100 left is below 160, so the name gets 160 and the table scrolls.
    int others = 0;
    for (int c = 0; c < dt_progress->columnCount(); ++c) {
        if (c == ProgressTable::ColName)
            continue;
        grid_progress->resizeColumnToContents(c); // the heading included
        others += grid_progress->columnWidth(c);
    }
    grid_progress->setColumnWidth(ProgressTable::ColName, qMax(NameMinWidth, grid_progress->viewport()->width() - others));
    grid_progress->resizeRowsToContents();
}

void ProgressView::fillLegend(const QList<QPair<QColor, QString>>& entries)
{
    // The old swatches and names are deleted before the new rows are added.
    auto* grid = static_cast<QGridLayout*>(pnl_progress_legend->layout());
    while (QLayoutItem* item = grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (int i = 0; i < entries.size(); ++i) {
        QPixmap line(22, 12);
        line.fill(Qt::transparent);
        QPainter p(&line);
        p.setRenderHint(QPainter::Antialiasing);
        // The first entry, the line of all blocks, is drawn thicker, as it is in the chart.
        p.setPen(QPen(entries[i].first, i == 0 ? 4 : 2));
        p.drawLine(1, 6, 21, 6);
        p.setBrush(entries[i].first);
        p.drawEllipse(QPointF(11, 6), 3, 3);
        p.end();
        auto* swatch = new QLabel(pnl_progress_legend);
        swatch->setPixmap(line);
        // The top margin puts the swatch level with the first line of its name.
        swatch->setAlignment(Qt::AlignTop);
        swatch->setContentsMargins(0, 3, 0, 0);
        auto* name = new OneLineLabel(entries[i].second, pnl_progress_legend);
        grid->addWidget(swatch, i, 0);
        grid->addWidget(name, i, 1);
    }
}

void ProgressView::fillChart(const results::TeacherProgress& progress)
{
    ChartsModule* module = charts();
    // The chart widget is made once and reused on each fill; without the charts module a centred
    // label takes its place.
    if (!DBChart_progress) {
        if (module) {
            DBChart_progress = module->createProgressChart(m_chartSlot);
            DBChart_progress->setObjectName(QStringLiteral("DBChart_progress"));
        } else {
            auto* missing = new QLabel(chartsUnavailableText(), m_chartSlot);
            missing->setObjectName(QStringLiteral("lab_progress_no_charts"));
            missing->setWordWrap(true);
            missing->setAlignment(Qt::AlignCenter);
            DBChart_progress = missing;
        }
        m_chartSlot->layout()->addWidget(DBChart_progress);
    }

    ProgressChartData data;
    data.interviews = progress.labels();
    // Entry 0 is the share of all blocks; main block s takes colour s−1, so the first main block
    // gets the first colour.
    const QList<results::LevelShares> shares = progress.fullShares();
    QList<QPair<QColor, QString>> legend;
    for (int s = 0; s < shares.size(); ++s) {
        ProgressChartData::Line line;
        line.name = shares[s].name;
        // Only interviews with a percent become points, at their interview's index, so gaps keep
        // their place: percents 50, none, 75 give points at 0 and 2.
        for (int i = 0; i < shares[s].percents.size(); ++i)
            if (const std::optional<double>& p = shares[s].percents[i])
                line.points.append(QPointF(i, *p));
        // The line of all blocks stands out, dark and thick.
        line.width = s == 0 ? 4 : 2;
        line.colour = s == 0 ? QColor(40, 40, 40) : mainBlockColour(s - 1);
        line.markerSize = s == 0 ? 9 : 7;
        // A name with no points is marked as not assessed in the legend.
        legend.append({line.colour, line.points.isEmpty() ? shares[s].name + QStringLiteral(" (не оценивались)")
                                                          : shares[s].name});
        data.lines.append(line);
    }
    fillLegend(legend);
    if (module && DBChart_progress->objectName() == QStringLiteral("DBChart_progress"))
        module->fillProgressChart(DBChart_progress, data);
}

} // namespace limentor
