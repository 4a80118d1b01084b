// The statistics page as a methodologist reads and hands it on, driven by
// the mouse and the keyboard: what is on show and whether it is out of date,
// the filters, the search and the splitter of the teacher list, the charts,
// the detailed view and the way back, the progress of a long count, the
// keyboard, and the page in a small window.

#include "fixtures/StatisticsPageFixture.h"

#include "data/TeacherRegister.h"
#include "fixtures/ChartViews.h"
#include "ui/card/InfoPage.h"
#include "ui/results/ResultsPage.h"
#include "ui/widgets/DateEdit.h"
#include "ui/widgets/HeadlineLabel.h"
#include "ui/widgets/MessageBox.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLegend>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSplitterHandle>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QToolTip>
#include <QValueAxis>

namespace limentor {

using test::BusyState;
using test::TeacherSpec;
using StatisticsPageTest = test::StatisticsPageFixture;

namespace {

class StatisticsPageInput : public StatisticsPageTest {
protected:
    // Four teachers: two of school 12 (Физика, Химия), one of school 7 and
    // one of school 105 (Физика), with the lists file naming the schools.
    void registerFour()
    {
        folder.write(QStringLiteral("Files/lists.txt"), "[school]\r\n7\r\n12\r\n105\r\n");
        const char* names[] = {"Смирнова", "Иванова", "Петрова", "Орлова"};
        const char* schools[] = {"12", "7", "12", "105"};
        const char* subjects[] = {"Физика", "Физика", "Химия", "Физика"};
        const char* levels[] = {"0", "1", "2", "0"};
        QList<test::RegisteredSpec> reg;
        for (int i = 0; i < 4; ++i) {
            TeacherSpec t;
            t.lastname = QString::fromUtf8(names[i]);
            t.school = QString::fromUtf8(schools[i]);
            t.subject = QString::fromUtf8(subjects[i]);
            t.interviews = {{1, "01.02.2024", true, {{1, levels[i], {1}}, {2, "1", {}}, {3, "2", {i % 2 ? 1 : 2}}}}};
            reg.append(test::writeCopy(folder, test::sampleBlocks(), i + 1, t));
        }
        test::writeRegister(folder, reg);
    }

    // The row of a teacher in the list as shown.
    static int shownRow(StatisticsPage* page, int entry)
    {
        return page->listFilter().mapFromSource(page->selection().index(entry)).row();
    }

    // A click on an entry's text, then Space: its check turns.
    static void toggleEntry(StatisticsPage* page, int entry)
    {
        clickEntry(page, entry);
        QTest::keyClick(page->chl_rezults, Qt::Key_Space);
        QApplication::processEvents();
    }

    // What the line over the numbers says, as read.
    static QString shownText(StatisticsPage* page)
    {
        return QTextDocumentFragment::fromHtml(page->lab_analiz_shown->text()).toPlainText();
    }

