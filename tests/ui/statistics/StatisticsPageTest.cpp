/*
 * Drives the statistics page of the main form through its fixture: each test lays out a register,
 * teacher copies and settings in the fixture's folder, builds the form, enters the page and then
 * clicks, types, scrolls or exports as a user would. Assertions read the page's widgets, its
 * selection list, the counted tables and charts, the messages the fixture captures and the files
 * left on disk. Dialog answers are set beforehand through chosen, saveAnswer and messages, so each
 * click that would open a dialog or ask a question runs to its end inside the click. Later tests
 * use real input events, a child process holding the register lock, and exported pictures compared
 * pixel by pixel with the views.
 */
#include "fixtures/StatisticsPageFixture.h"

#include "data/TeacherFile.h"
#include "data/TeacherRegister.h"
#include "fixtures/ChartViews.h"
#include "fixtures/ReadOnlyFolder.h"
#include "statistics/SelectionList.h"
#include "statistics/StatisticsTables.h"
#include "support/Input.h"
#include "ui/app/MainForm.h"
#include "ui/statistics/StatisticsCharts.h"
#include "ui/statistics/StatisticsPage.h"
#include "ui/widgets/HeadlineLabel.h"
#include "ui/widgets/Platform.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QHelpEvent>
#include <QScrollBar>
#include <QSet>
#include <QToolTip>
#include <QBarSeries>
#include <QBarSet>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QJsonArray>
#include <QLegend>
#include <QLegendMarker>
#include <QListView>
#include <QPieSeries>
#include <QPieSlice>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace limentor {

using test::BusyState;
using test::TeacherSpec;
using StatisticsPageTest = test::StatisticsPageFixture;

namespace {

// Each listed object name must be found among the children of the form's tab_3_analiz. The name is
// streamed into each failed expectation, so one run reports every absent control rather than
// stopping at the first.
TEST_F(StatisticsPageTest, ControlsCarryTheirNames)
{
    auto form = makeForm();
    StatisticsPage* page = form->statistics(); // built when first needed
    for (const char* name : {"gb_rezults", "pnl_analiz_rez_top", "BAnaliz_view", "BAnaliz_run", "chl_rezults",
                             "pnl_analiz_rez_bottom", "combo_analiz_school", "BAnaliz_ref", "cb_analiz_actual",
                             "BAnaliz_all", "BAnaliz_none", "BAnaliz_add", "BAnanliz_del", "tb_analiz", "pnl_analiz_data",
                             "rb_graph", "rb_table", "lab_4_1", "ccb_data_view", "cb_data_view", "BAnaliz_dataref",
                             "grid_analiz", "DBTable_analiz", "DBChart_analiz", "DBTable_analiztema",
                             "DBChart_analiztema", "spl_analiz", "ed_analiz_search", "combo_analiz_sort",
                             "combo_analiz_subject", "lab_analiz_checked", "lab_analiz_shown", "pnl_analiz_chart",
                             "cb_chart_shares", "cb_chart_labels"})
        EXPECT_NE(form->tab_3_analiz->findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    // The defaults before any click: the run button's caption, the filter for current entries
    // ticked, and the chart view chosen over the table.
    EXPECT_EQ(page->BAnaliz_run->text(), QStringLiteral("Показать"));
    EXPECT_TRUE(page->cb_analiz_actual->isChecked());
    EXPECT_EQ(page->cb_analiz_actual->text(), QStringLiteral("Только актуальные"));
    EXPECT_TRUE(page->rb_graph->isChecked());
    EXPECT_EQ(page->tb_analiz->tabText(0), QStringLiteral("Блоки собеседования"));
    EXPECT_EQ(page->tb_analiz->tabText(1), QStringLiteral("Темы для переподготовки"));
    // The result tabs and the top-N combo start hidden. Later tests show the tabs appearing only
    // after a count, and cb_data_view only on the topics tab.
    EXPECT_TRUE(page->tb_analiz->isHidden());
    EXPECT_TRUE(page->cb_data_view->isHidden());
    EXPECT_EQ(page->BAnanliz_del->toolTip(), QStringLiteral("Удалить выбранные результаты"));
}

// With a register and no teacher file open, entering offers only the common mode and lists every
// registered teacher already ticked.
TEST_F(StatisticsPageTest, EnteringWithTheRegisterOffersCommonOnly)
{
    registerTwo();
    auto form = makeForm();
    StatisticsPage* page = form->statistics();
    page->BAnalizClick();

    // Any unexpected messages are joined with '|' into the failure text, so a failure shows what
    // was said.
    EXPECT_EQ(messages.count(), 0) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(form->currentPage(), Page::Analiz);
    EXPECT_TRUE(form->pnl_analiz->isVisible());
    EXPECT_TRUE(form->rb_common->isVisible());
    EXPECT_TRUE(form->rb_common->isChecked());
    EXPECT_FALSE(form->rb_personal->isVisible()); // no teacher file opened
    EXPECT_EQ(page->gb_rezults->title(), QStringLiteral("Педагоги:"));
    EXPECT_TRUE(page->pnl_analiz_rez_bottom->isVisible());
    // Two entries, one per teacher that registerTwo registers. In the unfiltered list each label
    // is the full name followed by the school number in brackets.
    ASSERT_EQ(page->selection().count(), 2);
    EXPECT_EQ(page->selection().at(0).text, QStringLiteral("Смирнова Анна Павловна (12)"));
    EXPECT_TRUE(page->selection().at(0).checked && page->selection().at(1).checked);
    EXPECT_FALSE(page->tb_analiz->isVisible());
    // Nothing has been counted yet, so the export button is hidden and ccb_data_view shows the
    // caption for all blocks.
    EXPECT_FALSE(form->BExport->isVisible());
    EXPECT_EQ(page->ccb_data_view->caption(), QStringLiteral("Все"));
}

// With neither a register nor a teacher file there is nothing to analyse. One warning is shown and
// the form stays on the information page.
TEST_F(StatisticsPageTest, EnteringWithNeitherRegisterNorFileIsRefused)
{
    auto form = makeForm();
    form->statistics()->BAnalizClick();
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("Вы не закончили ни одного собеседования!\r\nАнализ Результатов невозможен.")});
    EXPECT_EQ(messages.shown().at(0).kind, MsgKind::Warning);
    EXPECT_EQ(form->currentPage(), Page::Info);
}

// The information page's "Анализ" after "Открыть": which modes are offered.
TEST_F(StatisticsPageTest, EnteringAfterOpeningATeacherFile)
{
    // The copy has two interviews and only the first is finished. In personal mode only finished
    // interviews are listed, which is why the personal case expects one entry.
    TeacherSpec t;
    t.interviews = {{1, "01.02.2024", true, {{1, "0", {1}}}}, {2, "05.02.2024", false, {}}};
    folder.write(QStringLiteral("teacher.xml"), test::teacherXml(test::sampleBlocks(), t));
    struct Case {
        bool withRegister;
        StatsMode mode;
        bool personalShown;
        bool commonShown;
        int entries;
    } cases[] = {{true, StatsMode::Common, true, true, 2}, {false, StatsMode::Personal, true, false, 1}};
    for (const Case& c : cases) {
        // The register is written or removed before the form of each case is built, and each case
        // gets a form of its own.
        if (c.withRegister)
            registerTwo();
        else
            QFile::remove(folder.file(QStringLiteral("Files/AnalysisData.xml")));
        auto form = makeForm();
        // chosen is set just before BOpen, so the fixture's file dialog returns this copy and the
        // click opens it without input.
        chosen = QStringList{folder.file(QStringLiteral("teacher.xml"))};
        click(form->findChild<QPushButton*>(QStringLiteral("BOpen")));
        click(form->findChild<QPushButton*>(QStringLiteral("BAnaliz")));

        StatisticsPage* page = form->statistics();
        EXPECT_EQ(form->currentPage(), Page::Analiz);
        EXPECT_EQ(page->mode(), c.mode);
        EXPECT_EQ(form->rb_personal->isVisible(), c.personalShown);
        EXPECT_EQ(form->rb_common->isVisible(), c.commonShown);
        EXPECT_EQ((c.mode == StatsMode::Personal ? form->rb_personal : form->rb_common)->isChecked(), true);
        ASSERT_EQ(page->selection().count(), c.entries);
        EXPECT_TRUE(page->selection().at(0).checked);
        if (c.mode == StatsMode::Personal) {
            EXPECT_EQ(page->selection().at(0).text, QStringLiteral("01.02.2024"));
            EXPECT_EQ(page->gb_rezults->title(), QStringLiteral("Результаты:"));
        }
        EXPECT_EQ(messages.count(), 0) << messages.texts().join(u'|').toStdString();
    }
}

