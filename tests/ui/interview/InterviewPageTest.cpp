/*
 * Tests the interview page of TMainForm against a test methodology and teacher file written into a
 * temporary folder. enter() builds both files, opens the window and sets the current teacher file,
 * interview 1 and a block directly in the form's state, and clears the messages. Each test then
 * clicks, types or presses keys on the real widgets and checks the widgets, the messages captured
 * by ScriptedMessages and the records read back from the file. The tests cover saving on every
 * move between blocks, injected write faults, files changed by another program, finishing,
 * closing, drawing, hints, keyboard use and window sizes. A second anonymous namespace holds the
 * helpers of the keyboard tests.
 */
#include "fixtures/InterviewFixture.h"
#include "support/TestSupport.h"

#include "data/AtomicFile.h"
#include "data/TeacherFile.h"
#include "fixtures/ReadOnlyFolder.h"
#include "interview/InterviewSession.h"
#include "shell/WinRegistryUnit.h"
#include "support/Input.h"
#include "ui/app/MainForm.h"
#include "ui/interview/InterviewPage.h"
#include "ui/widgets/ComboBox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStyleOptionComboBox>
#include <QTableView>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <memory>

using namespace limentor;
using namespace limentor::test;

namespace {

// The text expected both when the save before a move and when the load during it find the teacher
// file gone.
const QString MissingFile = QStringLiteral("Не удалось найти файл педагога!");

class InterviewPageTest : public ::testing::Test {
protected:
    // The injected write fault is cleared here as well, so a test that stops before clearing it
    // does not make the next test's saves fail.
    void TearDown() override { setWriteFaultForTests(QString()); }

    // A window on the interview of a fixture teacher file, at a block.
    void enter(int blocks = 5, int block = 1, const std::function<void(TeacherFile&)>& prepare = {})
    {
        // root, when set, places the template and teacher file in another folder, for example the
        // read-only folder test; otherwise the temporary folder is used.
        const QString folder = root.isEmpty() ? dir.path() : root;
        writeFixtureTemplate(folder, blocks);
        path = writeFixtureTeacherFile(QDir(folder).filePath(QStringLiteral("Иванова И.И..xml")), blocks);
        // prepare edits the file before the window exists, so the page loads the edited file; a
        // non-empty result from save fails the setup.
        if (prepare) {
            TeacherFile f = TeacherFile::load(path);
            prepare(f);
            ASSERT_TRUE(f.save(path).isEmpty());
        }
        // Assigning a new window destroys any previous one, so a test may call enter() again, as
        // the topic height test does after closing.
        form = std::make_unique<TMainForm>(folder);
        form->resize(1100, 900);
        form->show();
        // Geometry, visibility and focus checks rely on the window being actually shown.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        // The state is set as the information page would set it; interview 1 is the one every
        // readRecord(path, 1, …) call reads.
        form->state().currentTeacherFile = path;
        form->state().currentResultId = 1;
        page()->EnterInterview(block);
        form->switchPage(Page::Questions);
        QApplication::processEvents();
        messages.clear();
    }

    InterviewPage* page() const { return form->interview(); }
    QTableView* grid(const char* name) const { return form->findChild<QTableView*>(QString::fromLatin1(name)); }
    QPushButton* button(const char* name) const { return form->findChild<QPushButton*>(QString::fromLatin1(name)); }
    QRadioButton* item(int i) const { return form->findChild<QRadioButton*>(QStringLiteral("rg_rez_%1").arg(i)); }
    QWidget* widget(const char* name) const { return form->findChild<QWidget*>(QString::fromLatin1(name)); }

    QPoint cellCentre(QTableView* view, int row, int column) const
    {
        return view->visualRect(view->model()->index(row, column)).center();
    }
    void clickCell(QTableView* view, int row, int column)
    {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cellCentre(view, row, column));
    }
    // Reads the check state from column 1 of either table; anything other than Qt::Checked, a
    // partial state included, counts as unticked.
    bool checked(QTableView* view, int row) const
    {
        return view->model()->index(row, 1).data(Qt::CheckStateRole).toInt() == Qt::Checked;
    }
    void click(const char* name) { QTest::mouseClick(button(name), Qt::LeftButton); }

    TempFolder dir;
    QString root; // the program folder when not dir
    ScriptedMessages messages;
    std::unique_ptr<TMainForm> form;
    QString path;
};

TEST_F(InterviewPageTest, ShowsTheBlockInTheLaidOutPage)
{
    // Block 1 of 5: nothing is reached beyond it yet.
    enter(5, 1);
    auto* main = form->findChild<QLabel*>("lab_main_block");
    auto* block = form->findChild<QLabel*>("lab_block");
    ASSERT_TRUE(main && block);
    EXPECT_EQ(main->text(), fixtureMainBlock(1));
    EXPECT_EQ(block->text(), fixtureLabel(1));
    for (QLabel* l : {main, block}) {
        EXPECT_TRUE(l->font().bold());
        EXPECT_TRUE(l->wordWrap());
        EXPECT_TRUE(l->alignment() & Qt::AlignHCenter);
    }
    // The main block label is drawn in a larger pixel size than the block label.
    EXPECT_GT(main->font().pixelSize(), block->font().pixelSize());

    QTableView* ques = grid("grid_ques");
    ASSERT_TRUE(ques);
    EXPECT_TRUE(ques->isVisible());
    EXPECT_EQ(ques->model()->rowCount(), 3);
    // Only the wording and the check box columns are shown; the id and active columns stay hidden.
    EXPECT_TRUE(ques->isColumnHidden(IndicatorTableModel::ColId));
    EXPECT_TRUE(ques->isColumnHidden(IndicatorTableModel::ColActive));
    EXPECT_FALSE(ques->isColumnHidden(IndicatorTableModel::ColQues));
    EXPECT_EQ(ques->columnWidth(IndicatorTableModel::ColCb), 100);
    EXPECT_TRUE(ques->horizontalHeader()->isVisible());
    EXPECT_FALSE(ques->isSortingEnabled());
    EXPECT_FALSE(ques->horizontalHeader()->sectionsMovable());
    EXPECT_EQ(ques->model()->headerData(IndicatorTableModel::ColQues, Qt::Horizontal).toString(), "Вопрос");

    QTableView* tema = grid("grid_tema");
    ASSERT_TRUE(tema);
    EXPECT_TRUE(tema->isColumnHidden(TopicTableModel::ColId));
    EXPECT_TRUE(tema->isColumnHidden(TopicTableModel::ColActive));
    EXPECT_EQ(tema->columnWidth(TopicTableModel::ColCb), 100);

    auto* rez = form->findChild<QGroupBox*>("rg_rez");
    ASSERT_TRUE(rez);
    EXPECT_EQ(rez->title(), QStringLiteral("Оценка педагога по пройденному блоку:"));
    const QStringList captions{"Вполне владеет компетенцией", "Не вполне владеет компетенцией",
                               "Не владеет компетенцией"};
    // The three levels stand in one row of a grid layout, level i in column i.
    auto* grid3 = qobject_cast<QGridLayout*>(rez->layout());
    ASSERT_TRUE(grid3);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(item(i));
        EXPECT_EQ(item(i)->text(), captions[i]);
        EXPECT_FALSE(item(i)->isChecked());
        int row = -1, column = -1, rs = 0, cs = 0;
        grid3->getItemPosition(grid3->indexOf(item(i)), &row, &column, &rs, &cs);
        EXPECT_EQ(row, 0);
        EXPECT_EQ(column, i) << "one item per column";
    }
    // With no level chosen, the topic panel is hidden.
    EXPECT_FALSE(widget("pnl_ques_bottom")->isVisible());

    // On the first block "Назад" is disabled while "Далее" is enabled.
    EXPECT_FALSE(button("BQues_back")->isEnabled());
    EXPECT_TRUE(button("BQues_next")->isEnabled());
    auto* combo = form->findChild<QComboBox*>("combo_ques");
    // The jump list holds only the blocks reached so far: one entry at block 1.
    EXPECT_EQ(combo->count(), 1);
    EXPECT_EQ(combo->currentText(), fixtureLabel(1));
    // Selecting block 1's entry while the block loads must not be taken as a jump, which would
    // save a record.
    EXPECT_EQ(recordCount(path, 1), 0) << "selecting the entry while loading is not a jump";
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(InterviewPageTest, MarksAssessmentAndTopicsByClicksAreSavedOnNext)
{
    enter(5, 1);
    QTableView* ques = grid("grid_ques");
    QTableView* tema = grid("grid_tema");
    clickCell(ques, 2, IndicatorTableModel::ColCb);
    clickCell(ques, 0, IndicatorTableModel::ColCb);
    EXPECT_TRUE(checked(ques, 0));
    EXPECT_TRUE(checked(ques, 2)) << "an inactive indicator can be marked";

    // Level 2 shows the topic panel and the splitter handle above it.
    QTest::mouseClick(item(2), Qt::LeftButton);
    ASSERT_TRUE(widget("pnl_ques_bottom")->isVisible());
    auto* splitter = form->findChild<QSplitter*>("spl_ques");
    EXPECT_TRUE(splitter->handle(1)->isVisible());
    EXPECT_GT(widget("pnl_ques_bottom")->height(), 0);
    // The topic panel lies below the indicator table.
    EXPECT_GT(widget("pnl_ques_bottom")->y(), ques->y()) << "the topic area is below the indicators";
    clickCell(tema, 0, TopicTableModel::ColCb);
    EXPECT_TRUE(checked(tema, 0));

    click("BQues_next");
    EXPECT_EQ(form->findChild<QLabel*>("lab_block")->text(), fixtureLabel(2));
    // After "Далее" the jump list shows block 2, its second entry.
    EXPECT_EQ(form->findChild<QComboBox*>("combo_ques")->currentIndex(), 1);
    EXPECT_TRUE(button("BQues_back")->isEnabled());
    // The level radios are cleared for a block that has no assessment, so block 1's choice does
    // not carry over.
    EXPECT_FALSE(widget("pnl_ques_bottom")->isVisible()) << "block 2 has no assessment yet";
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(item(i)->isChecked());

    const RecordSnapshot r = readRecord(path, 1, 1);
    EXPECT_EQ(r.questionIds, (QStringList{"5", "9"}));
    EXPECT_EQ(r.index, "2");
    ASSERT_EQ(r.topics.size(), 1);
    EXPECT_EQ(r.topics[0].hours, "36");
    // The saved topic gets its hours and the year after the current one.
    EXPECT_EQ(r.topics[0].planYear, QString::number(QDate::currentDate().year() + 1));

    // Going back reloads block 1 from the saved record: its ticks, its level and its topic
    // reappear.
    click("BQues_back");
    EXPECT_TRUE(checked(ques, 0));
    EXPECT_FALSE(checked(ques, 1));
    EXPECT_TRUE(item(2)->isChecked());
    EXPECT_TRUE(widget("pnl_ques_bottom")->isVisible());
    EXPECT_TRUE(checked(tema, 0));
    EXPECT_EQ(messages.count(), 0);
}

