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
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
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
    if (auto* layout = qobject_cast<QHBoxLayout*>(bar->layout())) {
        const int at = qMax(0, layout->indexOf(form.BExport));
        layout->insertWidget(at, BAnaliz_report_print);
        layout->insertWidget(at, BAnaliz_report);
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
    cb_report_anonymous->setEnabled(common);
    cb_report_anonymous->setStatusTip(common ? QString() : QStringLiteral("Отчёт педагога называет педагога"));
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
    report::ReportSetup setup = report::reportSetup(query);
    setup.made = m_today();
    setup.folders = {folder};
    setup.anonymous = cb_report_anonymous->isChecked();
    if (const std::optional<SiteConfig> site = readSiteConfig(folder))
        setup.area = site->area;

    if (!query.anyChecked()) {
        report::countForReport(folder, query); // its message, with the normal cursor
        return std::nullopt;
    }
    std::unique_ptr<StatisticsTables> counted;
    // The window keeps repainting; the user's input waits for the count.
    if (const std::exception_ptr failure =
            runBusy([&] { counted = report::countForReport(folder, query, 0, repaintWhileCounting); }))
        std::rethrow_exception(failure);
    if (!counted)
        return std::nullopt;
    return report::districtReport(setup, {counted.get()});
}

void StatisticsReport::BAnaliz_reportClick()
{
    const StatsMode mode = m_page.mode();
    if (mode == StatsMode::Common && !m_page.checkPeriod())
        return;
    const QString date = m_today().toString(QStringLiteral("dd.MM.yyyy"));
    const QString name = mode == StatsMode::Common
                             ? QStringLiteral("Отчёт %1.docx").arg(date)
                             : teacherReportFileName(m_form.state().currentTeacherFile, m_today());
    saveReportAs(m_form.hostWidget(), m_form.state().programFolder, QDir(m_form.state().programFolder).filePath(name),
                 [&] { return reportFor(mode); });
}

void StatisticsReport::BAnaliz_report_printClick()
{
    if (m_page.mode() == StatsMode::Common && !m_page.checkPeriod())
        return;
    if (const std::optional<report::Document> doc = reportFor(m_page.mode()))
        previewReport(m_form.hostWidget(), *doc);
}

} // namespace limentor
