/*
 * Checks the statistics page of the main window by driving it as a user would. The fixture writes
 * a methodology template into a temporary program folder, records the URLs the shell is asked to
 * open, and answers the open-file dialog from a queue, while scripted messages record and answer
 * each message. Most tests write a register of teacher copies, open a form, enter the page with
 * BAnalizClick, and check the selection list, the computed tables, charts and legends, the exports
 * with their clock-built names, and the busy cursor and frozen views during work. The register is
 * locked by a separate worker process in one test. The file ends with a colour-distance helper for
 * checking the topic palette.
 */
#include "../statistics/StatisticsFixtures.h"
#include "support/TestSupport.h"

#include "data/TeacherFile.h"
#include "data/TeacherRegister.h"
#include "statistics/SelectionList.h"
#include "statistics/StatisticsTables.h"
#include "ui/MainForm.h"
#include "ui/Platform.h"
#include "ui/StatisticsPage.h"
#include "ui/StatisticsViews.h"
#include "support/Input.h"
#include "../shell/ReadOnlyFolder.h"

#include <QApplication>
#include <QHelpEvent>
#include <QScrollBar>
#include <QSet>
#include <QToolTip>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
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
namespace {

using test::TeacherSpec;

// The state of the busy cursor and the frozen views when a message appears.
struct BusyState {
    // Set when an override cursor exists and its shape is the wait cursor; with no override cursor
    // at all it stays false.
    bool busy = false;
    // Set only when all four statistics views, both tables and both charts, have updates disabled;
    // a single enabled view leaves it false.
    bool frozen = false;
};

// Each test gets a fresh temporary folder with the sample template and no register, so it writes
// only the teachers it needs. Tests that depend on clicks read opened, requests and messages
// afterwards to see what the page asked for.
class StatisticsPageTest : public ::testing::Test {
protected:
    // The template comes first because the window reads the program folder when a form is built in
    // makeForm. The shell handler records each URL and returns true, so an export answered with
    // Yes is recorded and nothing is launched.
    void SetUp() override
    {
        test::writeTemplate(folder, test::sampleBlocks());
        previousShell = setShellOpenHandler([this](const QUrl& url) {
            opened.append(url);
            return true;
        });
        // Each request is logged and answered from the front of chosen, so two queued paths feed
        // two successive adds in order. An empty queue answers with an empty path.
        previousOpen = setOpenFileHandler([this](const OpenFileRequest& r) {
            requests.append(r);
            return chosen.isEmpty() ? QString() : chosen.takeFirst();
        });
    }
    // The previous handlers go back in place so that code running after this fixture sees the
    // handlers installed before it.
    void TearDown() override
    {
        setShellOpenHandler(previousShell);
        setOpenFileHandler(previousOpen);
    }

    // Copy 1 belongs to Смирнова and copy 2 to Иванов, and both are listed in that order; several
    // tests rely on row 1 and file 2.xml being Иванов's. Смирнова keeps the spec's other fields,
    // which her label shows as school 12.
    void registerTwo()
    {
        TeacherSpec a;
        a.lastname = QStringLiteral("Смирнова");
        // One interview dated 01.02.2024 with the finished flag set, which the page needs in order
        // to list it: block 1 at level "0" with topics 1 and 3, block 2 at level "1" with topic 1,
        // block 3 at level "2" with topic 1.
        a.interviews = {{1, "01.02.2024", true, {{1, "0", {1, 3}}, {2, "1", {1}}, {3, "2", {1}}}}};
        TeacherSpec b;
        b.lastname = QStringLiteral("Иванов");
        b.firstname = QStringLiteral("Пётр");
        b.fathername = QStringLiteral("Ильич");
        b.school = QStringLiteral("7");
        // Block 2 has no chosen topics, so only blocks 1 and 3 add to Иванов's topic counts.
        b.interviews = {{1, "02.02.2024", true, {{1, "0", {3}}, {2, "2", {}}, {3, "1", {2}}}}};
        test::writeRegister(folder, {test::writeCopy(folder, test::sampleBlocks(), 1, a),
                                     test::writeCopy(folder, test::sampleBlocks(), 2, b)});
    }

    // The 1100×800 size is the layout the width and elision checks are made against. Messages
    // raised while the window opens are cleared, so a test's message counts start from the page's
    // own actions.
    std::unique_ptr<TMainForm> makeForm()
    {
        auto form = std::make_unique<TMainForm>(folder.path());
        form->resize(1100, 800);
        form->show();
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return void and cannot be used
        // in a function that returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        messages.clear();
        return form;
    }