// The disk is full when the user leaves block 2: the warning, and block 2
// stays on display with everything marked on it, whether the user pressed
// "Далее" or picked another block in the jump list. Once there is room again,
// "Далее" saves it and goes on, and the file holds block k's record k-th.
TEST_F(InterviewPageTest, FailedSaveKeepsTheBlockOnDisplayForAnotherTry)
{
    // Block 2 is given indicator row 1 (id 7), level 1 and topic row 1 (id 4).
    enter(5, 1);
    click("BQues_next");
    QTableView* ques = grid("grid_ques");
    QTableView* tema = grid("grid_tema");
    clickCell(ques, 1, IndicatorTableModel::ColCb);
    QTest::mouseClick(item(1), Qt::LeftButton);
    clickCell(tema, 1, TopicTableModel::ColCb);
    // The file's bytes before the fault, to show that a failed save wrote nothing at all.
    const QByteArray before = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    auto* combo = form->findChild<QComboBox*>("combo_ques");
    // Checks after each failed attempt: the label, the list entry, every mark, the central area
    // shown again, no busy cursor left behind and the file unchanged.
    const auto stillOnBlock2 = [&] {
        EXPECT_EQ(form->findChild<QLabel*>("lab_block")->text(), fixtureLabel(2));
        EXPECT_EQ(combo->currentIndex(), 1);
        EXPECT_TRUE(checked(ques, 1));
        EXPECT_TRUE(item(1)->isChecked());
        EXPECT_TRUE(widget("pnl_ques_bottom")->isVisible());
        EXPECT_TRUE(checked(tema, 1));
        EXPECT_TRUE(widget("pnl_ques_main")->isVisible());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before) << "nothing was written";
    };

    // From here every save fails with this text, which the warning shows after its heading and a
    // \r\n.
    setWriteFaultForTests(QStringLiteral("На устройстве не осталось свободного места"));
    click("BQues_next");
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral(
                                    "Возникли ошибки при сохранении файла педагога!\r\nНа устройстве не осталось свободного места")});
    stillOnBlock2();

    // The jump list, picked in its pop-up as the user does.
    messages.clear();
    // The pop-up is opened by a click on the list itself, not by setting its index.
    QTest::mouseClick(combo, Qt::LeftButton);
    QAbstractItemView* list = combo->view();
    ASSERT_TRUE(list->isVisible());
    // The pop-up takes no click that follows its opening as fast as a double click.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    // Picking block 1 tries the same save and gets the same single warning.
    EXPECT_EQ(messages.count(), 1);
    stillOnBlock2();
    setWriteFaultForTests(QString());

    messages.clear();
    click("BQues_next");
    EXPECT_EQ(messages.count(), 0) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(form->findChild<QLabel*>("lab_block")->text(), fixtureLabel(3));
    // Once the fault is cleared, "Далее" writes block 2 as the second record with id 7, level 1
    // and topic 4.
    const RecordSnapshot r = readRecord(path, 1, 2);
    EXPECT_EQ(r.position, 2);
    EXPECT_EQ(r.questionIds, QStringList{"7"});
    EXPECT_EQ(r.index, "1");
    ASSERT_EQ(r.topics.size(), 1);
    EXPECT_EQ(r.topics[0].id, "4");

    // And on to the end: every record in its place.
    click("BQues_next");
    // Block 5 is now shown; the stop then asks about the unassessed blocks, which the queued Yes
    // answers.
    click("BQues_next");
    messages.answer(Answer::Yes); // finish with blocks 1, 3, 4 and 5 not assessed
    click("BQues_stop");
    EXPECT_EQ(messages.count(), 1) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(form->currentPage(), Page::Results);
    EXPECT_EQ(endIs(path, 1), "1");
    // Each record k stands at position k, so the failed attempts left no record out of place.
    for (int k = 1; k <= 5; ++k)
        EXPECT_EQ(readRecord(path, 1, k).position, k);
}

