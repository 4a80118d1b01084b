#pragma once

#include "statistics/CountDetails.h"
#include "statistics/RegisterList.h"

#include <QDate>
#include <QObject>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QWidget;

namespace limentor {

class DateEdit;
class StatisticsPage;
class PageHost;

namespace report {
struct Document;
}

// The statistics page's report: the period "с" and "по" that "Показать"
// counts by too, the button "Отчёт…" with its option "без фамилий", and the
// print preview. Common mode makes the district report, counted as "Показать"
// counts with the page's choices; personal mode the report of the teacher on
// show, which covers all of their finished interviews.
class StatisticsReport : public QObject {
    Q_OBJECT
public:
    StatisticsReport(StatisticsPage& page, PageHost& form);

    // The period of the date fields; unset while both are empty.
    Period period() const;
    // False, with a warning, when the period ends before it begins.
    bool checkPeriod() const;
    // The buttons follow the mode: "без фамилий" in common mode only.
    void setMode(StatsMode mode);

    void BAnaliz_reportClick();
    void BAnaliz_report_printClick();
    static QString scopeText();

    // The date the report is made; tests fix it.
    void setTodayForTests(std::function<QDate()> today) { m_today = std::move(today); }

    QWidget* pnl_analiz_period = nullptr;
    QLabel* lab_analiz_period = nullptr;
    DateEdit* dt_analiz_from = nullptr;
    DateEdit* dt_analiz_to = nullptr;
    QPushButton* BAnaliz_report = nullptr;
    QPushButton* BAnaliz_report_print = nullptr;
    QCheckBox* cb_report_anonymous = nullptr;
    // Personal mode: what the teacher's report covers, whatever is ticked.
    QLabel* lab_report_scope = nullptr;

private:
    // The report of the mode with the page's choices, counted now; none when
    // there is none or the count did not complete (its messages were shown).
    std::optional<report::Document> reportFor(StatsMode mode);
    std::optional<report::Document> districtReport();
    std::optional<report::Document> teacherReport();

    StatisticsPage& m_page;
    PageHost& m_form;
    std::function<QDate()> m_today;
};

} // namespace limentor
