/*
 * Builds and runs the statistics page inside the host form. The left column is a list of teachers
 * or results to tick, a SelectionList shown through SelectionFilter for searching and ordering,
 * plus period and filter controls. The right side has a headline and two tabs that share a single
 * content panel, which moves to the tab on show; it holds the display choices and a stack of
 * tables and charts. BAnalizClick enters the page and loads the tables. BAnaliz_runClick counts
 * the current query through StatisticsTables with a progress hook and records what was counted in
 * m_counted and m_shown. updateShown compares the live query with m_counted to warn when the
 * numbers on show are out of date, and BExportClick writes the visible table as a workbook or the
 * visible chart as a picture.
 */
#include "StatisticsPage.h"

#include "EntryDelegate.h"
#include "StatisticsCharts.h"
#include "StatisticsReport.h"
#include "data/AtomicFile.h"
#include "data/TeacherRegister.h"
#include "formats/xls/XlsWriter.h"
#include "shell/Messages.h"
#include "shell/SaveFolders.h"
#include "statistics/SelectionList.h"
#include "statistics/StatisticsExport.h"
#include "statistics/StatisticsModels.h"
#include "statistics/StatisticsTables.h"
#include "ui/charts/Charts.h"
#include "ui/charts/ChartsLoader.h"
#include "ui/widgets/Busy.h"
#include "ui/widgets/CheckCombo.h"
#include "ui/widgets/ComboBox.h"
#include "ui/widgets/DateEdit.h"
#include "ui/widgets/HeadlineLabel.h"
#include "ui/widgets/PageHost.h"
#include "ui/widgets/Platform.h"
#include "ui/widgets/TableFooter.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPixmap>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <memory>
#include <new>

namespace limentor {

namespace {

// Icon buttons are fixed squares of this size. MinListWidth is the list's minimum width and also
// the floor for a stored width.
constexpr int IconButtonSize = 30;
constexpr int MinListWidth = 230;

// The icon comes from the application style, and the object name from the given Latin-1 name.
QPushButton* iconButton(QWidget* parent, const char* name, QStyle::StandardPixmap icon, const QString& hint)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(QApplication::style()->standardIcon(icon));
    b->setFixedSize(IconButtonSize, IconButtonSize);
    b->setToolTip(hint);
    return b;
}

QFrame* panel(QWidget* parent, const char* name)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setFrameShape(QFrame::NoFrame);
    return frame;
}

// Read-only tables with single-row selection, rows tall enough for their wrapped text, and no
// sideways scrolling.
QTableView* tableView(QWidget* parent, const char* name)
{
    auto* view = new QTableView(parent);
    view->setObjectName(QString::fromLatin1(name));
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setWordWrap(true);
    view->setTextElideMode(Qt::ElideRight);
    view->verticalHeader()->hide();
    view->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    view->horizontalHeader()->setSectionsMovable(false);
    view->horizontalHeader()->setHighlightSections(false);
    view->horizontalHeader()->setContextMenuPolicy(Qt::PreventContextMenu);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return view;
}

// The block chart of the charts module, or in its place what keeps it from
// being shown.
QWidget* blockChart(QWidget* parent)
{
    // Only a real chart gets this object name; buildData tells the chart from the fallback label
    // by it.
    if (ChartsModule* module = charts()) {
        QWidget* view = module->createBlockChart(parent);
        view->setObjectName(QStringLiteral("DBChart_analiz"));
        return view;
    }
    auto* missing = new QLabel(chartsUnavailableText(), parent);
    missing->setObjectName(QStringLiteral("lab_analiz_no_charts"));
    missing->setWordWrap(true);
    missing->setAlignment(Qt::AlignCenter);
    missing->setMargin(24);
    return missing;
}

QLabel* caption(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

// Logical column numbers in visual order, skipping hidden sections, so the topic table's hidden id
// column is left out of an export.
QList<int> visibleColumns(const QTableView* view)
{
    QList<int> columns;
    const QHeaderView* header = view->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            columns.append(logical);
    }
    return columns;
}

// Any format other than "BMP" gives the PNG filter. BExportClick compares the chosen filter with
// this text to pick a format.
QString pictureFilter(const char* format)
{
    return qstrcmp(format, "BMP") == 0 ? QStringLiteral("Рисунок BMP (*.bmp)") : QStringLiteral("Рисунок PNG (*.png)");
}

QString workbookFilter() { return QStringLiteral("Книга Excel 97-2003 (*.xls)"); }

} // namespace

// m_clock supplies the time stamped on a count and the date in export names.
StatisticsPage::StatisticsPage(PageHost& form)
    : QObject(form.hostWidget()), m_form(form), m_clock([] { return QDateTime::currentDateTime(); })
{
    // The list view shows m_listFilter, which sits over m_selection; rows are mapped between the
    // two wherever the focus moves.
    m_selection = new SelectionList(this);
    m_listFilter = new SelectionFilter(this);
    m_listFilter->setSourceModel(m_selection);
    m_tables = new StatisticsTables(form.state().programFolder, this);
    m_models = new StatisticsModels(*m_tables, this);
    // While another copy of the program holds the register, the busy cursor.
    m_registerLock.onWait = [](bool waiting) {
        if (waiting)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };

    // buildList and buildData create gb_rezults and m_right as children of the work area; the
    // splitter then takes them as its two panes.
    QWidget* area = form.workArea(Page::Analiz);
    auto* layout = new QHBoxLayout(area);
    layout->setContentsMargins(4, 0, 4, 4);
    spl_analiz = new QSplitter(Qt::Horizontal, area);
    spl_analiz->setObjectName(QStringLiteral("spl_analiz"));
    spl_analiz->setChildrenCollapsible(false);
    layout->addWidget(spl_analiz);
    buildList(spl_analiz);
    buildData(spl_analiz);
    spl_analiz->addWidget(gb_rezults);
    spl_analiz->addWidget(m_right);
    // The list pane keeps its width while the data pane takes any extra space.
    spl_analiz->setStretchFactor(0, 0);
    spl_analiz->setStretchFactor(1, 1);

    // The list as wide as the user left it, else near a third of the window.
    int listWidth = form.storedLayout().analizListWidth;
    if (listWidth <= 0)
        listWidth = std::clamp(form.hostWidget()->width() * 3 / 10, 300, 440);
    // 10000 leaves the data pane everything beyond the list's width.
    spl_analiz->setSizes({qMax(MinListWidth, listWidth), 10000});
    gb_rezults->resize(qMax(MinListWidth, listWidth), gb_rezults->height());

    // The report is created once the page's widgets exist and before the tab order is set, so its
    // controls join that order.
    m_report = new StatisticsReport(*this, form);
    connectControls();
    setTabOrder();
    updateChecked();
    updateShown();
}

StatisticsPage::~StatisticsPage() = default;