// Another program leaves the teacher file cut short while block 2 is on
// display, so that saving it fails with an error rather than a failed write:
// a block picked in the jump list is not shown, and the list goes back to
// block 2, which stays on display with its marks. Once the file is whole
// again, the pick works.
TEST_F(InterviewPageTest, AJumpWhoseSaveFailsWithAnErrorLeavesTheListOnTheBlockShown)
{
    // Block 2 gets indicator row 0 (id 5) before the file is cut short.
    enter(3, 1);
    click("BQues_next");
    clickCell(grid("grid_ques"), 0, IndicatorTableModel::ColCb);
    // Keeping half the bytes, for example 500 of 1000, leaves a file that can no longer be read as
    // a whole, while it still exists.
    const QByteArray whole = dir.read(QStringLiteral("Иванова И.И..xml"));
    dir.write(QStringLiteral("Иванова И.И..xml"), whole.left(whole.size() / 2));

    QComboBox* combo = form->combo_ques;
    // pick opens the pop-up and clicks a row after the double-click interval, as the previous test
    // does.
    const auto pick = [&](int row) {
        QTest::mouseClick(combo, Qt::LeftButton);
        QAbstractItemView* list = combo->view();
        ASSERT_TRUE(list->isVisible());
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 0)).center());
    };
    pick(0);
    ASSERT_EQ(messages.count(), 1);
    // The message carries the application's title, as the general error report does, not the save
    // warning's text.
    EXPECT_EQ(messages.shown()[0].title, applicationTitle()) << "the general error report";
    // The list goes back to block 2 and the form's current block stays 2, so the shown block and
    // the list agree.
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_EQ(combo->currentText(), fixtureLabel(2));
    EXPECT_EQ(form->findChild<QLabel*>("lab_block")->text(), fixtureLabel(2));
    EXPECT_EQ(form->state().currentBlockId, 2);
    EXPECT_TRUE(checked(grid("grid_ques"), 0));
    EXPECT_TRUE(widget("pnl_ques_main")->isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    messages.clear();
    // With the whole file back, the same pick saves block 2 with id 5 and shows block 1.
    dir.write(QStringLiteral("Иванова И.И..xml"), whole);
    pick(0);
    EXPECT_EQ(messages.count(), 0) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(form->findChild<QLabel*>("lab_block")->text(), fixtureLabel(1));
    EXPECT_EQ(readRecord(path, 1, 2).questionIds, QStringList{"5"});
}

// Between clicks the page keeps the teacher file it read or wrote; a change
// another program makes meanwhile, by replacing the file or rewriting it in
// place, is read by the next click, shown, and kept by the saves after it.
TEST_F(InterviewPageTest, FileChangedByAnotherProgramBetweenClicksIsSeenAndKept)
{
    // The same steps run twice, once with the file replaced and once rewritten in place.
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "rewritten in place" : "replaced");
        enter(5, 1);
        click("BQues_next");
        click("BQues_next"); // blocks 1 and 2 saved; block 3 on display

        TeacherFile other = TeacherFile::load(path);
        xml::Node record = TeacherFile::blockRecordAt(other.interviewAt(1), 2);
        record.child("result_questions").appendChild("result_question").setAttr("id", QStringLiteral("7"));
        record.setChildText("result_index", QStringLiteral("2"));
        other.setPersonalValue(Personal::Lastname, QStringLiteral("Другая"));
        // Truncating and writing through the same file keeps the file itself, whereas the other
        // branch goes through TeacherFile::save.
        if (inPlace) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite | QIODevice::Truncate));
            const QByteArray bytes = other.document().serialize();
            ASSERT_EQ(f.write(bytes), bytes.size());
        } else {
            ASSERT_TRUE(other.save(path).isEmpty());
        }

        // Back to block 2 reads the changed record: row 1 (id 7) ticked, row 0 not, level 2
        // chosen.
        click("BQues_back");
        EXPECT_EQ(messages.count(), 0) << messages.texts().join(u'|').toStdString();
        EXPECT_EQ(form->findChild<QLabel*>("lab_block")->text(), fixtureLabel(2));
        EXPECT_FALSE(checked(grid("grid_ques"), 0));
        EXPECT_TRUE(checked(grid("grid_ques"), 1)) << "indicator 7, marked by the other program";
        EXPECT_TRUE(item(2)->isChecked());

        // The save after it keeps the other program's last name too, so the page writes into the
        // file it has just read and not into an older copy.
        click("BQues_next");
        EXPECT_EQ(TeacherFile::load(path).personalValue(Personal::Lastname), QStringLiteral("Другая"));
        EXPECT_EQ(readRecord(path, 1, 2).questionIds, QStringList{"7"});
        EXPECT_EQ(readRecord(path, 1, 2).index, "2");
        // Three records: blocks 1 and 2 and block 3, which was left by "Назад".
        EXPECT_EQ(recordCount(path, 1), 3);
        // The window is destroyed before the next pass's enter() rewrites the files.
        form.reset();
    }
}

TEST_F(InterviewPageTest, BetterAssessmentHidesTheTopicAreaAndKeepsTheChoice)
{
    // Level 1 shows the topics and topic row 1 (id 4) is ticked; level 0 then hides them.
    enter(5, 1);
    QTest::mouseClick(item(1), Qt::LeftButton);
    clickCell(grid("grid_tema"), 1, TopicTableModel::ColCb);
    QTest::mouseClick(item(0), Qt::LeftButton);
    EXPECT_FALSE(widget("pnl_ques_bottom")->isVisible());
    EXPECT_FALSE(form->findChild<QSplitter*>("spl_ques")->handle(1)->isVisible());
    // The tick on the hidden topic stays and is saved with index "0".
    EXPECT_TRUE(checked(grid("grid_tema"), 1));
    click("BQues_next");
    const RecordSnapshot r = readRecord(path, 1, 1);
    EXPECT_EQ(r.index, "0");
    ASSERT_EQ(r.topics.size(), 1);
    EXPECT_EQ(r.topics[0].id, "4");
}

