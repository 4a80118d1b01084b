#include "StatisticsPage.h"

#include "ComboBox.h"
#include "InfoPage.h"
#include "MainForm.h"
#include "Platform.h"
#include "ResultsPage.h"
#include "StatisticsReport.h"
#include "StatisticsViews.h"
#include "data/TeacherRegister.h"
#include "formats/XlsWriter.h"
#include "shell/Messages.h"
#include "statistics/SelectionList.h"
#include "statistics/StatisticsExport.h"
#include "statistics/StatisticsTables.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

#include <exception>
#include <new>

namespace limentor {

namespace {

constexpr int ListWidth = 185;
constexpr int IconButtonSize = 30;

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

QChartView* chartView(QWidget* parent, const char* name)
{
    auto* chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    auto* view = new QChartView(chart, parent);
    view->setObjectName(QString::fromLatin1(name));
    view->setRenderHint(QPainter::Antialiasing);
    return view;
}

// The busy cursor and views locked against redrawing for the life of the
// object, released whatever ends the operation.
class BusyViews {
public:
    explicit BusyViews(const QList<QWidget*>& views) : m_views(views)
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        for (QWidget* v : m_views)
            v->setUpdatesEnabled(false);
    }
    ~BusyViews()
    {
        for (QWidget* v : m_views)
            v->setUpdatesEnabled(true);
        QApplication::restoreOverrideCursor();
    }
    BusyViews(const BusyViews&) = delete;
    BusyViews& operator=(const BusyViews&) = delete;

private:
    QList<QWidget*> m_views;
};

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

} // namespace