    static QList<int> blockCounts(StatisticsPage* page)
    {
        QList<int> counts;
        for (const BlockRow& b : page->tables().blocks())
            counts << b.rez1 << b.rez2 << b.rez3;
        return counts;
    }
};

// ---------------------------------------------------------------- what is on show

// The page says whose numbers it shows and how many teachers and interviews
// they count; a change to what is counted marks them out of date until
// "Показать", and a change back makes them current again.
TEST_F(StatisticsPageInput, ChangesToWhatIsCountedMarkTheNumbersOutOfDate)
{
    registerFour();
    auto form = makeForm();
    StatisticsPage* page = form->statistics();
    click(form->findChild<QPushButton*>(QStringLiteral("BAnaliz")));
    EXPECT_TRUE(shownText(page).startsWith(QStringLiteral("Нажмите «Показать»"))) << shownText(page).toStdString();
    EXPECT_FALSE(page->isStale());

    click(page->BAnaliz_run);
    EXPECT_TRUE(shownText(page).contains(QStringLiteral("Общая статистика: 4 педагога, 4 собеседования")))
        << shownText(page).toStdString();
    EXPECT_TRUE(shownText(page).contains(QStringLiteral("школа: Все; предмет: Все; только актуальные собеседования")));
    EXPECT_TRUE(shownText(page).contains(QStringLiteral("Показаны все блоки")));
    EXPECT_FALSE(page->isStale());
    EXPECT_FALSE(shownText(page).contains(StatisticsPage::staleText()));
    EXPECT_EQ(page->lab_analiz_checked->text(), QStringLiteral("Отмечено: 4 из 4"));
    const QList<int> counted = blockCounts(page);

    // A tick taken off: out of date, the numbers unchanged; put back: current.
    toggleEntry(page, 1);
    EXPECT_FALSE(page->selection().at(1).checked);
    EXPECT_EQ(page->lab_analiz_checked->text(), QStringLiteral("Отмечено: 3 из 4"));
    EXPECT_TRUE(page->isStale());
    EXPECT_TRUE(shownText(page).contains(StatisticsPage::staleText()));
    EXPECT_TRUE(page->BAnaliz_run->font().bold());
    EXPECT_EQ(blockCounts(page), counted);
    toggleEntry(page, 1);
    EXPECT_FALSE(page->isStale());
    EXPECT_FALSE(page->BAnaliz_run->font().bold());

    // "Только актуальные" clicked off and on: the line on show follows.
    click(page->cb_analiz_actual);
    EXPECT_TRUE(page->isStale());
    EXPECT_TRUE(shownText(page).contains(StatisticsPage::staleText())) << shownText(page).toStdString();
    EXPECT_TRUE(page->BAnaliz_run->font().bold());
    click(page->cb_analiz_actual);
    EXPECT_FALSE(page->isStale());
    EXPECT_FALSE(shownText(page).contains(StatisticsPage::staleText())) << shownText(page).toStdString();
    EXPECT_FALSE(page->BAnaliz_run->font().bold());

    // "Показать" after a change: current again, with the new count.
    toggleEntry(page, 1);
    click(page->BAnaliz_run);
    EXPECT_FALSE(page->isStale());
    EXPECT_TRUE(shownText(page).contains(QStringLiteral("3 педагога, 3 собеседования"))) << shownText(page).toStdString();
    EXPECT_EQ(page->shownState()->teachers, 3);
    EXPECT_EQ(messages.count(), 0) << messages.texts().join(u'|').toStdString();
}

// The period is part of what is counted: a date typed into "с" or "по"
// after "Показать" marks the numbers out of date, as a tick does; clearing it
// makes them current again, and "Показать" counts by it.
TEST_F(StatisticsPageInput, AnotherPeriodMarksTheNumbersOutOfDate)
{
    registerFour();
    auto form = makeForm();
    StatisticsPage* page = form->statistics();
    click(form->findChild<QPushButton*>(QStringLiteral("BAnaliz")));
    click(page->BAnaliz_run);
    ASSERT_FALSE(page->isStale());
    const QList<int> counted = blockCounts(page);

    for (DateEdit* field : {page->dt_analiz_from, page->dt_analiz_to}) {
        SCOPED_TRACE(field->objectName().toStdString());
        test::clickWhere(field, field->rect().center());
        QTest::keyClicks(field, QStringLiteral("01012025"));
        QTest::keyClick(field, Qt::Key_Tab);
        EXPECT_EQ(field->dateText(), QStringLiteral("01.01.2025"));
        EXPECT_TRUE(page->isStale());
        EXPECT_TRUE(shownText(page).contains(StatisticsPage::staleText())) << shownText(page).toStdString();
        EXPECT_TRUE(page->BAnaliz_run->font().bold());
        EXPECT_EQ(blockCounts(page), counted);

        test::clickWhere(field, field->rect().center());
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClick(field, Qt::Key_Tab);
        EXPECT_TRUE(field->dateText().isEmpty());
        EXPECT_FALSE(page->isStale());
        EXPECT_FALSE(shownText(page).contains(StatisticsPage::staleText()));
    }

    // Counted with the period (every interview is of 01.02.2024, before it): current, and nothing counted.
    test::clickWhere(page->dt_analiz_from, page->dt_analiz_from->rect().center());
    QTest::keyClicks(page->dt_analiz_from, QStringLiteral("01012025"));
    QTest::keyClick(page->dt_analiz_from, Qt::Key_Tab);
    ASSERT_TRUE(page->isStale());
    click(page->BAnaliz_run);
    EXPECT_FALSE(page->isStale());
    EXPECT_EQ(page->shownState()->interviews, 0);
    EXPECT_EQ(messages.count(), 0) << messages.texts().join(u'|').toStdString();
}

// Switching between "Общая" and "Личная" does not leave the other mode's
// chart unexplained: it is marked out of date, and once counted the page and
// the chart's title name the teacher.
TEST_F(StatisticsPageInput, ModeSwitchSaysWhoseNumbers)
{
    registerFour();
    TeacherSpec own;
    own.lastname = QStringLiteral("Кузнецова");
    own.firstname = QStringLiteral("Мария");
    own.interviews = {{1, "01.02.2024", true, {{1, "2", {3}}}}, {2, "09.02.2024", true, {{1, "1", {}}}}};
    folder.write(QStringLiteral("Кузнецова.xml"), test::teacherXml(test::sampleBlocks(), own));
    auto form = makeForm();
    StatisticsPage* page = form->statistics();
    chosen = QStringList{folder.file(QStringLiteral("Кузнецова.xml"))};
    click(form->findChild<QPushButton*>(QStringLiteral("BOpen")));
    click(form->findChild<QPushButton*>(QStringLiteral("BAnaliz")));
    click(page->BAnaliz_run);
    ASSERT_EQ(page->mode(), StatsMode::Common);

    click(form->rb_personal);
    EXPECT_EQ(page->mode(), StatsMode::Personal);
    EXPECT_TRUE(page->isStale());
    EXPECT_TRUE(shownText(page).contains(QStringLiteral("Общая статистика")));
    EXPECT_TRUE(shownText(page).contains(StatisticsPage::staleText()));

    // The interviews are ticked one by one, or all at once as the teachers are.
    EXPECT_TRUE(page->BAnaliz_all->isVisible());
    EXPECT_TRUE(page->BAnaliz_none->isVisible());
    EXPECT_FALSE(page->BAnaliz_add->isVisible());
    ASSERT_EQ(page->selection().count(), 2);
    toggleEntry(page, 0);
    toggleEntry(page, 1);
    click(page->BAnaliz_run);
    EXPECT_FALSE(page->isStale());
    EXPECT_TRUE(shownText(page).contains(QStringLiteral("Личная статистика: Кузнецова Мария Павловна, 2 собеседования")))
        << shownText(page).toStdString();
    EXPECT_TRUE(test::chartOf(page->DBChart_analiz)->title().contains(QStringLiteral("Кузнецова Мария Павловна")));
    EXPECT_EQ(page->DBChart_analiztema->subtitle(), QStringLiteral("Личная статистика: Кузнецова Мария Павловна, 2 собеседования"));
    EXPECT_EQ(messages.count(), 0) << messages.texts().join(u'|').toStdString();
}

// ---------------------------------------------------------------- the list

// The school and subject filters, chosen in their lists, rebuild the list at
// once; the teachers that stay listed keep their ticks.
TEST_F(StatisticsPageInput, FiltersRebuildTheListAndKeepTheTicks)
{
    registerFour();
    auto form = makeForm();
    StatisticsPage* page = form->statistics();
    page->BAnalizClick();
    toggleEntry(page, 2); // Петрова unticked
    click(page->BAnaliz_run);

    chooseItem(page->combo_analiz_school, page->combo_analiz_school->findText(QStringLiteral("12")));
    ASSERT_EQ(page->selection().count(), 2);
    EXPECT_EQ(page->selection().at(0).text, QStringLiteral("Смирнова Анна Павловна"));
    EXPECT_TRUE(page->selection().at(0).checked);
    EXPECT_FALSE(page->selection().at(1).checked); // Петрова stays unticked
    EXPECT_TRUE(page->isStale()) << "the teachers of schools 7 and 105 are no longer counted";

    QStringList subjects;
    for (int i = 0; i < page->combo_analiz_subject->count(); ++i)
        subjects.append(page->combo_analiz_subject->itemText(i));
    EXPECT_EQ(subjects, (QStringList{"Все", "Физика", "Химия"}));
    chooseItem(page->combo_analiz_subject, 1);
    ASSERT_EQ(page->selection().count(), 1);
    EXPECT_TRUE(page->selection().at(0).checked);

    click(page->BAnaliz_run);
    EXPECT_TRUE(shownText(page).contains(QStringLiteral("1 педагог, 1 собеседование; школа: 12; предмет: Физика")))
        << shownText(page).toStdString();

    // Back to every school and subject: the teachers that come back are unticked.
    chooseItem(page->combo_analiz_school, 0);
    chooseItem(page->combo_analiz_subject, 0);
    ASSERT_EQ(page->selection().count(), 4);
    EXPECT_EQ(page->selection().checkedCount(), 1);
    EXPECT_EQ(messages.count(), 0) << messages.texts().join(u'|').toStdString();
}

// A search typed into its field narrows only what the list shows: hidden
// teachers keep their ticks and are counted, and "Выбрать все"/"Снять все"
// act on the teachers shown. The order is chosen in its list.
TEST_F(StatisticsPageInput, SearchNarrowsOnlyTheShowing)
{
    registerFour();
    auto form = makeForm();
    StatisticsPage* page = form->statistics();
    page->BAnalizClick();
    ASSERT_EQ(QApplication::focusWidget(), page->ed_analiz_search);

    test::typeText(page->ed_analiz_search, QStringLiteral("петр"));
    EXPECT_EQ(page->listFilter().rowCount(), 1);
    EXPECT_EQ(page->lab_analiz_checked->text(), QStringLiteral("Отмечено: 4 из 4; по поиску показано: 1"));
    click(page->BAnaliz_none);
    EXPECT_EQ(page->selection().checkedCount(), 3);
    EXPECT_FALSE(page->selection().at(2).checked);

    // "Показать" counts the three ticked, two of them hidden by the search.
    click(page->BAnaliz_run);
    EXPECT_EQ(page->shownState()->teachers, 3);
    EXPECT_EQ(page->tables().blockSums()[0] + page->tables().blockSums()[1] + page->tables().blockSums()[2], 9);

    // The search cleared key by key: every teacher again.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(page->ed_analiz_search, Qt::Key_Backspace);
    EXPECT_EQ(page->listFilter().rowCount(), 4);
    EXPECT_EQ(page->lab_analiz_checked->text(), QStringLiteral("Отмечено: 3 из 4"));

    // By name: Иванова, Орлова, Петрова, Смирнова.
    chooseItem(page->combo_analiz_sort, 1);
    EXPECT_EQ(page->listFilter().shownRows(), (QList<int>{1, 3, 2, 0}));
    // By school as numbers (7, 12, 105), by name within a school.
    chooseItem(page->combo_analiz_sort, 2);
    EXPECT_EQ(page->listFilter().shownRows(), (QList<int>{1, 2, 0, 3}));
    chooseItem(page->combo_analiz_sort, 0);
    EXPECT_EQ(page->listFilter().shownRows(), (QList<int>{0, 1, 2, 3}));

    // A click on an entry in another order still focuses that teacher.
    chooseItem(page->combo_analiz_sort, 1);
    const QRect r = page->chl_rezults->visualRect(page->listFilter().index(0, 0));
    QTest::mouseClick(page->chl_rezults->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(page->selection().focused(), 1);
}

// The list sits on a splitter: dragged wider, it shows the full names, and
// the width is kept with the window's geometry for the next start.
TEST_F(StatisticsPageInput, SplitterDragWidensTheListAndTheWidthIsKept)
{
    TeacherSpec t;
    t.lastname = QStringLiteral("Константинопольская");
    t.firstname = QStringLiteral("Александра");
    t.fathername = QStringLiteral("Владимировна");
    t.school = QStringLiteral("1234");
    t.interviews = {{1, "01.02.2024", true, {{1, "0", {1}}}}};
    test::writeRegister(folder, {test::writeCopy(folder, test::sampleBlocks(), 1, t)});
    int kept = 0;
    {
        auto form = makeForm();
        StatisticsPage* page = form->statistics();
        page->BAnalizClick();
        page->spl_analiz->setSizes({240, 2000});
        QApplication::processEvents();
        ASSERT_EQ(page->gb_rezults->width(), 240);
        auto* delegate = qobject_cast<EntryDelegate*>(page->chl_rezults->itemDelegate());
        const auto shown = [&] {
            QStyleOptionViewItem option;
            option.initFrom(page->chl_rezults);
            option.widget = page->chl_rezults;
            option.font = page->chl_rezults->font();
            option.fontMetrics = page->chl_rezults->fontMetrics();
            option.features |= QStyleOptionViewItem::HasCheckIndicator;
            const QModelIndex index = page->listFilter().index(0, 0);
            option.rect = page->chl_rezults->visualRect(index);
            return delegate->shownText(option, index);
        };
        EXPECT_NE(shown(), page->selection().at(0).text) << "cut at 240 pixels";

        // The handle dragged 300 pixels to the right with the button held.
        // The handle moves with the pointer: each step is aimed at the screen.
        QSplitterHandle* handle = page->spl_analiz->handle(1);
        const QPoint from = handle->rect().center();
        const QPoint fromOnScreen = handle->mapToGlobal(from);
        QTest::mousePress(handle, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 4; ++step) {
            const QPoint to = fromOnScreen + QPoint(75 * step, 0);
            QMouseEvent move(QEvent::MouseMove, QPointF(handle->mapFromGlobal(to)), QPointF(to), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(handle, &move);
        }
        QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->mapFromGlobal(fromOnScreen + QPoint(300, 0)));
        QApplication::processEvents();
        EXPECT_EQ(page->gb_rezults->width(), 540);
        EXPECT_EQ(shown(), page->selection().at(0).text) << "whole at 540 pixels";
        kept = page->spl_analiz->sizes().first();
        form->close(); // the geometry and the list's width are stored
    }
    auto form = makeForm();
    form->statistics()->BAnalizClick();
    QApplication::processEvents();
    EXPECT_EQ(form->statistics()->spl_analiz->sizes().first(), kept);
    EXPECT_EQ(form->minimumSize(), QSize(900, 700));
}

// ---------------------------------------------------------------- charts

// The block chart has a title and axis titles, the levels in colours that
// read as good, medium and poor, each block's name under the pointer, and
// the shares and the values on demand.
TEST_F(StatisticsPageInput, BlockChartIsTitledColouredAndNamesItsBlocks)
{
    registerFour();
    auto form = makeForm();
    StatisticsPage* page = form->statistics();
    page->BAnalizClick();
    click(page->BAnaliz_run);
    QApplication::processEvents();
    QChartView* view = test::chartViewOf(page->DBChart_analiz);
    ASSERT_NE(view, nullptr);
    QChart* chart = view->chart();
    EXPECT_TRUE(chart->title().contains(QStringLiteral("Оценки по блокам собеседования")));
    EXPECT_TRUE(chart->title().contains(QStringLiteral("Общая статистика: 4 педагога, 4 собеседования")));
    auto* x = qobject_cast<QBarCategoryAxis*>(chart->axes(Qt::Horizontal).at(0));
    auto* y = qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).at(0));
    ASSERT_TRUE(x && y);
    EXPECT_TRUE(x->titleText().startsWith(QStringLiteral("Блок")));
    EXPECT_EQ(y->titleText(), QStringLiteral("Число оценок"));
    auto* series = qobject_cast<QBarSeries*>(chart->series().at(0));
    ASSERT_EQ(series->count(), 3);
    for (int level = 0; level < 3; ++level)
        EXPECT_EQ(series->barSets().at(level)->color(), levelColor(level)) << level;
    EXPECT_GT(levelColor(0).green(), 2 * levelColor(0).red()) << "good is green";
    EXPECT_GT(levelColor(2).red(), 2 * levelColor(2).green()) << "poor is red";
    EXPECT_FALSE(series->isLabelsVisible());