QLineEdit* openWordingEditor(QTableView* tema, int row)
{
    // The click makes the wording cell current; the double click then opens its editor.
    const QPoint cell = tema->visualRect(tema->model()->index(row, TopicTableModel::ColTema)).center();
    QTest::mouseClick(tema->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(tema->viewport(), Qt::LeftButton, {}, cell);
    auto* editor = tema->findChild<QLineEdit*>();
    // Selecting all makes typed text replace the wording; a null result means no editor opened.
    if (editor)
        editor->selectAll();
    return editor;
}

TEST_F(InterviewPageTest, WordingTypedInTheTopicGridIsSavedAndShownAgain)
{
    enter(5, 1);
    QTableView* tema = grid("grid_tema");
    QTest::mouseClick(item(2), Qt::LeftButton);
    clickCell(tema, 0, TopicTableModel::ColCb);
    QLineEdit* editor = openWordingEditor(tema, 0);
    ASSERT_TRUE(editor) << "double click opens the wording's editor";
    // The editor limits the wording to MaxInterviewText characters.
    EXPECT_EQ(editor->maxLength(), MaxInterviewText);
    typeText(editor, QStringLiteral("Моя тема"));
    QTest::keyClick(editor, Qt::Key_Return);
    click("BQues_next");

    // value(0) yields an empty snapshot if no topic was saved, so the comparison fails instead of
    // indexing past the end.
    EXPECT_EQ(readRecord(path, 1, 1).topics.value(0).name, QStringLiteral("Моя тема"));
    click("BQues_back");
    EXPECT_EQ(tema->model()->index(0, TopicTableModel::ColTema).data().toString(), QStringLiteral("Моя тема"));
}

TEST_F(InterviewPageTest, ClosingTheWindowWithTheEditorOpenKeepsWhatIsTyped)
{
    enter(5, 1);
    QTableView* tema = grid("grid_tema");
    QTest::mouseClick(item(1), Qt::LeftButton);
    clickCell(tema, 1, TopicTableModel::ColCb);
    QLineEdit* editor = openWordingEditor(tema, 1);
    ASSERT_TRUE(editor);
    typeText(editor, QStringLiteral("Набрано, но не подтверждено"));
    // Closing saves the block, with the text still in the open editor taken as the wording.
    EXPECT_TRUE(form->close()); // the editor still has the focus
    const RecordSnapshot r = readRecord(path, 1, 1);
    EXPECT_EQ(r.index, "1");
    ASSERT_EQ(r.topics.size(), 1);
    EXPECT_EQ(r.topics[0].name, QStringLiteral("Набрано, но не подтверждено"));
}

TEST_F(InterviewPageTest, OpeningTheWordingEditorIsAnEdit)
{
    enter(5, 1);
    QTableView* tema = grid("grid_tema");
    QTest::mouseClick(item(1), Qt::LeftButton);
    click("BQues_next");
    click("BQues_back");
    ASSERT_FALSE(page()->session().blockChanged());
    tema->edit(tema->model()->index(1, TopicTableModel::ColTema));
    EXPECT_TRUE(page()->session().blockChanged());
}

TEST_F(InterviewPageTest, JumpListMovesToReachedBlocks)
{
    enter(6, 1);
    // Block k ticks row k % 3: block 1 row 1, block 2 row 2, block 3 row 0, block 4 row 1; block 5
    // is then shown as entry index 4.
    for (int k = 1; k < 5; ++k) {
        clickCell(grid("grid_ques"), k % 3, IndicatorTableModel::ColCb);
        click("BQues_next");
    }
    auto* combo = form->findChild<QComboBox*>("combo_ques");
    ASSERT_EQ(combo->count(), 5);
    EXPECT_EQ(combo->currentIndex(), 4);

    // Setting the index is taken as the user's jump: block 5 is saved before block 2 is shown.
    combo->setCurrentIndex(1); // the user picks block 2
    EXPECT_EQ(form->findChild<QLabel*>("lab_block")->text(), fixtureLabel(2));
    EXPECT_TRUE(checked(grid("grid_ques"), 2));
    EXPECT_EQ(recordCount(path, 1), 5) << "block 5 was saved before the jump";

    // "Далее" from block 2 shows block 3 with row 0 ticked; the list keeps all five reached
    // blocks.
    click("BQues_next");
    EXPECT_EQ(form->findChild<QLabel*>("lab_block")->text(), fixtureLabel(3));
    EXPECT_TRUE(checked(grid("grid_ques"), 0));
    EXPECT_EQ(combo->count(), 5);
    EXPECT_EQ(combo->currentIndex(), 2);
}

TEST_F(InterviewPageTest, BackAndNextFollowTheEnds)
{
    struct Case {
        int blocks, block;
        bool back, next;
    };
    for (const Case& c : {Case{3, 1, false, true}, Case{3, 2, true, true}, Case{3, 3, true, false},
                          Case{1, 1, false, false}}) {
        // Records 1 up to the entered block are added so that the block counts as reached.
        enter(c.blocks, c.block, [&](TeacherFile& f) {
            for (int k = 1; k <= c.block; ++k)
                TeacherFile::appendBlockRecord(f.interviewAt(1), k);
        });
        // Each case's block count and block are printed with a failure: back is disabled on the
        // first block, next on the last, both on a single block.
        EXPECT_EQ(button("BQues_back")->isEnabled(), c.back) << c.blocks << "/" << c.block;
        EXPECT_EQ(button("BQues_next")->isEnabled(), c.next) << c.blocks << "/" << c.block;
        form.reset();
    }
}

TEST_F(InterviewPageTest, MoveHidesTheCentralAreaUnderTheBusyCursorAndRestoresBoth)
{
    enter(5, 2, [](TeacherFile& f) {
        TeacherFile::appendBlockRecord(f.interviewAt(1), 1);
        TeacherFile::appendBlockRecord(f.interviewAt(1), 2);
    });
    QWidget* central = widget("pnl_ques_main");
    struct Seen {
        QString text;
        bool centralShown;
        bool busy;
    };
    QList<Seen> seen;
    const MessageHandler previous = setMessageHandler([&](const Message& m) {
        const QCursor* cursor = QApplication::overrideCursor();
        seen.append({m.text, central->isVisible(), cursor && cursor->shape() == Qt::WaitCursor});
        return Answer::Ok;
    });

    // The file is gone: the save reports it before the move, the load during it.
    ASSERT_TRUE(QFile::rename(path, path + ".away"));
    // With the file moved away, the save reports it first with the area shown and no busy cursor,
    // and then the load during the move reports it again with the area hidden under the wait
    // cursor.
    click("BQues_next");
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].text, MissingFile);
    EXPECT_TRUE(seen[0].centralShown);
    EXPECT_FALSE(seen[0].busy);
    EXPECT_EQ(seen[1].text, MissingFile);
    EXPECT_FALSE(seen[1].centralShown);
    EXPECT_TRUE(seen[1].busy);
    // After both reports the area and cursor are restored and block 2 remains shown.
    EXPECT_TRUE(central->isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(form->findChild<QLabel*>("lab_block")->text(), fixtureLabel(2));
    EXPECT_EQ(form->findChild<QComboBox*>("combo_ques")->currentIndex(), 1);

    // A damaged record of the next block: the general error report, then restored.
    ASSERT_TRUE(QFile::rename(path + ".away", path));
    {
        // Record 3 is added with a non-numeric index, so loading block 3 reports an error naming
        // that value.
        TeacherFile f = TeacherFile::load(path);
        TeacherFile::appendBlockRecord(f.interviewAt(1), 3).setChildText("result_index", "два");
        ASSERT_TRUE(f.save(path).isEmpty());
    }
    seen.clear();
    click("BQues_next");
    ASSERT_EQ(seen.size(), 1);
    EXPECT_TRUE(seen[0].text.contains("два"));
    EXPECT_TRUE(central->isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // Despite the report, the page ends on block 3 with the area shown and no busy cursor.
    EXPECT_EQ(form->findChild<QLabel*>("lab_block")->text(), fixtureLabel(3));
    setMessageHandler(previous);
}

TEST_F(InterviewPageTest, FinishingAtTheLastBlockOpensTheResults)
{
    // Both blocks get level 0 and block 2 indicator row 1 (id 7), so the stop asks nothing.
    enter(2, 1);
    QTest::mouseClick(item(0), Qt::LeftButton);
    click("BQues_next");
    clickCell(grid("grid_ques"), 1, IndicatorTableModel::ColCb);
    QTest::mouseClick(item(0), Qt::LeftButton);
    click("BQues_stop");
    EXPECT_EQ(messages.count(), 0);
    EXPECT_EQ(form->currentPage(), Page::Results);
    EXPECT_FALSE(widget("pnl_ques")->isVisible());
    EXPECT_TRUE(widget("pnl_rez")->isVisible());
    // end_is is "1" because the stop came on the last block.
    EXPECT_EQ(endIs(path, 1), "1");
    EXPECT_EQ(readRecord(path, 1, 2).questionIds, QStringList{"7"});
}

TEST_F(InterviewPageTest, FinishingEarlyAsksFirst)
{
    // Stopping on block 1 of 3 asks first; No keeps the questions page.
    enter(3, 1);
    QTest::mouseClick(item(0), Qt::LeftButton);
    messages.answer(Answer::No);
    click("BQues_stop");
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("Вы ответили не на все блоки методики.\r\nУверены, что хотите закончить?")});
    EXPECT_EQ(form->currentPage(), Page::Questions);
    EXPECT_TRUE(widget("pnl_ques")->isVisible());

    messages.answer(Answer::Yes);
    click("BQues_stop");
    EXPECT_EQ(form->currentPage(), Page::Results);
    // Yes finishes with end_is "0", and block 1 is saved as the single record.
    EXPECT_EQ(endIs(path, 1), "0");
    EXPECT_EQ(recordCount(path, 1), 1);
}

// Blocks reached but left without an assessment would show on the results
// page with none: finishing names them in one warning whose default is
// "Нет", which keeps the page. Once they are assessed, finishing asks nothing.
TEST_F(InterviewPageTest, FinishingNamesTheBlocksLeftWithoutAnAssessment)
{
    // Block 1 is left without a level, block 2 gets level 0, and block 3 is shown without one.
    enter(3, 1);
    click("BQues_next");
    QTest::mouseClick(item(0), Qt::LeftButton);
    click("BQues_next");
    click("BQues_stop");
    // One warning names blocks 1 and 3, each on a "– " line, with Yes and No buttons and No as the
    // default.
    ASSERT_EQ(messages.count(), 1);
    const Message& m = messages.shown()[0];
    EXPECT_EQ(m.text, QStringLiteral("Не выбрана оценка педагога в блоках:\r\n– 1. Компетенция 1\r\n"
                                     "– 3. Компетенция 3\r\nУверены, что хотите закончить?"));
    EXPECT_EQ(m.kind, MsgKind::Warning);
    EXPECT_EQ(m.buttons, Buttons::YesNo);
    EXPECT_EQ(defaultAnswer(m), Answer::No);
    EXPECT_EQ(form->currentPage(), Page::Questions);
    EXPECT_EQ(form->findChild<QLabel*>("lab_block")->text(), fixtureLabel(3));
    EXPECT_EQ(endIs(path, 1), "0");

    messages.clear();
    // Block 3 gets level 2 and block 1 level 1 after going back twice; the stop from block 1 then
    // asks nothing.
    QTest::mouseClick(item(2), Qt::LeftButton);
    click("BQues_back");
    click("BQues_back");
    QTest::mouseClick(item(1), Qt::LeftButton);
    click("BQues_stop");
    EXPECT_EQ(messages.count(), 0) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(form->currentPage(), Page::Results);
    // end_is is "1" here although the stop is pressed on block 1, unlike FinishingEarlyAsksFirst
    // where block 3 was never reached.
    EXPECT_EQ(endIs(path, 1), "1");
    EXPECT_EQ(readRecord(path, 1, 1).index, "1");
    EXPECT_EQ(readRecord(path, 1, 3).index, "2");
}

