/*
 * Builds the statistics page's report controls on the page host's bar and produces the report
 * documents. The constructor puts the two buttons, the "без фамилий" check and the scope label in
 * front of the export button and wires the buttons to their handlers. setMode then shows the check
 * in common mode and the scope label in personal mode. Both handlers go through reportFor: common
 * mode counts the page's current query afresh under the busy cursor and builds the district
 * report, and personal mode builds the report of the current teacher file. Every date comes from
 * m_today, which tests replace.
 */
#include "StatisticsReport.h"

#include "StatisticsPage.h"
#include "data/ReferenceLists.h"
#include "reports/ReportBuilder.h"
#include "reports/ReportWriter.h"
#include "statistics/StatisticsQuery.h"
#include "statistics/StatisticsTables.h"
#include "ui/reports/ReportSaving.h"
#include "ui/widgets/Busy.h"
#include "ui/widgets/PageHost.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <exception>

namespace limentor {

StatisticsReport::StatisticsReport(StatisticsPage& page, PageHost& form)
    : QObject(&page), m_page(page), m_form(form), m_today([] { return QDate::currentDate(); })
{
    // The report's buttons on the page's bar, before the export.
    QWidget* bar = form.pnl_analiz;
    BAnaliz_report = new QPushButton(QStringLiteral("Отчёт…"), bar);
    BAnaliz_report->setObjectName(QStringLiteral("BAnaliz_report"));
    BAnaliz_report->setToolTip(QStringLiteral("Отчёт для района в формате Word (.docx) или PDF"));
    BAnaliz_report_print = new QPushButton(QStringLiteral("Печать отчёта…"), bar);
    BAnaliz_report_print->setObjectName(QStringLiteral("BAnaliz_report_print"));
    BAnaliz_report_print->setToolTip(QStringLiteral("Просмотр отчёта перед печатью и печать"));
    cb_report_anonymous = new QCheckBox(QStringLiteral("без фамилий"), bar);
    cb_report_anonymous->setObjectName(QStringLiteral("cb_report_anonymous"));
    cb_report_anonymous->setToolTip(QStringLiteral("Отчёт без имён педагогов: для передачи за пределы школы"));
    // The teacher's report does not follow the list's ticks: said where the
    // button is, not only in its hint.
    lab_report_scope = new QLabel(scopeText(), bar);
    lab_report_scope->setObjectName(QStringLiteral("lab_report_scope"));
    lab_report_scope->setWordWrap(true);
    lab_report_scope->setToolTip(QStringLiteral("Отчёт педагога охватывает все его завершённые собеседования, "
                                                "какие бы ни были отмечены в списке, и любой период"));
    QFont small = lab_report_scope->font();
    small.setPixelSize(12);
    lab_report_scope->setFont(small);
    // Two lines in the bar's height.
    lab_report_scope->setMinimumWidth(QFontMetrics(small).horizontalAdvance(scopeText()) / 2 + 24);
    // Hidden until setMode switches to personal mode.
    lab_report_scope->hide();
    // The widgets get a place only when the bar's layout is a horizontal box.
    if (auto* layout = qobject_cast<QHBoxLayout*>(bar->layout())) {
        // indexOf gives -1 when BExport is not in the layout, and qMax turns that into 0. Each
        // insert at the same index pushes the earlier ones right, so the bar reads: check, scope
        // label, report, print, export.
        const int at = qMax(0, layout->indexOf(form.BExport));
        layout->insertWidget(at, BAnaliz_report_print);
        layout->insertWidget(at, BAnaliz_report);
        layout->insertWidget(at, lab_report_scope);
        layout->insertWidget(at, cb_report_anonymous);
    }

    connect(BAnaliz_report, &QPushButton::clicked, this, [this] { BAnaliz_reportClick(); });
    connect(BAnaliz_report_print, &QPushButton::clicked, this, [this] { BAnaliz_report_printClick(); });
}

void StatisticsReport::setMode(StatsMode mode)
{
    // Personal mode makes the report of the teacher on show, which names them.
    const bool common = mode == StatsMode::Common;
    BAnaliz_report->setToolTip(common ? QStringLiteral("Отчёт для района в формате Word (.docx) или PDF")
                                      : QStringLiteral("Отчёт педагога в формате Word (.docx) или PDF"));
    // Disabled as well as hidden, so the check cannot be changed while it does not apply.
    cb_report_anonymous->setEnabled(common);
    cb_report_anonymous->setVisible(common);
    cb_report_anonymous->setStatusTip(common ? QString() : QStringLiteral("Отчёт педагога называет педагога"));
    lab_report_scope->setVisible(!common);
}

QString StatisticsReport::scopeText()
{
    return QStringLiteral("Отчёт педагога — по всем его завершённым собеседованиям, без учёта отметок");
}

std::optional<report::Document> StatisticsReport::reportFor(StatsMode mode)
{
    if (mode == StatsMode::Common)
        return districtReport();
    return teacherReport();
}

std::optional<report::Document> StatisticsReport::teacherReport()
{
    return makeTeacherReport(m_form.state().programFolder, m_form.state().currentTeacherFile, m_today());
}

std::optional<report::Document> StatisticsReport::districtReport()
{
    const QString folder = m_form.state().programFolder;
    const StatisticsQuery query = m_page.query();
    // The setup starts from the query; the date, folder, anonymity and area are then set on top of
    // it.
    report::ReportSetup setup = report::reportSetup(query);
    setup.made = m_today();
    setup.folders = {folder};
    setup.anonymous = cb_report_anonymous->isChecked();
    // The area is set only when the site configuration can be read; otherwise it stays as
    // reportSetup left it.
    if (const std::optional<SiteConfig> site = readSiteConfig(folder))
        setup.area = site->area;

    // With nothing ticked, the count is made outside runBusy only for what it shows the user; its
    // result is dropped and there is no report.
    if (!query.anyChecked()) {
        report::countForReport(folder, query); // its message, with the normal cursor
        return std::nullopt;
    }
    std::unique_ptr<StatisticsTables> counted;
    // The window keeps repainting; the user's input waits for the count.
    if (const std::exception_ptr failure =
            runBusy([&] { counted = report::countForReport(folder, query, 0, repaintWhileCounting); }))
        std::rethrow_exception(failure);
    // A null result means the count did not complete, so there is no report.
    if (!counted)
        return std::nullopt;
    return report::districtReport(setup, {counted.get()});
}

void StatisticsReport::BAnaliz_reportClick()
{
    const StatsMode mode = m_page.mode();
    // Only common mode checks the period, because the teacher's report covers any period.
    if (mode == StatsMode::Common && !m_page.checkPeriod())
        return;
    // The district file is named by the date, the teacher's by the teacher file and the date.
    const QString name = mode == StatsMode::Common ? districtReportFileName(m_today())
                                                   : teacherReportFileName(m_form.state().currentTeacherFile, m_today());
    // saveReportAs gets a callback rather than a document, with the mode fixed when the button is
    // clicked.
    saveReportAs(m_form.hostWidget(), m_form.state().programFolder, name, [&] { return reportFor(mode); });
}

void StatisticsReport::BAnaliz_report_printClick()
{
    if (m_page.mode() == StatsMode::Common && !m_page.checkPeriod())
        return;
    // The preview opens only when a report was made.
    if (const std::optional<report::Document> doc = reportFor(m_page.mode()))
        previewReport(m_form.hostWidget(), *doc);
}

} // namespace limentor