    // A click on a hidden button would go nowhere, so visibility is asserted first and the failure
    // names the button. A failed ASSERT here ends only this helper; the calling test records the
    // failure and goes on.
    static void click(QAbstractButton* b)
    {
        ASSERT_TRUE(b->isVisible()) << b->objectName().toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // Clicks the middle of the row's rectangle in the list's viewport. The tests use it to make a
    // row the focused entry before deleting or viewing.
    static void clickEntry(StatisticsPage* page, int row)
    {
        const QRect r = page->chl_rezults->visualRect(page->selection().index(row));
        QTest::mouseClick(page->chl_rezults->viewport(), Qt::LeftButton, {}, r.center());
    }

    // Read from inside message handlers and timers to see what the page looks like at that moment,
    // not after the click returns.
    BusyState busyState(StatisticsPage* page) const
    {
        BusyState s;
        s.busy = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        s.frozen = !page->DBTable_analiz->updatesEnabled() && !page->DBChart_analiz->updatesEnabled()
                   && !page->DBTable_analiztema->updatesEnabled() && !page->DBChart_analiztema->updatesEnabled();
        return s;
    }

    // A new temporary program folder for each test; its files are the register, the copies and the
    // exports that the tests read back.
    test::TempFolder folder;
    // Records every message the page shows, with its text and kind, and answers with what the test
    // queued through answer().
    test::ScriptedMessages messages;
    // URLs the page asked the shell to open, in order; exports answered with No add nothing here.
    QList<QUrl> opened;
    // Every open-file request, kept so a test can check how the dialog was titled.
    QList<OpenFileRequest> requests;
    // Paths the open-file dialog gives, taken one per request from the front.
    QStringList chosen;
    ShellOpenHandler previousShell;
    OpenFileHandler previousOpen;
};

// Every control must be findable by its object name under the analysis tab, spelled as the names
// stand. The checks after the loop pin the state of a page that has not computed anything: tabs
// and top-N choice hidden, chart view chosen, only-current results checked.
TEST_F(StatisticsPageTest, ControlsCarryTheirNames)
{
    auto form = makeForm();
    StatisticsPage* page = form->statistics(); // built when first needed
    for (const char* name : {"gb_rezults", "pnl_analiz_rez_top", "BAnaliz_view", "BAnaliz_run", "chl_rezults",
                             "pnl_analiz_rez_bottom", "combo_analiz_school", "BAnaliz_ref", "cb_analiz_actual",
                             "BAnaliz_all", "BAnaliz_none", "BAnaliz_add", "BAnanliz_del", "tb_analiz", "pnl_analiz_data",
                             "rb_graph", "rb_table", "lab_4_1", "ccb_data_view", "cb_data_view", "BAnaliz_dataref",
                             "grid_analiz", "DBTable_analiz", "DBChart_analiz", "DBTable_analiztema",
                             "DBChart_analiztema"})
        EXPECT_NE(form->tab_3_analiz->findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(page->BAnaliz_run->text(), QStringLiteral("Показать"));
    EXPECT_TRUE(page->cb_analiz_actual->isChecked());
    EXPECT_EQ(page->cb_analiz_actual->text(), QStringLiteral("Только актуальные"));
    EXPECT_TRUE(page->rb_graph->isChecked());
    EXPECT_EQ(page->tb_analiz->tabText(0), QStringLiteral("Блоки собеседования"));
    EXPECT_EQ(page->tb_analiz->tabText(1), QStringLiteral("Темы для переподготовки"));
    EXPECT_TRUE(page->tb_analiz->isHidden());
    EXPECT_TRUE(page->cb_data_view->isHidden());
    EXPECT_EQ(page->BAnanliz_del->toolTip(), QStringLiteral("Удалить выбранные результаты"));
}

// With a register and no teacher file, entering lists every registered teacher, all checked, in
// common mode only. Export stays hidden because nothing has been computed yet.
TEST_F(StatisticsPageTest, EnteringWithTheRegisterOffersCommonOnly)
{
    registerTwo();
    auto form = makeForm();
    StatisticsPage* page = form->statistics();
    page->BAnalizClick();

    EXPECT_EQ(messages.count(), 0) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(form->currentPage(), Page::Analiz);
    EXPECT_TRUE(form->pnl_analiz->isVisible());
    EXPECT_TRUE(form->rb_common->isVisible());
    EXPECT_TRUE(form->rb_common->isChecked());
    EXPECT_FALSE(form->rb_personal->isVisible()); // no teacher file opened
    EXPECT_EQ(page->gb_rezults->title(), QStringLiteral("Педагоги:"));
    EXPECT_TRUE(page->pnl_analiz_rez_bottom->isVisible());
    ASSERT_EQ(page->selection().count(), 2);
    // The label is the last name, two initials, two spaces and the school in brackets.
    EXPECT_EQ(page->selection().at(0).text, QStringLiteral("Смирнова А. П.  (12)"));
    EXPECT_TRUE(page->selection().at(0).checked && page->selection().at(1).checked);
    EXPECT_FALSE(page->tb_analiz->isVisible());
    EXPECT_FALSE(form->BExport->isVisible());
    EXPECT_EQ(page->ccb_data_view->caption(), QStringLiteral("Все"));
}

// Without a register and without an opened file there is nothing to count, so the page refuses
// with a warning and the window stays on the information page.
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
        // The folder is shared across both cases, so the order matters: the first case writes the
        // register and the second removes it.
        if (c.withRegister)
            registerTwo();
        else
            QFile::remove(folder.file(QStringLiteral("Files/AnalysisData.xml")));
        auto form = makeForm();
        // Queued before BOpen so the open dialog returns the teacher file.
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

// Three interviews, of which the second is unfinished, so personal mode lists two dates.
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
    // Sets the current file directly and shows the personal button by hand, since no file came
    // through BOpen and the button stays hidden then.
    form->state().currentTeacherFile = folder.file(QStringLiteral("teacher.xml"));
    form->rb_personal->show();

    click(form->rb_personal);
    EXPECT_EQ(page->mode(), StatsMode::Personal);
    EXPECT_EQ(page->gb_rezults->title(), QStringLiteral("Результаты:"));
    EXPECT_FALSE(page->pnl_analiz_rez_bottom->isVisible());
    EXPECT_FALSE(page->BAnaliz_view->isVisible());
    ASSERT_EQ(page->selection().count(), 2);
    EXPECT_EQ(page->selection().at(1).text, QStringLiteral("09.02.2024"));
    EXPECT_FALSE(page->selection().hasChecked()); // a mode change leaves them unchecked

    click(page->BAnaliz_run);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Выберите хотя бы один результат!")});
    EXPECT_FALSE(page->tb_analiz->isVisible()); // still hidden on a first visit

    // Going back to common mode restores the teacher list, its title and the bottom panel.
    click(form->rb_common);
    EXPECT_EQ(page->gb_rezults->title(), QStringLiteral("Педагоги:"));
    EXPECT_TRUE(page->pnl_analiz_rez_bottom->isVisible());
    EXPECT_EQ(page->selection().count(), 2);
}

// Covers the all and none buttons, the school filter and delete, which acts on the focused entry
// only.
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

    // The school filter takes effect on refresh only.
    page->combo_analiz_school->addItem(QStringLiteral("7"));
    // Changing the combo does not filter yet: the list keeps both teachers until BAnaliz_ref is
    // clicked.
    page->combo_analiz_school->setCurrentIndex(page->combo_analiz_school->findText(QStringLiteral("7")));
    EXPECT_EQ(page->selection().count(), 2);
    click(page->BAnaliz_ref);
    ASSERT_EQ(page->selection().count(), 1);
    // With the school filter on 7 the label ends after the initials, with no school in brackets.
    EXPECT_EQ(page->selection().at(0).text, QStringLiteral("Иванов П. И. "));

