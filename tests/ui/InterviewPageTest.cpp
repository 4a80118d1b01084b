#include "InterviewFixture.h"
#include "support/TestSupport.h"

#include "data/AtomicFile.h"
#include "data/TeacherFile.h"
#include "interview/InterviewSession.h"
#include "ui/InterviewPage.h"
#include "ui/ComboBox.h"
#include "ui/MainForm.h"
#include "support/Input.h"
#include "../shell/ReadOnlyFolder.h"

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

const QString MissingFile = QStringLiteral("Не удалось найти файл педагога!");

class InterviewPageTest : public ::testing::Test {
protected:
    void TearDown() override { setWriteFaultForTests(QString()); }

    // A window on the interview of a fixture teacher file, at a block.
    void enter(int blocks = 5, int block = 1, const std::function<void(TeacherFile&)>& prepare = {})
    {
        const QString folder = root.isEmpty() ? dir.path() : root;
        writeFixtureTemplate(folder, blocks);
        path = writeFixtureTeacherFile(QDir(folder).filePath(QStringLiteral("Иванова И.И..xml")), blocks);
        if (prepare) {
            TeacherFile f = TeacherFile::load(path);
            prepare(f);
            ASSERT_TRUE(f.save(path).isEmpty());
        }
        form = std::make_unique<TMainForm>(folder);
        form->resize(1100, 900);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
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
    EXPECT_GT(main->font().pixelSize(), block->font().pixelSize());

    QTableView* ques = grid("grid_ques");
    ASSERT_TRUE(ques);
    EXPECT_TRUE(ques->isVisible());
    EXPECT_EQ(ques->model()->rowCount(), 3);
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
    EXPECT_TRUE(tema->horizontalHeader()->isHidden());
    EXPECT_TRUE(tema->isColumnHidden(TopicTableModel::ColHours));
    EXPECT_EQ(tema->columnWidth(TopicTableModel::ColCb), 100);

    auto* rez = form->findChild<QGroupBox*>("rg_rez");
    ASSERT_TRUE(rez);
    EXPECT_EQ(rez->title(), QStringLiteral("Оценка педагога по пройденному блоку:"));
    const QStringList captions{"Вполне владеет компетенцией", "Не вполне владеет компетенцией",
                               "Не владеет компетенцией"};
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
    EXPECT_FALSE(widget("pnl_ques_bottom")->isVisible());

    EXPECT_FALSE(button("BQues_back")->isEnabled());
    EXPECT_TRUE(button("BQues_next")->isEnabled());
    auto* combo = form->findChild<QComboBox*>("combo_ques");
    EXPECT_EQ(combo->count(), 1);
    EXPECT_EQ(combo->currentText(), fixtureLabel(1));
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

    QTest::mouseClick(item(2), Qt::LeftButton);
    ASSERT_TRUE(widget("pnl_ques_bottom")->isVisible());
    auto* splitter = form->findChild<QSplitter*>("spl_ques");
    EXPECT_TRUE(splitter->handle(1)->isVisible());
    EXPECT_GT(widget("pnl_ques_bottom")->height(), 0);
    EXPECT_GT(widget("pnl_ques_bottom")->y(), ques->y()) << "the topic area is below the indicators";
    clickCell(tema, 0, TopicTableModel::ColCb);
    EXPECT_TRUE(checked(tema, 0));

    click("BQues_next");
    EXPECT_EQ(form->findChild<QLabel*>("lab_block")->text(), fixtureLabel(2));
    EXPECT_EQ(form->findChild<QComboBox*>("combo_ques")->currentIndex(), 1);
    EXPECT_TRUE(button("BQues_back")->isEnabled());
    EXPECT_FALSE(widget("pnl_ques_bottom")->isVisible()) << "block 2 has no assessment yet";
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(item(i)->isChecked());

    const RecordSnapshot r = readRecord(path, 1, 1);
    EXPECT_EQ(r.questionIds, (QStringList{"5", "9"}));
    EXPECT_EQ(r.index, "2");
    ASSERT_EQ(r.topics.size(), 1);
    EXPECT_EQ(r.topics[0].hours, "36");
    EXPECT_EQ(r.topics[0].planYear, QString::number(QDate::currentDate().year() + 1));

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
    enter(5, 1);
    click("BQues_next");
    QTableView* ques = grid("grid_ques");
    QTableView* tema = grid("grid_tema");
    clickCell(ques, 1, IndicatorTableModel::ColCb);
    QTest::mouseClick(item(1), Qt::LeftButton);
    clickCell(tema, 1, TopicTableModel::ColCb);
    const QByteArray before = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    auto* combo = form->findChild<QComboBox*>("combo_ques");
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

    setWriteFaultForTests(QStringLiteral("На устройстве не осталось свободного места"));
    click("BQues_next");
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral(
                                    "Возникли ошибки при сохранении файла педагога!\r\nНа устройстве не осталось свободного места")});
    stillOnBlock2();

    // The jump list, picked in its pop-up as the user does.
    messages.clear();
    QTest::mouseClick(combo, Qt::LeftButton);
    QAbstractItemView* list = combo->view();
    ASSERT_TRUE(list->isVisible());
    // The pop-up takes no click that follows its opening as fast as a double click.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    EXPECT_EQ(messages.count(), 1);
    stillOnBlock2();
    setWriteFaultForTests(QString());

    messages.clear();
    click("BQues_next");
    EXPECT_EQ(messages.count(), 0) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(form->findChild<QLabel*>("lab_block")->text(), fixtureLabel(3));
    const RecordSnapshot r = readRecord(path, 1, 2);
    EXPECT_EQ(r.position, 2);
    EXPECT_EQ(r.questionIds, QStringList{"7"});
    EXPECT_EQ(r.index, "1");
    ASSERT_EQ(r.topics.size(), 1);
    EXPECT_EQ(r.topics[0].id, "4");

    // And on to the end: every record in its place.
    click("BQues_next");
    click("BQues_next");
    messages.answer(Answer::Yes); // finish with blocks 1, 3, 4 and 5 not assessed
    click("BQues_stop");
    EXPECT_EQ(messages.count(), 1) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(form->currentPage(), Page::Results);
    EXPECT_EQ(endIs(path, 1), "1");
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
    enter(3, 1);
    click("BQues_next");
    clickCell(grid("grid_ques"), 0, IndicatorTableModel::ColCb);
    const QByteArray whole = dir.read(QStringLiteral("Иванова И.И..xml"));
    dir.write(QStringLiteral("Иванова И.И..xml"), whole.left(whole.size() / 2));

    QComboBox* combo = form->combo_ques;
    const auto pick = [&](int row) {
        QTest::mouseClick(combo, Qt::LeftButton);
        QAbstractItemView* list = combo->view();
        ASSERT_TRUE(list->isVisible());
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 0)).center());
    };
    pick(0);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.shown()[0].title, applicationTitle()) << "the general error report";
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_EQ(combo->currentText(), fixtureLabel(2));
    EXPECT_EQ(form->findChild<QLabel*>("lab_block")->text(), fixtureLabel(2));
    EXPECT_EQ(form->state().currentBlockId, 2);
    EXPECT_TRUE(checked(grid("grid_ques"), 0));
    EXPECT_TRUE(widget("pnl_ques_main")->isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    messages.clear();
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
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "rewritten in place" : "replaced");
        enter(5, 1);
        click("BQues_next");
        click("BQues_next"); // blocks 1 and 2 saved; block 3 on display

        TeacherFile other = TeacherFile::load(path);
        xml::Node record = TeacherFile::blockRecordAt(other.interviewAt(1), 2);
        record.child("result_questions").appendChild("result_question").setAttr("id", QStringLiteral("7"));
        record.setChildText("result_index", QStringLiteral("2"));
        other.setPersonalValue("lastname", QStringLiteral("Другая"));
        if (inPlace) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite | QIODevice::Truncate));
            const QByteArray bytes = other.document().serialize();
            ASSERT_EQ(f.write(bytes), bytes.size());
        } else {
            ASSERT_TRUE(other.save(path).isEmpty());
        }

        click("BQues_back");
        EXPECT_EQ(messages.count(), 0) << messages.texts().join(u'|').toStdString();
        EXPECT_EQ(form->findChild<QLabel*>("lab_block")->text(), fixtureLabel(2));
        EXPECT_FALSE(checked(grid("grid_ques"), 0));
        EXPECT_TRUE(checked(grid("grid_ques"), 1)) << "indicator 7, marked by the other program";
        EXPECT_TRUE(item(2)->isChecked());

        click("BQues_next");
        EXPECT_EQ(TeacherFile::load(path).personalValue("lastname"), QStringLiteral("Другая"));
        EXPECT_EQ(readRecord(path, 1, 2).questionIds, QStringList{"7"});
        EXPECT_EQ(readRecord(path, 1, 2).index, "2");
        EXPECT_EQ(recordCount(path, 1), 3);
        form.reset();
    }
}