TEST_F(InterviewPageTest, ClosingTheWindowKeepsTheBlockOnDisplay)
{
    enter(3, 1);
    click("BQues_next");
    clickCell(grid("grid_ques"), 0, IndicatorTableModel::ColCb);
    QTest::mouseClick(item(1), Qt::LeftButton);
    // Closing saves block 2 with id 5 and level 1 without asking.
    EXPECT_TRUE(form->close());
    const RecordSnapshot r = readRecord(path, 1, 2);
    ASSERT_TRUE(r.exists);
    EXPECT_EQ(r.questionIds, QStringList{"5"});
    EXPECT_EQ(r.index, "1");
    EXPECT_EQ(messages.count(), 0);
}

// The program folder turns read-only while a block is being filled in (a
// share that went read-only): closing the window cannot keep the block, so
// the user is warned and asked, "Нет" by default, whether to close anyway.
// "Нет" keeps the window on the block with everything marked; "Да" closes.
TEST_F(InterviewPageTest, ClosingAfterTheBlockCouldNotBeSavedAsksAndNoKeepsTheEdits)
{
    // The folder is used only if it can be made read-only; root makes enter() put the files there.
    ReadOnlyFolder folder;
    LIMENTOR_REQUIRE(folder.problem().isEmpty(), folder.problem().toStdString());
    root = folder.path();
    enter(3, 1);
    clickCell(grid("grid_ques"), 1, IndicatorTableModel::ColCb);
    QTest::mouseClick(item(2), Qt::LeftButton);
    // Locking after the block is loaded makes the save on close fail.
    ASSERT_TRUE(folder.lock());

    // close() returns false: the save warning, then "Закрыть без сохранения?" with No as the
    // default, and the block keeps its marks and its changed state.
    EXPECT_FALSE(form->close());
    ASSERT_EQ(messages.count(), 2) << messages.texts().join(u'|').toStdString();
    EXPECT_TRUE(messages.shown()[0].text.startsWith(QStringLiteral("Возникли ошибки при сохранении файла педагога!\r\n")));
    EXPECT_EQ(messages.shown()[0].kind, MsgKind::Warning);
    const Message& question = messages.shown()[1];
    EXPECT_EQ(question.text, QStringLiteral("Закрыть без сохранения?"));
    EXPECT_EQ(question.buttons, Buttons::YesNo);
    EXPECT_EQ(defaultAnswer(question), Answer::No);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->currentPage(), Page::Questions);
    EXPECT_TRUE(checked(grid("grid_ques"), 1));
    EXPECT_TRUE(item(2)->isChecked());
    EXPECT_TRUE(page()->session().blockChanged());

    messages.clear();
    // Ok answers the save warning and Yes the question, so the window closes without a record.
    messages.answer(Answer::Ok);
    messages.answer(Answer::Yes);
    EXPECT_TRUE(form->close());
    EXPECT_EQ(messages.count(), 2);
    EXPECT_EQ(recordCount(path, 1), 0) << "nothing could be written";
}

TEST_F(InterviewPageTest, InactiveRowsAreDrawnGrey)
{
    enter(5, 1);
    QTableView* ques = grid("grid_ques");
    // Selection and the current cell are cleared so that no highlight colours the pixels counted.
    ques->clearSelection();
    ques->setCurrentIndex({});
    const QImage image = ques->viewport()->grab().toImage();
    // Counts pixels of a wording cell: dark when all channels are under 40, grey when each is
    // within 2 of 93; for example (92, 94, 93) counts grey and (30, 30, 30) dark.
    auto textPixels = [&](int row) {
        const QRect cell = ques->visualRect(ques->model()->index(row, IndicatorTableModel::ColQues));
        int grey = 0, dark = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() < 40 && c.green() < 40 && c.blue() < 40)
                    ++dark;
                else if (qAbs(c.red() - 93) <= 2 && qAbs(c.green() - 93) <= 2 && qAbs(c.blue() - 93) <= 2)
                    ++grey;
            }
        return std::pair{grey, dark};
    };
    // Row 0 is active and row 2 inactive: the inactive text has no dark pixels, some grey ones,
    // and an italic font.
    const auto [activeGrey, activeDark] = textPixels(0);
    const auto [inactiveGrey, inactiveDark] = textPixels(2);
    EXPECT_GT(activeDark, 0);
    EXPECT_EQ(inactiveDark, 0);
    EXPECT_GT(inactiveGrey, 0);
    EXPECT_TRUE(ques->model()->index(2, IndicatorTableModel::ColQues).data(Qt::FontRole).value<QFont>().italic());
}