    // The pointer over block 1.2's middle column names the block.
    QToolTip::hideText();
    const QPointF middle = chart->mapToPosition(QPointF(1, 2), series);
    const QPoint at = view->mapFromScene(chart->mapToScene(middle));
    QTest::mouseMove(view->viewport(), at - QPoint(0, 30));
    QTest::mouseMove(view->viewport(), at);
    QApplication::processEvents();
    ASSERT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), QStringLiteral("1.2 Оценивание\nВполне владеет: 0 (0,0\u00a0%)\nНе вполне владеет: 4 (100,0\u00a0%)"
                                              "\nНе владеет: 0 (0,0\u00a0%)"));
    QToolTip::hideText();

    // Shares and values on demand, by a click on each box.
    ASSERT_TRUE(page->pnl_analiz_chart->isVisible());
    click(page->cb_chart_shares);
    series = qobject_cast<QBarSeries*>(chart->series().at(0));
    EXPECT_EQ(qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).at(0))->titleText(), QStringLiteral("Доля оценок блока, %"));
    EXPECT_DOUBLE_EQ(series->barSets().at(0)->at(0), 50); // block 1.1: two of four "Вполне"
    EXPECT_DOUBLE_EQ(series->barSets().at(1)->at(1), 100);
    click(page->cb_chart_labels);
    series = qobject_cast<QBarSeries*>(chart->series().at(0));
    // The shares written as every share is, "50,0 %", over their columns.
    const QStringList labels = test::shareLabelTexts(chart);
    ASSERT_EQ(labels.size(), 3 * 3);
    EXPECT_EQ(labels.at(0), QStringLiteral("50,0\u00a0%"));
    EXPECT_EQ(labels.at(3 + 1), QStringLiteral("100,0\u00a0%"));
    // Counts: the chart's own labels.
    click(page->cb_chart_shares);
    series = qobject_cast<QBarSeries*>(chart->series().at(0));
    EXPECT_TRUE(series->isLabelsVisible());
    EXPECT_TRUE(test::shareLabelTexts(chart).isEmpty());
    // The table shows no such boxes: it has its own share columns.
    click(page->rb_table);
    EXPECT_FALSE(page->pnl_analiz_chart->isVisible());
    EXPECT_EQ(page->DBTable_analiz->model()->index(0, Share1Column).data().toString(), QStringLiteral("50,0\u00a0%"));
    EXPECT_EQ(page->blockFooter()->text(BlockNameColumn), QStringLiteral("Итого"));
    // 5 of 12, rounded with the others of the row to add up to 100 %.
    EXPECT_EQ(page->blockFooter()->text(Share3Column), QStringLiteral("41,6\u00a0%"));
}

