#pragma once

#include "statistics/RegisterList.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>

#include <functional>

class QChartView;
class QComboBox;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QListView;
class QPushButton;
class QRadioButton;
class QSortFilterProxyModel;
class QStackedWidget;
class QTabWidget;
class QTableView;
class QWidget;

namespace limentor {

class CheckComboBox;
class SelectionList;
class StatisticsReport;
class StatisticsTables;
class TableFooter;
class TMainForm;

// The statistics page (page 3) with its bar pnl_analiz: the check list of
// interviews or registered teachers on the left, the block and topic counts
// as charts or tables on the right, and their export.
class StatisticsPage : public QObject {
    Q_OBJECT
public:
    explicit StatisticsPage(TMainForm& form);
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

    StatsMode mode() const { return m_mode; }
    SelectionList& selection() const { return *m_selection; }
    StatisticsTables& tables() const { return *m_tables; }
    // The period fields and the report.
    StatisticsReport& report() const { return *m_report; }
    // The view that grid_analiz shows: one of the two tables or charts.
    QWidget* shownView() const;
    TableFooter* blockFooter() const { return m_blockFooter; }
    TableFooter* topicFooter() const { return m_topicFooter; }

    // The clock that names the exports; tests fix it.
    void setClockForTests(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    // How add and delete wait for another copy of the program that holds
    // the register; tests shorten the wait.
    RegisterLockPolicy& registerLock() { return m_registerLock; }

    QComboBox* combo_analiz_school = nullptr;

    QGroupBox* gb_rezults = nullptr;
    QFrame* pnl_analiz_rez_top = nullptr;
    QPushButton* BAnaliz_view = nullptr;
    QPushButton* BAnaliz_run = nullptr;
    QListView* chl_rezults = nullptr;
    QFrame* pnl_analiz_rez_bottom = nullptr;
    QPushButton* BAnaliz_ref = nullptr;
    QCheckBox* cb_analiz_actual = nullptr;
    QPushButton* BAnaliz_all = nullptr;
    QPushButton* BAnaliz_none = nullptr;
    QPushButton* BAnaliz_add = nullptr;
    QPushButton* BAnanliz_del = nullptr;

    QTabWidget* tb_analiz = nullptr;
    QFrame* pnl_analiz_data = nullptr;
    QRadioButton* rb_graph = nullptr;
    QRadioButton* rb_table = nullptr;
    QLabel* lab_4_1 = nullptr;
    CheckComboBox* ccb_data_view = nullptr;
    QComboBox* cb_data_view = nullptr;
    QPushButton* BAnaliz_dataref = nullptr;
    QStackedWidget* grid_analiz = nullptr;
    QTableView* DBTable_analiz = nullptr;
    QChartView* DBChart_analiz = nullptr;
    QTableView* DBTable_analiztema = nullptr;
    QChartView* DBChart_analiztema = nullptr;

private:
    void buildList(QWidget* area);
    void buildData(QWidget* area);
    void connectControls();
    void setMode(StatsMode mode);
    void refreshList();
    SchoolFilter schoolFilter() const;
    void showViewFor(int tab);
    void placeContent(int tab);
    void updateCharts();
    void syncFocusToView(int row);
    QList<QWidget*> lockedViews() const;

    TMainForm& m_form;
    StatsMode m_mode = StatsMode::Common;
    SelectionList* m_selection = nullptr;
    StatisticsTables* m_tables = nullptr;
    StatisticsReport* m_report = nullptr;
    QSortFilterProxyModel* m_topicSort = nullptr;
    TableFooter* m_blockFooter = nullptr;
    TableFooter* m_topicFooter = nullptr;
    QWidget* m_content = nullptr;
    QWidget* m_blockTableBox = nullptr;
    QWidget* m_topicTableBox = nullptr;
    QWidget* m_tabPages[2] = {};
    std::function<QDateTime()> m_clock;
    RegisterLockPolicy m_registerLock;
};

} // namespace limentor
