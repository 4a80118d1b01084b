// Pictures of every page for looking at their layout, at the window sizes of
// a school laptop (1024x700, 1366x768) and of a desktop (1920x1080): the
// information page filled in, the interview with its topics shown, the
// results page with the plan and with the teacher's progress, the
// statistics page with its charts and table, the instructions folded away,
// and the open-file dialog.
//
//     limentor_layout_shots PROGRAM_FOLDER OUT_DIR
//
// PROGRAM_FOLDER needs a register with teachers (bench/make_program_folder.py
// writes one). Messages are answered Yes and printed instead of shown.

#include "fixtures/Shots.h"

#include "statistics/SelectionList.h"
#include "ui/app/Application.h"
#include "ui/app/MainForm.h"
#include "ui/card/InfoPage.h"
#include "ui/interview/InterviewPage.h"
#include "ui/results/ResultsPage.h"
#include "ui/statistics/StatisticsPage.h"
#include "ui/widgets/DateEdit.h"
#include "ui/widgets/Platform.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QListView>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <cstdio>

using namespace limentor;

using test::shot;

namespace {

void fillInfoPage(InfoPage& info)
{
    info.lastname->setText(QStringLiteral("Петрова"));
    info.firstname->setText(QStringLiteral("Анна"));
    info.fathername->setText(QStringLiteral("Сергеевна"));
    if (info.discipline->count() > 0)
        info.discipline->setCurrentIndex(0);
    info.dt_now->setDateText(QStringLiteral("01.09.2025"));
    info.number_school->setText(QStringLiteral("15"));
    info.personal_data->setChecked(true);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    setUpApplication(app);
    const std::optional<test::ShotFolders> folders = test::shotFolders(argc, argv, "limentor_layout_shots");
    if (!folders)
        return 2;
    const QString folder = folders->program;
    const QString out = folders->out;

    for (const QSize size : {QSize(1024, 700), QSize(1366, 768), QSize(1920, 1080)}) {
        TMainForm form(folder);
        form.setHelpFolded(false);
        form.show();
        form.resize(size);
        if (!QTest::qWaitForWindowExposed(&form))
            return 1;

        fillInfoPage(*form.info());
        shot(form, out, QStringLiteral("info"));

        StatisticsPage* stats = form.statistics();
        stats->BAnalizClick();
        stats->combo_analiz_school->setCurrentIndex(0); // "Все": every school
        stats->BAnaliz_refClick();
        stats->BAnaliz_allClick(stats->BAnaliz_all); // every teacher
        stats->BAnaliz_runClick();
        shot(form, out, QStringLiteral("statistics_blocks"));
        stats->tb_analiz->setCurrentIndex(1);
        stats->cb_data_view->setCurrentIndex(stats->cb_data_view->count() - 1); // "Все"
        stats->BAnaliz_datarefClick();
        shot(form, out, QStringLiteral("statistics_topics_all"));
        stats->rb_table->click();
        shot(form, out, QStringLiteral("statistics_topics_table"));
        stats->rb_graph->click();

        // The first registered teacher's copy on the results page and in the interview.
        const QString copy = QDir(folder).filePath(QStringLiteral("Files/results/1.xml"));
        form.state().currentTeacherFile = copy;
        form.results()->enterResults(PageOrigin::Statistics);
        shot(form, out, QStringLiteral("results"));
        form.BProgress->click(); // the teacher's progress in place of the plan
        shot(form, out, QStringLiteral("results_progress"));
        form.BProgress->click();

        form.BBackClick(form.BBack1); // the interview starts from the first page
        form.state().currentTeacherFile = copy;
        form.state().currentResultId = 1;
        form.interview()->EnterInterview(3);
        form.switchPage(Page::Questions);
        form.interview()->rg_rez_items->button(2)->click();
        shot(form, out, QStringLiteral("interview"));
        form.combo_ques->showPopup();
        QTest::qWait(100);
        shot(*QApplication::activePopupWidget(), out, QStringLiteral("interview_jump_list"));
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);

        // The instructions folded away.
        form.setHelpFolded(true);
        shot(form, out, QStringLiteral("interview_folded"));
        form.results()->enterResults();
        shot(form, out, QStringLiteral("results_folded"));
        form.BBackClick(form.BBack1);
        shot(form, out, QStringLiteral("info_folded"));
        form.setHelpFolded(false);
    }

    // The open-file dialog on the program folder.
    OpenFileRequest request;
    request.title = teacherFileDialogTitle();
    request.folder = QDir(folder).filePath(QStringLiteral("Files"));
    request.filter = QStringLiteral("Все файлы (*)");
    QFileDialog* dialog = makeOpenFileDialog(request);
    dialog->resize(900, 500);
    dialog->show();
    if (!QTest::qWaitForWindowExposed(dialog))
        qWarning("the file dialog was not shown");
    QTest::qWait(500);
    shot(*dialog, out, QStringLiteral("open_file_dialog"));
    delete dialog;
    return 0;
}
