#pragma once

#include "statistics/RegisterList.h"
#include "statistics/StatisticsQuery.h"
#include "statistics/StatisticsText.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

class QComboBox;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QRadioButton;
class QSortFilterProxyModel;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QTableView;
class QWidget;

namespace limentor {

class CheckCombo;
class DateEdit;
class ChartsModule;
class HeadlineLabel;
class SelectionFilter;
class SelectionList;
class StatisticsModels;
class StatisticsReport;
class StatisticsTables;
class TableFooter;
class TopicBarChart;
class PageHost;

// The statistics page (page 3) with its bar pnl_analiz: the check list of
// interviews or registered teachers on the left, the block and topic counts
// as charts or tables on the right, and their export.
//
// The display choices (main blocks, first N topics, chart or table, shares
// and labels) redraw the numbers already counted as soon as they change; the
// school and subject filters rebuild the list at once. What is counted (the
// query: the checks, "Только актуальные", the period, the mode) is counted
// only by "Показать": until then the page says that the numbers on show are
// out of date.
class StatisticsPage : public QObject {
    Q_OBJECT
public:
    explicit StatisticsPage(PageHost& form);
    ~StatisticsPage() override;

    // Start-up loading: "Все" first, then the school numbers of the lists file.
    void setSchoolList(const QStringList& schools);
    // The configured school; an empty text selects "Все", and a school the
    // list lacks is added to it and selected.
    void setSchoolText(const QString& school);

    // Entering the page from the information page.
    void BAnalizClick();

    // Event handlers (the sender decides where one handler serves two controls).
    void rb_personalClick(QObject* sender);
    void BAnaliz_refClick();
    void BAnaliz_allClick(QObject* sender);
    void BAnaliz_addClick();
    void BAnanliz_delClick();
    void BAnaliz_viewClick();
    void BAnaliz_runClick();
    void tb_analizChange(int index);
    void rb_graphClick(QObject* sender);
    void BAnaliz_datarefClick();
    void BExportClick();
    // A school or subject chosen: the list is rebuilt for it.
    void combo_analiz_schoolChange();

    // Back from the detailed view of a registered teacher to the statistics
    // as they were, with the current teacher file of before it again.
    void returnFromDetail();
    // The current teacher file and interview of before the detailed view
    // again, when it is left by another way (the results page's "В начало").
    void leaveDetail();
    // The list's width, kept with the window's geometry.
    int listWidth() const;

    StatsMode mode() const { return m_mode; }
    SelectionList& selection() const { return *m_selection; }
    SelectionFilter& listFilter() const { return *m_listFilter; }
    StatisticsTables& tables() const { return *m_tables; }
    StatisticsModels& models() const { return *m_models; }
    // The report's buttons.
    StatisticsReport& report() const { return *m_report; }
    // What a count would count now: the mode, the list's entries and their
    // checks, "Только актуальные", the period, the filters and the teacher file.
    StatisticsQuery query() const;
    // False, with a warning, when the period ends before it begins.
    bool checkPeriod() const;
    // The view that grid_analiz shows: one of the two tables or charts.
    QWidget* shownView() const;
    TableFooter* blockFooter() const { return m_blockFooter; }
    TableFooter* topicFooter() const { return m_topicFooter; }
    // The numbers on show were counted for another query than the controls
    // now describe (see StatisticsQuery::countsAlike).
    bool isStale() const;
    // What was counted for the numbers on show (none before a count).
    const std::optional<ShownState>& shownState() const { return m_shown; }
    // The widget that takes the focus when the page is entered.
    QWidget* firstFocus() const;