// The topic chart at every N: ranked bars of the share of interviews, the
// topics whose count ties at the cut shown and ranked alike, the text whole
// beside its bar and, under the pointer, with its block.
TEST_F(StatisticsPageInput, TopicChartShowsSharesRanksAndTies)
{
    // Five topics chosen 16 to 12 times, six chosen 11 times each, one 3 times.
    const int chosenBy[] = {16, 15, 14, 13, 12, 11, 11, 11, 11, 11, 11, 3};
    QList<test::TopicSpec> topics;
    for (int i = 1; i <= 12; ++i)
        topics.append({i, true, QStringLiteral("Формирующее оценивание в проектной деятельности, тема %1").arg(i)});
    const QList<test::BlockSpec> blocks{{1, "A", "1.1", "Планирование", topics}};
    test::writeTemplate(folder, blocks);
    QList<test::RegisteredSpec> reg;
    for (int id = 1; id <= 20; ++id) {
        QList<int> chosen;
        for (int topic = 1; topic <= 12; ++topic)
            if (id <= chosenBy[topic - 1])
                chosen.append(topic);
        TeacherSpec t;
        t.interviews = {{1, "01.02.2024", true, {{1, "0", chosen}}}};
        reg.append(test::writeCopy(folder, blocks, id, t));
    }
    test::writeRegister(folder, reg);
    auto form = makeForm();
    StatisticsPage* page = form->statistics();
    page->BAnalizClick();
    click(page->BAnaliz_run);
    page->tb_analiz->setCurrentIndex(1);
    chooseItem(page->cb_data_view, 1); // "Первые 10"

    TopicBarChart* chart = page->DBChart_analiztema;
    const QList<TopicBarChart::Row> rows = chart->rows();
    ASSERT_EQ(rows.size(), 11);
    QList<int> ranks;
    for (const TopicBarChart::Row& r : rows)
        ranks.append(r.rank);
    EXPECT_EQ(ranks, (QList<int>{1, 2, 3, 4, 5, 6, 6, 6, 6, 6, 6}));
    EXPECT_EQ(TopicBarChart::valueText(rows.at(0)), QStringLiteral("80,0\u00a0% (16)"));
    EXPECT_EQ(TopicBarChart::valueText(rows.at(10)), QStringLiteral("55,0\u00a0% (11)"));
    EXPECT_TRUE(shownText(page).contains(
        QStringLiteral("Показаны первые 10 тем из 12 выбранных и ещё 1 с тем же числом выборов, что у 10-й")))
        << shownText(page).toStdString();
    // Longer bars for larger shares, every text whole beside its bar.
    QApplication::processEvents();
    EXPECT_GT(chart->barRect(0).width(), chart->barRect(10).width());
    EXPECT_DOUBLE_EQ(chart->barRect(5).width(), chart->barRect(10).width());
    for (int i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(chart->textLines(i).join(u' '), rows.at(i).text) << i;
        EXPECT_LE(chart->textRect(i).right(), chart->barRect(i).left()) << i;
    }

    // The pointer over a topic: its whole text, its block, its share.
    const QPoint over = chart->textRect(2).center().toPoint() - QPoint(0, chart->verticalScrollBar()->value());
    QHelpEvent help(QEvent::ToolTip, over, chart->viewport()->mapToGlobal(over));
    QApplication::sendEvent(chart->viewport(), &help);
    ASSERT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), rows.at(2).text + QStringLiteral("\nБлок 1.1 Планирование\nВыбрана в 14 из 20 собеседований (70,0\u00a0%)"));
    QToolTip::hideText();
}