// Personal mode lists the finished interviews of the file in state().currentTeacherFile. Of three
// interviews the first and third are finished, so two dates are listed, the second being the third
// interview's date.
TEST_F(StatisticsPageTest, PersonalModeListsTheCurrentTeachersInterviews)
{
    registerTwo();
    TeacherSpec t;
    t.interviews = {{1, "01.02.2024", true, {{1, "0", {1}}}}, {2, "05.02.2024", false, {}},
                    {3, "09.02.2024", true, {{1, "1", {}}}}};
    folder.write(QStringLiteral("teacher.xml"), test::teacherXml(test::sampleBlocks(), t));
    auto form = makeForm();
    StatisticsPage* page = form->statistics();
    page->BAnalizClick();
    // Rather than going through BOpen, the file is put straight into the form state, and
    // rb_personal is made visible so it can be clicked.
    form->state().currentTeacherFile = folder.file(QStringLiteral("teacher.xml"));
    form->rb_personal->show();

    click(form->rb_personal);
    EXPECT_EQ(page->mode(), StatsMode::Personal);
    EXPECT_EQ(page->gb_rezults->title(), QStringLiteral("Результаты:"));
    // Switching to personal mode retitles the group box and hides the lower panel and the
    // detailed-view button. Switching back to common mode restores both, as checked at the end.
    EXPECT_FALSE(page->pnl_analiz_rez_bottom->isVisible());
    EXPECT_FALSE(page->BAnaliz_view->isVisible());
    ASSERT_EQ(page->selection().count(), 2);
    EXPECT_EQ(page->selection().at(1).text, QStringLiteral("09.02.2024"));
    EXPECT_FALSE(page->selection().hasChecked()); // a mode change leaves them unchecked

    // Running with nothing ticked only warns. The tabs stay hidden because no count has yet been
    // made on this form.
    click(page->BAnaliz_run);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Выберите хотя бы один результат!")});
    EXPECT_FALSE(page->tb_analiz->isVisible()); // still hidden on a first visit

    // Back in common mode the register's two teachers are listed again, with the common title.
    click(form->rb_common);
    EXPECT_EQ(page->gb_rezults->title(), QStringLiteral("Педагоги:"));
    EXPECT_TRUE(page->pnl_analiz_rez_bottom->isVisible());
    EXPECT_EQ(page->selection().count(), 2);
}

// BAnaliz_none and BAnaliz_all untick and tick every entry. The school filter and the refresh
// button rebuild the list, and delete acts only on the focused entry after a confirmation.
TEST_F(StatisticsPageTest, ListButtonsAndFocus)
{
    registerTwo();
    auto form = makeForm();
    StatisticsPage* page = form->statistics();
    page->BAnalizClick();

    click(page->BAnaliz_none);
    EXPECT_FALSE(page->selection().hasChecked());
    click(page->BAnaliz_all);
    EXPECT_TRUE(page->selection().at(0).checked && page->selection().at(1).checked);

    // The school filter rebuilds the list as soon as it changes; the
    // refresh button rebuilds it too.
    page->combo_analiz_school->addItem(QStringLiteral("7"));
    // Selecting the new item changes the combo, and that change alone rebuilds the list to school
    // 7's one teacher. Under a school filter the label drops the bracketed school number.
    page->combo_analiz_school->setCurrentIndex(page->combo_analiz_school->findText(QStringLiteral("7")));
    ASSERT_EQ(page->selection().count(), 1);
    EXPECT_EQ(page->selection().at(0).text, QStringLiteral("Иванов Пётр Ильич"));
    click(page->BAnaliz_ref);
    ASSERT_EQ(page->selection().count(), 1);
    EXPECT_FALSE(page->selection().at(0).checked); // a refresh starts unchecked

    // Delete: nothing focused after a refresh (the user is asked to choose),
    // then the clicked entry.
    click(page->BAnanliz_del);
    // The rebuild cleared the focus, so delete only asks the user to choose, and the list keeps
    // its entry.
    EXPECT_EQ(messages.texts().last(), QStringLiteral("Выберите результат педагога в списке!"));
    EXPECT_EQ(page->selection().count(), 1);
    // clickEntry focuses row 0, and the scripted Yes answers the confirmation. The teacher's copy
    // 2.xml is then gone and the register keeps one entry.
    clickEntry(page, 0);
    EXPECT_EQ(page->selection().focused(), 0);
    messages.answer(Answer::Yes);
    click(page->BAnanliz_del);
    EXPECT_TRUE(page->selection().isEmpty());
    EXPECT_FALSE(folder.exists(QStringLiteral("Files/results/2.xml")));
    EXPECT_EQ(TeacherRegister(folder.path()).entries().size(), 1);
}

// A hand-edited register lists "07" before "7", each with its own copy.
// Deleting the focused "7" removes that teacher and that copy; "07" and its
// copy stay.
TEST_F(StatisticsPageTest, DeleteRemovesTheFocusedTeacherWithItsOwnCopy)
{
    TeacherSpec a;
    a.lastname = QStringLiteral("Смирнова");
    a.interviews = {{1, "01.02.2024", true, {{1, "0", {1}}}}};
    TeacherSpec b = a;
    b.lastname = QStringLiteral("Иванов");
    // Teacher a is written as copy 1, then its file is renamed to 07.xml and its register id set
    // to "07". The register thus holds ids "07" and "7", and only the text "7" may be matched by
    // the delete.
    test::RegisteredSpec first = test::writeCopy(folder, test::sampleBlocks(), 1, a);
    ASSERT_TRUE(QFile::rename(folder.file(QStringLiteral("Files/results/1.xml")),
                              folder.file(QStringLiteral("Files/results/07.xml"))));
    first.id = QStringLiteral("07");
    test::writeRegister(folder, {first, test::writeCopy(folder, test::sampleBlocks(), 7, b)}, QStringLiteral("7"));
    // The bytes of 07.xml are kept to show afterwards that the delete neither rewrote nor removed
    // that copy.
    const QByteArray copyOf07 = folder.read(QStringLiteral("Files/results/07.xml"));

    auto form = makeForm();
    StatisticsPage* page = form->statistics();
    page->BAnalizClick();
    ASSERT_EQ(page->selection().count(), 2);
    // Row 1 must be Иванов, the teacher with id "7". Checking the label first keeps the click from
    // landing on the other teacher if the list order differs.
    ASSERT_TRUE(page->selection().at(1).text.startsWith(QStringLiteral("Иванов")));
    clickEntry(page, 1);
    messages.answer(Answer::Yes);
    click(page->BAnanliz_del);

    // Only the confirmation is shown, with no warning. The register keeps "07" with Смирнова,
    // 7.xml is removed, 07.xml is byte-for-byte unchanged, and the list shows Смирнова alone.
    EXPECT_EQ(messages.count(), 1) << messages.texts().join(u'|').toStdString();
    const QList<RegisterEntry> left = TeacherRegister(folder.path()).entries();
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0].idText, QStringLiteral("07"));
    EXPECT_EQ(left[0].lastname, QStringLiteral("Смирнова"));
    EXPECT_FALSE(folder.exists(QStringLiteral("Files/results/7.xml")));
    EXPECT_EQ(folder.read(QStringLiteral("Files/results/07.xml")), copyOf07);
    ASSERT_EQ(page->selection().count(), 1);
    EXPECT_TRUE(page->selection().at(0).text.startsWith(QStringLiteral("Смирнова")));
}

