// Pictures of the statistics page for looking at its layout: the block chart
// (plain, and with shares and labels), the block table, the topic chart of
// the first ten and of every topic, the topic table, the list narrowed by a
// search, and a registered teacher's detailed view, each with the window at
// 1024x700, 1366x768 and 1920x1080.
//
//     limentor_statistics_shots PROGRAM_FOLDER OUT_DIR
//
// PROGRAM_FOLDER needs a register with teachers (bench/make_program_folder.py
// writes one). Messages are answered Yes and printed instead of shown.

#include "fixtures/Shots.h"

#include "statistics/SelectionList.h"
#include "ui/app/Application.h"
#include "ui/app/MainForm.h"
#include "ui/results/ResultsPage.h"
#include "ui/statistics/StatisticsPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

using namespace limentor;
using test::shot;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    setUpApplication(app);
    const std::optional<test::ShotFolders> folders = test::shotFolders(argc, argv, "limentor_statistics_shots");
    if (!folders)
        return 2;
    const QString folder = folders->program;
    const QString out = folders->out;

    for (const QSize size : {QSize(1024, 700), QSize(1366, 768), QSize(1920, 1080)}) {
        TMainForm form(folder);
        form.show();
        form.resize(size);
        if (!QTest::qWaitForWindowExposed(&form))
            return 1;

        StatisticsPage* stats = form.statistics();
        stats->BAnalizClick();
        shot(form, out, QStringLiteral("stats_entered"));
        stats->BAnaliz_runClick();
        shot(form, out, QStringLiteral("stats_blocks_chart"));
        stats->cb_chart_shares->setChecked(true);
        stats->cb_chart_labels->setChecked(true);
        shot(form, out, QStringLiteral("stats_blocks_shares"));
        stats->cb_chart_shares->setChecked(false);
        stats->cb_chart_labels->setChecked(false);
        stats->rb_table->click();
        shot(form, out, QStringLiteral("stats_blocks_table"));
        stats->rb_graph->click();
        stats->tb_analiz->setCurrentIndex(1);
        stats->cb_data_view->setCurrentIndex(1); // "Первые 10"
        shot(form, out, QStringLiteral("stats_topics_10"));
        stats->cb_data_view->setCurrentIndex(stats->cb_data_view->count() - 1); // "Все"
        shot(form, out, QStringLiteral("stats_topics_all"));
        stats->rb_table->click();
        shot(form, out, QStringLiteral("stats_topics_table"));
        stats->rb_graph->click();
        stats->tb_analiz->setCurrentIndex(0);

        // The list narrowed by a search, a tick taken off: out of date.
        stats->ed_analiz_search->setText(QStringLiteral("Ива"));
        if (stats->listFilter().rowCount() > 0)
            stats->selection().setChecked(stats->listFilter().shownRows().first(), false);
        shot(form, out, QStringLiteral("stats_search_stale"));
        stats->ed_analiz_search->clear();

        // A registered teacher's results, and the way back.
        stats->chl_rezults->setCurrentIndex(stats->listFilter().index(0, 0));
        stats->BAnaliz_viewClick();
        shot(form, out, QStringLiteral("stats_detail"));
        stats->returnFromDetail();
        shot(form, out, QStringLiteral("stats_back"));

        // Personal mode over a registered teacher's copy: the bar says what
        // the teacher's report covers.
        form.state().currentTeacherFile = QDir(folder).filePath(QStringLiteral("Files/results/1.xml"));
        form.rb_personal->show();
        form.rb_personal->click();
        stats->BAnaliz_allClick(stats->BAnaliz_all);
        stats->BAnaliz_runClick();
        shot(form, out, QStringLiteral("stats_personal"));
        form.rb_common->click();
    }
    return 0;
}