// Stacks, top to bottom: the view and count buttons, the search, the order row, the list, the tick
// buttons, the period and the common-mode filters.
void StatisticsPage::buildList(QWidget* area)
{
    gb_rezults = new QGroupBox(QStringLiteral("Педагоги:"), area);
    gb_rezults->setObjectName(QStringLiteral("gb_rezults"));
    gb_rezults->setMinimumWidth(MinListWidth);
    auto* box = new QVBoxLayout(gb_rezults);
    box->setContentsMargins(4, 4, 4, 4);
    box->setSpacing(4);

    pnl_analiz_rez_top = panel(gb_rezults, "pnl_analiz_rez_top");
    BAnaliz_view = iconButton(pnl_analiz_rez_top, "BAnaliz_view", QStyle::SP_FileDialogContentsView,
                              QStringLiteral("Показать подробно выбранные результаты"));
    BAnaliz_run = new QPushButton(QStringLiteral("Показать"), pnl_analiz_rez_top);
    BAnaliz_run->setObjectName(QStringLiteral("BAnaliz_run"));
    BAnaliz_run->setToolTip(QStringLiteral("Показать/Обновить данные статистики"));
    auto* top = new QHBoxLayout(pnl_analiz_rez_top);
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(BAnaliz_view);
    top->addWidget(BAnaliz_run, 1);

    // Finding a teacher among hundreds: a search that only narrows what the
    // list shows, and the order it is shown in.
    ed_analiz_search = new QLineEdit(gb_rezults);
    ed_analiz_search->setObjectName(QStringLiteral("ed_analiz_search"));
    ed_analiz_search->setPlaceholderText(QStringLiteral("Поиск: фамилия, имя, школа"));
    ed_analiz_search->setClearButtonEnabled(true);
    ed_analiz_search->setToolTip(QStringLiteral("Поиск сужает только список на экране: отмеченные педагоги, "
                                                "которых он скрыл, остаются отмеченными и подсчитываются"));
    combo_analiz_sort = new ComboBox(gb_rezults);
    combo_analiz_sort->setObjectName(QStringLiteral("combo_analiz_sort"));
    combo_analiz_sort->setEditable(false);
    // The order captions' indexes become SelectionFilter orders in connectControls.
    combo_analiz_sort->addItems(SelectionFilter::orderCaptions());
    auto* sortRow = new QHBoxLayout;
    sortRow->setSpacing(4);
    m_sortCaption = caption(QStringLiteral("Порядок:"), combo_analiz_sort, gb_rezults);
    sortRow->addWidget(m_sortCaption);
    sortRow->addWidget(combo_analiz_sort, 1);

    chl_rezults = new QListView(gb_rezults);
    chl_rezults->setObjectName(QStringLiteral("chl_rezults"));
    chl_rezults->setModel(m_listFilter);
    chl_rezults->setSelectionMode(QAbstractItemView::SingleSelection);
    chl_rezults->setEditTriggers(QAbstractItemView::NoEditTriggers);
    chl_rezults->setUniformItemSizes(true);
    // The delegate is a child of the list view and goes with it.
    chl_rezults->setItemDelegate(new EntryDelegate(chl_rezults));
    // An entry too long is cut in place (the delegate keeps its school
    // number), never scrolled to sideways.
    chl_rezults->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chl_rezults->setMinimumHeight(80);

    // The ticks are set and cleared in both modes.
    pnl_analiz_checks = panel(gb_rezults, "pnl_analiz_checks");
    BAnaliz_all = iconButton(pnl_analiz_checks, "BAnaliz_all", QStyle::SP_DialogApplyButton,
                             QStringLiteral("Выбрать все"));
    BAnaliz_none = iconButton(pnl_analiz_checks, "BAnaliz_none", QStyle::SP_DialogCancelButton,
                              QStringLiteral("Снять все"));
    lab_analiz_checked = new QLabel(pnl_analiz_checks);
    lab_analiz_checked->setObjectName(QStringLiteral("lab_analiz_checked"));
    lab_analiz_checked->setWordWrap(true);
    auto* checks = new QHBoxLayout(pnl_analiz_checks);
    checks->setContentsMargins(0, 0, 0, 0);
    checks->setSpacing(4);
    checks->addWidget(BAnaliz_all);
    checks->addWidget(BAnaliz_none);
    checks->addWidget(lab_analiz_checked, 1);

    pnl_analiz_rez_bottom = panel(gb_rezults, "pnl_analiz_rez_bottom");
    combo_analiz_school = new ComboBox(pnl_analiz_rez_bottom);
    combo_analiz_school->setObjectName(QStringLiteral("combo_analiz_school"));
    combo_analiz_school->setEditable(false);
    // A minimum contents length of 4 keeps a long school or subject name from widening the list
    // column.
    combo_analiz_school->setMinimumContentsLength(4);
    combo_analiz_school->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    BAnaliz_ref = iconButton(pnl_analiz_rez_bottom, "BAnaliz_ref", QStyle::SP_BrowserReload,
                             QStringLiteral("Обновить сипсок"));
    combo_analiz_subject = new ComboBox(pnl_analiz_rez_bottom);
    combo_analiz_subject->setObjectName(QStringLiteral("combo_analiz_subject"));
    combo_analiz_subject->setEditable(false);
    combo_analiz_subject->setMinimumContentsLength(4);
    combo_analiz_subject->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Item 0, "Все", means no subject filter: schoolFilter treats index 0 or less as all subjects.
    combo_analiz_subject->addItem(QStringLiteral("Все"));
    cb_analiz_actual = new QCheckBox(QStringLiteral("Только актуальные"), pnl_analiz_rez_bottom);
    cb_analiz_actual->setObjectName(QStringLiteral("cb_analiz_actual"));
    cb_analiz_actual->setChecked(true);
    BAnaliz_add = iconButton(pnl_analiz_rez_bottom, "BAnaliz_add", QStyle::SP_FileDialogNewFolder,
                             QStringLiteral("Добавить новые результаты"));
    BAnanliz_del = iconButton(pnl_analiz_rez_bottom, "BAnanliz_del", QStyle::SP_TrashIcon,
                              QStringLiteral("Удалить выбранные результаты"));

    auto* bottom = new QGridLayout(pnl_analiz_rez_bottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setHorizontalSpacing(4);
    bottom->setVerticalSpacing(4);
    // Each caption is the buddy label of its combo box.
    bottom->addWidget(caption(QStringLiteral("Школа:"), combo_analiz_school, pnl_analiz_rez_bottom), 0, 0);
    bottom->addWidget(combo_analiz_school, 0, 1);
    bottom->addWidget(BAnaliz_ref, 0, 2);
    bottom->addWidget(caption(QStringLiteral("Предмет:"), combo_analiz_subject, pnl_analiz_rez_bottom), 1, 0);
    bottom->addWidget(combo_analiz_subject, 1, 1, 1, 2);
    // The register's own buttons on the line of "Только актуальные".
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cb_analiz_actual);
    buttons->addStretch(1);
    buttons->addWidget(BAnaliz_add);
    buttons->addWidget(BAnanliz_del);
    // The row of the check box and the register buttons spans all three grid columns.
    bottom->addLayout(buttons, 2, 0, 1, 3);
    bottom->setColumnStretch(1, 1);

    box->addWidget(pnl_analiz_rez_top);
    box->addWidget(ed_analiz_search);
    box->addLayout(sortRow);
    box->addWidget(chl_rezults, 1);
    box->addWidget(pnl_analiz_checks);
    // The period goes under the list, above the common mode's own controls.
    buildPeriod();
    box->addWidget(pnl_analiz_period);
    box->addWidget(pnl_analiz_rez_bottom);
}