// Files/results/ is read-only: the teacher leaves the register, but the copy
// with the teacher's personal data stays, and a warning names it.
TEST_F(StatisticsPageTest, ACopyThatCannotBeDeletedIsNamedInAWarning)
{
    // ReadOnlyFolder is bound to Files/results, and its problem text is shown as the reason when
    // the folder cannot be prepared here.
    test::ReadOnlyFolder results(folder.file(QStringLiteral("Files/results")));
    LIMENTOR_REQUIRE(results.problem().isEmpty(), results.problem().toStdString());
    registerTwo();
    auto form = makeForm();
    StatisticsPage* page = form->statistics();
    page->BAnalizClick();
    clickEntry(page, 1);
    // The lock is taken after the page is filled and an entry focused, right before delete, so
    // only the removal of the copy meets the read-only folder.
    ASSERT_TRUE(results.lock());
    messages.answer(Answer::Yes);
    click(page->BAnanliz_del);

    // Two messages come: the confirmation, then the warning with the copy's path in native
    // separators. The register entry is still removed and the list follows it, while 2.xml stays
    // on disk.
    ASSERT_EQ(messages.count(), 2) << messages.texts().join(u'|').toStdString();
    const Message& warning = messages.shown()[1];
    EXPECT_EQ(warning.kind, MsgKind::Warning);
    EXPECT_TRUE(warning.text.contains(QDir::toNativeSeparators(folder.file(QStringLiteral("Files/results/2.xml")))))
        << warning.text.toStdString();
    EXPECT_EQ(TeacherRegister(folder.path()).entries().size(), 1);
    EXPECT_EQ(page->selection().count(), 1);
    EXPECT_TRUE(folder.exists(QStringLiteral("Files/results/2.xml")));
}

// Another copy of the program holds the register (a real process keeps its
// lock): add and delete wait under the busy cursor, then say that the
// register is busy and write nothing. Once it lets go, the add goes through.
TEST_F(StatisticsPageTest, RegisterHeldByAnotherCopyIsReportedBusyAndNothingIsWritten)
{
    registerTwo();
    TeacherSpec t;
    t.lastname = QStringLiteral("Кузнецова");
    t.interviews = {{1, "03.02.2024", true, {{1, "0", {}}}}};
    // A third teacher's file waits outside Files, to be added while the register is held and again
    // once it is free.
    folder.write(QStringLiteral("Кузнецова.xml"), test::teacherXml(test::sampleBlocks(), t));

    auto form = makeForm();
    StatisticsPage* page = form->statistics();
    click(form->findChild<QPushButton*>(QStringLiteral("BAnaliz")));
    ASSERT_EQ(page->selection().count(), 2);
    // With waitMs at 300, each attempt on the held lock gives up quickly. The wrapped onWait still
    // calls the page's own handler first, then records, at each start of waiting, whether the wait
    // cursor is showing.
    page->registerLock().waitMs = 300;
    QList<bool> busyWhileWaiting;
    const auto pageHook = page->registerLock().onWait;
    page->registerLock().onWait = [&](bool waiting) {
        pageHook(waiting);
        if (waiting)
            busyWhileWaiting.append(QApplication::overrideCursor()
                                    && QApplication::overrideCursor()->shape() == Qt::WaitCursor);
    };

    // LIMENTOR_REGISTER_WORKER is started with "hold" and the folder. Its standard output is read,
    // up to 30 s per read, until it prints "locked", so a separate process surely holds the
    // register before any click.
    QProcess holder;
    holder.start(QStringLiteral(LIMENTOR_REGISTER_WORKER), {QStringLiteral("hold"), folder.path()});
    QByteArray said;
    while (!said.contains("locked") && holder.waitForReadyRead(30000))
        said += holder.readAllStandardOutput();
    ASSERT_TRUE(said.contains("locked")) << said.toStdString() << holder.readAllStandardError().toStdString();

    // The register's bytes and the listed entries are captured so both blocked attempts can be
    // shown to change nothing.
    const QByteArray before = folder.read(QStringLiteral("Files/AnalysisData.xml"));
    const QList<SelectionEntry> listed = page->selection().entries();
    chosen = QStringList{folder.file(QStringLiteral("Кузнецова.xml"))};
    click(page->BAnaliz_add);
    EXPECT_EQ(messages.texts(), QStringList{registerBusyText()});
    EXPECT_EQ(messages.shown().at(0).kind, MsgKind::Warning);
    EXPECT_EQ(folder.read(QStringLiteral("Files/AnalysisData.xml")), before);
    EXPECT_FALSE(folder.exists(QStringLiteral("Files/results/3.xml")));
    EXPECT_EQ(page->selection().entries(), listed);

    clickEntry(page, 1);
    messages.clear();
    messages.answer(Answer::Yes);
    click(page->BAnanliz_del);
    // Delete first confirms, naming the teacher with the school in brackets, then reports the busy
    // register. The register bytes, the copy 2.xml and the two entries all stay as they were.
    EXPECT_EQ(messages.texts(),
              (QStringList{QStringLiteral("Вы уверены, что хотите удалить файл собеседований выбранного педагога?\r\n\r\n"
                                          "Иванов Пётр Ильич (7)"),
                           registerBusyText()}));
    EXPECT_EQ(folder.read(QStringLiteral("Files/AnalysisData.xml")), before);
    EXPECT_TRUE(folder.exists(QStringLiteral("Files/results/2.xml")));
    EXPECT_EQ(page->selection().count(), 2);
    // One true per attempt: add and delete each waited once, both under the wait cursor, and no
    // override cursor is left afterwards.
    EXPECT_EQ(busyWhileWaiting, (QList<bool>{true, true}));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // Closing the holder's input lets it finish. The same add then succeeds: the new teacher takes
    // number 3, its copy equals the chosen file byte for byte, and no lock file remains.
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(30000));
    messages.clear();
    chosen = QStringList{folder.file(QStringLiteral("Кузнецова.xml"))};
    click(page->BAnaliz_add);
    EXPECT_EQ(messages.count(), 0) << messages.texts().join(u'|').toStdString();
    ASSERT_EQ(page->selection().count(), 3);
    EXPECT_EQ(page->selection().at(2).number, 3);
    EXPECT_EQ(folder.read(QStringLiteral("Files/results/3.xml")), folder.read(QStringLiteral("Кузнецова.xml")));
    EXPECT_FALSE(QFileInfo::exists(TeacherRegister(folder.path()).lockPath()));
}

TEST_F(StatisticsPageTest, ComputingShowsTheBusyCursorAndReleasesIt)
{
    // Removing copy 2.xml leaves a register entry without its file, which the count reports
    // exactly once.
    registerTwo();
    QFile::remove(folder.file(QStringLiteral("Files/results/2.xml")));
    auto form = makeForm();
    StatisticsPage* page = form->statistics();
    page->BAnalizClick();

    QList<BusyState> seen;
    // The handler replaces the fixture's for the length of the click and records the page's busy
    // state at each message. The returned previous handler is set back right after.
    const MessageHandler scripted = setMessageHandler([&](const Message&) {
        seen.append(busyState(page));
        return Answer::Ok;
    });
    click(page->BAnaliz_run);
    setMessageHandler(scripted);

    ASSERT_EQ(seen.size(), 1); // the missing copy, once
    // Busy and frozen at that message mean the absent copy is reported during the count.
    // Afterwards the cursor is restored, chart updates are enabled again, and the tabs and export
    // button appear.
    EXPECT_TRUE(seen[0].busy);
    EXPECT_TRUE(seen[0].frozen);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(page->DBChart_analiz->updatesEnabled());
    EXPECT_TRUE(page->tb_analiz->isVisible());
    EXPECT_TRUE(form->BExport->isVisible());

    // A broken copy ends the computation: released before the report.
    folder.write(QStringLiteral("Files/results/2.xml"), "<settings><results>");
    seen.clear();
    const MessageHandler again = setMessageHandler([&](const Message&) {
        seen.append(busyState(page));
        return Answer::Ok;
    });
    click(page->BAnaliz_run);
    setMessageHandler(again);
    // Unlike the absent-copy case above, both flags are false when the broken copy is reported.
    ASSERT_EQ(seen.size(), 1);
    EXPECT_FALSE(seen[0].busy);
    EXPECT_FALSE(seen[0].frozen);
}