    // Delete: nothing focused after a refresh, then the clicked entry.
    messages.answer(Answer::Yes);
    // A refresh leaves no entry focused, so this delete removes nothing even with Yes queued.
    click(page->BAnanliz_del);
    EXPECT_EQ(page->selection().count(), 1);
    clickEntry(page, 0);
    EXPECT_EQ(page->selection().focused(), 0);
    messages.answer(Answer::Yes);
    click(page->BAnanliz_del);
    EXPECT_TRUE(page->selection().isEmpty());
    // Иванов's copy is 2.xml, and the register keeps Смирнова's entry, which the filter hides.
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
    // The first copy is renamed to 07.xml and its id set to "07", so the register holds the ids
    // "07" and "7". If they were compared as numbers they would name the same teacher; the byte
    // comparison of 07.xml after the delete shows they are kept apart.
    test::RegisteredSpec first = test::writeCopy(folder, test::sampleBlocks(), 1, a);
    ASSERT_TRUE(QFile::rename(folder.file(QStringLiteral("Files/results/1.xml")),
                              folder.file(QStringLiteral("Files/results/07.xml"))));
    first.id = QStringLiteral("07");
    test::writeRegister(folder, {first, test::writeCopy(folder, test::sampleBlocks(), 7, b)}, QStringLiteral("7"));
    const QByteArray copyOf07 = folder.read(QStringLiteral("Files/results/07.xml"));

    auto form = makeForm();
    StatisticsPage* page = form->statistics();
    page->BAnalizClick();
    ASSERT_EQ(page->selection().count(), 2);
    ASSERT_TRUE(page->selection().at(1).text.startsWith(QStringLiteral("Иванов")));
    clickEntry(page, 1);
    messages.answer(Answer::Yes);
    click(page->BAnanliz_del);

    // The confirmation is the only message; the delete reports nothing else when it succeeds.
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
    // The helper must report no problem in making the folder read-only before the test goes on.
    test::ReadOnlyFolder results(folder.file(QStringLiteral("Files/results")));
    LIMENTOR_REQUIRE(results.problem().isEmpty(), results.problem().toStdString());
    registerTwo();
    auto form = makeForm();
    StatisticsPage* page = form->statistics();
    page->BAnalizClick();
    clickEntry(page, 1);
    // Locked only after the page has loaded both copies, so only the delete runs into the
    // read-only folder.
    ASSERT_TRUE(results.lock());
    messages.answer(Answer::Yes);
    click(page->BAnanliz_del);

    // Two messages: the confirmation, then the warning that names the copy left behind in the
    // platform's native path form.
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
    folder.write(QStringLiteral("Кузнецова.xml"), test::teacherXml(test::sampleBlocks(), t));

    auto form = makeForm();
    StatisticsPage* page = form->statistics();
    click(form->findChild<QPushButton*>(QStringLiteral("BAnaliz")));
    ASSERT_EQ(page->selection().count(), 2);
    // Shortens the wait for the lock to 300 ms, so each refused attempt returns quickly.
    page->registerLock().waitMs = 300;
    QList<bool> busyWhileWaiting;
    // Wraps the page's own hook and calls it first, so the page still switches its cursor, then
    // records whether the wait cursor is up at each start of a wait.
    const auto pageHook = page->registerLock().onWait;
    page->registerLock().onWait = [&](bool waiting) {
        pageHook(waiting);
        if (waiting)
            busyWhileWaiting.append(QApplication::overrideCursor()
                                    && QApplication::overrideCursor()->shape() == Qt::WaitCursor);
    };

    // A separate process holds the register's lock. The test reads its output until it says
    // "locked", giving up after 30 s with no output, so the page's attempts are made while the
    // lock is surely held.
    QProcess holder;
    holder.start(QStringLiteral(LIMENTOR_REGISTER_WORKER), {QStringLiteral("hold"), folder.path()});
    QByteArray said;
    while (!said.contains("locked") && holder.waitForReadyRead(30000))
        said += holder.readAllStandardOutput();
    ASSERT_TRUE(said.contains("locked")) << said.toStdString() << holder.readAllStandardError().toStdString();

    // The register's bytes and the listed entries are kept to show that a refused add changes
    // neither the file nor the list.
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
    // Delete asks first and only then meets the lock, so the confirmation comes before the busy
    // report and the copy stays.
    EXPECT_EQ(messages.texts(),
              (QStringList{QStringLiteral("Вы уверены, что хотите удалить файл собеседований выбранного педагога?"),
                           registerBusyText()}));
    EXPECT_EQ(folder.read(QStringLiteral("Files/AnalysisData.xml")), before);
    EXPECT_TRUE(folder.exists(QStringLiteral("Files/results/2.xml")));
    EXPECT_EQ(page->selection().count(), 2);
    // One wait for the add and one for the delete, each under the wait cursor; afterwards no
    // override cursor is left set.
    EXPECT_EQ(busyWhileWaiting, (QList<bool>{true, true}));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // Closing the worker's input is what the test uses to end the hold, and it waits up to 30 s
    // for the process to finish.
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(30000));
    messages.clear();
    chosen = QStringList{folder.file(QStringLiteral("Кузнецова.xml"))};
    click(page->BAnaliz_add);
    EXPECT_EQ(messages.count(), 0) << messages.texts().join(u'|').toStdString();
    ASSERT_EQ(page->selection().count(), 3);
    // The added teacher gets number 3, its copy is byte for byte the chosen file, and no lock file
    // is left behind.
    EXPECT_EQ(page->selection().at(2).number, 3);
    EXPECT_EQ(folder.read(QStringLiteral("Files/results/3.xml")), folder.read(QStringLiteral("Кузнецова.xml")));
    EXPECT_FALSE(QFileInfo::exists(TeacherRegister(folder.path()).lockPath()));
}

