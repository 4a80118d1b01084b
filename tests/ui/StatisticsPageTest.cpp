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

#include <QApplication>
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

namespace limentor {
namespace {

using test::TeacherSpec;

// The state of the busy cursor and the frozen views when a message appears.
struct BusyState {
    bool busy = false;
    bool frozen = false;
};

class StatisticsPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::writeTemplate(folder, test::sampleBlocks());
        previousShell = setShellOpenHandler([this](const QUrl& url) {
            opened.append(url);
            return true;
        });
        previousOpen = setOpenFileHandler([this](const OpenFileRequest& r) {
            requests.append(r);
            return chosen.isEmpty() ? QString() : chosen.takeFirst();
        });
    }
    void TearDown() override
    {
        setShellOpenHandler(previousShell);
        setOpenFileHandler(previousOpen);
    }

    void registerTwo()
    {
        TeacherSpec a;
        a.lastname = QStringLiteral("Смирнова");
        a.interviews = {{1, "01.02.2024", true, {{1, "0", {1, 3}}, {2, "1", {1}}, {3, "2", {1}}}}};
        TeacherSpec b;
        b.lastname = QStringLiteral("Иванов");
        b.firstname = QStringLiteral("Пётр");
        b.fathername = QStringLiteral("Ильич");
        b.school = QStringLiteral("7");
        b.interviews = {{1, "02.02.2024", true, {{1, "0", {3}}, {2, "2", {}}, {3, "1", {2}}}}};
        test::writeRegister(folder, {test::writeCopy(folder, test::sampleBlocks(), 1, a),
                                     test::writeCopy(folder, test::sampleBlocks(), 2, b)});
    }

    std::unique_ptr<TMainForm> makeForm()
    {
        auto form = std::make_unique<TMainForm>(folder.path());
        form->resize(1100, 800);
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        messages.clear();
        return form;
    }

    static void click(QAbstractButton* b)
    {
        ASSERT_TRUE(b->isVisible()) << b->objectName().toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
    }

    static void clickEntry(StatisticsPage* page, int row)
    {
        const QRect r = page->chl_rezults->visualRect(page->selection().index(row));
        QTest::mouseClick(page->chl_rezults->viewport(), Qt::LeftButton, {}, r.center());
    }

    BusyState busyState(StatisticsPage* page) const
    {
        BusyState s;
        s.busy = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        s.frozen = !page->DBTable_analiz->updatesEnabled() && !page->DBChart_analiz->updatesEnabled()
                   && !page->DBTable_analiztema->updatesEnabled() && !page->DBChart_analiztema->updatesEnabled();
        return s;
    }