TEST_F(InterviewPageTest, LongIndicatorTakesThreeLinesAndShowsItsFullTextAsHint)
{
    // The prefix is followed by 120 copies of "слово ", 720 characters, far more than three lines
    // of the column.
    const QString longText = QStringLiteral("Очень длинный показатель ") + QString(120, u'ж').replace(u'ж', QStringLiteral("слово "));
    enter(3, 1, [&](TeacherFile& f) {
        f.blockAt(1).child("questions").childAt(1).setChildText("name_question", longText);
    });
    QTableView* ques = grid("grid_ques");
    const int shortRow = ques->rowHeight(1);
    const int longRow = ques->rowHeight(0);
    const int line = QFontMetrics(ques->font()).lineSpacing();
    // With a 16-pixel line and a 24-pixel short row, the long row must be at least 54 and under 72
    // pixels high.
    EXPECT_GE(longRow, shortRow + 2 * line - 2) << "three lines high";
    EXPECT_LT(longRow, shortRow + 3 * line) << "but no more";

    auto hintAt = [&](int row) {
        const QPoint pos = cellCentre(ques, row, IndicatorTableModel::ColQues);
        // hintAt sends a tool-tip help event to the viewport at the cell's centre and returns the
        // shown tip's text, or empty when none shows.
        QHelpEvent help(QEvent::ToolTip, pos, ques->viewport()->mapToGlobal(pos));
        QApplication::sendEvent(ques->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // No tip may be showing before, so an earlier one cannot be read as this cell's hint.
    ASSERT_FALSE(QToolTip::isVisible());
    EXPECT_EQ(hintAt(1), QString()) << "a text shown whole needs no hint";
    EXPECT_EQ(hintAt(0), longText);
    QToolTip::hideText();
}

// A long topic is drawn wrapped over up to three lines, as tall as its row,
// and shows its whole wording as a hint; a short one takes one line.
TEST_F(InterviewPageTest, LongTopicIsDrawnOverUpToThreeLines)
{
    // Fourteen repetitions give a wording that needs more than three lines in the wider window as
    // well.
    const QString longTopic = QStringLiteral("Формирующее оценивание и обратная связь ").repeated(14).trimmed();
    enter(3, 1, [&](TeacherFile& f) {
        f.blockAt(1).child("temas").childAt(1).setChildText("name_tema", longTopic);
    });
    // Checked at two window widths, since wrapping changes with the column's width.
    for (const QSize size : {QSize(1120, 820), QSize(900, 700)}) {
        SCOPED_TRACE(size.width());
        form->resize(size);
        // Level 2 is clicked in both passes; in the second it is already chosen.
        QTest::mouseClick(item(2), Qt::LeftButton); // the topics appear
        QApplication::processEvents();
        QTableView* tema = grid("grid_tema");
        ASSERT_TRUE(tema->isVisible());
        tema->clearSelection();
        tema->setCurrentIndex({});
        const int line = QFontMetrics(tema->font()).lineSpacing();
        // The long topic's row is between three and four lines high; the short one stays under
        // two.
        EXPECT_GE(tema->rowHeight(0), 3 * line);
        EXPECT_LT(tema->rowHeight(0), 4 * line);
        EXPECT_LT(tema->rowHeight(1), 2 * line);

        const QImage picture = tema->viewport()->grab().toImage();
        const auto cell = [&](int row) {
            return tema->visualRect(tema->model()->index(row, TopicTableModel::ColTema));
        };
        // test::inkBands is expected to find three bands in the long wording's cell and one in the
        // short one's.
        EXPECT_EQ(test::inkBands(picture, cell(0)), 3);
        EXPECT_EQ(test::inkBands(picture, cell(1)), 1);

        const QPoint at = cell(0).center();
        QHelpEvent help(QEvent::ToolTip, at, tema->viewport()->mapToGlobal(at));
        QApplication::sendEvent(tema->viewport(), &help);
        EXPECT_EQ(QToolTip::isVisible() ? QToolTip::text() : QString(), longTopic);
        QToolTip::hideText();
    }
}

// A wheel turned over the jump list, which has no focus, neither saves nor
// moves: it goes on to what is around the list.
TEST_F(InterviewPageTest, WheelOverTheJumpListWithoutFocusDoesNothing)
{
    // Entering at block 3 makes the jump list three entries long with the third current.
    enter(5, 3);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QComboBox* jump = form->combo_ques;
    ASSERT_EQ(jump->count(), 3);
    ASSERT_EQ(jump->currentIndex(), 2);
    ASSERT_FALSE(jump->hasFocus());
    const QByteArray before = dir.read(QStringLiteral("Иванова И.И..xml"));
    // Turns of one notch up, one down and two up are each expected to report false, and none may
    // move, save or take the focus.
    for (const int notches : {1, -1, 2}) {
        EXPECT_FALSE(test::turnWheel(jump, jump->rect().center(), notches)) << notches;
        QApplication::processEvents();
    }
    EXPECT_EQ(jump->currentIndex(), 2);
    EXPECT_EQ(form->state().currentBlockId, 3);
    EXPECT_FALSE(jump->hasFocus());
    // The file's bytes are unchanged, so no save happened.
    EXPECT_EQ(dir.read(QStringLiteral("Иванова И.И..xml")), before);
    EXPECT_EQ(messages.count(), 0);
}

// At 900 pixels the jump list ends a long block label with an ellipsis and
// shows the whole label as its hint.
TEST_F(InterviewPageTest, JumpListEndsALongLabelWithAnEllipsis)
{
    const QString longName = QStringLiteral("Проектирование и реализация образовательного процесса по ФГОС");
    enter(3, 1, [&](TeacherFile& f) { f.blockAt(1).setChildText("name_block", longName); });
    form->resize(900, 700);
    QApplication::processEvents();
    auto* jump = qobject_cast<ComboBox*>(form->combo_ques);
    ASSERT_TRUE(jump);
    const QString label = jump->currentText();
    // The entry's text ends with the block name, so it holds more than the name alone.
    ASSERT_TRUE(label.endsWith(longName));
    EXPECT_TRUE(jump->isTextCut());
    const QString drawn = jump->drawnText();
    // The drawn text ends with U+2026, and without it is the start of the full label.
    EXPECT_TRUE(drawn.endsWith(QChar(0x2026))) << drawn.toStdString();
    EXPECT_TRUE(label.startsWith(drawn.chopped(1))) << drawn.toStdString();
    QStyleOptionComboBox option;
    option.initFrom(jump);
    option.editable = false;
    // The edit field is computed as the style lays out a non-editable combo; the drawn text must
    // fit its width.
    const QRect field = jump->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, jump);
    EXPECT_LE(jump->fontMetrics().horizontalAdvance(drawn), field.width());

    const QPoint at = jump->rect().center();
    QHelpEvent help(QEvent::ToolTip, at, jump->mapToGlobal(at));
    QApplication::sendEvent(jump, &help);
    EXPECT_EQ(QToolTip::isVisible() ? QToolTip::text() : QString(), label);
    QToolTip::hideText();

    // In a wide window the label is drawn whole and not marked as cut.
    form->resize(1800, 800); // room enough: the whole label
    QApplication::processEvents();
    EXPECT_FALSE(jump->isTextCut());
    EXPECT_EQ(jump->drawnText(), label);
}

} // namespace

// ---------------------------------------------------------------- one hand on the keyboard

namespace {

QString focusedName()
{
    // Empty when no widget has the focus.
    QWidget* w = QApplication::focusWidget();
    return w ? w->objectName() : QString();
}

void pressHere(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The key goes to whatever has the focus, and pending events are processed so the focus and
    // the page settle before the next check.
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    QApplication::processEvents();
}

// A button's own shortcut presses it after a short while, as a click shows.
bool waitUntil(const std::function<bool()>& condition)
{
    // Polls up to 50 times with 20 ms waits, about one second, and returns the condition's last
    // value.
    for (int i = 0; i < 50 && !condition(); ++i)
        QTest::qWait(20);
    return condition();
}

// Whether an icon draws anything (a mark), or only transparent pixels.
bool drawsAMark(const QIcon& icon)
{
    // Draws the icon at 16 by 16 and looks for any pixel whose alpha is above zero.
    const QImage image = icon.pixmap(16, 16).toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
    return false;
}

} // namespace

// An indicator is ticked by a click anywhere on its row, and by Space on the
// current row whatever its current cell; a press and a release on different
// rows tick nothing. A topic is ticked by Space too, but a click on its
// wording does not tick it, and typing there still edits the wording.
TEST_F(InterviewPageTest, RowsTickByAClickOnTheTextAndBySpace)
{
    enter(3, 1);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QTableView* ques = grid("grid_ques");
    const int text = IndicatorTableModel::ColQues;

    // A click on the indicator's text toggles its tick: on, then off.
    clickCell(ques, 0, text);
    EXPECT_TRUE(checked(ques, 0));
    clickCell(ques, 0, text);
    EXPECT_FALSE(checked(ques, 0));
    clickCell(ques, 0, IndicatorTableModel::ColCb);
    EXPECT_TRUE(checked(ques, 0)) << "the check box itself still ticks, once";

    // Pressed on one row, let go on another.
    QTest::mousePress(ques->viewport(), Qt::LeftButton, {}, cellCentre(ques, 1, text));
    // Pressing on row 1 and releasing on row 2 ticks neither row.
    QTest::mouseRelease(ques->viewport(), Qt::LeftButton, {}, cellCentre(ques, 2, text));
    EXPECT_FALSE(checked(ques, 1));
    EXPECT_FALSE(checked(ques, 2));

    // Space ticks the current row whatever its current cell is, and Down then moves to row 2.
    ques->setFocus();
    ques->setCurrentIndex(ques->model()->index(1, text));
    pressHere(Qt::Key_Space);
    EXPECT_TRUE(checked(ques, 1));
    pressHere(Qt::Key_Down);
    pressHere(Qt::Key_Space);
    EXPECT_TRUE(checked(ques, 2)) << "the inactive indicator ticks like the others";
    pressHere(Qt::Key_Space);
    EXPECT_FALSE(checked(ques, 2));

    // The topics, once an assessment shows them.
    QTest::mouseClick(item(2), Qt::LeftButton);
    QTableView* tema = grid("grid_tema");
    ASSERT_TRUE(tema->isVisible());
    // On a topic, a click on the wording only selects it.
    clickCell(tema, 0, TopicTableModel::ColTema);
    EXPECT_FALSE(checked(tema, 0)) << "a click on the wording selects it only";
    tema->setFocus();
    tema->setCurrentIndex(tema->model()->index(0, TopicTableModel::ColTema));
    pressHere(Qt::Key_Space);
    EXPECT_TRUE(checked(tema, 0));
    // Space ticks the topic without opening the editor; F2 still opens it.
    EXPECT_EQ(tema->findChild<QLineEdit*>(), nullptr) << "Space opened no editor";
    pressHere(Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr) << "the wording is still editable";
    editor->selectAll();
    typeText(editor, QStringLiteral("Своя тема"));
    pressHere(Qt::Key_Return);
    EXPECT_EQ(tema->model()->index(0, TopicTableModel::ColTema).data().toString(), QStringLiteral("Своя тема"));

    click("BQues_next");
    const RecordSnapshot saved = readRecord(path, 1, 1);
    // Rows 0 and 1 stay ticked (ids 5 and 7); row 2 was unticked by the second Space.
    EXPECT_EQ(saved.questionIds, (QStringList{"5", "7"}));
    ASSERT_EQ(saved.topics.size(), 1);
    EXPECT_EQ(saved.topics[0].name, QStringLiteral("Своя тема"));
}