// checkPeriod compares the two dates only when both are valid, so either field may be left empty.
void StatisticsPage::buildPeriod()
{
    pnl_analiz_period = new QWidget(gb_rezults);
    pnl_analiz_period->setObjectName(QStringLiteral("pnl_analiz_period"));
    lab_analiz_period = new QLabel(QStringLiteral("Период:"), pnl_analiz_period);
    lab_analiz_period->setToolTip(QStringLiteral("Учитываются собеседования с датой в этом периоде, оба дня включительно; "
                                                 "пустые поля — все даты"));
    dt_analiz_from = new DateEdit(pnl_analiz_period);
    dt_analiz_from->setObjectName(QStringLiteral("dt_analiz_from"));
    dt_analiz_from->setToolTip(QStringLiteral("Первый день периода; пусто — с самого начала"));
    dt_analiz_to = new DateEdit(pnl_analiz_period);
    dt_analiz_to->setObjectName(QStringLiteral("dt_analiz_to"));
    dt_analiz_to->setToolTip(QStringLiteral("Последний день периода; пусто — до сегодняшнего дня и позже"));
    auto* from = new QLabel(QStringLiteral("с"), pnl_analiz_period);
    from->setBuddy(dt_analiz_from);
    auto* to = new QLabel(QStringLiteral("по"), pnl_analiz_period);
    to->setBuddy(dt_analiz_to);
    auto* grid = new QGridLayout(pnl_analiz_period);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(2);
    grid->addWidget(lab_analiz_period, 0, 0, 1, 2);
    grid->addWidget(from, 1, 0);
    grid->addWidget(dt_analiz_from, 1, 1);
    grid->addWidget(to, 2, 0);
    grid->addWidget(dt_analiz_to, 2, 1);
    grid->setColumnStretch(1, 1);
}

void StatisticsPage::buildData(QWidget* area)
{
    m_right = new QWidget(area);
    m_right->setObjectName(QStringLiteral("pnl_analiz_right"));
    auto* right = new QVBoxLayout(m_right);
    right->setContentsMargins(4, 0, 0, 0);
    right->setSpacing(4);

    // What is on show: whose numbers, how many counted, the filters, and
    // whether they still agree with the list.
    // Three lines whatever it says: what was counted, what is shown, and a
    // warning; each cut to the width, the whole in its hint.
    lab_analiz_shown = new HeadlineLabel(3, m_right);
    lab_analiz_shown->setObjectName(QStringLiteral("lab_analiz_shown"));

    tb_analiz = new QTabWidget(m_right);
    tb_analiz->setObjectName(QStringLiteral("tb_analiz"));
    const QString captions[] = {QStringLiteral("Блоки собеседования"), QStringLiteral("Темы для переподготовки")};
    // Each tab page holds only an empty layout; placeContent puts the shared panel into one of
    // them.
    for (int i = 0; i < 2; ++i) {
        m_tabPages[i] = new QWidget(tb_analiz);
        auto* l = new QVBoxLayout(m_tabPages[i]);
        l->setContentsMargins(0, 0, 0, 0);
        tb_analiz->addTab(m_tabPages[i], captions[i]);
    }
    right->addWidget(lab_analiz_shown, 0, Qt::AlignTop);
    right->addWidget(tb_analiz, 1);

    // One panel and one grid under both tabs, moved to the tab on show.
    m_content = new QWidget;
    auto* content = new QVBoxLayout(m_content);
    content->setContentsMargins(4, 4, 4, 4);
    content->setSpacing(4);

    pnl_analiz_data = panel(m_content, "pnl_analiz_data");
    rb_graph = new QRadioButton(QStringLiteral("График"), pnl_analiz_data);
    rb_graph->setObjectName(QStringLiteral("rb_graph"));
    rb_graph->setChecked(true);
    rb_table = new QRadioButton(QStringLiteral("Таблица"), pnl_analiz_data);
    rb_table->setObjectName(QStringLiteral("rb_table"));
    lab_4_1 = new QLabel(QStringLiteral("Выберите параметры отображения :"), pnl_analiz_data);
    lab_4_1->setObjectName(QStringLiteral("lab_4_1"));
    // Main-block choices: none checked reads "Все", since every block is shown then.
    ccb_data_view = new CheckCombo(QStringLiteral("Все"), pnl_analiz_data);
    ccb_data_view->setObjectName(QStringLiteral("ccb_data_view"));
    ccb_data_view->setModel(m_models->mainBlocks());
    ccb_data_view->setMinimumWidth(150);
    ccb_data_view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    cb_data_view = new ComboBox(pnl_analiz_data);
    cb_data_view->setObjectName(QStringLiteral("cb_data_view"));
    cb_data_view->setEditable(false);
    // The top-N captions index the choice that setTopNIndex stores in the tables.
    cb_data_view->addItems(StatisticsTables::topNCaptions());
    cb_data_view->setMinimumWidth(150);
    cb_data_view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Hidden until the topics tab is on show; tb_analizChange swaps it with ccb_data_view.
    cb_data_view->hide();
    lab_4_1->setBuddy(ccb_data_view);
    BAnaliz_dataref = iconButton(pnl_analiz_data, "BAnaliz_dataref", QStyle::SP_BrowserReload,
                                 QStringLiteral("Обновить данные статистики"));
    auto* data = new QHBoxLayout(pnl_analiz_data);
    data->setContentsMargins(0, 0, 0, 0);
    data->addWidget(rb_graph);
    data->addWidget(rb_table);
    data->addSpacing(12);
    data->addWidget(lab_4_1);
    data->addWidget(ccb_data_view, 1);
    data->addWidget(cb_data_view, 1);
    data->addWidget(BAnaliz_dataref);

    // What the block chart shows besides the counts.
    pnl_analiz_chart = panel(m_content, "pnl_analiz_chart");
    cb_chart_shares = new QCheckBox(QStringLiteral("Доли, %"), pnl_analiz_chart);
    cb_chart_shares->setObjectName(QStringLiteral("cb_chart_shares"));
    cb_chart_shares->setToolTip(QStringLiteral("Доля каждого уровня среди оценок блока вместо числа оценок"));
    cb_chart_labels = new QCheckBox(QStringLiteral("Подписи значений"), pnl_analiz_chart);
    cb_chart_labels->setObjectName(QStringLiteral("cb_chart_labels"));
    cb_chart_labels->setToolTip(QStringLiteral("Значение над каждым столбцом"));
    auto* chartRow = new QHBoxLayout(pnl_analiz_chart);
    chartRow->setContentsMargins(0, 0, 0, 0);
    chartRow->addWidget(cb_chart_shares);
    chartRow->addWidget(cb_chart_labels);
    chartRow->addStretch(1);

    grid_analiz = new QStackedWidget(m_content);
    grid_analiz->setObjectName(QStringLiteral("grid_analiz"));

    // Builds a table view with its totals footer under it. The footer gets the text function for
    // each column and the column where its caption goes.
    const auto tableBox = [this](QTableView*& view, TableFooter*& footer, const char* name, int textColumn,
                                 TableFooter::TextOf textOf) {
        auto* boxWidget = new QWidget(grid_analiz);
        auto* l = new QVBoxLayout(boxWidget);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(0);
        view = tableView(boxWidget, name);
        footer = new TableFooter(view, std::move(textOf), textColumn, boxWidget);
        l->addWidget(view, 1);
        l->addWidget(footer);
        return boxWidget;
    };

    // The totals row: the sums of the counts and each level's share of them.
    m_blockTableBox = tableBox(DBTable_analiz, m_blockFooter, "DBTable_analiz", BlockNameColumn, [this](int column) {
        if (column == BlockNameColumn)
            return QStringLiteral("Итого");
        // Columns before the first level column, such as the block number, stay blank in the
        // totals row.
        if (column < Rez1Column)
            return QString();
        const std::array<int, 3> sums = m_tables->blockSums();
        // Columns from Rez1Column on come in pairs per level, so halving the offset gives the
        // level: offsets 2 and 3 both give level 1. countColumn then tells a count from a share.
        const int level = (column - Rez1Column) / 2;
        if (column == countColumn(level))
            return QString::number(sums[size_t(level)]);
        const auto share = levelShare(sums, level);
        // The share cell is blank when levelShare gives no share of the sums.
        return share ? shareText(*share) : QString();
    });
    DBTable_analiz->setModel(m_models->blocks());
    QHeaderView* bh = DBTable_analiz->horizontalHeader();
    // Block headers cannot be clicked, so the block table keeps its model's order.
    bh->setSectionsClickable(false);
    bh->setMinimumSectionSize(30);
    bh->setSectionResizeMode(BlockNumberColumn, QHeaderView::Fixed);
    bh->resizeSection(BlockNumberColumn, 42);
    bh->setSectionResizeMode(BlockNameColumn, QHeaderView::Stretch);
    for (int level = 0; level < 3; ++level) {
        bh->setSectionResizeMode(countColumn(level), QHeaderView::Fixed);
        bh->resizeSection(countColumn(level), 90);
        bh->setSectionResizeMode(shareColumn(level), QHeaderView::Fixed);
        bh->resizeSection(shareColumn(level), 62);
    }

    m_topicTableBox = tableBox(DBTable_analiztema, m_topicFooter, "DBTable_analiztema", TopicNameColumn,
                               [this](int column) {
                                   if (column == TopicNameColumn)
                                       return topicTotalsCaption(*m_tables);
                                   // The topic footer holds the totals caption and the sum of
                                   // counts; every other column is blank.
                                   return column == TopicCountColumn ? QString::number(m_tables->topicSum()) : QString();
                               });
    // Sorting by a header click orders this view only, never the table.
    m_topicSort = new QSortFilterProxyModel(this);
    m_topicSort->setSourceModel(m_models->topics());
    m_topicSort->setSortLocaleAware(true);
    // Sorting reads SortRole rather than the shown text.
    m_topicSort->setSortRole(SortRole);
    DBTable_analiztema->setModel(m_topicSort);
    QHeaderView* th = DBTable_analiztema->horizontalHeader();
    // Starts unsorted; because the indicator can be cleared, a further click returns the view to
    // the model's order.
    th->setSortIndicator(-1, Qt::AscendingOrder);
    th->setSortIndicatorClearable(true);
    DBTable_analiztema->setSortingEnabled(true);
    DBTable_analiztema->setColumnHidden(TopicIdColumn, true);
    th->setSectionResizeMode(TopicNameColumn, QHeaderView::Stretch);
    th->setSectionResizeMode(TopicCountColumn, QHeaderView::Fixed);
    th->resizeSection(TopicCountColumn, 80);
    th->setSectionResizeMode(TopicShareColumn, QHeaderView::Fixed);
    th->resizeSection(TopicShareColumn, 90);

    DBChart_analiz = blockChart(grid_analiz);
    // True only when the charts module made the chart; otherwise DBChart_analiz is the label that
    // explains why there is none.
    m_hasBlockChart = DBChart_analiz->objectName() == QStringLiteral("DBChart_analiz");
    DBChart_analiztema = new TopicBarChart(grid_analiz);
    DBChart_analiztema->setObjectName(QStringLiteral("DBChart_analiztema"));

    grid_analiz->addWidget(m_blockTableBox);
    grid_analiz->addWidget(DBChart_analiz);
    grid_analiz->addWidget(m_topicTableBox);
    grid_analiz->addWidget(DBChart_analiztema);
    // The block chart is on show first, matching the checked "График" button and tab 0.
    grid_analiz->setCurrentWidget(DBChart_analiz);

    content->addWidget(pnl_analiz_data);
    content->addWidget(pnl_analiz_chart);
    content->addWidget(grid_analiz, 1);
    // The panel starts under tab 0. The tab bar stays hidden until a count completes and
    // BAnaliz_runClick shows it.
    placeContent(0);
    tb_analiz->hide();
    // Fills the charts from the still-empty tables, so they show their empty state.
    updateCharts();
}