    // The clock that dates the counts and names the exports; tests fix it.
    void setClockForTests(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    // How long a count runs before its progress and "Отмена" show.
    void setProgressDelayForTests(int ms) { m_progressDelayMs = ms; }
    // How add and delete wait for another copy of the program that holds
    // the register; tests shorten the wait.
    RegisterLockPolicy& registerLock() { return m_registerLock; }

    static QString staleText();
    static QString cancelledText();
    static QString incompleteText();

    QComboBox* combo_analiz_school = nullptr;

    QSplitter* spl_analiz = nullptr;
    QGroupBox* gb_rezults = nullptr;
    QFrame* pnl_analiz_rez_top = nullptr;
    QPushButton* BAnaliz_view = nullptr;
    QPushButton* BAnaliz_run = nullptr;
    QLineEdit* ed_analiz_search = nullptr;
    QComboBox* combo_analiz_sort = nullptr;
    QListView* chl_rezults = nullptr;
    QFrame* pnl_analiz_checks = nullptr;
    QLabel* lab_analiz_checked = nullptr;
    // The period, under the list: both modes count by it.
    QWidget* pnl_analiz_period = nullptr;
    QLabel* lab_analiz_period = nullptr;
    DateEdit* dt_analiz_from = nullptr;
    DateEdit* dt_analiz_to = nullptr;
    QFrame* pnl_analiz_rez_bottom = nullptr;
    QPushButton* BAnaliz_ref = nullptr;
    QComboBox* combo_analiz_subject = nullptr;
    QCheckBox* cb_analiz_actual = nullptr;
    QPushButton* BAnaliz_all = nullptr;
    QPushButton* BAnaliz_none = nullptr;
    QPushButton* BAnaliz_add = nullptr;
    QPushButton* BAnanliz_del = nullptr;

    HeadlineLabel* lab_analiz_shown = nullptr;
    QTabWidget* tb_analiz = nullptr;
    QFrame* pnl_analiz_data = nullptr;
    QRadioButton* rb_graph = nullptr;
    QRadioButton* rb_table = nullptr;
    QLabel* lab_4_1 = nullptr;
    CheckCombo* ccb_data_view = nullptr;
    QComboBox* cb_data_view = nullptr;
    QPushButton* BAnaliz_dataref = nullptr;
    QFrame* pnl_analiz_chart = nullptr;
    QCheckBox* cb_chart_shares = nullptr;
    QCheckBox* cb_chart_labels = nullptr;
    QStackedWidget* grid_analiz = nullptr;
    QTableView* DBTable_analiz = nullptr;
    // The block chart of the charts module; where the module could not be
    // loaded, a label that says so.
    QWidget* DBChart_analiz = nullptr;
    QTableView* DBTable_analiztema = nullptr;
    TopicBarChart* DBChart_analiztema = nullptr;

private:
    void buildList(QWidget* area);
    void buildPeriod();
    void buildData(QWidget* area);
    void connectControls();
    void setTabOrder();
    void setMode(StatsMode mode);
    void refreshList(bool keepChecks = false);
    SchoolFilter schoolFilter() const;
    void setSubjects(const QStringList& subjects);
    void showViewFor(int tab);
    void placeContent(int tab);
    void applyDisplay(int tab);
    void updateCharts();
    void updateShown();
    void updateChecked();
    void syncFocusToView(int row);
    QList<QWidget*> lockedViews() const;
    QString chartSubtitle() const;

    PageHost& m_form;
    StatsMode m_mode = StatsMode::Common;
    SelectionList* m_selection = nullptr;
    SelectionFilter* m_listFilter = nullptr;
    StatisticsTables* m_tables = nullptr;
    StatisticsModels* m_models = nullptr;
    StatisticsReport* m_report = nullptr;
    QSortFilterProxyModel* m_topicSort = nullptr;
    TableFooter* m_blockFooter = nullptr;
    TableFooter* m_topicFooter = nullptr;
    QWidget* m_right = nullptr;
    QLabel* m_sortCaption = nullptr;
    QWidget* m_content = nullptr;
    QWidget* m_blockTableBox = nullptr;
    QWidget* m_topicTableBox = nullptr;
    QWidget* m_tabPages[2] = {};
    std::function<QDateTime()> m_clock;
    int m_progressDelayMs = 500;
    RegisterLockPolicy m_registerLock;

    bool m_entered = false;    // the page has been entered: the filters act on the list
    bool m_hasBlockChart = false; // the charts module draws DBChart_analiz
    ListInfo m_listInfo;
    std::optional<StatisticsQuery> m_counted; // what the numbers on show were counted for
    std::optional<ShownState> m_shown;
    bool m_cancelled = false;  // the last count was cancelled
    // The current teacher file and interview before the detailed view.
    struct BeforeDetail {
        QString teacherFile;
        int resultId = 0;
    };
    std::optional<BeforeDetail> m_beforeDetail;
};

} // namespace limentor