TEST_F(StatisticsPageTest, ComputingShowsTheBusyCursorAndReleasesIt)
{
    registerTwo();
    // Without copy 2 the computation meets a missing copy and reports it once, while it is still
    // working.
    QFile::remove(folder.file(QStringLiteral("Files/results/2.xml")));
    auto form = makeForm();
    StatisticsPage* page = form->statistics();
    page->BAnalizClick();

    QList<BusyState> seen;
    // This test's handler replaces the scripted one and is removed right after the click, so later
    // checks of messages are not affected.
    const MessageHandler scripted = setMessageHandler([&](const Message&) {
        seen.append(busyState(page));
        return Answer::Ok;
    });
    click(page->BAnaliz_run);
    setMessageHandler(scripted);

    ASSERT_EQ(seen.size(), 1); // the missing copy, once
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
    // Handles what entering left pending before the timer is set, so the timer's event is the one
    // being tested.
    QApplication::processEvents();

    QList<BusyState> seen;
    // A zero-delay timer fires only when events are processed. It is checked right after the click
    // with no event processing in between, so one entry proves the count ran the event loop, and
    // busy and frozen prove it did so mid-count.
    QTimer::singleShot(0, page, [&] { seen.append(busyState(page)); });
    click(page->BAnaliz_run);

    ASSERT_EQ(seen.size(), 1) << "handled during the count";
    EXPECT_TRUE(seen[0].busy);
    EXPECT_TRUE(seen[0].frozen);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(page->tb_analiz->isVisible());
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(StatisticsPageTest, DisplayChoicesApplyOnRefreshOrTabChange)
{
    // Seven topics chosen by seven teachers, 7 down to 1 times.
    QList<test::TopicSpec> topics;
    // Teacher id chooses topics 1 to 8 − id, so topic k is chosen by 8 − k teachers: topic 1 by 7,
    // topic 7 by 1, 28 choices in all.
    for (int i = 1; i <= 7; ++i)
        topics.append({i, true, QStringLiteral("Тема %1").arg(i)});
    const QList<test::BlockSpec> blocks{{1, "A", "1", "Первый", topics}, {2, "B", "2", "Второй", {}}};
    test::writeTemplate(folder, blocks);
    QList<test::RegisteredSpec> reg;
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
    // After a run the chart is shown on the block tab, since the chart button starts checked.
    EXPECT_EQ(page->shownView(), page->DBChart_analiz);

    page->tb_analiz->setCurrentIndex(1);
    EXPECT_TRUE(page->cb_data_view->isVisible());
    EXPECT_FALSE(page->ccb_data_view->isVisible());
    EXPECT_EQ(page->shownView(), page->DBChart_analiztema);
    auto* pie = qobject_cast<QPieSeries*>(page->DBChart_analiztema->chart()->series().at(0));
    ASSERT_NE(pie, nullptr);
    // Switching tabs applies the top-N choice at once, so the first five of the seven topics are
    // shown.
    EXPECT_EQ(pie->count(), 5); // "Первые 5" applied at once

    // A new top-N choice waits for BAnaliz_dataref; the pie keeps five slices until then.
    page->cb_data_view->setCurrentIndex(1); // "Первые 10": nothing yet
    EXPECT_EQ(qobject_cast<QPieSeries*>(page->DBChart_analiztema->chart()->series().at(0))->count(), 5);
    click(page->BAnaliz_dataref);
    pie = qobject_cast<QPieSeries*>(page->DBChart_analiztema->chart()->series().at(0));
    // With room for ten, all seven topics are shown. The first slice is labelled with its count,
    // 7, outside the pie in 13-pixel text.
    EXPECT_EQ(pie->count(), 7);
    EXPECT_EQ(pie->slices().at(0)->label(), QStringLiteral("7"));
    EXPECT_EQ(pie->slices().at(0)->labelPosition(), QPieSlice::LabelOutside);
    EXPECT_EQ(pie->slices().at(0)->labelFont().pixelSize(), 13);
    // The legend, right of the pie, names the topics in Arial 11 px.
    QApplication::processEvents(); // the chart lays itself out
    // The legend is read only after the chart has laid itself out, since its positions are
    // compared with the plot area.
    const QList<TopicLegendEntry> legend = topicLegend(page->DBChart_analiztema->chart());
    ASSERT_EQ(legend.size(), 7);
    EXPECT_EQ(legend.at(0).text, QStringLiteral("Тема 1"));
    EXPECT_GT(legend.at(0).rect.left(), page->DBChart_analiztema->chart()->plotArea().right());
    EXPECT_EQ(topicLegendFont().pixelSize(), 11);
    EXPECT_EQ(topicLegendFont().family(), QStringLiteral("Arial"));

    // The topic table sorts by a header click without touching the table.
    click(page->rb_table);
    EXPECT_EQ(page->shownView(), page->DBTable_analiztema);
    EXPECT_TRUE(page->DBTable_analiztema->isColumnHidden(TopicIdColumn));
    QHeaderView* header = page->DBTable_analiztema->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(TopicCountColumn) + 5, header->height() / 2));
    const QAbstractItemModel* view = page->DBTable_analiztema->model();
    EXPECT_EQ(view->index(0, TopicCountColumn).data().toInt(), 1);
    EXPECT_EQ(page->tables().topics().first().rez, 7);
    EXPECT_EQ(page->topicFooter()->text(TopicCountColumn), QStringLiteral("28"));

    // Back to the blocks: the main-block choice, ticked in the open list,
    // applies again.
    page->ccb_data_view->showPopup();
    QAbstractItemView* choices = page->ccb_data_view->view();
    QTest::mouseClick(choices->viewport(), Qt::LeftButton, {}, choices->visualRect(choices->model()->index(1, 0)).center());
    EXPECT_TRUE(choices->isVisible()); // stays open for more choices
    EXPECT_TRUE(page->tables().mainBlockChoices().at(1).checked);
    EXPECT_EQ(page->ccb_data_view->caption(), QStringLiteral("B"));
    page->ccb_data_view->hidePopup();
    page->tb_analiz->setCurrentIndex(0);
    EXPECT_TRUE(page->ccb_data_view->isVisible());
    EXPECT_EQ(page->shownView(), page->DBTable_analiz);
    EXPECT_EQ(page->DBTable_analiz->model()->rowCount(), 1);
    EXPECT_EQ(page->blockFooter()->text(Rez2Column), QStringLiteral("7"));
}

