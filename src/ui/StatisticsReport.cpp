/*
 * Builds the date fields of the statistics period under the page's list and the two report buttons
 * on the page bar, then makes a report when a button is pressed and saves it or shows its preview.
 * Each click first checks the period in common mode. reportFor then makes either the district
 * report, counted from the page's ticks, its "only current" box, the period and the school combo,
 * or the teacher report for the current teacher file. The count runs under a busy cursor, and any
 * exception it throws is held until the cursor is back, then rethrown to the caller. m_today dates
 * both the report and its file name, so fixing it in tests fixes both.
 */
#include "StatisticsReport.h"

#include "DateEdit.h"
#include "PageHost.h"
#include "Platform.h"
#include "StatisticsPage.h"

#include "data/ReferenceLists.h"
#include "reports/ReportBuilder.h"
#include "reports/ReportWriter.h"
#include "ReportSaving.h"
#include "shell/Messages.h"
#include "statistics/SelectionList.h"
#include "statistics/StatisticsTables.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <exception>

namespace limentor {

// The clock defaults to today's date; setTodayForTests replaces it.
StatisticsReport::StatisticsReport(StatisticsPage& page, PageHost& form)
    : QObject(&page), m_page(page), m_form(form), m_today([] { return QDate::currentDate(); })
{
    // The period, under the list: both modes count by it.
    pnl_analiz_period = new QWidget(page.gb_rezults);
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
    // Row 0 holds the heading across both columns, and rows 1 and 2 pair each label with its date
    // field. Column 1 stretches, so the fields take the spare width.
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
    lab_report_scope->hide();
    // Each widget goes in at the same index and pushes the earlier ones right. The final order is
    // cb_report_anonymous, lab_report_scope, BAnaliz_report, BAnaliz_report_print, then BExport.
    // If BExport is not in the layout, indexOf gives -1 and qMax puts them at the start. A bar
    // without a horizontal layout gets none of them placed.
    if (auto* layout = qobject_cast<QHBoxLayout*>(bar->layout())) {
        const int at = qMax(0, layout->indexOf(form.BExport));
        layout->insertWidget(at, BAnaliz_report_print);
        layout->insertWidget(at, BAnaliz_report);
        layout->insertWidget(at, lab_report_scope);
        layout->insertWidget(at, cb_report_anonymous);
    }

    connect(BAnaliz_report, &QPushButton::clicked, this, [this] { BAnaliz_reportClick(); });
    connect(BAnaliz_report_print, &QPushButton::clicked, this, [this] { BAnaliz_report_printClick(); });
}

// The fields' dates as they stand, with no checking; an empty field gives an invalid date, which
// checkPeriod treats as an open end.
Period StatisticsReport::period() const { return {dt_analiz_from->date(), dt_analiz_to->date()}; }

// The anonymous box is both disabled and hidden in personal mode, since only districtReport reads
// it.
void StatisticsReport::setMode(StatsMode mode)
{
    // Personal mode makes the report of the teacher on show, which names them.
    const bool common = mode == StatsMode::Common;
    BAnaliz_report->setToolTip(common ? QStringLiteral("Отчёт для района в формате Word (.docx) или PDF")
                                      : QStringLiteral("Отчёт педагога в формате Word (.docx) или PDF"));
    cb_report_anonymous->setEnabled(common);
    cb_report_anonymous->setVisible(common);
    cb_report_anonymous->setStatusTip(common ? QString() : QStringLiteral("Отчёт педагога называет педагога"));
    lab_report_scope->setVisible(!common);
}

// Static so the constructor can measure the text when it sizes the label.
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

// The teacher report takes no ticks, period, school or anonymous flag: only the program folder,
// the current teacher file and today's date.
std::optional<report::Document> StatisticsReport::teacherReport()
{
    return makeTeacherReport(m_form.state().programFolder, m_form.state().currentTeacherFile, m_today());
}

std::optional<report::Document> StatisticsReport::districtReport()
{
    const QString folder = m_form.state().programFolder;
    CalcRequest request;
    request.mode = StatsMode::Common;
    request.entries = m_page.selection().entries();
    request.onlyCurrent = m_page.cb_analiz_actual->isChecked();
    request.period = period();

    report::ReportSetup setup;
    setup.made = m_today();
    setup.folders = {folder};
    setup.onlyCurrent = request.onlyCurrent;
    setup.period = request.period;
    setup.anonymous = cb_report_anonymous->isChecked();
    // Listed counts every entry in the list; chosen counts only the ticked ones, from the same
    // entries the count uses.
    setup.teachersListed = m_page.selection().count();
    setup.teachersChosen = 0;
    for (const SelectionEntry& e : request.entries)
        if (e.checked)
            ++setup.teachersChosen;
    // Index 0 of the school combo is "Все", so any other index means the list is filtered by the
    // school shown.
    if (m_page.combo_analiz_school->currentIndex() != 0) {
        setup.school = m_page.combo_analiz_school->currentText();
        setup.schoolFiltered = true;
    }
    if (const std::optional<SiteConfig> site = readSiteConfig(folder))
        setup.area = site->area;

    std::unique_ptr<StatisticsTables> counted;
    // With nothing ticked, countForReport is still called, outside the busy cursor, only so it
    // shows its message; its result is dropped and no report is made.
    if (setup.teachersChosen == 0) {
        report::countForReport(folder, request); // its message, with the normal cursor
        return std::nullopt;
    }
    // The exception is caught inside the block, so BusyCursor's destructor restores the cursor
    // before anything reports the failure.
    std::exception_ptr failure;
    {
        const BusyCursor busy;
        try {
            // The window keeps repainting; the user's input waits for the count.
            counted = report::countForReport(folder, request, 0, repaintWhileCounting);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // Reported once the cursor is back.
    if (failure)
        std::rethrow_exception(failure);
    // A null count means it did not complete, so there is no report.
    if (!counted)
        return std::nullopt;
    return report::districtReport(setup, {counted.get()});
}

bool StatisticsReport::checkPeriod() const
{
    const Period p = period();
    // The check fails only when both ends are set and reversed: "с" 10.05 with "по" 01.05 warns
    // and returns false, while an empty end always passes.
    if (p.from.isValid() && p.to.isValid() && p.from > p.to) {
        showMessage(QStringLiteral("Дата «с» позже даты «по»: в такой период не попадёт ни одно собеседование."),
                    MsgKind::Warning);
        return false;
    }
    return true;
}

// Personal mode skips the period check because the teacher report does not use the period.
void StatisticsReport::BAnaliz_reportClick()
{
    const StatsMode mode = m_page.mode();
    if (mode == StatsMode::Common && !checkPeriod())
        return;
    const QString name = mode == StatsMode::Common ? districtReportFileName(m_today())
                                                   : teacherReportFileName(m_form.state().currentTeacherFile, m_today());
    // The report is built through the lambda, not before the call, and the lambda captures mode by
    // reference.
    saveReportAs(m_form.hostWidget(), m_form.state().programFolder, name, [&] { return reportFor(mode); });
}

// Same check as the save button; the preview opens only when a document was made.
void StatisticsReport::BAnaliz_report_printClick()
{
    if (m_page.mode() == StatsMode::Common && !checkPeriod())
        return;
    if (const std::optional<report::Document> doc = reportFor(m_page.mode()))
        previewReport(m_form.hostWidget(), *doc);
}

} // namespace limentor