    test::TempFolder folder;
    test::ScriptedMessages messages;
    QList<QUrl> opened;
    QList<OpenFileRequest> requests;
    QStringList chosen;
    ShellOpenHandler previousShell;
    OpenFileHandler previousOpen;
};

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
    EXPECT_EQ(page->selection().at(0).text, QStringLiteral("Смирнова А. П.  (12)"));
    EXPECT_TRUE(page->selection().at(0).checked && page->selection().at(1).checked);
    EXPECT_FALSE(page->tb_analiz->isVisible());
    EXPECT_FALSE(form->BExport->isVisible());
    EXPECT_EQ(page->ccb_data_view->caption(), QStringLiteral("Все"));
}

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
        if (c.withRegister)
            registerTwo();
        else
            QFile::remove(folder.file(QStringLiteral("Files/AnalysisData.xml")));
        auto form = makeForm();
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

    click(form->rb_common);
    EXPECT_EQ(page->gb_rezults->title(), QStringLiteral("Педагоги:"));
    EXPECT_TRUE(page->pnl_analiz_rez_bottom->isVisible());
    EXPECT_EQ(page->selection().count(), 2);
}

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
    page->combo_analiz_school->setCurrentIndex(page->combo_analiz_school->findText(QStringLiteral("7")));
    EXPECT_EQ(page->selection().count(), 2);
    click(page->BAnaliz_ref);
    ASSERT_EQ(page->selection().count(), 1);
    EXPECT_EQ(page->selection().at(0).text, QStringLiteral("Иванов П. И. "));

    // Delete: nothing focused after a refresh, then the clicked entry.
    messages.answer(Answer::Yes);
    click(page->BAnanliz_del);
    EXPECT_EQ(page->selection().count(), 1);
    clickEntry(page, 0);
    EXPECT_EQ(page->selection().focused(), 0);
    messages.answer(Answer::Yes);
    click(page->BAnanliz_del);
    EXPECT_TRUE(page->selection().isEmpty());
    EXPECT_FALSE(folder.exists(QStringLiteral("Files/results/2.xml")));
    EXPECT_EQ(TeacherRegister(folder.path()).entries().size(), 1);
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
    page->registerLock().waitMs = 300;
    QList<bool> busyWhileWaiting;
    const auto pageHook = page->registerLock().onWait;
    page->registerLock().onWait = [&](bool waiting) {
        pageHook(waiting);
        if (waiting)
            busyWhileWaiting.append(QApplication::overrideCursor()
                                    && QApplication::overrideCursor()->shape() == Qt::WaitCursor);
    };

    QProcess holder;
    holder.start(QStringLiteral(LIMENTOR_REGISTER_WORKER), {QStringLiteral("hold"), folder.path()});
    QByteArray said;
    while (!said.contains("locked") && holder.waitForReadyRead(30000))
        said += holder.readAllStandardOutput();
    ASSERT_TRUE(said.contains("locked")) << said.toStdString() << holder.readAllStandardError().toStdString();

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
    EXPECT_EQ(messages.texts(),
              (QStringList{QStringLiteral("Вы уверены, что хотите удалить файл собеседований выбранного педагога?"),
                           registerBusyText()}));
    EXPECT_EQ(folder.read(QStringLiteral("Files/AnalysisData.xml")), before);
    EXPECT_TRUE(folder.exists(QStringLiteral("Files/results/2.xml")));
    EXPECT_EQ(page->selection().count(), 2);
    EXPECT_EQ(busyWhileWaiting, (QList<bool>{true, true}));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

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
    registerTwo();
    QFile::remove(folder.file(QStringLiteral("Files/results/2.xml")));
    auto form = makeForm();
    StatisticsPage* page = form->statistics();
    page->BAnalizClick();

    QList<BusyState> seen;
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
    QApplication::processEvents();

    QList<BusyState> seen;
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
    EXPECT_EQ(page->shownView(), page->DBChart_analiz);

    page->tb_analiz->setCurrentIndex(1);
    EXPECT_TRUE(page->cb_data_view->isVisible());
    EXPECT_FALSE(page->ccb_data_view->isVisible());
    EXPECT_EQ(page->shownView(), page->DBChart_analiztema);
    auto* pie = qobject_cast<QPieSeries*>(page->DBChart_analiztema->chart()->series().at(0));
    ASSERT_NE(pie, nullptr);
    EXPECT_EQ(pie->count(), 5); // "Первые 5" applied at once

    page->cb_data_view->setCurrentIndex(1); // "Первые 10": nothing yet
    EXPECT_EQ(qobject_cast<QPieSeries*>(page->DBChart_analiztema->chart()->series().at(0))->count(), 5);
    click(page->BAnaliz_dataref);
    pie = qobject_cast<QPieSeries*>(page->DBChart_analiztema->chart()->series().at(0));
    EXPECT_EQ(pie->count(), 7);
    EXPECT_EQ(pie->slices().at(0)->label(), QStringLiteral("7"));
    EXPECT_EQ(pie->slices().at(0)->labelPosition(), QPieSlice::LabelOutside);
    EXPECT_EQ(pie->slices().at(0)->labelFont().pixelSize(), 13);
    EXPECT_EQ(page->DBChart_analiztema->chart()->legend()->alignment(), Qt::AlignRight);
    EXPECT_EQ(page->DBChart_analiztema->chart()->legend()->font().pixelSize(), 11);
    EXPECT_EQ(page->DBChart_analiztema->chart()->legend()->markers(pie).at(0)->label(), QStringLiteral("Тема 1"));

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
    folder.write(QStringLiteral("Files/AnalysisData.xml"),
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<analysis>\n  <teachers max_id=\"0\"/>\n</analysis>\n");
    struct Interview {
        const char* last;
        QList<QString> levels;
        QList<QList<int>> topics;
    };
    const Interview interviews[] = {
        {"Смирнова", {"0", "1", "2"}, {{1, 3}, {1}, {}}},
        {"Кузнецова", {"0", "0", "-1"}, {{3}, {}, {2}}},
    };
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
    page->setClockForTests([] { return QDateTime(QDate(2024, 3, 1), QTime(9, 5, 7)); });
    page->BAnalizClick();
    ASSERT_EQ(form->currentPage(), Page::Analiz);
    EXPECT_TRUE(page->selection().isEmpty());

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
    const bool haveXlrd = test::pythonHasModule(QStringLiteral("xlrd"));
    EXPECT_TRUE(haveXlrd || !test::underCi()) << "python3-xlrd is not installed; CI needs this reader";
    if (haveXlrd) {
        const QJsonArray rows = test::readWorkbook(folder.file(QStringLiteral("print_01032024090507.xls")))
                                    .value("rows")
                                    .toArray();
        ASSERT_EQ(rows.size(), 4);
        EXPECT_EQ(rows.at(0).toArray().at(4).toArray().at(1).toString(), QStringLiteral("Не владеет"));
        EXPECT_EQ(rows.at(1).toArray().at(2).toArray().at(1).toInt(), 2);
    }

    // Topics: the table, then the pie chart and its picture.
    page->tb_analiz->setCurrentIndex(1);
    EXPECT_EQ(page->shownView(), page->DBTable_analiztema);
    const QAbstractItemModel* topics = page->DBTable_analiztema->model();
    ASSERT_EQ(topics->rowCount(), 4);
    EXPECT_EQ(topics->index(0, TopicNameColumn).data().toString(), QStringLiteral("Цифровые ресурсы"));
    EXPECT_EQ(topics->index(0, TopicCountColumn).data().toInt(), 2);
    EXPECT_EQ(page->topicFooter()->text(TopicCountColumn), QStringLiteral("5"));

    click(page->rb_graph);
    EXPECT_EQ(page->shownView(), page->DBChart_analiztema);
    page->setClockForTests([] { return QDateTime(QDate(2024, 3, 1), QTime(9, 5, 8)); });
    messages.answer(Answer::No);
    click(form->BExport);
    EXPECT_EQ(messages.texts().last(),
              QStringLiteral("Файл: print_01032024090508.bmp сохранён в папке с программой. Открыть?"));
    EXPECT_EQ(opened.size(), 1); // "No" opens nothing
    const QImage picture(folder.file(QStringLiteral("print_01032024090508.bmp")), "BMP");
    EXPECT_FALSE(picture.isNull());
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

} // namespace
} // namespace limentor
