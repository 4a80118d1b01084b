// Pictures of the pages for looking at their layout: the interview with its
// topics shown, the results page, and the statistics page with its charts,
// its table and its list, each at 1120x820, at 900x700 and at the size the
// window opens at on a wide screen.
//
//     limentor_layout_shots PROGRAM_FOLDER OUT_DIR
//
// PROGRAM_FOLDER needs a register with teachers (bench/make_program_folder.py
// writes one). Messages are answered Yes and printed instead of shown.

#include "Shots.h"

#include "statistics/SelectionList.h"
#include "ui/Application.h"
#include "ui/InterviewPage.h"
#include "ui/MainForm.h"
#include "ui/ResultsPage.h"
#include "ui/StatisticsPage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <cstdio>

using namespace limentor;

using test::shot;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    setUpApplication(app);
    const std::optional<test::ShotFolders> folders = test::shotFolders(argc, argv, "limentor_layout_shots");
    if (!folders)
        return 2;
    const QString folder = folders->program;
    const QString out = folders->out;

    for (const QSize size : {QSize(1120, 820), QSize(900, 700), TMainForm::preferredSize()}) {
        TMainForm form(folder);
        form.show();
        form.resize(size);
        if (!QTest::qWaitForWindowExposed(&form))
            return 1;

        StatisticsPage* stats = form.statistics();
        stats->BAnalizClick();
        stats->BAnaliz_runClick();
        shot(form, out, QStringLiteral("statistics_blocks"));
        stats->tb_analiz->setCurrentIndex(1);
        stats->cb_data_view->setCurrentIndex(stats->cb_data_view->count() - 1); // "Все"
        stats->BAnaliz_datarefClick();
        shot(form, out, QStringLiteral("statistics_topics_all"));
        stats->cb_data_view->setCurrentIndex(0);
        stats->BAnaliz_datarefClick();
        shot(form, out, QStringLiteral("statistics_topics_5"));
        stats->rb_table->click();
        shot(form, out, QStringLiteral("statistics_topics_table"));
        stats->rb_graph->click();

        // The first registered teacher's copy on the results page and in the interview.
        const QString copy = QDir(folder).filePath(QStringLiteral("Files/results/1.xml"));
        form.state().currentTeacherFile = copy;
        form.results()->enterResults(PageOrigin::Statistics);
        shot(form, out, QStringLiteral("results"));

        form.BBackClick(form.BBack1); // the interview starts from the first page
        form.state().currentTeacherFile = copy;
        form.state().currentResultId = 1;
        form.interview()->EnterInterview(1);
        form.switchPage(Page::Questions);
        form.interview()->rg_rez_items->button(2)->click();
        shot(form, out, QStringLiteral("interview"));
    }
    return 0;
}