// While the copies are counted the window goes on handling its events
// (repaints come as events), under the busy cursor with the statistics views
// locked; the count is over before the click returns.
TEST_F(StatisticsPageTest, WindowHandlesItsEventsWhileCounting)
{
    registerTwo();
    auto form = makeForm();
    StatisticsPage* page = form->statistics();
    page->BAnalizClick();
    QApplication::processEvents();

    QList<BusyState> seen;
    // A zero-delay timer fires only when the event loop runs. Because it fires during the click,
    // the page must process events while counting, and the recorded state shows this happened
    // under the busy cursor with the views frozen.
    QTimer::singleShot(0, page, [&] { seen.append(busyState(page)); });
    click(page->BAnaliz_run);

    ASSERT_EQ(seen.size(), 1) << "handled during the count";
    EXPECT_TRUE(seen[0].busy);
    EXPECT_TRUE(seen[0].frozen);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(page->tb_analiz->isVisible());
    EXPECT_EQ(messages.count(), 0);
}

// The display choices redraw what was counted as soon as they change: the
// first N topics chosen in the open list, the main blocks ticked in theirs,
// chart or table. The refresh buttons go on working.
TEST_F(StatisticsPageTest, DisplayChoicesApplyAtOnce)
{
    // Seven topics chosen by seven teachers, 7 down to 1 times.
    QList<test::TopicSpec> topics;
    // Topic i is named "Тема i" and belongs to block A; block B has no topics.
    for (int i = 1; i <= 7; ++i)
        topics.append({i, true, QStringLiteral("Тема %1").arg(i)});
    const QList<test::BlockSpec> blocks{{1, "A", "1", "Первый", topics}, {2, "B", "2", "Второй", {}}};
    test::writeTemplate(folder, blocks);
    QList<test::RegisteredSpec> reg;
    // Teacher id chooses topics 1 to 8 − id, so topic k is chosen by 8 − k teachers: topic 1 by 7
    // and topic 7 by 1. The counts sum to 7 + 6 + … + 1 = 28. Each teacher also gives block B the
    // level "1", seven times in all.
    for (int id = 1; id <= 7; ++id) {
        QList<int> chosen;
        for (int topic = 1; topic <= 8 - id; ++topic)
            chosen.append(topic);
        TeacherSpec t;
        t.interviews = {{1, "01.02.2024", true, {{1, "0", chosen}, {2, "1", {}}}}};
        reg.append(test::writeCopy(folder, blocks, id, t));
    }
    test::writeRegister(folder, reg);
    auto form = makeForm();
    StatisticsPage* page = form->statistics();
    page->BAnalizClick();
    click(page->BAnaliz_run);
    ASSERT_TRUE(page->tb_analiz->isVisible());
    EXPECT_EQ(page->shownView(), page->DBChart_analiz);

    // On the topics tab the top-N combo replaces the block checklist, and the chart is the shown
    // view.
    page->tb_analiz->setCurrentIndex(1);
    EXPECT_TRUE(page->cb_data_view->isVisible());
    EXPECT_FALSE(page->ccb_data_view->isVisible());
    EXPECT_EQ(page->shownView(), page->DBChart_analiztema);
    EXPECT_EQ(page->DBChart_analiztema->rows().size(), 5); // "Первые 5" applied at once

    // "Первые 10" clicked in the open list: every topic at once.
    chooseItem(page->cb_data_view, 1);
    EXPECT_EQ(page->cb_data_view->currentText(), QStringLiteral("Первые 10"));
    // With all seven rows shown, shares are taken over the 7 interviews: 7 / 7 gives 100,0 % and 1
    // / 7 gives 14,3 %. Each is followed by the count in brackets, with a no-break space before
    // the percent sign.
    const QList<TopicBarChart::Row> rows = page->DBChart_analiztema->rows();
    ASSERT_EQ(rows.size(), 7);
    EXPECT_EQ(rows.at(0).text, QStringLiteral("Тема 1"));
    EXPECT_EQ(rows.at(0).count, 7);
    EXPECT_EQ(TopicBarChart::valueText(rows.at(0)), QStringLiteral("100,0\u00a0% (7)"));
    EXPECT_EQ(TopicBarChart::valueText(rows.at(6)), QStringLiteral("14,3\u00a0% (1)"));
    EXPECT_TRUE(page->lab_analiz_shown->text().contains(QStringLiteral("Показаны все выбранные темы: 7")))
        << page->lab_analiz_shown->text().toStdString();
    // Back to "Первые 5", and the refresh button applies the same choice.
    chooseItem(page->cb_data_view, 0);
    EXPECT_EQ(page->DBChart_analiztema->rows().size(), 5);
    click(page->BAnaliz_dataref);
    EXPECT_EQ(page->DBChart_analiztema->rows().size(), 5);
    chooseItem(page->cb_data_view, 1);

    // The topic table sorts by a header click without touching the table.
    click(page->rb_table);
    EXPECT_EQ(page->shownView(), page->DBTable_analiztema);
    // The topic id column exists but is hidden. A click on the count header sorts the view
    // ascending, so row 0 shows the count 1, while the page's own table still starts with 7 and
    // the footer keeps the total 28.
    EXPECT_TRUE(page->DBTable_analiztema->isColumnHidden(TopicIdColumn));
    QHeaderView* header = page->DBTable_analiztema->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(TopicCountColumn) + 5, header->height() / 2));
    const QAbstractItemModel* view = page->DBTable_analiztema->model();
    EXPECT_EQ(view->index(0, TopicCountColumn).data().toInt(), 1);
    EXPECT_EQ(page->tables().topics().first().rez, 7);
    EXPECT_EQ(page->topicFooter()->text(TopicCountColumn), QStringLiteral("28"));
    // By the share, too: as numbers, not as their texts ("100 %" before "14,3 %").
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(TopicShareColumn) + 5, header->height() / 2));
    EXPECT_EQ(view->index(0, TopicShareColumn).data().toString(), QStringLiteral("14,3\u00a0%"));
    EXPECT_EQ(view->index(6, TopicShareColumn).data().toString(), QStringLiteral("100,0\u00a0%"));

    // Back to the blocks: a main block ticked in the open list applies at once.
    page->tb_analiz->setCurrentIndex(0);
    ASSERT_TRUE(page->ccb_data_view->isVisible());
    EXPECT_EQ(page->shownView(), page->DBTable_analiz);
    // Two block rows before any tick and one after ticking B. The footer then sums only the shown
    // block: its 7 teachers at the second level.
    EXPECT_EQ(page->DBTable_analiz->model()->rowCount(), 2);
    test::clickWhere(page->ccb_data_view, page->ccb_data_view->rect().center());
    QAbstractItemView* choices = page->ccb_data_view->view();
    test::clickItem(choices, 1);
    EXPECT_TRUE(choices->isVisible()); // stays open for more choices
    EXPECT_EQ(page->ccb_data_view->caption(), QStringLiteral("B"));
    EXPECT_EQ(page->DBTable_analiz->model()->rowCount(), 1);
    EXPECT_EQ(page->blockFooter()->text(Rez2Column), QStringLiteral("7"));
    EXPECT_TRUE(page->lab_analiz_shown->text().contains(QStringLiteral("Показаны блоки: B")));
    // Escape closes the list without undoing the tick, so the table still shows one row and no
    // message appeared.
    QTest::keyClick(test::keyboardTarget(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(choices->isVisible());
    EXPECT_EQ(page->DBTable_analiz->model()->rowCount(), 1);
    EXPECT_EQ(messages.count(), 0) << messages.texts().join(u'|').toStdString();
}

// BAnaliz_view needs a focused entry and a confirmation, then makes that teacher's copy the
// current file and moves to the results page.
TEST_F(StatisticsPageTest, DetailedViewOpensTheCopyOnTheResultsPage)
{
    registerTwo();
    auto form = makeForm();
    StatisticsPage* page = form->statistics();
    page->BAnalizClick();

    click(page->BAnaliz_view);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Выберите результат педагога в списке!")});

    // With the copy removed, the confirmation is answered Yes and the error follows. The current
    // file is still set to that copy's path, and the form stays on the statistics page.
    QFile::remove(folder.file(QStringLiteral("Files/results/2.xml")));
    clickEntry(page, 1);
    messages.clear();
    messages.answer(Answer::Yes);
    click(page->BAnaliz_view);
    EXPECT_EQ(messages.texts().last(), QStringLiteral("Не удалось найти файл педагога!"));
    EXPECT_EQ(QFileInfo(form->state().currentTeacherFile).absoluteFilePath(),
              QFileInfo(folder.file(QStringLiteral("Files/results/2.xml"))).absoluteFilePath());
    EXPECT_EQ(form->currentPage(), Page::Analiz);

    clickEntry(page, 0);
    messages.answer(Answer::Yes);
    click(page->BAnaliz_view);
    EXPECT_EQ(QFileInfo(form->state().currentTeacherFile).absoluteFilePath(),
              QFileInfo(folder.file(QStringLiteral("Files/results/1.xml"))).absoluteFilePath());
    EXPECT_EQ(form->currentPage(), Page::Results);
    EXPECT_FALSE(form->pnl_analiz->isVisible());
}

TEST_F(StatisticsPageTest, ExportFailureIsReportedAfterRelease)
{
    registerTwo();
    auto form = makeForm();
    StatisticsPage* page = form->statistics();
    // A fixed clock makes the date in the proposed file names predictable.
    page->setClockForTests([] { return QDateTime(QDate(2015, 12, 10), QTime(14, 30, 5)); });

    // Before the tables exist.
    page->BExportClick();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Данных не обнаружено!")});

    page->BAnalizClick();
    click(page->BAnaliz_run);
    // A folder in the way of the file chosen.
    QDir(folder.path()).mkdir(QStringLiteral("busy.png"));
    // The dialog answer is a folder named busy.png together with the preselected filter, so the
    // save cannot write a file there.
    saveAnswer = [&](const SaveFileRequest& r) { return SaveFileChoice{folder.file(QStringLiteral("busy.png")), r.selectedFilter}; };
    QList<BusyState> seen;
    // The error must come with busy already released and begin with the fixed sentence naming the
    // file, with the reason on its own line; nothing is opened afterwards.
    const MessageHandler scripted = setMessageHandler([&](const Message& m) {
        seen.append(busyState(page));
        // The fixed sentence, then the reason on a line of its own.
        EXPECT_TRUE(m.text.startsWith(
            QStringLiteral("Во время сохранения: busy.png произошла ошибка!\r\nНа месте файла находится папка")))
            << m.text.toStdString();
        EXPECT_EQ(m.kind, MsgKind::Error);
        return Answer::Ok;
    });
    click(form->BExport);
    setMessageHandler(scripted);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_FALSE(seen[0].busy);
    EXPECT_TRUE(opened.isEmpty());
}

// Two teachers interviewed and added through the page, "Показать", both
// tabs as chart and table, and the exports.
TEST_F(StatisticsPageTest, EndToEnd)
{
    // An empty register with max_id 0 is written, so the two teachers added below receive copies
    // 1.xml and 2.xml.
    folder.write(QStringLiteral("Files/AnalysisData.xml"),
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<analysis>\n  <teachers max_id=\"0\"/>\n</analysis>\n");
    struct Interview {
        const char* last;
        QList<QString> levels;
        QList<QList<int>> topics;
    };
    // Levels per block: Смирнова "0", "1", "2"; Кузнецова "0", "0", "-1". Chosen topics per block:
    // Смирнова {1, 3}, {1}, {}; Кузнецова {3}, {}, {2}.
    const Interview interviews[] = {
        {"Смирнова", {"0", "1", "2"}, {{1, 3}, {1}, {}}},
        {"Кузнецова", {"0", "0", "-1"}, {{3}, {}, {2}}},
    };
    for (const Interview& i : interviews) {
        const QString path = folder.file(QString::fromUtf8(i.last) + QStringLiteral(".xml"));
        // Each teacher file starts as a copy of DefaultSettings.xml and gets personal values and
        // one interview. Its three block records carry the level in result_index and one
        // result_tema per chosen topic, end_is is set to "1", and save must return empty text.
        ASSERT_TRUE(QFile::copy(folder.file(QStringLiteral("Files/DefaultSettings.xml")), path));
        TeacherFile file = TeacherFile::load(path);
        file.setPersonalValue(Personal::Lastname, QString::fromUtf8(i.last));
        file.setPersonalValue(Personal::Firstname, QStringLiteral("Анна"));
        file.setPersonalValue(Personal::Fathername, QStringLiteral("Павловна"));
        file.setPersonalValue(Personal::NumberSchool, QStringLiteral("12"));
        const int id = file.appendInterview(QStringLiteral("01.02.2024"));
        xml::Node interview = file.findInterview(id);
        for (int block = 1; block <= 3; ++block) {
            xml::Node record = TeacherFile::appendBlockRecord(interview, block);
            record.setChildText("result_index", i.levels[block - 1]);
            for (int topic : i.topics[block - 1])
                record.ensureChild("result_temas").appendChild("result_tema").setAttr("id", QString::number(topic));
        }
        interview.setAttr("end_is", QStringLiteral("1"));
        ASSERT_EQ(file.save(path), QString());
        // chosen gathers both paths in order, one for each add click.
        chosen.append(path);
    }

    auto form = makeForm();
    StatisticsPage* page = form->statistics();
    page->setClockForTests([] { return QDateTime(QDate(2024, 3, 1), QTime(9, 5, 7)); });
    page->BAnalizClick();
    ASSERT_EQ(form->currentPage(), Page::Analiz);
    EXPECT_TRUE(page->selection().isEmpty());

    // Each add click raises an open dialog (two requests in all) and registers the next chosen
    // file. The second becomes entry 1, copied to 2.xml.
    click(page->BAnaliz_add);
    click(page->BAnaliz_add);
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].title, QStringLiteral("Открыть файл с текстом документа"));
    ASSERT_EQ(page->selection().count(), 2);
    EXPECT_EQ(page->selection().at(1).text, QStringLiteral("Кузнецова Анна Павловна (12)"));
    EXPECT_TRUE(folder.exists(QStringLiteral("Files/results/2.xml")));

    click(page->BAnaliz_all);
    click(page->BAnaliz_run);
    EXPECT_EQ(messages.count(), 0) << messages.texts().join(u'|').toStdString();
    ASSERT_TRUE(page->tb_analiz->isVisible());

    // Blocks as a chart: three series, a category per block, legend below.
    QChart* chart = test::chartOf(page->DBChart_analiz);
    ASSERT_NE(chart, nullptr);
    auto* bars = qobject_cast<QBarSeries*>(chart->series().at(0));
    ASSERT_NE(bars, nullptr);
    ASSERT_EQ(bars->count(), 3);
    EXPECT_EQ(bars->barSets().at(0)->label(), QStringLiteral("Вполне владеет"));
    EXPECT_EQ(bars->barSets().at(1)->label(), QStringLiteral("Не вполне владеет"));
    EXPECT_EQ(bars->barSets().at(2)->label(), QStringLiteral("Не владеет"));
    // Counted from the levels: block 1 has "0" twice, block 2 one "1" and block 3 one "2".
    // Кузнецова's "-1" falls into none of the three series.
    EXPECT_EQ(bars->barSets().at(0)->at(0), 2); // block 1: both "Вполне владеет"
    EXPECT_EQ(bars->barSets().at(1)->at(1), 1);
    EXPECT_EQ(bars->barSets().at(2)->at(2), 1);
    EXPECT_EQ(chart->legend()->alignment(), Qt::AlignBottom);

    // Blocks as a table with its sums.
    click(page->rb_table);
    EXPECT_EQ(page->shownView(), page->DBTable_analiz);
    const QAbstractItemModel* blocks = page->DBTable_analiz->model();
    ASSERT_EQ(blocks->rowCount(), 3);
    EXPECT_EQ(blocks->index(1, BlockNameColumn).data().toString(), QStringLiteral("Оценивание"));
    // Footer sums: "0" occurs three times (1 + 2), and "1" and "2" once each.
    EXPECT_EQ(page->blockFooter()->text(Rez1Column), QStringLiteral("3"));
    EXPECT_EQ(page->blockFooter()->text(Rez2Column), QStringLiteral("1"));
    EXPECT_EQ(page->blockFooter()->text(Rez3Column), QStringLiteral("1"));

    // Export of the block table: offered under a name that says what and
    // when, in the program folder; opened on Yes while still busy.
    const QString xlsPath = QDir(folder.path()).filePath(QStringLiteral("Оценки_по_блокам_2024-03-01.xls"));
    // The handler checks the proposed question and answers Yes, so the file is opened. Both the
    // question and the opening happen while the page is still busy and frozen.
    QList<BusyState> seen;
    const MessageHandler scripted = setMessageHandler([&](const Message& m) {
        seen.append(busyState(page));
        EXPECT_EQ(m.text, QStringLiteral("Файл: Оценки_по_блокам_2024-03-01.xls сохранён в папке с программой. Открыть?"));
        return Answer::Yes;
    });
    click(form->BExport);
    setMessageHandler(scripted);
    ASSERT_EQ(saveRequests.size(), 1);
    EXPECT_EQ(saveRequests[0].path, xlsPath);
    EXPECT_EQ(saveRequests[0].filters, QStringList{QStringLiteral("Книга Excel 97-2003 (*.xls)")});
    ASSERT_EQ(seen.size(), 1);
    EXPECT_TRUE(seen[0].busy && seen[0].frozen);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(xlsPath));
    // The workbook is read back through Python's xlrd when available. Under CI the module's
    // absence is itself a failure.
    const bool haveXlrd = test::pythonHasModule(QStringLiteral("xlrd"));
    EXPECT_TRUE(haveXlrd || !test::underCi()) << "python3-xlrd is not installed; CI needs this reader";
    if (haveXlrd) {
        const QJsonArray rows = test::readWorkbook(xlsPath).value("rows").toArray();
        // The sheet ends with five rows: the captions, the three blocks and the total. Captions
        // sit at size − 5, block 1's row at size − 4 with 2 at the first level, and the total row
        // shows 3.
        ASSERT_GT(rows.size(), 5);
        EXPECT_EQ(rows.at(0).toArray().at(0).toArray().at(1).toString(), QStringLiteral("Оценки по блокам собеседования"));
        const QJsonArray last = rows.last().toArray();
        EXPECT_EQ(last.at(BlockNameColumn).toArray().at(1).toString(), QStringLiteral("Итого"));
        EXPECT_EQ(last.at(Rez1Column).toArray().at(1).toInt(), 3);
        const QJsonArray captions = rows.at(rows.size() - 5).toArray();
        EXPECT_EQ(captions.at(Rez3Column).toArray().at(1).toString(), QStringLiteral("Не владеет"));
        EXPECT_EQ(rows.at(rows.size() - 4).toArray().at(Rez1Column).toArray().at(1).toInt(), 2);
    }

    // Topics: the table, then the chart and its picture, a PNG by default.
    page->tb_analiz->setCurrentIndex(1);
    EXPECT_EQ(page->shownView(), page->DBTable_analiztema);
    const QAbstractItemModel* topics = page->DBTable_analiztema->model();
    // Four distinct topics were chosen: block 1 topics 1 and 3, block 2 topic 1 and block 3 topic
    // 2. Block 1 topic 3, chosen by both, leads with 2. The five choices make the footer total,
    // and 100 % stands for the 2 interviews.
    ASSERT_EQ(topics->rowCount(), 4);
    EXPECT_EQ(topics->index(0, TopicNameColumn).data().toString(), QStringLiteral("Цифровые ресурсы"));
    EXPECT_EQ(topics->index(0, TopicCountColumn).data().toInt(), 2);
    EXPECT_EQ(page->topicFooter()->text(TopicCountColumn), QStringLiteral("5"));
    EXPECT_EQ(page->topicFooter()->text(TopicNameColumn), QStringLiteral("Итого (100\u00a0% = 2 собеседования)"));

    click(page->rb_graph);
    EXPECT_EQ(page->shownView(), page->DBChart_analiztema);
    // Answering No saves without opening. The picture is offered as PNG first with BMP second, and
    // its width is twice the chart viewport's.
    messages.answer(Answer::No);
    click(form->BExport);
    ASSERT_EQ(saveRequests.size(), 2);
    EXPECT_EQ(saveRequests[1].filters, (QStringList{QStringLiteral("Рисунок PNG (*.png)"), QStringLiteral("Рисунок BMP (*.bmp)")}));
    EXPECT_EQ(QFileInfo(saveRequests[1].path).fileName(), QStringLiteral("Темы_для_переподготовки_2024-03-01.png"));
    EXPECT_EQ(messages.texts().last(),
              QStringLiteral("Файл: Темы_для_переподготовки_2024-03-01.png сохранён в папке с программой. Открыть?"));
    EXPECT_EQ(opened.size(), 1); // "No" opens nothing
    const QImage picture(folder.file(QStringLiteral("Темы_для_переподготовки_2024-03-01.png")), "PNG");
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.width(), 2 * page->DBChart_analiztema->viewport()->width());

    // An installed program works in the user's own folder; "the folder of the
    // program" would send the user to the installed one, so the path is named.
    // A second export of the day is offered a name of its own.
    form->state().perUserProgramFolder = true;
    messages.answer(Answer::No);
    click(form->BExport);
    // The PNG of the same day already exists, so the proposed name gains " (2)". The message then
    // gives the folder's path on a line of its own.
    EXPECT_EQ(QFileInfo(saveRequests.last().path).fileName(), QStringLiteral("Темы_для_переподготовки_2024-03-01 (2).png"));
    EXPECT_EQ(messages.texts().last(),
              QStringLiteral("Файл: Темы_для_переподготовки_2024-03-01 (2).png сохранён в папке программы:\r\n")
                  + QDir::toNativeSeparators(folder.path()) + QStringLiteral("\r\nОткрыть?"));
    EXPECT_FALSE(QImage(folder.file(QStringLiteral("Темы_для_переподготовки_2024-03-01 (2).png")), "PNG").isNull());
}