// ---------------------------------------------------------------- the detailed view

// A registered teacher's results name the teacher; "К статистике" leads back
// to the statistics as they were, and the teacher file of before is the
// current one again, so that nothing is written into the register's copy.
TEST_F(StatisticsPageInput, DetailedViewNamesTheTeacherAndLeadsBack)
{
    registerFour();
    TeacherSpec own;
    own.lastname = QStringLiteral("Кузнецова");
    own.interviews = {{1, "01.02.2024", true, {{1, "2", {3}}}}};
    const QString ownPath = folder.file(QStringLiteral("Кузнецова.xml"));
    folder.write(QStringLiteral("Кузнецова.xml"), test::teacherXml(test::sampleBlocks(), own));
    const QByteArray copyBefore = folder.read(QStringLiteral("Files/results/2.xml"));

    auto form = makeForm();
    StatisticsPage* page = form->statistics();
    chosen = QStringList{ownPath};
    click(form->findChild<QPushButton*>(QStringLiteral("BOpen")));
    ASSERT_EQ(QFileInfo(form->state().currentTeacherFile).absoluteFilePath(), QFileInfo(ownPath).absoluteFilePath());
    click(form->findChild<QPushButton*>(QStringLiteral("BAnaliz")));
    click(page->BAnaliz_run);
    const QList<int> counted = blockCounts(page);

    clickEntry(page, 1);
    messages.answer(Answer::Yes);
    click(page->BAnaliz_view);
    ASSERT_EQ(form->currentPage(), Page::Results);
    ResultsPage* results = form->results();
    EXPECT_EQ(results->lab_3_teacher->text(),
              QStringLiteral("Педагог: Иванова Анна Павловна (школа 7, Физика) — из банка данных педагогов"));
    EXPECT_TRUE(results->BBackAnaliz->isVisible());
    EXPECT_GE(results->BBackAnaliz->width(), results->BBackAnaliz->minimumSizeHint().width()) << "its caption whole";
    EXPECT_FALSE(form->BBack->isVisible());

    click(results->BBackAnaliz);
    EXPECT_EQ(form->currentPage(), Page::Analiz);
    EXPECT_TRUE(form->pnl_analiz->isVisible());
    EXPECT_FALSE(form->pnl_rez->isVisible());
    EXPECT_TRUE(page->tb_analiz->isVisible());
    EXPECT_TRUE(form->BExport->isVisible());
    EXPECT_EQ(blockCounts(page), counted);
    EXPECT_FALSE(page->isStale());
    EXPECT_EQ(page->selection().focused(), 1);
    EXPECT_EQ(QFileInfo(form->state().currentTeacherFile).absoluteFilePath(), QFileInfo(ownPath).absoluteFilePath());

    // On to the first page, the card as it was, and its save goes to its own file.
    click(form->BBack1);
    EXPECT_EQ(form->currentPage(), Page::Info);
    form->info()->saveOnClose();
    EXPECT_EQ(folder.read(QStringLiteral("Files/results/2.xml")), copyBefore);

    // The teacher's own results, from the first page: "В начало", no way to the statistics.
    click(form->findChild<QPushButton*>(QStringLiteral("BResults")));
    ASSERT_EQ(form->currentPage(), Page::Results);
    EXPECT_EQ(results->lab_3_teacher->text(), QStringLiteral("Педагог: Кузнецова Анна Павловна (школа 12, Физика)"));
    EXPECT_TRUE(form->BBack->isVisible());
    EXPECT_FALSE(results->BBackAnaliz->isVisible());
    EXPECT_EQ(messages.count(), 1) << messages.texts().join(u'|').toStdString();
}