// Viewing needs a focused entry. A missing copy is reported while the page stays on statistics,
// and the current file still becomes that copy's path; a present copy opens the results page.
TEST_F(StatisticsPageTest, DetailedViewOpensTheCopyOnTheResultsPage)
{
    registerTwo();
    auto form = makeForm();
    StatisticsPage* page = form->statistics();
    page->BAnalizClick();

    click(page->BAnaliz_view);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Выберите результат педагога в списке!")});

    QFile::remove(folder.file(QStringLiteral("Files/results/2.xml")));
    clickEntry(page, 1);
    messages.clear();
    messages.answer(Answer::Yes);
    click(page->BAnaliz_view);
    // The answer queued before the click is for the page's question; the error about the missing
    // file comes last.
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
    // A fixed clock makes the export's file name predictable: day, month, year, hours, minutes and
    // seconds give print_10122015143005.
    page->setClockForTests([] { return QDateTime(QDate(2015, 12, 10), QTime(14, 30, 5)); });

    // Before the tables exist.
    page->BExportClick();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Данных не обнаружено!")});

    page->BAnalizClick();
    click(page->BAnaliz_run);
    // A folder in the way of the file.
    QDir(folder.path()).mkdir(QStringLiteral("print_10122015143005.bmp"));
    QList<BusyState> seen;
    const MessageHandler scripted = setMessageHandler([&](const Message& m) {
        seen.append(busyState(page));
        // The fixed sentence, then the reason on a line of its own.
        EXPECT_TRUE(m.text.startsWith(
            QStringLiteral("Во время сохранения: print_10122015143005.bmp произошла ошибка!\r\nНа месте файла находится папка")))
            << m.text.toStdString();
        EXPECT_EQ(m.kind, MsgKind::Error);
        return Answer::Ok;
    });
    // The error comes only after the cursor is restored, and nothing is opened.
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
    // An empty register, so the two teachers below come in only through the page's add button.
    folder.write(QStringLiteral("Files/AnalysisData.xml"),
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<analysis>\n  <teachers max_id=\"0\"/>\n</analysis>\n");
    struct Interview {
        const char* last;
        QList<QString> levels;
        QList<QList<int>> topics;
    };
    // Levels per block: "0", "1" and "2" are counted in the three bar sets in order. Кузнецова's
    // block 3 has "-1" and is counted in none: block 1 gives 2 in the first set, block 2 gives 1
    // in the second, block 3 gives 1 in the third.
    const Interview interviews[] = {
        {"Смирнова", {"0", "1", "2"}, {{1, 3}, {1}, {}}},
        {"Кузнецова", {"0", "0", "-1"}, {{3}, {}, {2}}},
    };
    // Each teacher file starts as a copy of the default settings. It gets personal data of school
    // 12, one interview with three block records, and the finished mark, and is saved; save
    // returns an empty string on success. Its path is queued for an add.
    for (const Interview& i : interviews) {
        const QString path = folder.file(QString::fromUtf8(i.last) + QStringLiteral(".xml"));
        ASSERT_TRUE(QFile::copy(folder.file(QStringLiteral("Files/DefaultSettings.xml")), path));
        TeacherFile file = TeacherFile::load(path);
        file.setPersonalValue("lastname", QString::fromUtf8(i.last));
        file.setPersonalValue("firstname", QStringLiteral("Анна"));
        file.setPersonalValue("fathername", QStringLiteral("Павловна"));
        file.setPersonalValue("number_school", QStringLiteral("12"));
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
        chosen.append(path);
    }

    auto form = makeForm();
    StatisticsPage* page = form->statistics();
    // Hours, minutes and seconds 09:05:07 name the table export print_01032024090507.xls.
    page->setClockForTests([] { return QDateTime(QDate(2024, 3, 1), QTime(9, 5, 7)); });
    page->BAnalizClick();
    ASSERT_EQ(form->currentPage(), Page::Analiz);
    EXPECT_TRUE(page->selection().isEmpty());

    // Two adds use the two queued paths; the second is registered as copy 2.
    click(page->BAnaliz_add);
    click(page->BAnaliz_add);
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].title, QStringLiteral("Открыть файл с текстом документа"));
    ASSERT_EQ(page->selection().count(), 2);
    EXPECT_EQ(page->selection().at(1).text, QStringLiteral("Кузнецова А. П.  (12)"));
    EXPECT_TRUE(folder.exists(QStringLiteral("Files/results/2.xml")));

    click(page->BAnaliz_all);
    click(page->BAnaliz_run);
    EXPECT_EQ(messages.count(), 0) << messages.texts().join(u'|').toStdString();
    ASSERT_TRUE(page->tb_analiz->isVisible());

    // Blocks as a chart: three series, a category per block, legend below.
    QChart* chart = page->DBChart_analiz->chart();
    auto* bars = qobject_cast<QBarSeries*>(chart->series().at(0));
    ASSERT_NE(bars, nullptr);
    ASSERT_EQ(bars->count(), 3);
    EXPECT_EQ(bars->barSets().at(0)->label(), QStringLiteral("Вполне владеет"));
    EXPECT_EQ(bars->barSets().at(1)->label(), QStringLiteral("Не вполне владеет"));
    EXPECT_EQ(bars->barSets().at(2)->label(), QStringLiteral("Не владеет"));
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
    // Footer sums of the block levels: "0" occurs three times (both first blocks and Кузнецова's
    // second), "1" once and "2" once.
    EXPECT_EQ(page->blockFooter()->text(Rez1Column), QStringLiteral("3"));
    EXPECT_EQ(page->blockFooter()->text(Rez2Column), QStringLiteral("1"));
    EXPECT_EQ(page->blockFooter()->text(Rez3Column), QStringLiteral("1"));

    // Export of the block table, opened on Yes while still busy.
    QList<BusyState> seen;
    const MessageHandler scripted = setMessageHandler([&](const Message& m) {
        seen.append(busyState(page));
        EXPECT_EQ(m.text, QStringLiteral("Файл: print_01032024090507.xls сохранён в папке с программой. Открыть?"));
        return Answer::Yes;
    });
    click(form->BExport);
    setMessageHandler(scripted);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_TRUE(seen[0].busy && seen[0].frozen);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(QDir(folder.path()).filePath(QStringLiteral("print_01032024090507.xls"))));
    // Without the xlrd reader the workbook check is skipped; that fails only under CI, where the
    // reader is required.
    const bool haveXlrd = test::pythonHasModule(QStringLiteral("xlrd"));
    EXPECT_TRUE(haveXlrd || !test::underCi()) << "python3-xlrd is not installed; CI needs this reader";
    if (haveXlrd) {
        const QJsonArray rows = test::readWorkbook(folder.file(QStringLiteral("print_01032024090507.xls")))
                                    .value("rows")
                                    .toArray();
        // The workbook has four rows, one more than the table's three; the second row carries
        // block 1's count of 2.
        ASSERT_EQ(rows.size(), 4);
        EXPECT_EQ(rows.at(0).toArray().at(4).toArray().at(1).toString(), QStringLiteral("Не владеет"));
        EXPECT_EQ(rows.at(1).toArray().at(2).toArray().at(1).toInt(), 2);
    }

    // Topics: the table, then the pie chart and its picture.
    page->tb_analiz->setCurrentIndex(1);
    EXPECT_EQ(page->shownView(), page->DBTable_analiztema);
    const QAbstractItemModel* topics = page->DBTable_analiztema->model();
    // Topic rows are block and topic pairs: block 1 topics 1 and 3, block 2 topic 1, block 3 topic
    // 2. The topic chosen by both teachers, block 1 topic 3, comes first with 2; the footer sums
    // to 5.
    ASSERT_EQ(topics->rowCount(), 4);
    EXPECT_EQ(topics->index(0, TopicNameColumn).data().toString(), QStringLiteral("Цифровые ресурсы"));
    EXPECT_EQ(topics->index(0, TopicCountColumn).data().toInt(), 2);
    EXPECT_EQ(page->topicFooter()->text(TopicCountColumn), QStringLiteral("5"));

    click(page->rb_graph);
    EXPECT_EQ(page->shownView(), page->DBChart_analiztema);
    // A new second gives a new picture name; with a chart shown the export is a BMP picture.
    page->setClockForTests([] { return QDateTime(QDate(2024, 3, 1), QTime(9, 5, 8)); });
    messages.answer(Answer::No);
    click(form->BExport);
    EXPECT_EQ(messages.texts().last(),
              QStringLiteral("Файл: print_01032024090508.bmp сохранён в папке с программой. Открыть?"));
    EXPECT_EQ(opened.size(), 1); // "No" opens nothing
    const QImage picture(folder.file(QStringLiteral("print_01032024090508.bmp")), "BMP");
    EXPECT_FALSE(picture.isNull());
    // The picture has the chart view's size in device pixels.
    EXPECT_EQ(picture.size(), page->DBChart_analiztema->size() * page->DBChart_analiztema->devicePixelRatio());

    // An installed program works in the user's own folder; "the folder of the
    // program" would send the user to the installed one, so the path is named.
    form->state().perUserProgramFolder = true;
    page->setClockForTests([] { return QDateTime(QDate(2024, 3, 1), QTime(9, 5, 9)); });
    messages.answer(Answer::No);
    click(form->BExport);
    EXPECT_EQ(messages.texts().last(), QStringLiteral("Файл: print_01032024090509.bmp сохранён в папке программы:\r\n")
                                           + QDir::toNativeSeparators(folder.path()) + QStringLiteral("\r\nОткрыть?"));
    EXPECT_FALSE(QImage(folder.file(QStringLiteral("print_01032024090509.bmp")), "BMP").isNull());
}