void StatisticsPage::connectControls()
{
    // Each click handler is copied into the connection and run through guarded.
    const auto on = [this](QAbstractButton* b, auto handler) {
        connect(b, &QAbstractButton::clicked, this, [handler] { guarded(handler); });
    };
    on(m_form.rb_personal, [this] { rb_personalClick(m_form.rb_personal); });
    on(m_form.rb_common, [this] { rb_personalClick(m_form.rb_common); });
    on(m_form.BExport, [this] { BExportClick(); });
    on(BAnaliz_ref, [this] { BAnaliz_refClick(); });
    on(BAnaliz_all, [this] { BAnaliz_allClick(BAnaliz_all); });
    on(BAnaliz_none, [this] { BAnaliz_allClick(BAnaliz_none); });
    on(BAnaliz_add, [this] { BAnaliz_addClick(); });
    on(BAnanliz_del, [this] { BAnanliz_delClick(); });
    on(BAnaliz_view, [this] { BAnaliz_viewClick(); });
    on(BAnaliz_run, [this] { BAnaliz_runClick(); });
    on(rb_graph, [this] { rb_graphClick(rb_graph); });
    on(rb_table, [this] { rb_graphClick(rb_table); });
    on(BAnaliz_dataref, [this] { BAnaliz_datarefClick(); });
    connect(tb_analiz, &QTabWidget::currentChanged, this,
            [this](int index) { guarded([this, index] { tb_analizChange(index); }); });
    // The information page's BNext rule also listens to this box.
    connect(cb_analiz_actual, &QCheckBox::toggled, this, [this] {
        guarded([this] {
            m_form.cardRulesChanged();
            updateShown();
        });
    });
    // Another period is another query: the numbers on show may be out of date.
    for (DateEdit* date : {dt_analiz_from, dt_analiz_to})
        connect(date, &DateEdit::dateTextChanged, this, [this] { guarded([this] { updateShown(); }); });

    // Display choices redraw what was counted at once.
    connect(cb_data_view, &QComboBox::currentIndexChanged, this,
            [this] { guarded([this] { applyDisplay(1); }); });
    connect(ccb_data_view, &CheckCombo::checkToggled, this, [this] { guarded([this] { applyDisplay(0); }); });
    for (QCheckBox* option : {cb_chart_shares, cb_chart_labels})
        connect(option, &QCheckBox::toggled, this, [this] { guarded([this] { updateCharts(); }); });

    // The filters rebuild the list at once; the search and the order only show it otherwise.
    for (QComboBox* filter : {combo_analiz_school, combo_analiz_subject})
        connect(filter, &QComboBox::currentIndexChanged, this, [this] { guarded([this] { combo_analiz_schoolChange(); }); });
    // The search only changes what the list shows and the count label; the checks stay as they
    // are.
    connect(ed_analiz_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_listFilter->setSearch(text);
        updateChecked();
    });
    connect(combo_analiz_sort, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_listFilter->setOrder(SelectionFilter::Order(qBound(0, index, 2))); });

    // The view's row is mapped through the filter to the selection list's row, or −1 when the view
    // has no current row.
    connect(chl_rezults->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        const QModelIndex source = m_listFilter->mapToSource(current);
        m_selection->setFocused(source.isValid() ? source.row() : -1);
    });
    // The focused row is mirrored back into the view; syncFocusToView stops when the view already
    // agrees, so the two handlers do not loop.
    connect(m_selection, &SelectionList::focusedChanged, this, [this](int row) { syncFocusToView(row); });
    // Checks change the count label and may make the numbers on show out of date.
    connect(m_selection, &SelectionList::checksChanged, this, [this] {
        updateChecked();
        updateShown();
    });
    // New tables redraw both charts and their footers, and refresh the headline.
    connect(m_tables, &StatisticsTables::changed, this, [this] {
        updateCharts();
        updateShown();
    });
}