StatisticsPage::StatisticsPage(TMainForm& form)
    : QObject(&form), m_form(form), m_clock([] { return QDateTime::currentDateTime(); })
{
    m_selection = new SelectionList(this);
    m_tables = new StatisticsTables(form.state().programFolder, this);
    // While the files are counted the window keeps repainting (the views
    // stay locked); the user's clicks and keys wait until the count is done.
    m_tables->setProgressHook([] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
    // While another copy of the program holds the register, the busy cursor.
    m_registerLock.onWait = [](bool waiting) {
        if (waiting)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };

    QWidget* area = form.workArea(Page::Analiz);
    auto* layout = new QHBoxLayout(area);
    layout->setContentsMargins(4, 0, 4, 4);
    layout->setSpacing(6);
    buildList(area);
    buildData(area);
    layout->addWidget(gb_rezults);
    layout->addWidget(tb_analiz, 1);
    layout->addStretch(0);
    // The period goes under the list, above the common mode's own controls.
    m_report = new StatisticsReport(*this, form);
    if (auto* box = qobject_cast<QVBoxLayout*>(gb_rezults->layout()))
        box->insertWidget(box->indexOf(pnl_analiz_rez_bottom), m_report->pnl_analiz_period);
    connectControls();
}

StatisticsPage::~StatisticsPage() = default;

void StatisticsPage::buildList(QWidget* area)
{
    gb_rezults = new QGroupBox(QStringLiteral("Педагоги:"), area);
    gb_rezults->setObjectName(QStringLiteral("gb_rezults"));
    gb_rezults->setFixedWidth(ListWidth);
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

    chl_rezults = new QListView(gb_rezults);
    chl_rezults->setObjectName(QStringLiteral("chl_rezults"));
    chl_rezults->setModel(m_selection);
    chl_rezults->setSelectionMode(QAbstractItemView::SingleSelection);
    chl_rezults->setEditTriggers(QAbstractItemView::NoEditTriggers);
    chl_rezults->setUniformItemSizes(true);
    chl_rezults->setItemDelegate(new EntryDelegate(chl_rezults));
    // An entry too long is cut in place (the delegate keeps its school
    // number), never scrolled to sideways.
    chl_rezults->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    pnl_analiz_rez_bottom = panel(gb_rezults, "pnl_analiz_rez_bottom");
    combo_analiz_school = new ComboBox(pnl_analiz_rez_bottom);
    combo_analiz_school->setObjectName(QStringLiteral("combo_analiz_school"));
    combo_analiz_school->setEditable(false);
    combo_analiz_school->setMinimumContentsLength(4);
    combo_analiz_school->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    BAnaliz_ref = iconButton(pnl_analiz_rez_bottom, "BAnaliz_ref", QStyle::SP_BrowserReload,
                             QStringLiteral("Обновить сипсок"));
    cb_analiz_actual = new QCheckBox(QStringLiteral("Только актуальные"), pnl_analiz_rez_bottom);
    cb_analiz_actual->setObjectName(QStringLiteral("cb_analiz_actual"));
    cb_analiz_actual->setChecked(true);
    BAnaliz_all = iconButton(pnl_analiz_rez_bottom, "BAnaliz_all", QStyle::SP_DialogApplyButton,
                             QStringLiteral("Выбрать все"));
    BAnaliz_none = iconButton(pnl_analiz_rez_bottom, "BAnaliz_none", QStyle::SP_DialogCancelButton,
                              QStringLiteral("Снять все"));
    BAnaliz_add = iconButton(pnl_analiz_rez_bottom, "BAnaliz_add", QStyle::SP_FileDialogNewFolder,
                             QStringLiteral("Добавить новые результаты"));
    BAnanliz_del = iconButton(pnl_analiz_rez_bottom, "BAnanliz_del", QStyle::SP_TrashIcon,
                              QStringLiteral("Удалить выбранные результаты"));

    auto* bottom = new QVBoxLayout(pnl_analiz_rez_bottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(4);
    auto* schoolRow = new QHBoxLayout;
    schoolRow->addWidget(combo_analiz_school, 1);
    schoolRow->addWidget(BAnaliz_ref);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BAnaliz_all);
    buttons->addWidget(BAnaliz_none);
    buttons->addStretch(1);
    buttons->addWidget(BAnaliz_add);
    buttons->addWidget(BAnanliz_del);
    bottom->addLayout(schoolRow);
    bottom->addWidget(cb_analiz_actual);
    bottom->addLayout(buttons);

    box->addWidget(pnl_analiz_rez_top);
    box->addWidget(chl_rezults, 1);
    box->addWidget(pnl_analiz_rez_bottom);
}

void StatisticsPage::buildData(QWidget* area)
{
    tb_analiz = new QTabWidget(area);
    tb_analiz->setObjectName(QStringLiteral("tb_analiz"));
    const QString captions[] = {QStringLiteral("Блоки собеседования"), QStringLiteral("Темы для переподготовки")};
    for (int i = 0; i < 2; ++i) {
        m_tabPages[i] = new QWidget(tb_analiz);
        auto* l = new QVBoxLayout(m_tabPages[i]);
        l->setContentsMargins(0, 0, 0, 0);
        tb_analiz->addTab(m_tabPages[i], captions[i]);
    }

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
    ccb_data_view = new CheckComboBox(pnl_analiz_data);
    ccb_data_view->setObjectName(QStringLiteral("ccb_data_view"));
    ccb_data_view->setModel(m_tables->mainBlockModel());
    ccb_data_view->setMinimumWidth(150);
    ccb_data_view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    cb_data_view = new ComboBox(pnl_analiz_data);
    cb_data_view->setObjectName(QStringLiteral("cb_data_view"));
    cb_data_view->setEditable(false);
    cb_data_view->addItems(StatisticsTables::topNCaptions());
    cb_data_view->setMinimumWidth(150);
    cb_data_view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    cb_data_view->hide();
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

    grid_analiz = new QStackedWidget(m_content);
    grid_analiz->setObjectName(QStringLiteral("grid_analiz"));

    const auto tableBox = [this](QTableView*& view, TableFooter*& footer, const char* name,
                                 TableFooter::TextOf textOf) {
        auto* boxWidget = new QWidget(grid_analiz);
        auto* l = new QVBoxLayout(boxWidget);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(0);
        view = tableView(boxWidget, name);
        footer = new TableFooter(view, std::move(textOf), boxWidget);
        l->addWidget(view, 1);
        l->addWidget(footer);
        return boxWidget;
    };

    m_blockTableBox = tableBox(DBTable_analiz, m_blockFooter, "DBTable_analiz", [this](int column) {
        if (column < Rez1Column || column > Rez3Column)
            return QString();
        return QString::number(m_tables->blockSums()[column - Rez1Column]);
    });
    DBTable_analiz->setModel(m_tables->blockModel());
    QHeaderView* bh = DBTable_analiz->horizontalHeader();
    bh->setSectionsClickable(false);
    bh->setMinimumSectionSize(30);
    bh->setSectionResizeMode(BlockNumberColumn, QHeaderView::Fixed);
    bh->resizeSection(BlockNumberColumn, 50);
    bh->setSectionResizeMode(BlockNameColumn, QHeaderView::Stretch);
    for (int c = Rez1Column; c <= Rez3Column; ++c) {
        bh->setSectionResizeMode(c, QHeaderView::Fixed);
        bh->resizeSection(c, 90);
    }

    m_topicTableBox = tableBox(DBTable_analiztema, m_topicFooter, "DBTable_analiztema", [this](int column) {
        return column == TopicCountColumn ? QString::number(m_tables->topicSum()) : QString();
    });
    // Sorting by a header click orders this view only, never the table.
    m_topicSort = new QSortFilterProxyModel(this);
    m_topicSort->setSourceModel(m_tables->topicModel());
    m_topicSort->setSortLocaleAware(true);
    DBTable_analiztema->setModel(m_topicSort);
    QHeaderView* th = DBTable_analiztema->horizontalHeader();
    th->setSortIndicator(-1, Qt::AscendingOrder);
    th->setSortIndicatorClearable(true);
    DBTable_analiztema->setSortingEnabled(true);
    DBTable_analiztema->setColumnHidden(TopicIdColumn, true);
    th->setSectionResizeMode(TopicNameColumn, QHeaderView::Stretch);
    th->setSectionResizeMode(TopicCountColumn, QHeaderView::Fixed);
    th->resizeSection(TopicCountColumn, 80);
    DBTable_analiztema->setMinimumWidth(400 + 80 + 4);

    DBChart_analiz = chartView(grid_analiz, "DBChart_analiz");
    DBChart_analiztema = chartView(grid_analiz, "DBChart_analiztema");

    grid_analiz->addWidget(m_blockTableBox);
    grid_analiz->addWidget(DBChart_analiz);
    grid_analiz->addWidget(m_topicTableBox);
    grid_analiz->addWidget(DBChart_analiztema);
    grid_analiz->setCurrentWidget(DBChart_analiz);

    content->addWidget(pnl_analiz_data);
    content->addWidget(grid_analiz, 1);
    placeContent(0);
    tb_analiz->hide();
    updateCharts();
}

void StatisticsPage::connectControls()
{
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
    connect(cb_analiz_actual, &QCheckBox::toggled, this,
            [this] { guarded([this] { m_form.info()->nomerPropertiesChange(); }); });

    connect(chl_rezults->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { m_selection->setFocused(current.isValid() ? current.row() : -1); });
    connect(m_selection, &SelectionList::focusedChanged, this, [this](int row) { syncFocusToView(row); });
    connect(m_tables, &StatisticsTables::changed, this, [this] { updateCharts(); });
}

void StatisticsPage::syncFocusToView(int row)
{
    QItemSelectionModel* sm = chl_rezults->selectionModel();
    const QModelIndex index = row >= 0 ? m_selection->index(row) : QModelIndex();
    if (sm->currentIndex() == index)
        return;
    if (index.isValid())
        sm->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    else {
        sm->clearSelection();
        sm->clearCurrentIndex();
    }
}

void StatisticsPage::setSchoolList(const QStringList& schools)
{
    combo_analiz_school->clear();
    combo_analiz_school->addItem(QStringLiteral("Все"));
    combo_analiz_school->addItems(schools);
}

void StatisticsPage::setSchoolText(const QString& school)
{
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

SchoolFilter StatisticsPage::schoolFilter() const
{
    return {combo_analiz_school->currentIndex() == 0, combo_analiz_school->currentText()};
}

QList<QWidget*> StatisticsPage::lockedViews() const
{
    return {DBTable_analiz, DBChart_analiz, DBTable_analiztema, DBChart_analiztema};
}

// ---------------------------------------------------------------- list

void StatisticsPage::refreshList()
{
    refreshSelection(*m_selection, m_mode, m_form.state().programFolder, m_form.state().currentTeacherFile,
                     schoolFilter());
}

void StatisticsPage::setMode(StatsMode mode)
{
    m_mode = mode;
    const bool common = mode == StatsMode::Common;
    pnl_analiz_rez_bottom->setVisible(common);
    BAnaliz_view->setVisible(common);
    (common ? m_form.rb_common : m_form.rb_personal)->setChecked(true);
    gb_rezults->setTitle(common ? QStringLiteral("Педагоги:") : QStringLiteral("Результаты:"));
    m_report->setMode(mode);
    refreshList();
}

void StatisticsPage::rb_personalClick(QObject* sender)
{
    setMode(sender == m_form.rb_personal ? StatsMode::Personal : StatsMode::Common);
}

void StatisticsPage::BAnaliz_refClick() { refreshList(); }

void StatisticsPage::BAnaliz_allClick(QObject* sender) { m_selection->setAllChecked(sender == BAnaliz_all); }

void StatisticsPage::BAnaliz_addClick()
{
    addToRegister(*m_selection, m_form.state().programFolder, schoolFilter(), [this] {
        OpenFileRequest request;
        request.parent = &m_form;
        request.title = teacherFileDialogTitle();
        request.filter = teacherFileFilter();
        return openFileDialog(request);
    }, m_registerLock);
}

void StatisticsPage::BAnanliz_delClick()
{
    deleteFocused(*m_selection, m_form.state().programFolder, schoolFilter(), m_registerLock);
}

void StatisticsPage::BAnaliz_viewClick()
{
    const QString copy = detailedViewFile(*m_selection, m_form.state().programFolder);
    if (copy.isEmpty())
        return;
    // The copy stays the current teacher file, also for saving the plan.
    m_form.state().currentTeacherFile = copy;
    if (!QFileInfo(copy).isFile()) {
        showMessage(statstext::teacherFileMissing(), MsgKind::Error);
        return;
    }
    m_form.results()->enterResults(PageOrigin::Statistics);
}

// ---------------------------------------------------------------- entering

void StatisticsPage::BAnalizClick()
{
    guarded([this] {
        const bool registerExists = TeacherRegister(m_form.state().programFolder).exists();
        const bool fileOpened = m_form.info()->resultsShown();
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

        if (!m_tables->AnalizLoad())
            return;
        cb_data_view->setCurrentIndex(m_tables->topNIndex());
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

        tb_analiz->hide();
        m_form.BExport->hide();
        m_form.switchPage(Page::Analiz);
    });
}

// ---------------------------------------------------------------- computing

void StatisticsPage::BAnaliz_runClick()
{
    CalcRequest request;
    request.mode = m_mode;
    request.entries = m_selection->entries();
    request.onlyCurrent = cb_analiz_actual->isChecked();
    request.currentTeacherFile = m_form.state().currentTeacherFile;
    request.tab = tb_analiz->currentIndex();
    request.period = m_report->period();
    m_tables->setTopNIndex(cb_data_view->currentIndex());
    if (!m_report->checkPeriod())
        return;

    if (!m_selection->hasChecked()) {
        m_tables->AnalizCalc(request); // its message, with the normal cursor
        return;
    }
    bool completed = false;
    std::exception_ptr failure;
    {
        const BusyViews busy(lockedViews());
        try {
            completed = m_tables->AnalizCalc(request);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // Reported once the views and the cursor are released.
    if (failure)
        std::rethrow_exception(failure);
    if (completed) {
        tb_analiz->show();
        m_form.BExport->show();
    }
}

void StatisticsPage::tb_analizChange(int index)
{
    placeContent(index);
    ccb_data_view->hide();
    cb_data_view->hide();
    (index == 0 ? static_cast<QWidget*>(ccb_data_view) : cb_data_view)->show();
    showViewFor(index);
    m_tables->setTopNIndex(cb_data_view->currentIndex());
    m_tables->AnalizFilter(index);
}

void StatisticsPage::rb_graphClick(QObject*) { showViewFor(tb_analiz->currentIndex()); }

void StatisticsPage::BAnaliz_datarefClick()
{
    m_tables->setTopNIndex(cb_data_view->currentIndex());
    m_tables->AnalizFilter(tb_analiz->currentIndex());
}

void StatisticsPage::showViewFor(int tab)
{
    const bool chart = rb_graph->isChecked();
    QWidget* shown = tab == 1 ? (chart ? static_cast<QWidget*>(DBChart_analiztema) : m_topicTableBox)
                              : (chart ? static_cast<QWidget*>(DBChart_analiz) : m_blockTableBox);
    grid_analiz->setCurrentWidget(shown);
    m_form.BExport->setIcon(QApplication::style()->standardIcon(chart ? QStyle::SP_DesktopIcon
                                                                      : QStyle::SP_FileDialogDetailedView));
}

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
    QWidget* page = m_tabPages[tab == 1 ? 1 : 0];
    if (page->layout()->indexOf(m_content) < 0) {
        m_tabPages[tab == 1 ? 0 : 1]->layout()->removeWidget(m_content);
        page->layout()->addWidget(m_content);
    }
    m_content->show();
}

void StatisticsPage::updateCharts()
{
    fillBlockChart(DBChart_analiz->chart(), *m_tables);
    fillTopicChart(DBChart_analiztema->chart(), *m_tables);
    m_blockFooter->update();
    m_topicFooter->update();
}

// ---------------------------------------------------------------- export

void StatisticsPage::BExportClick()
{
    if (!m_tables->built()) {
        showMessage(QStringLiteral("Данных не обнаружено!"), MsgKind::Warning);
        return;
    }
    const int tab = tb_analiz->currentIndex();
    const QString folder = m_form.state().programFolder;
    QString fileName;
    QString failure;
    bool written = false;
    {
        const BusyViews busy(lockedViews());
        try {
            fileName = exportBaseName(m_clock());
            if (rb_table->isChecked()) {
                fileName += QStringLiteral(".xls");
                QTableView* view = tab == 1 ? DBTable_analiztema : DBTable_analiz;
                const xls::Sheet sheet = sheetFromModel(*view->model(), visibleColumns(view), tb_analiz->tabText(tab));
                failure = xls::writeWorkbook(QDir(folder).filePath(fileName), sheet);
            } else {
                fileName += QStringLiteral(".bmp");
                QChartView* view = tab == 1 ? DBChart_analiztema : DBChart_analiz;
                settleCharts();
                failure = writePicture(grabLocked(view).toImage(), QDir(folder).filePath(fileName), "BMP");
            }
            written = failure.isEmpty();
        } catch (const std::bad_alloc&) {
            failure = QStringLiteral("Недостаточно памяти");
        } catch (...) {
            written = false;
        }
        // Asked before the views and the cursor are released.
        if (written
            && showMessage(exportDoneQuestion(fileName, m_form.state().perUserProgramFolder ? folder : QString()),
                           MsgKind::Confirmation, Buttons::YesNo) == Answer::Yes)
            shellOpen(QUrl::fromLocalFile(QDir(folder).filePath(fileName)));
    }
    if (!written)
        showMessage(exportFailedText(fileName, failure), MsgKind::Error);
}

} // namespace limentor