// The page opens on the first indicator; Tab goes from the indicators to the
// assessment, the topics and the bar, in the order they stand on the page;
// Alt+Right and Alt+Left step through the blocks, as the hints of "Далее"
// and "Назад" say, and the keyboard stays with the indicators of the new block.
TEST_F(InterviewPageTest, KeyboardOrderAndShortcutsOfTheBlocks)
{
    enter(3, 1);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->switchPage(Page::Questions);
    // After the window is active and the page is switched to, the focus is on the indicators at
    // row 0.
    EXPECT_EQ(focusedName(), QStringLiteral("grid_ques"));
    EXPECT_EQ(grid("grid_ques")->currentIndex().row(), 0);

    // Tab moves to a level radio; Right twice reaches level 2 and Space chooses it.
    pressHere(Qt::Key_Tab);
    EXPECT_TRUE(focusedName().startsWith(QStringLiteral("rg_rez_"))) << focusedName().toStdString();
    pressHere(Qt::Key_Right); // arrows move between the items, Space chooses
    pressHere(Qt::Key_Right);
    pressHere(Qt::Key_Space);
    ASSERT_TRUE(item(2)->isChecked());
    QStringList order;
    // Six Tabs go round the page and back to grid_ques and the chosen level; "Назад" is skipped as
    // disabled.
    for (int i = 0; i < 6; ++i) {
        pressHere(Qt::Key_Tab);
        order << focusedName();
    }
    EXPECT_EQ(order, (QStringList{"grid_tema", "combo_ques", "BQues_stop", "BQues_next", "grid_ques", "rg_rez_2"}))
        << "Назад is disabled on the first block";

    // The tips of "Далее" and "Назад" show their Alt+Right and Alt+Left shortcuts in the
    // platform's text.
    const std::pair<const char*, QKeySequence> keys[] = {
        {"BQues_next", QKeySequence(Qt::ALT | Qt::Key_Right)},
        {"BQues_back", QKeySequence(Qt::ALT | Qt::Key_Left)},
    };
    for (const auto& [name, sequence] : keys)
        EXPECT_TRUE(button(name)->toolTip().contains(sequence.toString(QKeySequence::NativeText)))
            << button(name)->toolTip().toStdString();

    button("BQues_stop")->setFocus();
    // Alt+Right works from another button and moves to block 2, saving block 1 with level 2.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right, Qt::AltModifier);
    EXPECT_TRUE(waitUntil([&] { return form->findChild<QLabel*>("lab_block")->text() == fixtureLabel(2); }));
    EXPECT_EQ(readRecord(path, 1, 1).index, QStringLiteral("2")) << "the block was saved on the way";
    EXPECT_EQ(focusedName(), QStringLiteral("grid_ques"));
    EXPECT_EQ(grid("grid_ques")->currentIndex().row(), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::AltModifier);
    EXPECT_TRUE(waitUntil([&] { return form->findChild<QLabel*>("lab_block")->text() == fixtureLabel(1); }));
    // On the first block Назад is disabled, and so is its key.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::AltModifier);
    // Waiting 300 ms gives a disabled shortcut time to act; block 1 stays shown.
    QTest::qWait(300);
    EXPECT_EQ(form->findChild<QLabel*>("lab_block")->text(), fixtureLabel(1));

    // Enter on the focused "Далее" steps too.
    button("BQues_next")->setFocus();
    // Return on the focused "Далее" moves to block 2 straight away.
    pressHere(Qt::Key_Return);
    EXPECT_EQ(form->findChild<QLabel*>("lab_block")->text(), fixtureLabel(2));
}

// Tab reaches the levels of the block on show at its checked level, or at
// the first one when none is checked, never at the level checked in the
// block shown before: a Space there would give this block that level.
TEST_F(InterviewPageTest, TabReachesTheLevelsOfTheBlockOnShow)
{
    enter(3, 1);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->switchPage(Page::Questions);
    // Each check starts from the indicators, which every move gives the focus.
    const auto tabFromIndicators = [&] {
        EXPECT_EQ(focusedName(), QStringLiteral("grid_ques"));
        pressHere(Qt::Key_Tab);
        return focusedName();
    };
    const auto step = [&](Qt::Key arrow, int block) {
        QTest::keyClick(QApplication::focusWidget(), arrow, Qt::AltModifier);
        EXPECT_TRUE(waitUntil([&] { return form->findChild<QLabel*>("lab_block")->text() == fixtureLabel(block); }));
    };
    // Nothing is chosen on block 1, so Tab reaches level 0; level 2 is then chosen.
    ASSERT_EQ(tabFromIndicators(), QStringLiteral("rg_rez_0"));
    pressHere(Qt::Key_Right);
    pressHere(Qt::Key_Right);
    pressHere(Qt::Key_Space);
    ASSERT_TRUE(item(2)->isChecked());

    // Block 2, not assessed: the first level, not block 1's third.
    step(Qt::Key_Right, 2);
    // Block 2 has no level, so Tab reaches level 0 rather than block 1's level 2.
    EXPECT_EQ(tabFromIndicators(), QStringLiteral("rg_rez_0"));
    pressHere(Qt::Key_Right);
    pressHere(Qt::Key_Space);
    ASSERT_TRUE(item(1)->isChecked());

    // Back and forth: each block's own level.
    step(Qt::Key_Left, 1);
    // Returning to blocks 1 and 2 gives their saved levels, 2 and 1, and block 3 level 0.
    EXPECT_EQ(tabFromIndicators(), QStringLiteral("rg_rez_2"));
    step(Qt::Key_Right, 2);
    EXPECT_EQ(tabFromIndicators(), QStringLiteral("rg_rez_1"));
    step(Qt::Key_Right, 3);
    EXPECT_EQ(tabFromIndicators(), QStringLiteral("rg_rez_0"));
    EXPECT_EQ(readRecord(path, 1, 1).index, QStringLiteral("2"));
    EXPECT_EQ(readRecord(path, 1, 2).index, QStringLiteral("1"));
}