// The delete question, in the program's real box: it names the teacher, and
// Enter answers "Нет", so nothing is deleted.
TEST_F(StatisticsPageInput, EnterOnTheDeleteQuestionDeletesNothing)
{
    registerFour();
    auto form = makeForm();
    StatisticsPage* page = form->statistics();
    page->BAnalizClick();
    clickEntry(page, 2);
    const QByteArray before = folder.read(QStringLiteral("Files/AnalysisData.xml"));

    QString asked;
    QString focused;
    const MessageHandler scripted = setMessageHandler(execMessageBox);
    // Enter, once the box is up.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, page, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box)
            return;
        poll.stop();
        asked = box->findChild<QLabel*>(QStringLiteral("text"))->text();
        // The box's own focus: the offscreen platform does not activate windows.
        QWidget* target = box->focusWidget() ? box->focusWidget() : box;
        focused = target->objectName();
        QTest::keyClick(target, Qt::Key_Return);
    });
    poll.start(10);
    click(page->BAnanliz_del);
    setMessageHandler(scripted);

    EXPECT_EQ(asked, QStringLiteral("Вы уверены, что хотите удалить файл собеседований выбранного педагога?\n\n"
                                    "Петрова Анна Павловна (12)"));
    EXPECT_EQ(focused, QStringLiteral("button_Нет"));
    EXPECT_EQ(page->selection().count(), 4);
    EXPECT_EQ(folder.read(QStringLiteral("Files/AnalysisData.xml")), before);
    EXPECT_TRUE(folder.exists(QStringLiteral("Files/results/3.xml")));
}