// ---------------------------------------------------------------- real input

// The opening click of the main-block list ticks nothing, wherever its
// release lands; a click on an item ticks it, Escape only closes the list.
// Turning the wheel over the top-N choice without focus changes nothing and
// goes on to what is around it.
TEST_F(StatisticsPageTest, DisplayChoicesUnderTheMouseAndTheWheel)
{
    // The window is made active because the real clicks, key presses and wheel turns depend on it.
    registerTwo();
    auto form = makeForm();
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
    // A quick click and one held longer than the double-click interval both open the list over the
    // box, so the release lands on an item, and neither ticks it. Escape then closes the list with
    // the caption still "Все".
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
    // A click on item 1 ticks it and leaves the list open. After Escape the caption names the
    // choice, and the refresh filters the block table to one row.
    test::clickWhere(choices, choices->rect().center());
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
    // Both turns are expected to return false, and the choice and focus stay as they were.
    EXPECT_FALSE(test::turnWheel(topN, topN->rect().center(), -1));
    EXPECT_FALSE(test::turnWheel(topN, topN->rect().center(), 1));
    EXPECT_EQ(topN->currentIndex(), 0);
    EXPECT_FALSE(topN->hasFocus());
    // Once the user has moved to it, the wheel steps through its choices.
    topN->setFocus(Qt::TabFocusReason);
    test::turnWheel(topN, topN->rect().center(), -1);
    EXPECT_EQ(topN->currentIndex(), 1);
    EXPECT_EQ(messages.count(), 0) << messages.texts().join(u'|').toStdString();
}

// The exported picture is the chart as the view shows it, on both tabs,
// although the views are locked against redrawing while it is taken.
TEST_F(StatisticsPageTest, ExportedPictureIsTheChartOnShow)
{
    registerTwo();
    auto form = makeForm();
    StatisticsPage* page = form->statistics();
    int second = 0;
    // Each call gives the next second, starting at 0. The expected name is built from the second
    // about to be given, so the page must read the clock exactly once per export: seconds 00 and
    // 01 for the two tabs.
    page->setClockForTests([&] { return QDateTime(QDate(2024, 3, 1), QTime(9, 5, second++)); });
    page->BAnalizClick();
    click(page->BAnaliz_run);
    ASSERT_TRUE(page->rb_graph->isChecked());
    for (const int tab : {0, 1}) {
        SCOPED_TRACE(tab);
        page->tb_analiz->setCurrentIndex(tab);
        QApplication::processEvents();
        QWidget* view = page->shownView();
        ASSERT_EQ(view, tab ? static_cast<QWidget*>(page->DBChart_analiztema) : page->DBChart_analiz);
        const QString name = QStringLiteral("print_010320240905%1.bmp").arg(second, 2, 10, QLatin1Char('0'));
        messages.answer(Answer::No);
        click(form->BExport);
        ASSERT_EQ(messages.texts().last(),
                  QStringLiteral("Файл: %1 сохранён в папке с программой. Открыть?").arg(name));
        // Both images are compared in one format, so only pixel values count.
        const QImage exported = QImage(folder.file(name), "BMP").convertToFormat(QImage::Format_RGB32);
        const QImage shown = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(exported.size(), shown.size());
        EXPECT_TRUE(exported == shown);
        // Not one colour all over (an empty or black picture).
        QSet<QRgb> colours;
        // Sampling every fifth pixel, more than ten colours shows the picture has content.
        for (int y = 0; y < exported.height(); y += 5)
            for (int x = 0; x < exported.width(); x += 5)
                colours.insert(exported.pixel(x, y));
        EXPECT_GT(colours.size(), 10);
    }
}