TEST_F(InterviewPageTest, BetterAssessmentHidesTheTopicAreaAndKeepsTheChoice)
{
    enter(5, 1);
    QTest::mouseClick(item(1), Qt::LeftButton);
    clickCell(grid("grid_tema"), 1, TopicTableModel::ColCb);
    QTest::mouseClick(item(0), Qt::LeftButton);
    EXPECT_FALSE(widget("pnl_ques_bottom")->isVisible());
    EXPECT_FALSE(form->findChild<QSplitter*>("spl_ques")->handle(1)->isVisible());
    EXPECT_TRUE(checked(grid("grid_tema"), 1));
    click("BQues_next");
    const RecordSnapshot r = readRecord(path, 1, 1);
    EXPECT_EQ(r.index, "0");
    ASSERT_EQ(r.topics.size(), 1);
    EXPECT_EQ(r.topics[0].id, "4");
}

QLineEdit* openWordingEditor(QTableView* tema, int row)
{
    const QPoint cell = tema->visualRect(tema->model()->index(row, TopicTableModel::ColTema)).center();
    QTest::mouseClick(tema->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(tema->viewport(), Qt::LeftButton, {}, cell);
    auto* editor = tema->findChild<QLineEdit*>();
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
    EXPECT_EQ(editor->maxLength(), MaxInterviewText);
    typeText(editor, QStringLiteral("Моя тема"));
    QTest::keyClick(editor, Qt::Key_Return);
    click("BQues_next");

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
    for (int k = 1; k < 5; ++k) {
        clickCell(grid("grid_ques"), k % 3, IndicatorTableModel::ColCb);
        click("BQues_next");
    }
    auto* combo = form->findChild<QComboBox*>("combo_ques");
    ASSERT_EQ(combo->count(), 5);
    EXPECT_EQ(combo->currentIndex(), 4);

    combo->setCurrentIndex(1); // the user picks block 2
    EXPECT_EQ(form->findChild<QLabel*>("lab_block")->text(), fixtureLabel(2));
    EXPECT_TRUE(checked(grid("grid_ques"), 2));
    EXPECT_EQ(recordCount(path, 1), 5) << "block 5 was saved before the jump";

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
        enter(c.blocks, c.block, [&](TeacherFile& f) {
            for (int k = 1; k <= c.block; ++k)
                TeacherFile::appendBlockRecord(f.interviewAt(1), k);
        });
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
    click("BQues_next");
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].text, MissingFile);
    EXPECT_TRUE(seen[0].centralShown);
    EXPECT_FALSE(seen[0].busy);
    EXPECT_EQ(seen[1].text, MissingFile);
    EXPECT_FALSE(seen[1].centralShown);
    EXPECT_TRUE(seen[1].busy);
    EXPECT_TRUE(central->isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(form->findChild<QLabel*>("lab_block")->text(), fixtureLabel(2));
    EXPECT_EQ(form->findChild<QComboBox*>("combo_ques")->currentIndex(), 1);

    // A damaged record of the next block: the general error report, then restored.
    ASSERT_TRUE(QFile::rename(path + ".away", path));
    {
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
    EXPECT_EQ(form->findChild<QLabel*>("lab_block")->text(), fixtureLabel(3));
    setMessageHandler(previous);
}

TEST_F(InterviewPageTest, FinishingAtTheLastBlockOpensTheResults)
{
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
    EXPECT_EQ(endIs(path, 1), "1");
    EXPECT_EQ(readRecord(path, 1, 2).questionIds, QStringList{"7"});
}

TEST_F(InterviewPageTest, FinishingEarlyAsksFirst)
{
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
    EXPECT_EQ(endIs(path, 1), "0");
    EXPECT_EQ(recordCount(path, 1), 1);
}

// Blocks reached but left without an assessment would show on the results
// page with none: finishing names them in one warning whose default is
// "Нет", which keeps the page. Once they are assessed, finishing asks nothing.
TEST_F(InterviewPageTest, FinishingNamesTheBlocksLeftWithoutAnAssessment)
{
    enter(3, 1);
    click("BQues_next");
    QTest::mouseClick(item(0), Qt::LeftButton);
    click("BQues_next");
    click("BQues_stop");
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
    QTest::mouseClick(item(2), Qt::LeftButton);
    click("BQues_back");
    click("BQues_back");
    QTest::mouseClick(item(1), Qt::LeftButton);
    click("BQues_stop");
    EXPECT_EQ(messages.count(), 0) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(form->currentPage(), Page::Results);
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
    ReadOnlyFolder folder;
    LIMENTOR_REQUIRE(folder.problem().isEmpty(), folder.problem().toStdString());
    root = folder.path();
    enter(3, 1);
    clickCell(grid("grid_ques"), 1, IndicatorTableModel::ColCb);
    QTest::mouseClick(item(2), Qt::LeftButton);
    ASSERT_TRUE(folder.lock());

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
    ques->clearSelection();
    ques->setCurrentIndex({});
    const QImage image = ques->viewport()->grab().toImage();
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
    const auto [activeGrey, activeDark] = textPixels(0);
    const auto [inactiveGrey, inactiveDark] = textPixels(2);
    EXPECT_GT(activeDark, 0);
    EXPECT_EQ(inactiveDark, 0);
    EXPECT_GT(inactiveGrey, 0);
    EXPECT_TRUE(ques->model()->index(2, IndicatorTableModel::ColQues).data(Qt::FontRole).value<QFont>().italic());
}

TEST_F(InterviewPageTest, LongIndicatorTakesThreeLinesAndShowsItsFullTextAsHint)
{
    const QString longText = QStringLiteral("Очень длинный показатель ") + QString(120, u'ж').replace(u'ж', QStringLiteral("слово "));
    enter(3, 1, [&](TeacherFile& f) {
        f.blockAt(1).child("questions").childAt(1).setChildText("name_question", longText);
    });
    QTableView* ques = grid("grid_ques");
    const int shortRow = ques->rowHeight(1);
    const int longRow = ques->rowHeight(0);
    const int line = QFontMetrics(ques->font()).lineSpacing();
    EXPECT_GE(longRow, shortRow + 2 * line - 2) << "three lines high";
    EXPECT_LT(longRow, shortRow + 3 * line) << "but no more";

    auto hintAt = [&](int row) {
        const QPoint pos = cellCentre(ques, row, IndicatorTableModel::ColQues);
        QHelpEvent help(QEvent::ToolTip, pos, ques->viewport()->mapToGlobal(pos));
        QApplication::sendEvent(ques->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    ASSERT_FALSE(QToolTip::isVisible());
    EXPECT_EQ(hintAt(1), QString()) << "a text shown whole needs no hint";
    EXPECT_EQ(hintAt(0), longText);
    QToolTip::hideText();
}

// A long topic is drawn wrapped over up to three lines, as tall as its row,
// and shows its whole wording as a hint; a short one takes one line.
TEST_F(InterviewPageTest, LongTopicIsDrawnOverUpToThreeLines)
{
    const QString longTopic = QStringLiteral("Формирующее оценивание и обратная связь ").repeated(14).trimmed();
    enter(3, 1, [&](TeacherFile& f) {
        f.blockAt(1).child("temas").childAt(1).setChildText("name_tema", longTopic);
    });
    for (const QSize size : {QSize(1120, 820), QSize(900, 700)}) {
        SCOPED_TRACE(size.width());
        form->resize(size);
        QTest::mouseClick(item(2), Qt::LeftButton); // the topics appear
        QApplication::processEvents();
        QTableView* tema = grid("grid_tema");
        ASSERT_TRUE(tema->isVisible());
        tema->clearSelection();
        tema->setCurrentIndex({});
        const int line = QFontMetrics(tema->font()).lineSpacing();
        EXPECT_GE(tema->rowHeight(0), 3 * line);
        EXPECT_LT(tema->rowHeight(0), 4 * line);
        EXPECT_LT(tema->rowHeight(1), 2 * line);

        const QImage picture = tema->viewport()->grab().toImage();
        const auto cell = [&](int row) {
            return tema->visualRect(tema->model()->index(row, TopicTableModel::ColTema));
        };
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
    enter(5, 3);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QComboBox* jump = form->combo_ques;
    ASSERT_EQ(jump->count(), 3);
    ASSERT_EQ(jump->currentIndex(), 2);
    ASSERT_FALSE(jump->hasFocus());
    const QByteArray before = dir.read(QStringLiteral("Иванова И.И..xml"));
    for (const int notches : {1, -1, 2}) {
        EXPECT_FALSE(test::turnWheel(jump, jump->rect().center(), notches)) << notches;
        QApplication::processEvents();
    }
    EXPECT_EQ(jump->currentIndex(), 2);
    EXPECT_EQ(form->state().currentBlockId, 3);
    EXPECT_FALSE(jump->hasFocus());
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
    ASSERT_TRUE(label.endsWith(longName));
    EXPECT_TRUE(jump->isTextCut());
    const QString drawn = jump->drawnText();
    EXPECT_TRUE(drawn.endsWith(QChar(0x2026))) << drawn.toStdString();
    EXPECT_TRUE(label.startsWith(drawn.chopped(1))) << drawn.toStdString();
    QStyleOptionComboBox option;
    option.initFrom(jump);
    option.editable = false;
    const QRect field = jump->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, jump);
    EXPECT_LE(jump->fontMetrics().horizontalAdvance(drawn), field.width());

    const QPoint at = jump->rect().center();
    QHelpEvent help(QEvent::ToolTip, at, jump->mapToGlobal(at));
    QApplication::sendEvent(jump, &help);
    EXPECT_EQ(QToolTip::isVisible() ? QToolTip::text() : QString(), label);
    QToolTip::hideText();

    form->resize(1800, 800); // room enough: the whole label
    QApplication::processEvents();
    EXPECT_FALSE(jump->isTextCut());
    EXPECT_EQ(jump->drawnText(), label);
}

} // namespace