// ---------------------------------------------------------------- real input

// The opening click of the main-block list ticks nothing, wherever its
// release lands; a click on an item ticks it, Escape only closes the list.
// Turning the wheel over the top-N choice without focus changes nothing and
// goes on to what is around it.
TEST_F(StatisticsPageTest, DisplayChoicesUnderTheMouseAndTheWheel)
{
    registerTwo();
    auto form = makeForm();
    // The window must be active for the real mouse and key events below to reach it.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    StatisticsPage* page = form->statistics();
    page->BAnalizClick();
    click(page->BAnaliz_run);
    ASSERT_TRUE(page->ccb_data_view->isVisible());
    click(page->rb_table);
    ASSERT_EQ(page->DBTable_analiz->model()->rowCount(), 3);

    CheckCombo* choices = page->ccb_data_view;
    QAbstractItemView* list = choices->view();
    // Two holds are tried: an immediate release and one held past the double-click interval.
    // Either way the list opens over the box and the release lands on an item, yet nothing is
    // ticked, and after Escape the caption is still the one for all blocks.
    for (const int holdMs : {0, QApplication::doubleClickInterval() + 100}) {
        SCOPED_TRACE(holdMs ? "slow click" : "quick click");
        test::clickWhere(choices, choices->rect().center(), holdMs);
        ASSERT_TRUE(list->isVisible());
        const QPoint releasedAt = list->viewport()->mapFromGlobal(choices->mapToGlobal(choices->rect().center()));
        EXPECT_TRUE(list->indexAt(releasedAt).isValid()); // the list opened over the box
        EXPECT_TRUE(choices->checkedTexts().isEmpty());
        QTest::keyClick(test::keyboardTarget(), Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_FALSE(list->isVisible());
        EXPECT_EQ(choices->caption(), QStringLiteral("Все"));
    }
    test::clickWhere(choices, choices->rect().center());
    // Ticking item 1 keeps the list open. After Escape the caption names the ticked block, and
    // refresh shows its one row.
    test::clickItem(list, 1); // "Воспитание"
    EXPECT_TRUE(list->isVisible());
    QTest::keyClick(test::keyboardTarget(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(choices->caption(), QStringLiteral("Воспитание"));
    click(page->BAnaliz_dataref);
    EXPECT_EQ(page->DBTable_analiz->model()->rowCount(), 1);

    // The wheel over the top-N choice, which has no focus.
    page->tb_analiz->setCurrentIndex(1);
    QComboBox* topN = page->cb_data_view;
    ASSERT_TRUE(topN->isVisible());
    ASSERT_FALSE(topN->hasFocus());
    // Without focus neither direction of the wheel changes the choice or takes focus.
    EXPECT_FALSE(test::turnWheel(topN, topN->rect().center(), -1));
    EXPECT_FALSE(test::turnWheel(topN, topN->rect().center(), 1));
    EXPECT_EQ(topN->currentIndex(), 0);
    EXPECT_FALSE(topN->hasFocus());
    // Once the user has moved to it, the wheel steps through its choices.
    topN->setFocus(Qt::TabFocusReason);
    // One notch down moves to the next choice, index 1.
    test::turnWheel(topN, topN->rect().center(), -1);
    EXPECT_EQ(topN->currentIndex(), 1);
    EXPECT_EQ(messages.count(), 0) << messages.texts().join(u'|').toStdString();
}

// The exported picture is the chart as the view shows it, drawn anew at
// twice its size for print, on both tabs, although the views are locked
// against redrawing while it is taken: its columns and bars in their colours
// where the view has them, its title. PNG by default; BMP on offer.
TEST_F(StatisticsPageTest, ExportedPictureIsTheChartOnShowAtTwiceItsSize)
{
    registerTwo();
    auto form = makeForm();
    StatisticsPage* page = form->statistics();
    page->setClockForTests([] { return QDateTime(QDate(2024, 3, 1), QTime(9, 5)); });
    page->BAnalizClick();
    click(page->BAnaliz_run);
    ASSERT_TRUE(page->rb_graph->isChecked());

    // The block chart: the middle column of blocks 1.2 and 2.1 ("Не вполне
    // владеет", once each) stands at its category's middle.
    QApplication::processEvents();
    // chartViewOf finds the QChartView inside DBChart_analiz; the exported picture is compared
    // against what that view shows.
    QChartView* blocks = test::chartViewOf(page->DBChart_analiz);
    ASSERT_NE(blocks, nullptr);
    messages.answer(Answer::No);
    click(form->BExport);
    const QImage blockPicture(folder.file(QStringLiteral("Оценки_по_блокам_2024-03-01.png")), "PNG");
    // The chart at twice its size, and under it the key of the blocks' names:
    // a picture is read without a pointer to hover with.
    ASSERT_EQ(blockPicture.width(), blocks->width() * 2);
    ASSERT_GT(blockPicture.height(), blocks->height() * 2);
    // The strip below the doubled chart holds the key. At least four bands of ink are expected
    // there: the key's title and one line for each of the three blocks.
    const QRect key(0, blocks->height() * 2, blockPicture.width(), blockPicture.height() - blocks->height() * 2);
    EXPECT_GE(test::inkBands(blockPicture, key), 4) << "a line for the key's title and one per block";
    EXPECT_EQ(blockChartKey(page->tables()),
              (QStringList{"1.1 — Планирование", "1.2 — Оценивание", "2.1 — Классное руководство"}));
    // The axis title on screen asks the user to hover for the block names. The title built with
    // forPicture set drops that and points to the key under the chart instead.
    const auto axisTitle = [](QChart* c) {
        return static_cast<QBarCategoryAxis*>(c->axes(Qt::Horizontal).at(0))->titleText();
    };
    EXPECT_TRUE(axisTitle(blocks->chart()).contains(QStringLiteral("наведите указатель")));
    BlockChartOptions options;
    options.forPicture = true;
    const QString forFile = blockChartData(page->tables(), options).categoryAxisTitle;
    EXPECT_FALSE(forFile.contains(QStringLiteral("указател")));
    EXPECT_TRUE(forFile.contains(QStringLiteral("под диаграммой")));
    QChart* chart = blocks->chart();
    // For categories 1 and 2, the point at height 0.5 on the series lies inside the middle bar.
    // That bar must have levelColor(1) in the view and at the doubled coordinates in the picture.
    for (const int category : {1, 2}) {
        const QPointF middle = chart->mapToPosition(QPointF(category, 0.5), chart->series().at(0));
        const QPoint at = blocks->mapFromScene(chart->mapToScene(middle));
        EXPECT_EQ(blocks->grab().toImage().pixel(at), levelColor(1).rgb()) << category;
        EXPECT_EQ(blockPicture.pixel(at * 2), levelColor(1).rgb()) << category;
    }
    // The picture is the view at twice the size: scaled down, it is the view
    // but for the edges of letters and lines.
    const QImage shown = blocks->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The picture's chart part is scaled back to the view's size with smooth filtering and
    // compared pixel by pixel. The mean grey difference must stay under 6 levels, leaving room
    // only for antialiased text and lines.
    const QImage halved = blockPicture.copy(0, 0, blocks->width() * 2, blocks->height() * 2)
                              .scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_RGB32);
    double difference = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            difference += std::abs(qGray(shown.pixel(x, y)) - qGray(halved.pixel(x, y)));
    EXPECT_LT(difference / (shown.width() * shown.height()), 6.0);
    // The title is in the picture, in its upper part.
    EXPECT_GT(test::inkBands(blockPicture, QRect(0, 0, blockPicture.width(), blockPicture.height() / 8)), 0);

    // The topic chart, every bar where the view draws it.
    page->tb_analiz->setCurrentIndex(1);
    QApplication::processEvents();
    TopicBarChart* topics = page->DBChart_analiztema;
    ASSERT_EQ(page->shownView(), topics);
    messages.answer(Answer::No);
    click(form->BExport);
    const QImage topicPicture(folder.file(QStringLiteral("Темы_для_переподготовки_2024-03-01.png")), "PNG");
    // The topic picture is twice the viewport's width and twice the full content height, so rows
    // below the visible area are included. Each bar's centre must be barColor in both the view and
    // the picture.
    ASSERT_EQ(topicPicture.width(), topics->viewport()->width() * 2);
    ASSERT_EQ(topicPicture.height(), topics->contentHeight(topics->viewport()->width()) * 2);
    ASSERT_EQ(topics->rows().size(), 5);
    for (int i = 0; i < topics->rows().size(); ++i) {
        const QPoint at = topics->barRect(i).center().toPoint();
        EXPECT_EQ(topics->viewport()->grab().toImage().pixel(at), TopicBarChart::barColor().rgb()) << i;
        EXPECT_EQ(topicPicture.pixel(at * 2), TopicBarChart::barColor().rgb()) << i;
    }

    // BMP chosen in the dialog, the name typed without an extension.
    saveAnswer = [&](const SaveFileRequest& r) {
        return SaveFileChoice{folder.file(QStringLiteral("для_печати")), r.filters.at(1)};
    };
    messages.answer(Answer::No);
    click(form->BExport);
    // The dialog returned a name without an extension together with the second filter. The file
    // gets the .bmp suffix, starts with the "BM" signature and has the same size as the PNG.
    QFile bmp(folder.file(QStringLiteral("для_печати.bmp")));
    ASSERT_TRUE(bmp.open(QIODevice::ReadOnly));
    EXPECT_TRUE(bmp.read(2) == "BM");
    EXPECT_EQ(QImage(bmp.fileName(), "BMP").size(), topicPicture.size());
    EXPECT_EQ(messages.texts().last(), QStringLiteral("Файл: для_печати.bmp сохранён в папке с программой. Открыть?"));

    // Cancelled in the dialog: nothing written, nothing asked.
    saveAnswer = [](const SaveFileRequest&) { return SaveFileChoice{}; };
    messages.clear();
    click(form->BExport);
    EXPECT_EQ(messages.count(), 0);

    // Never into the program's own data: the register, a teacher's copy.
    const QByteArray registerBefore = folder.read(QStringLiteral("Files/AnalysisData.xml"));
    // Choosing the register or a name inside Files/results is refused with one warning each time.
    // The register's bytes stay the same, and no file is written there, not even one with .png
    // appended.
    for (const QString& name : {QStringLiteral("Files/AnalysisData.xml"), QStringLiteral("Files/results/1.png")}) {
        SCOPED_TRACE(name.toStdString());
        saveAnswer = [&](const SaveFileRequest& r) { return SaveFileChoice{folder.file(name), r.filters.at(0)}; };
        messages.clear();
        click(form->BExport);
        ASSERT_EQ(messages.count(), 1);
        EXPECT_EQ(messages.shown()[0].kind, MsgKind::Warning);
        EXPECT_TRUE(messages.texts()[0].contains(QStringLiteral("лежит в папке данных программы")))
            << messages.texts()[0].toStdString();
    }
    EXPECT_EQ(folder.read(QStringLiteral("Files/AnalysisData.xml")), registerBefore);
    EXPECT_FALSE(folder.exists(QStringLiteral("Files/AnalysisData.xml.png")));
    EXPECT_FALSE(folder.exists(QStringLiteral("Files/results/1.png")));
}

// A school that config.ini names but lists.txt does not is added to the
// school filter and selected, so its teachers are listed.
TEST_F(StatisticsPageTest, ConfiguredSchoolMissingFromTheListsStillFindsItsTeachers)
{
    registerTwo(); // Смирнова of school 12, Иванов of school 7
    // lists.txt offers schools 12 and 15 while config.ini names 7. The filter shows "Все", 12 and
    // 15, then 7 appended and selected at index 3, and entering lists Иванов alone, without the
    // bracketed school.
    folder.write(QStringLiteral("Files/lists.txt"), "[school]\r\n12\r\n15\r\n");
    folder.write(QStringLiteral("config.ini"), "[place]\r\nschool=7\r\n");
    auto form = makeForm();
    StatisticsPage* page = form->statistics();
    QStringList items;
    for (int i = 0; i < page->combo_analiz_school->count(); ++i)
        items.append(page->combo_analiz_school->itemText(i));
    EXPECT_EQ(items, (QStringList{"Все", "12", "15", "7"}));
    EXPECT_EQ(page->combo_analiz_school->currentIndex(), 3);
    page->BAnalizClick();
    ASSERT_EQ(page->selection().count(), 1);
    EXPECT_EQ(page->selection().at(0).text, QStringLiteral("Иванов Пётр Ильич"));
}

// A teacher label too long for the list keeps its school number and cuts
// the name; the whole label is the entry's hint.
TEST_F(StatisticsPageTest, TeacherLabelKeepsItsSchoolNumber)
{
    TeacherSpec longName;
    longName.lastname = QStringLiteral("Константинопольская");
    longName.firstname = QStringLiteral("Александра");
    longName.fathername = QStringLiteral("Владимировна");
    longName.school = QStringLiteral("1234");
    longName.interviews = {{1, "01.02.2024", true, {{1, "0", {1}}}}};
    TeacherSpec shortName;
    shortName.lastname = QStringLiteral("Ли");
    shortName.school = QStringLiteral("7");
    shortName.interviews = longName.interviews;
    test::writeRegister(folder, {test::writeCopy(folder, test::sampleBlocks(), 1, longName),
                                 test::writeCopy(folder, test::sampleBlocks(), 2, shortName)});
    auto form = makeForm();
    StatisticsPage* page = form->statistics();
    page->BAnalizClick();
    // The splitter's first part is set to 230 pixels so the long label cannot fit; the group box
    // must end up exactly that wide.
    page->spl_analiz->setSizes({230, 2000}); // the list as narrow as it goes
    QApplication::processEvents(); // the page lays itself out
    ASSERT_EQ(page->selection().count(), 2);
    ASSERT_EQ(page->gb_rezults->width(), 230);

    QListView* list = page->chl_rezults;
    auto* delegate = qobject_cast<EntryDelegate*>(list->itemDelegate());
    ASSERT_TRUE(delegate);
    // shown builds the style option the list draws an entry with, maps the selection's row through
    // the page's list filter, and asks the delegate for the text it would draw there.
    const auto shown = [&](int row) {
        // The options the list draws an entry with.
        QStyleOptionViewItem option;
        option.initFrom(list);
        option.widget = list;
        option.font = list->font();
        option.fontMetrics = list->fontMetrics();
        option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        option.decorationAlignment = Qt::AlignCenter;
        option.decorationPosition = QStyleOptionViewItem::Left;
        const int icon = list->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, list);
        option.decorationSize = QSize(icon, icon);
        option.textElideMode = list->textElideMode();
        const QModelIndex index = page->listFilter().mapFromSource(page->selection().index(row));
        option.rect = list->visualRect(index);
        return delegate->shownText(option, index);
    };
    const QString label = page->selection().at(0).text;
    EXPECT_EQ(label, QStringLiteral("Константинопольская Александра Владимировна (1234)"));
    const QString cut = shown(0);
    // The cut text keeps " (1234)" at its end, puts an ellipsis into the name and keeps the name's
    // start. The short label is drawn whole, and no horizontal scrolling appears.
    EXPECT_TRUE(cut.endsWith(QStringLiteral(" (1234)"))) << cut.toStdString();
    EXPECT_TRUE(cut.contains(QChar(0x2026))) << cut.toStdString();
    EXPECT_TRUE(cut.startsWith(QStringLiteral("Конст"))) << cut.toStdString();
    EXPECT_EQ(shown(1), page->selection().at(1).text); // a short label stays whole
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);

    // The hint, as the pointer resting on each entry asks for it.
    for (const int row : {1, 0}) { // the short one first: a hint takes a while to fade
        const QRect r = list->visualRect(page->listFilter().mapFromSource(page->selection().index(row)));
        // A tooltip help event is sent at the entry's centre. Only the cut row gets a hint, and
        // that hint is the full label; the short row gets none.
        QHelpEvent help(QEvent::ToolTip, r.center(), list->viewport()->mapToGlobal(r.center()));
        QApplication::sendEvent(list->viewport(), &help);
        EXPECT_EQ(QToolTip::isVisible() ? QToolTip::text() : QString(), row == 0 ? label : QString()) << row;
        QToolTip::hideText();
    }
}

