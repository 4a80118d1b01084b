#pragma once

#include "statistics/RegisterList.h"

#include <QDate>
#include <QObject>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace limentor {

class StatisticsPage;
class PageHost;

namespace report {
struct Document;
}

// The statistics page's report: the button "Отчёт…" with its option "без
// фамилий", and the print preview. Common mode makes the district report,
// counted as "Показать" counts the page's query; personal mode the report of
// the teacher on show, which covers all of their finished interviews.
class StatisticsReport : public QObject {
    Q_OBJECT
public:
    StatisticsReport(StatisticsPage& page, PageHost& form);

    // The buttons follow the mode: "без фамилий" in common mode only.
    void setMode(StatsMode mode);

    void BAnaliz_reportClick();
    void BAnaliz_report_printClick();
    static QString scopeText();

    // The date the report is made; tests fix it.
    void setTodayForTests(std::function<QDate()> today) { m_today = std::move(today); }

    QPushButton* BAnaliz_report = nullptr;
    QPushButton* BAnaliz_report_print = nullptr;
    QCheckBox* cb_report_anonymous = nullptr;
    // Personal mode: what the teacher's report covers, whatever is ticked.
    QLabel* lab_report_scope = nullptr;

private:
    // The report of the mode with the page's query, counted now; none when
    // there is none or the count did not complete (its messages were shown).
    std::optional<report::Document> reportFor(StatsMode mode);
    std::optional<report::Document> districtReport();
    std::optional<report::Document> teacherReport();

    StatisticsPage& m_page;
    PageHost& m_form;
    std::function<QDate()> m_today;
};

} // namespace limentor