// Tab follows the page's reading order: the list column from top to bottom,
// then the numbers, then the bar below.
void StatisticsPage::setTabOrder()
{
    // The tab bar stands for the tab control: a widget with a focus proxy
    // would break the chain here.
    // The report's controls join once they are made.
    QWidget* none = nullptr;
    QList<QWidget*> order{BAnaliz_view,      BAnaliz_run,     ed_analiz_search, combo_analiz_sort,
                          chl_rezults,       BAnaliz_all,     BAnaliz_none,
                          dt_analiz_from,    dt_analiz_to,
                          combo_analiz_school, BAnaliz_ref,  combo_analiz_subject,
                          cb_analiz_actual,  BAnaliz_add,
                          BAnanliz_del,      tb_analiz->tabBar(), rb_graph,     rb_table,
                          ccb_data_view,     cb_data_view,    BAnaliz_dataref,  cb_chart_shares,
                          cb_chart_labels,   DBChart_analiz,  DBTable_analiz,   DBChart_analiztema,
                          DBTable_analiztema, m_form.BBack1,  m_form.rb_personal, m_form.rb_common,
                          m_report ? m_report->cb_report_anonymous : none,
                          m_report ? m_report->BAnaliz_report : none,
                          m_report ? m_report->BAnaliz_report_print : none, m_form.BExport, m_form.BCancel3};
    // Controls that do not exist yet, the report's before it is made, are dropped, and each
    // remaining widget is chained to the next.
    order.removeAll(nullptr);
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        QWidget::setTabOrder(order[i], order[i + 1]);
}

QWidget* StatisticsPage::firstFocus() const
{
    // The search is what one fills in first among many teachers; with the
    // interviews of one teacher, the list itself.
    return m_mode == StatsMode::Common ? static_cast<QWidget*>(ed_analiz_search) : chl_rezults;
}

// A row the search hides maps to no index in the view, so the view's selection and current row are
// cleared instead.
void StatisticsPage::syncFocusToView(int row)
{
    QItemSelectionModel* sm = chl_rezults->selectionModel();
    const QModelIndex index = row >= 0 ? m_listFilter->mapFromSource(m_selection->index(row)) : QModelIndex();
    // Returning when nothing changes keeps the currentChanged handler from setting the focus
    // again.
    if (sm->currentIndex() == index)
        return;
    if (index.isValid())
        sm->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    else {
        sm->clearSelection();
        sm->clearCurrentIndex();
    }
}

// Signals are blocked so refilling the list does not start a list refresh; item 0, "Все", means
// every school.
void StatisticsPage::setSchoolList(const QStringList& schools)
{
    const QSignalBlocker quiet(combo_analiz_school);
    combo_analiz_school->clear();
    combo_analiz_school->addItem(QStringLiteral("Все"));
    combo_analiz_school->addItems(schools);
}