// A school that config.ini names but lists.txt does not is added to the
// school filter and selected, so its teachers are listed.
TEST_F(StatisticsPageTest, ConfiguredSchoolMissingFromTheListsStillFindsItsTeachers)
{
    registerTwo(); // Смирнова of school 12, Иванов of school 7
    // The list of schools names 12 and 15; the configuration names 7, which the list lacks.
    folder.write(QStringLiteral("Files/lists.txt"), "[school]\r\n12\r\n15\r\n");
    folder.write(QStringLiteral("config.ini"), "[place]\r\nschool=7\r\n");
    auto form = makeForm();
    StatisticsPage* page = form->statistics();
    QStringList items;
    for (int i = 0; i < page->combo_analiz_school->count(); ++i)
        items.append(page->combo_analiz_school->itemText(i));
    // The configured school is appended after the listed ones and selected, so entering lists only
    // Иванов.
    EXPECT_EQ(items, (QStringList{"Все", "12", "15", "7"}));
    EXPECT_EQ(page->combo_analiz_school->currentIndex(), 3);
    page->BAnalizClick();
    ASSERT_EQ(page->selection().count(), 1);
    EXPECT_EQ(page->selection().at(0).text, QStringLiteral("Иванов П. И. "));
}

// A teacher label too long for the list keeps its school number and cuts
// the name; the whole label is the entry's hint.
TEST_F(StatisticsPageTest, TeacherLabelKeepsItsSchoolNumber)
{
    // The long label must be cut to fit the list, while "Ли" with school 7 fits whole.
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
    QApplication::processEvents(); // the page lays itself out
    ASSERT_EQ(page->selection().count(), 2);
    // The list's group is 185 pixels wide at the fixture's window size; the cut checks are made at
    // that width.
    ASSERT_EQ(page->gb_rezults->width(), 185);

    QListView* list = page->chl_rezults;
    auto* delegate = qobject_cast<EntryDelegate*>(list->itemDelegate());
    ASSERT_TRUE(delegate);
    // Builds the options the list draws an entry with and asks the delegate what text it would
    // show in that row's rectangle.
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
        option.rect = list->visualRect(page->selection().index(row));
        return delegate->shownText(option, page->selection().index(row));
    };
    const QString label = page->selection().at(0).text;
    EXPECT_EQ(label, QStringLiteral("Константинопольская А. В.  (1234)"));
    const QString cut = shown(0);
    // The cut text keeps the school in brackets, keeps the start of the name and has an ellipsis
    // between; the list gets no horizontal scroll.
    EXPECT_TRUE(cut.endsWith(QStringLiteral(" (1234)"))) << cut.toStdString();
    EXPECT_TRUE(cut.contains(QChar(0x2026))) << cut.toStdString();
    EXPECT_TRUE(cut.startsWith(QStringLiteral("Конст"))) << cut.toStdString();
    EXPECT_EQ(shown(1), page->selection().at(1).text); // a short label stays whole
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);

    // The hint, as the pointer resting on each entry asks for it.
    for (const int row : {1, 0}) { // the short one first: a hint takes a while to fade
        const QRect r = list->visualRect(page->selection().index(row));
        QHelpEvent help(QEvent::ToolTip, r.center(), list->viewport()->mapToGlobal(r.center()));
        QApplication::sendEvent(list->viewport(), &help);
        EXPECT_EQ(QToolTip::isVisible() ? QToolTip::text() : QString(), row == 0 ? label : QString()) << row;
        QToolTip::hideText();
    }
}