// A register edited by hand with a name of millions of characters: the list
// shows a short label ending with the teacher's other names and school, and
// the hint a longer one, without laying the whole name out.
TEST_F(StatisticsPageTest, HugeNameIsShownShortened)
{
    TeacherSpec huge;
    // Four million 'Я' form the surname. The entry adds 19 characters for " Анна Павловна (12)": 1
    // + 4 + 1 + 8 + 1 + 4.
    huge.lastname = QString(4'000'000, u'Я');
    huge.firstname = QStringLiteral("Анна");
    huge.fathername = QStringLiteral("Павловна");
    huge.school = QStringLiteral("12");
    huge.interviews = {{1, "01.02.2024", true, {{1, "0", {1}}}}};
    test::writeRegister(folder, {test::writeCopy(folder, test::sampleBlocks(), 1, huge)});
    auto form = makeForm();
    StatisticsPage* page = form->statistics();
    page->BAnalizClick();
    QApplication::processEvents();
    ASSERT_EQ(page->selection().count(), 1);
    EXPECT_EQ(page->selection().at(0).text.size(), 4'000'000 + 19); // the entry itself is whole

    QListView* list = page->chl_rezults;
    const QModelIndex entry = list->model()->index(0, 0);
    // The list model's display text is at most 200 characters. It starts with the surname, cuts it
    // with an ellipsis, and ends with the last 'Я' followed by the other names and the school.
    const QString shown = entry.data(Qt::DisplayRole).toString();
    EXPECT_LE(shown.size(), 200);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("ЯЯЯ")));
    EXPECT_TRUE(shown.endsWith(QStringLiteral("Я Анна Павловна (12)"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    list->viewport()->grab(); // drawn

    const QRect r = list->visualRect(entry);
    QHelpEvent help(QEvent::ToolTip, r.center(), list->viewport()->mapToGlobal(r.center()));
    QApplication::sendEvent(list->viewport(), &help);
    ASSERT_TRUE(QToolTip::isVisible());
    const QString tip = QToolTip::text();
    QToolTip::hideText();
    // The hint is longer than the list text, over 200 but at most 1000 characters, and it also
    // ends with the names and the school.
    EXPECT_LE(tip.size(), 1000);
    EXPECT_GT(tip.size(), 200);
    EXPECT_TRUE(tip.endsWith(QStringLiteral(" Анна Павловна (12)"))) << tip.right(40).toStdString();
}

} // namespace
} // namespace limentor