// ---------------------------------------------------------------- a long count

// A count that runs long shows its progress with "Отмена"; a click on it
// leaves the numbers of before on show with a line that says so. A quick
// count shows no dialog.
TEST_F(StatisticsPageInput, OtmenaLeavesThePreviousNumbers)
{
    registerFour();
    auto form = makeForm();
    StatisticsPage* page = form->statistics();
    page->BAnalizClick();
    click(page->BAnaliz_run);
    EXPECT_EQ(form->findChild<QProgressDialog*>(), nullptr);
    const QList<int> counted = blockCounts(page);
    const ShownState before = *page->shownState();

    toggleEntry(page, 0);
    page->setProgressDelayForTests(0);
    bool dialogSeen = false;
    QString cancelText;
    // "Отмена" clicked once the dialog is up.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, page, [&] {
        auto* dialog = form->findChild<QProgressDialog*>(QStringLiteral("pd_analiz"));
        if (!dialog || !dialog->isVisible())
            return;
        poll.stop();
        dialogSeen = dialog->labelText().startsWith(QStringLiteral("Подсчёт статистики"));
        if (auto* cancel = dialog->findChild<QPushButton*>()) {
            cancelText = cancel->text();
            QTest::mouseClick(cancel, Qt::LeftButton);
        }
    });
    poll.start(0);
    click(page->BAnaliz_run);
    poll.stop();
    EXPECT_EQ(cancelText, QStringLiteral("Отмена"));
    EXPECT_TRUE(dialogSeen);
    EXPECT_EQ(form->findChild<QProgressDialog*>(), nullptr);
    EXPECT_EQ(blockCounts(page), counted);
    EXPECT_EQ(page->shownState()->teachers, before.teachers);
    EXPECT_TRUE(shownText(page).contains(StatisticsPage::cancelledText())) << shownText(page).toStdString();
    EXPECT_TRUE(page->isStale());
    EXPECT_TRUE(page->tb_analiz->isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(page->DBChart_analiz->updatesEnabled());

    // Counted to the end the next time: the line goes.
    page->setProgressDelayForTests(100000);
    click(page->BAnaliz_run);
    EXPECT_FALSE(shownText(page).contains(StatisticsPage::cancelledText()));
    EXPECT_EQ(page->shownState()->teachers, 3);
    EXPECT_EQ(messages.count(), 0) << messages.texts().join(u'|').toStdString();
}

// ---------------------------------------------------------------- keyboard and layout