// A register edited by hand with a name of millions of characters: the list
// shows a short label with the teacher's initials and school, and the hint a
// longer one, without laying the whole name out.
TEST_F(StatisticsPageTest, HugeNameIsShownShortened)
{
    TeacherSpec huge;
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
    // The label is the name plus 12 characters: " А. П.  (12)".
    EXPECT_EQ(page->selection().at(0).text.size(), 4'000'000 + 12); // the entry itself is whole

    QListView* list = page->chl_rezults;
    const QModelIndex entry = list->model()->index(0, 0);
    // The display text is capped at 200 characters, keeps the start of the name, an ellipsis, and
    // the end with initials and school.
    const QString shown = entry.data(Qt::DisplayRole).toString();
    EXPECT_LE(shown.size(), 200);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("ЯЯЯ")));
    EXPECT_TRUE(shown.endsWith(QStringLiteral("Я А. П.  (12)"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    list->viewport()->grab(); // drawn

    // The hint is longer than the display text but at most 1000 characters, and also ends with the
    // initials and school.
    const QRect r = list->visualRect(entry);
    QHelpEvent help(QEvent::ToolTip, r.center(), list->viewport()->mapToGlobal(r.center()));
    QApplication::sendEvent(list->viewport(), &help);
    ASSERT_TRUE(QToolTip::isVisible());
    const QString tip = QToolTip::text();
    QToolTip::hideText();
    EXPECT_LE(tip.size(), 1000);
    EXPECT_GT(tip.size(), 200);
    EXPECT_TRUE(tip.endsWith(QStringLiteral(" А. П.  (12)"))) << tip.right(40).toStdString();
}

// The pie of every topic: each shown topic has its own strong colour, its
// neighbours clearly different; the legend lists every topic inside the
// chart, whole at the usual window size; the exported picture shows the same.
TEST_F(StatisticsPageTest, PieOfEveryTopicIsFitForAReport)
{
    // Three blocks of eleven topics, numbered 1 to 33 across the blocks. Topic n gets subject (n
    // mod 4), so neighbouring names differ in their endings.
    constexpr int Topics = 33;
    const QStringList subjects = {QStringLiteral("на уроках математики"), QStringLiteral("в начальной школе"),
                                  QStringLiteral("для обучающихся с ОВЗ"), QStringLiteral("в проектной деятельности")};
    QList<test::BlockSpec> blocks;
    for (int b = 0; b < 3; ++b) {
        test::BlockSpec block{b + 1, QStringLiteral("Обучение"), QStringLiteral("1.%1").arg(b + 1), QStringLiteral("Блок"), {}};
        for (int t = 1; t <= 11; ++t)
            block.topics.append({t, true, QStringLiteral("Тема %1: формирующее оценивание %2")
                                              .arg(b * 11 + t).arg(subjects[(b * 11 + t) % 4])});
        blocks.append(block);
    }
    test::writeTemplate(folder, blocks);
    // Teacher k chooses the first 34 - k topics: counts 33 down to 1.
    QList<test::RegisteredSpec> reg;
    // Teacher k picks global topic n = b·11 + t when n ≤ 34 − k, so topic n is chosen by 34 − n
    // teachers: topic 1 by 33, topic 33 by 1.
    for (int k = 1; k <= Topics; ++k) {
        QList<test::BlockResult> results;
        for (int b = 0; b < 3; ++b) {
            QList<int> chosen;
            for (int t = 1; t <= 11; ++t)
                if (b * 11 + t <= Topics + 1 - k)
                    chosen.append(t);
            results.append({b + 1, "1", chosen});
        }
        TeacherSpec t;
        t.interviews = {{1, "01.02.2024", true, results}};
        reg.append(test::writeCopy(folder, blocks, k, t));
    }
    test::writeRegister(folder, reg);

    auto form = makeForm();
    StatisticsPage* page = form->statistics();
    page->setClockForTests([] { return QDateTime(QDate(2024, 3, 1), QTime(9, 5, 9)); });
    page->BAnalizClick();
    click(page->BAnaliz_run);
    page->tb_analiz->setCurrentIndex(1);
    // The last top-N choice shows every topic; the refresh applies it.
    page->cb_data_view->setCurrentIndex(page->cb_data_view->count() - 1); // "Все"
    click(page->BAnaliz_dataref);
    QChartView* view = page->DBChart_analiztema;
    ASSERT_EQ(page->shownView(), view);
    auto* pie = qobject_cast<QPieSeries*>(view->chart()->series().at(0));
    ASSERT_EQ(pie->count(), Topics);

    // Colours: the slices' own, strong, each clearly apart from its neighbours.
    const QList<QColor> colours = topicColors(Topics);
    for (int i = 0; i < Topics; ++i)
        EXPECT_EQ(pie->slices().at(i)->brush().color(), colours[i]) << i;
    EXPECT_GE(colours[0].hsvSaturationF(), 0.5); // the most chosen topic is not the palest
    EXPECT_LE(colours[0].valueF(), 0.95);

    struct Size {
        QSize window;
        bool namesWhole;
    };
    // At 1120×820 every topic name is whole; at 900×700 names may be cut, but each entry still
    // lies inside the chart and to the right of the pie.
    for (const Size& size : {Size{{1120, 820}, true}, Size{{900, 700}, false}}) {
        SCOPED_TRACE(size.window.width());
        form->resize(size.window);
        QApplication::processEvents();
        const QList<TopicLegendEntry> legend = topicLegend(view->chart());
        ASSERT_EQ(legend.size(), Topics);
        const QRectF chartArea = view->chart()->rect();
        for (int i = 0; i < Topics; ++i) {
            const TopicLegendEntry& e = legend[i];
            EXPECT_EQ(e.text, page->tables().topics().at(i).temaname);
            EXPECT_EQ(e.color, colours[i]);
            EXPECT_TRUE(chartArea.contains(e.rect)) << i; // nothing falls outside the chart
            EXPECT_GT(e.rect.left(), view->chart()->plotArea().right()) << i; // right of the pie
            if (size.namesWhole) {
                EXPECT_FALSE(e.cut) << e.text.toStdString();
                EXPECT_EQ(e.lines.join(u' '), e.text);
            }
        }
    }

    // The exported picture shows the legend with each topic's colour.
    messages.answer(Answer::No);
    click(form->BExport);
    const QImage exported =
        QImage(folder.file(QStringLiteral("print_01032024090509.bmp")), "BMP").convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(exported.isNull());
    EXPECT_TRUE(exported == view->grab().toImage().convertToFormat(QImage::Format_RGB32));
    const QList<TopicLegendEntry> legend = topicLegend(view->chart());
    // The marker point, 4 px in and 7 px down from the entry's corner, is mapped from chart to
    // scene to view coordinates; that pixel of the exported picture must be the topic's colour.
    for (int i = 0; i < Topics; ++i) {
        // The middle of the entry's colour marker, beside its first line.
        const QRectF& r = legend[i].rect;
        const QPointF marker = view->chart()->mapToScene(QPointF(r.left() + 4, r.top() + 7));
        const QPoint at = view->mapFromScene(marker);
        EXPECT_EQ(exported.pixel(at), colours[i].rgb()) << i;
    }
}

// CIE L*a*b* distance between two colours as the eye tells them apart.
double colourGap(const QColor& a, const QColor& b)
{
    // Converts to CIE L*a*b*. sRGB components are linearised, turned into XYZ, and divided by the
    // reference white's X and Z, then Lab values are taken with the cube-root curve above
    // 0.008856. The result is the Euclidean distance. White against black gives L 100 against 0
    // with a and b near 0, a gap of about 100.
    const auto lab = [](const QColor& c) {
        const auto lin = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        const double r = lin(c.redF()), g = lin(c.greenF()), bl = lin(c.blueF());
        const double x = (0.4124 * r + 0.3576 * g + 0.1805 * bl) / 0.95047;
        const double y = 0.2126 * r + 0.7152 * g + 0.0722 * bl;
        const double z = (0.0193 * r + 0.1192 * g + 0.9505 * bl) / 1.08883;
        const auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
        return std::array<double, 3>{116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
    };
    const auto p = lab(a), q = lab(b);
    return std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]);
}

// Neighbouring slices, the last and the first included, differ clearly for
// any number of topics, and no two slices share a colour.
TEST(TopicColours, NeighboursDifferClearly)
{
    // For 1 to 60 topics: neighbours at least 30 apart, the last against the first also at least
    // 30 once there are more than two, and any two colours at least 3 apart. With two colours the
    // wrap-around is the same pair as the neighbours.
    for (int count = 1; count <= 60; ++count) {
        SCOPED_TRACE(count);
        const QList<QColor> colours = topicColors(count);
        ASSERT_EQ(colours.size(), count);
        for (int i = 0; i + 1 < count; ++i)
            EXPECT_GE(colourGap(colours[i], colours[i + 1]), 30) << i;
        if (count > 2) {
            EXPECT_GE(colourGap(colours.last(), colours.first()), 30);
        }
        for (int i = 0; i < count; ++i)
            for (int j = i + 1; j < count; ++j)
                EXPECT_GE(colourGap(colours[i], colours[j]), 3) << i << " " << j;
    }
}

} // namespace
} // namespace limentor