// The jump list marks the blocks that hold an assessment, and the block on
// show in bold, while its entries keep the block labels as their texts.
TEST_F(InterviewPageTest, JumpListMarksAssessedBlocksAndTheBlockOnShow)
{
    // Block 1 gets level 0, block 2 none, and block 3, shown, gets level 1 before any save.
    enter(4, 1);
    QTest::mouseClick(item(0), Qt::LeftButton); // block 1 assessed
    click("BQues_next");                         // block 2 left without one
    click("BQues_next");
    QTest::mouseClick(item(1), Qt::LeftButton); // block 3, on show, assessed but not yet saved
    QComboBox* combo = form->combo_ques;
    // Three entries keep the block labels; blocks 1 and 3 carry a mark and only the shown block is
    // bold.
    ASSERT_EQ(combo->count(), 3);
    const bool assessed[] = {true, false, true};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(combo->itemText(i), fixtureLabel(i + 1));
        EXPECT_EQ(drawsAMark(combo->itemIcon(i)), assessed[i]);
        EXPECT_EQ(combo->itemData(i, Qt::FontRole).value<QFont>().bold(), i == 2);
    }
    // Taking the assessment back leaves the block on show unmarked.
    QTest::mouseClick(item(1), Qt::LeftButton);
    EXPECT_TRUE(drawsAMark(combo->itemIcon(2)));

    // Jumping to block 1 saves block 3, so its mark stays while the bold moves to the first entry.
    combo->setCurrentIndex(0); // the user jumps back
    EXPECT_EQ(combo->itemData(0, Qt::FontRole).value<QFont>().bold(), true);
    EXPECT_EQ(combo->itemData(2, Qt::FontRole).value<QFont>().bold(), false);
    EXPECT_TRUE(drawsAMark(combo->itemIcon(2))) << "saved by the jump";
    EXPECT_FALSE(drawsAMark(combo->itemIcon(1)));

    // Escape closes the open list without a jump.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    combo->setFocus();
    // Alt+Down opens the list; Down moves its highlight and Escape closes it with block 1 still
    // current.
    QTest::keyClick(combo, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(combo->view()->isVisible());
    QTest::keyClick(combo->view(), Qt::Key_Down);
    QTest::keyClick(combo->view(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(combo->view()->isVisible());
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(form->findChild<QLabel*>("lab_block")->text(), fixtureLabel(1));
}

// The topics stand under a heading, with a column of their hours; inactive
// indicators and topics say in their hints what inactive means.
TEST_F(InterviewPageTest, TopicsShowHoursAndInactiveRowsExplainThemselves)
{
    enter(3, 1);
    QTest::mouseClick(item(1), Qt::LeftButton);
    // Level 1 shows the topics under their heading, with a visible hours column.
    auto* heading = form->findChild<QLabel*>("lab_tema");
    ASSERT_TRUE(heading);
    EXPECT_TRUE(heading->isVisible());
    EXPECT_EQ(heading->text(), QStringLiteral("Темы для обучения:"));
    QTableView* tema = grid("grid_tema");
    EXPECT_TRUE(tema->horizontalHeader()->isVisible());
    EXPECT_FALSE(tema->isColumnHidden(TopicTableModel::ColHours));
    EXPECT_EQ(tema->model()->headerData(TopicTableModel::ColHours, Qt::Horizontal).toString(), QStringLiteral("Часы"));
    EXPECT_GT(tema->columnWidth(TopicTableModel::ColHours), 40);
    // Topic row 0 has 36 hours and row 1 has 12.
    EXPECT_EQ(tema->model()->index(0, TopicTableModel::ColHours).data().toString(), QStringLiteral("36"));
    EXPECT_EQ(tema->model()->index(1, TopicTableModel::ColHours).data().toString(), QStringLiteral("12"));

    auto hintAt = [](QTableView* view, int row, int column) {
        // A hint fades out; the next is read only once the last has gone.
        QToolTip::hideText();
        // Waits up to a second for the previous tip to disappear before sending the next help
        // event.
        for (int i = 0; i < 100 && QToolTip::isVisible(); ++i)
            QTest::qWait(10);
        const QPoint pos = view->visualRect(view->model()->index(row, column)).center();
        QHelpEvent help(QEvent::ToolTip, pos, view->viewport()->mapToGlobal(pos));
        QApplication::sendEvent(view->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    QTableView* ques = grid("grid_ques");
    // Active rows have no hint; inactive indicator row 2 shows its note on both shown columns.
    EXPECT_EQ(hintAt(ques, 0, IndicatorTableModel::ColQues), QString()) << "an active indicator needs none";
    for (int column : {int(IndicatorTableModel::ColQues), int(IndicatorTableModel::ColCb)})
        EXPECT_EQ(hintAt(ques, 2, column), inactiveIndicatorNote()) << column;
    EXPECT_EQ(hintAt(tema, 0, TopicTableModel::ColTema), QString());
    // Inactive topic row 1 shows its note on all three columns, mentioning the statistics.
    for (int column : {int(TopicTableModel::ColTema), int(TopicTableModel::ColCb), int(TopicTableModel::ColHours)}) {
        const QString hint = hintAt(tema, 1, column);
        EXPECT_EQ(hint, inactiveTopicNote()) << column;
        EXPECT_TRUE(hint.contains(QStringLiteral("статистик"))) << "topics say they are left out of the statistics";
    }
    QToolTip::hideText();
}

// At the size of a school laptop's window the page shows every control of
// the block and of the bar, the topic area included.
TEST_F(InterviewPageTest, FitsASchoolLaptopWindow)
{
    enter(3, 2);
    QTest::mouseClick(item(2), Qt::LeftButton);
    // Both sizes must show every control of the block and the bar, topics included.
    for (const QSize size : {QSize(1024, 700), QSize(900, 700)}) {
        SCOPED_TRACE(size.width());
        form->resize(size);
        QApplication::processEvents();
        const QRect window = form->rect();
        for (const char* name : {"grid_ques", "rg_rez", "grid_tema", "lab_tema", "BQues_back", "combo_ques",
                                 "BQues_stop", "BQues_next"}) {
            QWidget* w = widget(name);
            ASSERT_TRUE(w) << name;
            EXPECT_TRUE(w->isVisible()) << name;
            // Each widget's rectangle, mapped to the window, must lie inside it, and be no
            // narrower than its minimum size hint.
            const QRect r(w->mapTo(form.get(), QPoint(0, 0)), w->size());
            EXPECT_TRUE(window.contains(r)) << name;
            EXPECT_GE(w->width(), w->minimumSizeHint().width()) << name;
        }
        // Every indicator row and at least one topic row can be seen.
        QTableView* tema = grid("grid_tema");
        // The topic viewport shows at least one row and the indicator viewport at least two rows'
        // height.
        EXPECT_GE(tema->viewport()->height(), tema->rowHeight(0));
        EXPECT_GE(grid("grid_ques")->viewport()->height(), 2 * grid("grid_ques")->rowHeight(0));
    }
}

// The height the user gives the topic area is kept with the window.
TEST_F(InterviewPageTest, TopicAreaKeepsTheHeightTheUserGaveIt)
{
    enter(3, 1);
    QTest::mouseClick(item(2), Qt::LeftButton);
    QSplitter* splitter = page()->spl_ques;
    QSplitterHandle* handle = splitter->handle(1);
    ASSERT_TRUE(handle && handle->isVisible());
    // The handle is dragged 60 pixels up, so the topic panel should grow by about 60, within 2.
    const int before = page()->pnl_ques_bottom->height();
    const QPoint start = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, start);
    // The move is sent directly, with the left button held as the buttons state, as a drag
    // delivers it.
    QMouseEvent move(QEvent::MouseMove, QPointF(start - QPoint(0, 60)), QPointF(handle->mapToGlobal(start - QPoint(0, 60))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, start - QPoint(0, 60));
    const int dragged = page()->pnl_ques_bottom->height();
    EXPECT_NEAR(dragged, before + 60, 2);

    // Hidden by a better assessment and shown again: as the user left it.
    QTest::mouseClick(item(0), Qt::LeftButton);
    // Level 0 hides the panel and level 1 shows it again at the dragged height.
    QTest::mouseClick(item(1), Qt::LeftButton);
    EXPECT_NEAR(page()->pnl_ques_bottom->height(), dragged, 2);

    ASSERT_TRUE(form->close());
    // A new window on a fresh file opens the topic panel at the dragged height, so the height is
    // stored outside the window.
    enter(3, 1);
    QTest::mouseClick(item(2), Qt::LeftButton);
    EXPECT_NEAR(page()->pnl_ques_bottom->height(), dragged, 2) << "kept between runs";
    // Resets the stored topic height to 0 so that later tests do not inherit the dragged height.
    WriteSetting(1, QStringLiteral("Norvelle"), QStringLiteral("QuesTopicHeight"), QStringLiteral("0"));
}