// The first focus is the search; Tab follows the page's reading order;
// Escape closes an open list without changing its choice.
TEST_F(StatisticsPageInput, KeyboardFirstFocusTabOrderAndEscape)
{
    registerFour();
    auto form = makeForm();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    StatisticsPage* page = form->statistics();
    click(form->findChild<QPushButton*>(QStringLiteral("BAnaliz")));
    ASSERT_EQ(QApplication::focusWidget(), page->ed_analiz_search);

    const auto tabs = [](int count) {
        QStringList order;
        for (int i = 0; i < count; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            order.append(QApplication::focusWidget()->objectName());
        }
        return order;
    };
    EXPECT_EQ(tabs(19), (QStringList{"combo_analiz_sort", "chl_rezults", "BAnaliz_all", "BAnaliz_none",
                                     "dt_analiz_from", "dt_analiz_to", "combo_analiz_school", "BAnaliz_ref",
                                     "combo_analiz_subject", "cb_analiz_actual", "BAnaliz_add", "BAnanliz_del", "BBack1",
                                     "rb_common", "cb_report_anonymous", "BAnaliz_report", "BAnaliz_report_print",
                                     "BCancel3", "BAnaliz_view"}));

    // With the numbers on show, on both tabs: the list, the numbers, the bar
    // (of "График" and "Таблица" the chosen one; arrows move between them).
    click(page->BAnaliz_run);
    for (const int tab : {1, 0}) {
        SCOPED_TRACE(tab);
        page->tb_analiz->setCurrentIndex(tab);
        page->BAnanliz_del->setFocus(Qt::TabFocusReason);
        const QStringList numbers = tab ? QStringList{"cb_data_view", "BAnaliz_dataref", "DBChart_analiztema"}
                                        : QStringList{"ccb_data_view", "BAnaliz_dataref", "cb_chart_shares",
                                                      "cb_chart_labels", "DBChart_analiz"};
        const QStringList expected = QStringList{"qt_tabwidget_tabbar", "rb_graph"} + numbers + QStringList{"BBack1", "rb_common"};
        EXPECT_EQ(tabs(int(expected.size())), expected);
    }
    page->tb_analiz->setCurrentIndex(0);

    // Escape in the open school list: the list closes, the school and the
    // list of teachers stay.
    test::clickWhere(page->combo_analiz_school, page->combo_analiz_school->rect().center());
    ASSERT_TRUE(page->combo_analiz_school->view()->isVisible());
    QTest::keyClick(test::keyboardTarget(), Qt::Key_Down);
    QTest::keyClick(test::keyboardTarget(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(page->combo_analiz_school->view()->isVisible());
    EXPECT_EQ(page->combo_analiz_school->currentIndex(), 0);
    EXPECT_EQ(page->selection().count(), 4);

    // The same in the first-N list of the topics.
    page->tb_analiz->setCurrentIndex(1);
    const int shown = int(page->DBChart_analiztema->rows().size());
    test::clickWhere(page->cb_data_view, page->cb_data_view->rect().center());
    QTest::keyClick(test::keyboardTarget(), Qt::Key_Down);
    QTest::keyClick(test::keyboardTarget(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(page->cb_data_view->view()->isVisible());
    EXPECT_EQ(page->cb_data_view->currentIndex(), 0);
    EXPECT_EQ(page->DBChart_analiztema->rows().size(), shown);
    EXPECT_FALSE(page->isStale());

    // In personal mode the interviews are listed, and the list takes the focus.
    TeacherSpec own;
    own.interviews = {{1, "01.02.2024", true, {{1, "2", {3}}}}};
    folder.write(QStringLiteral("own.xml"), test::teacherXml(test::sampleBlocks(), own));
    form->state().currentTeacherFile = folder.file(QStringLiteral("own.xml"));
    form->rb_personal->show();
    click(form->rb_personal);
    EXPECT_EQ(page->firstFocus(), page->chl_rezults);
    EXPECT_FALSE(page->ed_analiz_search->isVisible());
}

// In a 1024x700 window every control of the page is whole and inside the
// window, and every column of both tables keeps its width.
TEST_F(StatisticsPageInput, EverythingFitsA1024By700Window)
{
    registerFour();
    auto form = makeForm();
    StatisticsPage* page = form->statistics();
    form->resize(1024, 700);
    page->BAnalizClick();
    click(page->BAnaliz_run);
    QApplication::processEvents();
    ASSERT_EQ(form->size(), QSize(1024, 700));

    const QRect window = form->rect();
    const auto checkControls = [&](const char* what) {
        SCOPED_TRACE(what);
        QList<QWidget*> controls;
        for (QWidget* w : form->tab_3_analiz->findChildren<QWidget*>())
            if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QLineEdit*>(w))
                controls.append(w);
        for (QWidget* w : form->pnl_analiz->findChildren<QWidget*>())
            controls.append(w);
        for (QWidget* w : controls) {
            if (!w->isVisible() || w->objectName().isEmpty())
                continue;
            const QRect r(w->mapTo(form.get(), QPoint(0, 0)), w->size());
            EXPECT_TRUE(window.contains(r)) << w->objectName().toStdString();
            EXPECT_GE(w->width(), qMin(w->minimumSizeHint().width(), w->sizeHint().width()))
                << w->objectName().toStdString();
            EXPECT_GE(w->height(), w->minimumSizeHint().height()) << w->objectName().toStdString();
        }
    };
    checkControls("block chart");
    EXPECT_GE(page->DBChart_analiz->height(), 250);
    EXPECT_GE(page->chl_rezults->height(), 80);

    click(page->rb_table);
    QApplication::processEvents();
    checkControls("block table");
    QHeaderView* blocks = page->DBTable_analiz->horizontalHeader();
    EXPECT_LE(blocks->length(), page->DBTable_analiz->viewport()->width());
    EXPECT_GE(blocks->sectionSize(BlockNumberColumn), 30);
    EXPECT_GE(blocks->sectionSize(BlockNameColumn), 120);
    for (int level = 0; level < 3; ++level) {
        EXPECT_GE(blocks->sectionSize(countColumn(level)), 90);
        EXPECT_GE(blocks->sectionSize(shareColumn(level)), 60);
    }

    page->tb_analiz->setCurrentIndex(1);
    QApplication::processEvents();
    checkControls("topic table");
    QHeaderView* topics = page->DBTable_analiztema->horizontalHeader();
    EXPECT_LE(topics->length(), page->DBTable_analiztema->viewport()->width());
    EXPECT_GE(topics->sectionSize(TopicNameColumn), 300);
    EXPECT_GE(topics->sectionSize(TopicCountColumn), 50);
}

} // namespace
} // namespace limentor