void StatisticsPage::setSchoolText(const QString& school)
{
    const QSignalBlocker quiet(combo_analiz_school);
    if (school.isEmpty()) {
        combo_analiz_school->setCurrentIndex(0);
        return;
    }
    // A configured school the lists file does not name is added, as the
    // district is: without an item to select, the filter would match no one.
    int i = combo_analiz_school->findText(school, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (i < 0) {
        combo_analiz_school->addItem(school);
        i = combo_analiz_school->count() - 1;
    }
    combo_analiz_school->setCurrentIndex(i);
}

// The flags mean "all schools" when item 0 is chosen, and "all subjects" when item 0 is chosen or
// the combo is empty (index −1). The texts go with them.
SchoolFilter StatisticsPage::schoolFilter() const
{
    return {combo_analiz_school->currentIndex() == 0, combo_analiz_school->currentText(),
            combo_analiz_subject->currentIndex() <= 0, combo_analiz_subject->currentText()};
}

void StatisticsPage::setSubjects(const QStringList& subjects)
{
    // The subject chosen stays chosen while the register has teachers of it.
    const QString chosen = combo_analiz_subject->currentIndex() > 0 ? combo_analiz_subject->currentText() : QString();
    const QSignalBlocker quiet(combo_analiz_subject);
    combo_analiz_subject->clear();
    combo_analiz_subject->addItem(QStringLiteral("Все"));
    combo_analiz_subject->addItems(subjects);
    // A subject that is no longer listed makes findText give −1, which qMax turns into item 0,
    // "Все".
    combo_analiz_subject->setCurrentIndex(qMax(0, combo_analiz_subject->findText(chosen, Qt::MatchExactly | Qt::MatchCaseSensitive)));
}

// The views that runBusy and BusyViews keep from redrawing while a count or an export runs.
QList<QWidget*> StatisticsPage::lockedViews() const
{
    return {DBTable_analiz, DBChart_analiz, DBTable_analiztema, DBChart_analiztema};
}

// ---------------------------------------------------------------- list

void StatisticsPage::refreshList(bool keepChecks)
{
    // Kept so a subject that drops out of the list can be noticed after the refresh.
    const QString subjectBefore = combo_analiz_subject->currentText();
    // refreshSelection refills the list and returns its information, including the subjects and
    // the teacher's name used later.
    m_listInfo = refreshSelection(*m_selection, m_mode, m_form.state().programFolder,
                                  m_form.state().currentTeacherFile, schoolFilter(), keepChecks);
    if (m_mode == StatsMode::Common) {
        setSubjects(m_listInfo.subjects);
        // A subject no teacher has any more is no filter: list them all.
        if (combo_analiz_subject->currentText() != subjectBefore)
            m_listInfo = refreshSelection(*m_selection, m_mode, m_form.state().programFolder,
                                          m_form.state().currentTeacherFile, schoolFilter(), keepChecks);
    }
}

void StatisticsPage::combo_analiz_schoolChange()
{
    // Ignored before the page is entered and in personal mode, where these filters are hidden.
    if (!m_entered || m_mode != StatsMode::Common)
        return;
    refreshList(true);
}

void StatisticsPage::setMode(StatsMode mode)
{
    m_mode = mode;
    const bool common = mode == StatsMode::Common;
    pnl_analiz_rez_bottom->setVisible(common);
    BAnaliz_view->setVisible(common);
    ed_analiz_search->setVisible(common);
    combo_analiz_sort->setVisible(common);
    m_sortCaption->setVisible(common);
    (common ? m_form.rb_common : m_form.rb_personal)->setChecked(true);
    gb_rezults->setTitle(common ? QStringLiteral("Педагоги:") : QStringLiteral("Результаты:"));
    m_report->setMode(mode);
    {
        // The search box is cleared with its signals blocked and the filter is cleared directly,
        // so the textChanged handler does not run halfway through the mode change.
        const QSignalBlocker quiet(ed_analiz_search);
        ed_analiz_search->clear();
        m_listFilter->setSearch(QString());
    }
    refreshList();
    updateShown();
}

void StatisticsPage::rb_personalClick(QObject* sender)
{
    setMode(sender == m_form.rb_personal ? StatsMode::Personal : StatsMode::Common);
}

void StatisticsPage::BAnaliz_refClick() { refreshList(); }

void StatisticsPage::BAnaliz_allClick(QObject* sender)
{
    // With a search on, only the teachers it shows: those it hides keep their checks.
    m_selection->setRowsChecked(m_listFilter->shownRows(), sender == BAnaliz_all);
}

void StatisticsPage::BAnaliz_addClick()
{
    // addToRegister asks for the file through the given callback and works under the register
    // lock; it returns whether something was added.
    const bool added = addToRegister(*m_selection, m_form.state().programFolder, schoolFilter(), [this] {
        OpenFileRequest request;
        request.parent = m_form.hostWidget();
        request.title = teacherFileDialogTitle();
        request.filter = teacherFileFilter();
        return openFileDialog(request);
    }, m_registerLock);
    // A new subject joins the subject filter.
    if (added)
        refreshList(true);
}

void StatisticsPage::BAnanliz_delClick()
{
    // Deletes the focused entry under the same register lock.
    deleteFocused(*m_selection, m_form.state().programFolder, schoolFilter(), m_registerLock);
}

void StatisticsPage::BAnaliz_viewClick()
{
    const QString copy = detailedViewFile(*m_selection, m_form.state().programFolder);
    // An empty name means there is nothing to show in detail.
    if (copy.isEmpty())
        return;
    // The teacher file of before is taken up again on the way back, so that
    // nothing meant for it is written into the register's copy.
    if (!m_beforeDetail)
        m_beforeDetail = BeforeDetail{m_form.state().currentTeacherFile, m_form.state().currentResultId};
    // The copy stays the current teacher file, also for saving the plan.
    m_form.state().currentTeacherFile = copy;
    // A copy that is not a file stops here with an error, before the results page is entered.
    if (!QFileInfo(copy).isFile()) {
        showMessage(statstext::teacherFileMissing(), MsgKind::Error);
        return;
    }
    m_form.enterResults(PageOrigin::Statistics);
}

void StatisticsPage::returnFromDetail()
{
    // Plan edits go into the copy they were made on, as "В начало" saves them;
    // a save that fails keeps the user there with them.
    if (!m_form.saveResultsEdits())
        return;
    // The previous file is restored before the page switches back, then the list takes the focus.
    leaveDetail();
    m_form.switchPage(Page::Analiz);
    chl_rezults->setFocus(Qt::OtherFocusReason);
}

void StatisticsPage::leaveDetail()
{
    // Does nothing when no detail visit is open; the reset makes a second call do nothing as well.
    if (!m_beforeDetail)
        return;
    m_form.state().currentTeacherFile = m_beforeDetail->teacherFile;
    m_form.state().currentResultId = m_beforeDetail->resultId;
    m_beforeDetail.reset();
}

// The list pane's current width, or 0 if the splitter has no panes.
int StatisticsPage::listWidth() const
{
    const QList<int> sizes = spl_analiz->sizes();
    return sizes.isEmpty() ? 0 : sizes.first();
}

void StatisticsPage::updateChecked()
{
    const int all = m_selection->count();
    QString text = QStringLiteral("Отмечено: %1 из %2").arg(m_selection->checkedCount()).arg(all);
    // The shown count is added only for a search that is not blank; a search of spaces alone adds
    // nothing.
    if (!m_listFilter->search().trimmed().isEmpty())
        text += QStringLiteral("; по поиску показано: %1").arg(m_listFilter->rowCount());
    lab_analiz_checked->setText(text);
}

// ---------------------------------------------------------------- entering

void StatisticsPage::BAnalizClick()
{
    // guarded runs the whole entry as one unit.
    guarded([this] {
        const bool registerExists = TeacherRegister(m_form.state().programFolder).exists();
        const bool fileOpened = m_form.cardHasResults();
        // Stays false while entering, so filter changes made on the way do not start their own
        // list refresh through combo_analiz_schoolChange.
        m_entered = false;
        // With a register, the page enters common mode, and personal mode is offered only if a
        // teacher file has results. Without a register, a file with results gives personal mode
        // alone; with neither, the user is warned and the page is not entered.
        if (registerExists) {
            m_form.rb_common->show();
            setMode(StatsMode::Common);
            m_form.rb_personal->setVisible(fileOpened);
        } else if (!fileOpened) {
            showMessage(QStringLiteral("Вы не закончили ни одного собеседования!\r\nАнализ Результатов невозможен."),
                        MsgKind::Warning);
            return;
        } else {
            m_form.rb_personal->show();
            setMode(StatsMode::Personal);
            m_form.rb_common->hide();
        }

        // If loading fails, the page is left with m_entered false.
        if (!m_tables->AnalizLoad())
            return;
        m_entered = true;
        // A new entry drops the previous count, its record, the cancel flag and any detail state,
        // so no numbers are on show yet.
        m_counted.reset();
        m_shown.reset();
        m_cancelled = false;
        m_beforeDetail.reset();
        {
            // Blocked so restoring the top-N choice does not run applyDisplay(1).
            const QSignalBlocker quiet(cb_data_view);
            cb_data_view->setCurrentIndex(m_tables->topNIndex());
        }
        m_selection->setAllChecked(true);

        // Tab 0 without its change action; the view follows the radio buttons.
        {
            const QSignalBlocker blocker(tb_analiz);
            tb_analiz->setCurrentIndex(0);
        }
        placeContent(0);
        cb_data_view->hide();
        ccb_data_view->show();
        showViewFor(0);

        // The tab bar and export stay hidden until a count completes.
        tb_analiz->hide();
        m_form.BExport->hide();
        m_form.switchPage(Page::Analiz);
        updateShown();
        firstFocus()->setFocus(Qt::OtherFocusReason);
    });
}

// ---------------------------------------------------------------- computing

StatisticsQuery StatisticsPage::query() const
{
    // A snapshot of every choice that affects the count; isStale compares it with the one last
    // counted.
    StatisticsQuery q;
    q.mode = m_mode;
    q.entries = m_selection->entries();
    q.onlyCurrent = cb_analiz_actual->isChecked();
    q.period = {dt_analiz_from->date(), dt_analiz_to->date()};
    q.filter = schoolFilter();
    q.currentTeacherFile = m_form.state().currentTeacherFile;
    return q;
}

bool StatisticsPage::checkPeriod() const
{
    const Period p{dt_analiz_from->date(), dt_analiz_to->date()};
    // A check only when both bounds are given; either empty bound passes.
    if (p.from.isValid() && p.to.isValid() && p.from > p.to) {
        showMessage(QStringLiteral("Дата «с» позже даты «по»: в такой период не попадёт ни одно собеседование."),
                    MsgKind::Warning);
        return false;
    }
    return true;
}

// False before any count, since there is nothing on show to be out of date.
bool StatisticsPage::isStale() const { return m_counted && !m_counted->countsAlike(query()); }

void StatisticsPage::BAnaliz_runClick()
{
    const StatisticsQuery counting = query();
    CalcOptions options;
    // The tab that is current when the count starts is passed to AnalizCalc.
    options.tab = tb_analiz->currentIndex();
    // The top-N choice is stored even if the period check then stops the count.
    m_tables->setTopNIndex(cb_data_view->currentIndex());
    if (!checkPeriod())
        return;

    if (!counting.anyChecked()) {
        m_tables->AnalizCalc(counting, options); // its message, with the normal cursor
        return;
    }

    // A long count shows its progress with "Отмена"; until then the window
    // only repaints, and the user's clicks and keys wait for the count.
    std::unique_ptr<QProgressDialog> progress;
    QElapsedTimer sinceStart;
    sinceStart.start();
    // The hook captures progress and sinceStart by reference; it is removed before this function
    // returns, while both still exist.
    m_tables->setProgressHook([&](int done, int total) {
        // The dialog appears only once the count has run for m_progressDelayMs, and only once.
        if (!progress && sinceStart.elapsed() >= m_progressDelayMs) {
            progress = std::make_unique<QProgressDialog>(QStringLiteral("Подсчёт статистики…"), QStringLiteral("Отмена"),
                                                         0, total, m_form.hostWidget());
            progress->setObjectName(QStringLiteral("pd_analiz"));
            progress->setWindowTitle(applicationTitle());
            progress->setWindowModality(Qt::WindowModal);
            // Shown at once, and neither closed nor reset when the value reaches the maximum, so
            // the dialog stays until the scope guard removes it.
            progress->setMinimumDuration(0);
            progress->setAutoClose(false);
            progress->setAutoReset(false);
            progress->show();
            // The dialog takes clicks, so the arrow comes back beside the busy sign.
            QApplication::changeOverrideCursor(Qt::BusyCursor);
        }
        if (!progress) {
            // Before the dialog exists, only repaints and other non-input events are handled, and
            // the count goes on.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            return true;
        }
        progress->setMaximum(total);
        progress->setValue(done);
        progress->setLabelText(QStringLiteral("Подсчёт статистики: %1 из %2").arg(done).arg(total));
        // The dialog is modal: of the user's input, only it gets any.
        QCoreApplication::processEvents();
        // Returning false asks the count to stop.
        return !progress->wasCanceled();
    });

    bool completed = false;
    // runBusy hands back any exception instead of throwing it, so the code below always runs with
    // the views released.
    const std::exception_ptr failure = runBusy(
        [&] {
            // The scope guard closes the dialog even when AnalizCalc throws, while the views are
            // still locked.
            const auto closeProgress = qScopeGuard([&] { progress.reset(); });
            completed = m_tables->AnalizCalc(counting, options);
        },
        lockedViews());
    // The hook is cleared so that later counts do not call a closure over this frame's dead
    // locals.
    m_tables->setProgressHook({});

    m_cancelled = m_tables->cancelled();
    // A cancelled or uncomputed count leaves the earlier record and query in place, so the
    // previous numbers stay described as they were.
    if (!m_cancelled && m_tables->summary().computed) {
        const CalcSummary& summary = m_tables->summary();
        ShownState shown;
        shown.mode = summary.mode;
        // A teacher's name is shown only for a personal count.
        shown.teacherName = summary.mode == StatsMode::Personal ? m_listInfo.teacherName : QString();
        shown.teachers = summary.teachers;
        shown.interviews = summary.interviews;
        shown.onlyCurrent = summary.onlyCurrent;
        // The school and subject are the combo texts at the time of the count.
        shown.school = combo_analiz_school->currentText();
        shown.subject = combo_analiz_subject->currentText();
        shown.complete = summary.complete;
        shown.period = counting.period;
        shown.when = m_clock();
        m_shown = shown;
        // The query taken before the count, so any change made since makes isStale true.
        m_counted = counting;
    }
    updateCharts();
    updateShown();
    // Reported once the views and the cursor are released.
    if (failure)
        std::rethrow_exception(failure);
    // The tab bar and export appear only after a completed count.
    if (completed) {
        tb_analiz->show();
        m_form.BExport->show();
    }
}

void StatisticsPage::applyDisplay(int tab)
{
    // The topic tab's top-N choice is stored first, since AnalizFilter applies it.
    if (tab == 1)
        m_tables->setTopNIndex(cb_data_view->currentIndex());
    // Re-filters the counted tables for the tab; the tables' changed signal then redraws the
    // charts.
    m_tables->AnalizFilter(tab);
}

// Moves the panel to the new tab, swaps the display combo and its buddy label, picks the view,
// re-filters, and updates the headline, whose second line depends on the tab.
void StatisticsPage::tb_analizChange(int index)
{
    placeContent(index);
    ccb_data_view->hide();
    cb_data_view->hide();
    (index == 0 ? static_cast<QWidget*>(ccb_data_view) : cb_data_view)->show();
    lab_4_1->setBuddy(index == 0 ? static_cast<QWidget*>(ccb_data_view) : cb_data_view);
    showViewFor(index);
    applyDisplay(index);
    updateShown();
}

// Both buttons lead here; the sender is not used, because the checked button decides.
void StatisticsPage::rb_graphClick(QObject*) { showViewFor(tb_analiz->currentIndex()); }

void StatisticsPage::BAnaliz_datarefClick() { applyDisplay(tb_analiz->currentIndex()); }

void StatisticsPage::showViewFor(int tab)
{
    const bool chart = rb_graph->isChecked();
    QWidget* shown = tab == 1 ? (chart ? static_cast<QWidget*>(DBChart_analiztema) : m_topicTableBox)
                              : (chart ? static_cast<QWidget*>(DBChart_analiz) : m_blockTableBox);
    grid_analiz->setCurrentWidget(shown);
    // The shares and labels are choices of the block chart only: the topic
    // chart always writes both, and the tables have their own columns.
    // Without the charts module there is no block chart to choose for.
    pnl_analiz_chart->setVisible(chart && tab == 0 && m_hasBlockChart);
    // The export button's icon tells a picture from a table.
    m_form.BExport->setIcon(QApplication::style()->standardIcon(chart ? QStyle::SP_DesktopIcon
                                                                      : QStyle::SP_FileDialogDetailedView));
}

// Gives the table view itself rather than its box with the footer; a chart is returned as it is.
QWidget* StatisticsPage::shownView() const
{
    QWidget* current = grid_analiz->currentWidget();
    if (current == m_blockTableBox)
        return DBTable_analiz;
    if (current == m_topicTableBox)
        return DBTable_analiztema;
    return current;
}

void StatisticsPage::placeContent(int tab)
{
    // Any tab other than 1 is treated as tab 0.
    QWidget* page = m_tabPages[tab == 1 ? 1 : 0];
    // The panel moves only when it is not already on this page: it leaves the other page's layout
    // and joins this one, which reparents it.
    if (page->layout()->indexOf(m_content) < 0) {
        m_tabPages[tab == 1 ? 0 : 1]->layout()->removeWidget(m_content);
        page->layout()->addWidget(m_content);
        // Moved to another parent, the panel left its place in the Tab order.
        setTabOrder();
    }
    // A reparented widget is hidden, so it is shown again.
    m_content->show();
}

QString StatisticsPage::chartSubtitle() const
{
    // Empty before the first count; afterwards the counted text, followed by the filters after ";
    // " when there are any.
    if (!m_shown)
        return {};
    QString subtitle = countedText(*m_shown);
    const QString filters = filtersText(*m_shown);
    if (!filters.isEmpty())
        subtitle += QStringLiteral("; ") + filters;
    return subtitle;
}

void StatisticsPage::updateCharts()
{
    BlockChartOptions options;
    options.shares = cb_chart_shares->isChecked();
    options.labels = cb_chart_labels->isChecked();
    options.subtitle = chartSubtitle();
    // Without the charts module DBChart_analiz is the fallback label, so only the topic chart is
    // filled.
    if (ChartsModule* module = charts())
        module->fillBlockChart(DBChart_analiz, blockChartData(*m_tables, options));
    DBChart_analiztema->setRows(topicChartRows(*m_tables), tabTitle(1), chartSubtitle());
    // The footers are repainted because their totals are read from the tables.
    m_blockFooter->update();
    m_topicFooter->update();
}

QString StatisticsPage::staleText()
{
    return QStringLiteral("Отметки или условия изменились после подсчёта: на экране прежние числа. "
                          "Нажмите «Показать», чтобы пересчитать.");
}

QString StatisticsPage::cancelledText() { return QStringLiteral("Подсчёт отменён: на экране прежние числа."); }

QString StatisticsPage::incompleteText() { return QStringLiteral("Подсчёт прерван ошибкой: числа неполные."); }

void StatisticsPage::updateShown()
{
    QList<HeadlineLabel::Line> lines;
    QStringList warnings;
    // The headline is built as lines; the third field marks a line as a warning.
    if (!m_shown) {
        // Until the first count: the list is ticked and waits for the button.
        const bool any = m_selection->hasChecked();
        const bool common = m_mode == StatsMode::Common;
        lines.append({QStringLiteral("Нажмите «Показать»"),
                      any ? (common ? QStringLiteral(", чтобы подсчитать статистику отмеченных педагогов.")
                                    : QStringLiteral(", чтобы подсчитать статистику отмеченных собеседований."))
                          : (common ? QStringLiteral(", отметив педагогов в списке.")
                                    : QStringLiteral(", отметив собеседования в списке.")),
                      false});
    } else {
        QString rest;
        const QString filters = filtersText(*m_shown);
        if (!filters.isEmpty())
            rest += QStringLiteral("; ") + filters;
        if (m_shown->when.isValid())
            rest += QStringLiteral(" (подсчёт в %1)").arg(m_shown->when.toString(QStringLiteral("HH:mm")));
        lines.append({countedText(*m_shown), rest, false});
        // The second line tells what the current tab shows: the top-N topics with their ties, or
        // the chosen main blocks.
        if (tb_analiz->currentIndex() == 1)
            lines.append({QString(),
                          topicsShownText(StatisticsTables::topNLimit(m_tables->topNIndex()),
                                          int(m_tables->shownTopics().size()), m_tables->topicsChosen(),
                                          m_tables->topicsTiedLeft()),
                          false});
        else
            lines.append({QString(), blocksShownText(ccb_data_view->checkedTexts()), false});
        if (!m_shown->complete)
            warnings.append(incompleteText());
    }
    // A cancelled count is reported even before any count has completed.
    if (m_cancelled)
        warnings.append(cancelledText());
    const bool stale = isStale();
    if (stale)
        warnings.append(staleText());
    if (!warnings.isEmpty())
        lines.append({QString(), warnings.join(u' '), true});
    lab_analiz_shown->setLines(lines);
    // "Показать" stands out while the numbers are out of date.
    QFont font = BAnaliz_run->font();
    // The run button is bold exactly while the numbers are out of date.
    font.setBold(stale);
    BAnaliz_run->setFont(font);
}

// ---------------------------------------------------------------- export

void StatisticsPage::BExportClick()
{
    if (!m_tables->built()) {
        showMessage(QStringLiteral("Данных не обнаружено!"), MsgKind::Warning);
        return;
    }
    const int tab = tb_analiz->currentIndex();
    const bool table = rb_table->isChecked();
    const QString folder = m_form.state().programFolder;
    // Without the charts module there is no block chart to save.
    if (!table && tab == 0 && !m_hasBlockChart) {
        showMessage(chartsUnavailableText(), MsgKind::Error);
        return;
    }

    SaveFileRequest request;
    request.parent = m_form.hostWidget();
    request.title = QStringLiteral("Сохранить как");
    // The base name comes from the tab and today's date, taken from m_clock.
    const QString base = exportBaseName(tab, m_clock().date());
    // In the folder of the last export, else the program folder.
    const QString start = saveFolder(SaveKind::Export, folder);
    if (table) {
        request.filters = {workbookFilter()};
        request.path = freeExportPath(start, base, QStringLiteral("xls"));
    } else {
        request.filters = {pictureFilter("PNG"), pictureFilter("BMP")};
        request.path = freeExportPath(start, base, QStringLiteral("png"));
    }
    // The first filter is preselected: the workbook, or PNG for pictures.
    request.selectedFilter = request.filters.first();
    const SaveFileChoice choice = saveFileDialog(request);
    // An empty path means the dialog was cancelled.
    if (choice.path.isEmpty())
        return;

    // The format follows the name's extension, or else the filter chosen.
    QString path = choice.path;
    // For example, "x.bmp" is saved as BMP; "x" with the BMP filter becomes "x.bmp"; and for a
    // table, "x.txt" becomes "x.txt.xls".
    const QString suffix = QFileInfo(path).suffix().toLower();
    const char* format = "PNG";
    if (table) {
        if (suffix != u"xls")
            path += QStringLiteral(".xls");
    } else if (suffix == u"bmp") {
        format = "BMP";
    } else if (suffix != u"png") {
        format = choice.filter == pictureFilter("BMP") ? "BMP" : "PNG";
        path += qstrcmp(format, "BMP") == 0 ? QStringLiteral(".bmp") : QStringLiteral(".png");
    }
    // Kept for the failure message, which names the file alone.
    const QString fileName = QFileInfo(path).fileName();
    // A path that outputIntoProgramDataText refuses is not written.
    if (const QString refusal = outputIntoProgramDataText(path, folder); !refusal.isEmpty()) {
        showMessage(refusal, MsgKind::Warning);
        return;
    }

    QString failure;
    bool written = false;
    {
        // The views stay locked for the whole write and for the question asked after it.
        const BusyViews busy(lockedViews());
        try {
            if (table) {
                QTableView* view = tab == 1 ? DBTable_analiztema : DBTable_analiz;
                const QList<int> columns = visibleColumns(view);
                xls::Sheet sheet = sheetFromModel(*view->model(), columns, tb_analiz->tabText(tab));
                const QString shown = tab == 1 ? topicsShownText(StatisticsTables::topNLimit(m_tables->topNIndex()),
                                                                 int(m_tables->shownTopics().size()),
                                                                 m_tables->topicsChosen(), m_tables->topicsTiedLeft())
                                               : blocksShownText(ccb_data_view->checkedTexts());
                // Before any count the title is built from a default ShownState.
                sheet.title = titleBlock(tabTitle(tab), m_shown.value_or(ShownState()), shown);
                sheet.totals = totalsRow(*m_tables, tab, columns);
                failure = xls::writeWorkbook(path, sheet);
            } else {
                // Pending layouts are applied first, so the picture shows the latest data.
                settleCharts();
                if (tab == 1) {
                    failure = writePicture(chartPicture(DBChart_analiztema, 2), path, format);
                } else {
                    // Made for a file: the blocks named under the chart.
                    BlockChartOptions options;
                    options.shares = cb_chart_shares->isChecked();
                    options.labels = cb_chart_labels->isChecked();
                    options.subtitle = chartSubtitle();
                    // The block picture is drawn at the on-screen chart's size, twice over, with
                    // the key under it.
                    failure = writePicture(blockChartPicture(*m_tables, options, DBChart_analiz->size(), 2), path,
                                           format);
                }
            }
            written = failure.isEmpty();
            if (written)
                rememberSaveFolder(SaveKind::Export, path);
        } catch (const std::bad_alloc&) {
            // Running out of memory is reported in words; any other exception leaves written false
            // with whatever failure text was set.
            failure = QStringLiteral("Недостаточно памяти");
        } catch (...) {
            written = false;
        }
        // Asked before the views and the cursor are released.
        if (written
            && showMessage(exportDoneQuestion(path, folder, m_form.state().perUserProgramFolder), MsgKind::Confirmation,
                           Buttons::YesNo)
                   == Answer::Yes)
            shellOpen(QUrl::fromLocalFile(path));
    }
    // The failure is reported after the views and the cursor are released.
    if (!written)
        showMessage(exportFailedText(fileName, failure), MsgKind::Error);
}

} // namespace limentor
