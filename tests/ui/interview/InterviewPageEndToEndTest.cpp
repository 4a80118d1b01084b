/*
 * Drives a TMainForm from the information page through the three blocks of a test methodology by
 * real mouse and key input, then reads the teacher file back. The information page creates the
 * teacher file, whose path the test takes from the form's state. Each block records different
 * choices: two indicators, an assessment and a reworded topic on block 1, nothing on block 2, and
 * the inactive indicator and topic on block 3. Finishing with block 2 unassessed is confirmed
 * through the one queued answer. The file is then checked for the personal data, the interview's
 * attributes and one record per block.
 */
#include "fixtures/InterviewFixture.h"
#include "support/TestSupport.h"

#include "data/TeacherFile.h"
#include "interview/InterviewTables.h"
#include "ui/app/MainForm.h"
#include "ui/widgets/DateEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace limentor;
using namespace limentor::test;

namespace {

// From "НАЧАЛО" on the information page through every block of the fixture
// methodology to finishing, on the real widgets; then the teacher file.
TEST(InterviewEndToEnd, FromTheStartThroughEveryBlockToFinishing)
{
    // Blocks sizes the template and is reused as the expected record count and as the label of the
    // last block.
    constexpr int Blocks = 3;
    TempFolder dir;
    ScriptedMessages messages;
    writeFixtureTemplate(dir.path(), Blocks);
    dir.write(QStringLiteral("Files/lists.txt"),
              QStringLiteral("[discipline]\nМатематика\nФизика\n\n[area]\nСеверный район\nЮжный район\n").toUtf8());

    TMainForm form(dir.path());
    form.resize(1100, 900);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_EQ(form.currentPage(), Page::Info);

    // The information page.
    typeText(form.findChild<QLineEdit*>("lastname"), QStringLiteral("Петрова"));
    typeText(form.findChild<QLineEdit*>("firstname"), QStringLiteral("Анна"));
    typeText(form.findChild<QLineEdit*>("fathername"), QStringLiteral("Викторовна"));
    form.findChild<QComboBox*>("discipline")->setCurrentText(QStringLiteral("Физика"));
    form.findChild<DateEdit*>("dt_now")->setDate(QDate(2024, 9, 2));
    typeText(form.findChild<QLineEdit*>("number_school"), QStringLiteral("15"));
    form.findChild<QComboBox*>("areaname")->setCurrentText(QStringLiteral("Южный район"));
    // With every field filled and consent ticked, "НАЧАЛО" is asserted enabled before it is
    // clicked.
    form.findChild<QCheckBox*>("personal_data")->setChecked(true);
    auto* next = form.findChild<QPushButton*>("BNext");
    ASSERT_TRUE(next);
    EXPECT_EQ(next->text(), QStringLiteral("НАЧАЛО"));
    ASSERT_TRUE(next->isEnabled());
    QTest::mouseClick(next, Qt::LeftButton);

    // On failure the joined messages show what the program reported instead of moving to the
    // questions.
    ASSERT_EQ(form.currentPage(), Page::Questions) << messages.texts().join(" | ").toStdString();
    // The path of the teacher file that starting created; it is read back once the interview is
    // finished.
    const QString path = form.state().currentTeacherFile;
    ASSERT_FALSE(path.isEmpty());

    auto* ques = form.findChild<QTableView*>("grid_ques");
    auto* tema = form.findChild<QTableView*>("grid_tema");
    auto* heading = form.findChild<QLabel*>("lab_block");
    auto clickCell = [](QTableView* view, int row, int column) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(row, column)).center());
    };
    // assess(i) clicks the level radio rg_rez_i; its index i is what the record stores as
    // result_index, for example "2" after assess(2).
    auto assess = [&](int i) {
        QTest::mouseClick(form.findChild<QRadioButton*>(QStringLiteral("rg_rez_%1").arg(i)), Qt::LeftButton);
    };

    // Block 1: two indicators, "Не владеет компетенцией", one topic reworded.
    EXPECT_EQ(heading->text(), fixtureLabel(1));
    clickCell(ques, 0, IndicatorTableModel::ColCb);
    clickCell(ques, 1, IndicatorTableModel::ColCb);
    assess(2);
    clickCell(tema, 0, TopicTableModel::ColCb);
    // A single click makes the wording cell current and the double click opens its line editor,
    // which is then found as the table's QLineEdit child.
    const QPoint wording = tema->visualRect(tema->model()->index(0, TopicTableModel::ColTema)).center();
    QTest::mouseClick(tema->viewport(), Qt::LeftButton, {}, wording);
    QTest::mouseDClick(tema->viewport(), Qt::LeftButton, {}, wording);
    auto* editor = tema->findChild<QLineEdit*>();
    ASSERT_TRUE(editor);
    editor->selectAll();
    typeText(editor, QStringLiteral("Тема для Петровой"));
    // Return commits the typed wording to the model before the block is left.
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::mouseClick(form.BQues_next, Qt::LeftButton);

    // Block 2: left untouched.
    EXPECT_EQ(heading->text(), fixtureLabel(2));
    QTest::mouseClick(form.BQues_next, Qt::LeftButton);

    // Block 3, the last: the inactive indicator and the inactive topic.
    EXPECT_EQ(heading->text(), fixtureLabel(Blocks));
    // "Далее" is disabled on the last block, so BQues_stop is the only way on.
    EXPECT_FALSE(form.BQues_next->isEnabled());
    clickCell(ques, 2, IndicatorTableModel::ColCb);
    assess(1);
    clickCell(tema, 1, TopicTableModel::ColCb);
    // The queued Yes answers the warning about block 2, the only block without an assessment,
    // which the message names in the "– 2. Компетенция 2" line.
    messages.answer(Answer::Yes); // finish although block 2 has no assessment
    QTest::mouseClick(form.BQues_stop, Qt::LeftButton);

    EXPECT_EQ(form.currentPage(), Page::Results);
    ASSERT_EQ(messages.count(), 1) << messages.texts().join(" | ").toStdString();
    EXPECT_TRUE(messages.texts()[0].contains(QStringLiteral("\r\n– 2. Компетенция 2\r\n")));

    // The teacher file.
    const TeacherFile file = TeacherFile::load(path);
    EXPECT_EQ(file.personalValue(Personal::Lastname), QStringLiteral("Петрова"));
    EXPECT_EQ(file.personalValue(Personal::Discipline), QStringLiteral("Физика"));
    EXPECT_EQ(file.results().attr("max_id"), "1");
    ASSERT_EQ(file.interviewCount(), 1);
    const xml::Node interview = file.interviewAt(1);
    EXPECT_EQ(interview.attr("id"), "1");
    EXPECT_EQ(interview.attr("date"), "02.09.2024");
    // end_is is "1" because the stop was pressed on the last block after every block was reached;
    // upload_is stays "0".
    EXPECT_EQ(interview.attr("end_is"), "1");
    EXPECT_EQ(interview.attr("upload_is"), "0");
    EXPECT_EQ(recordCount(path, 1), Blocks);

    // A chosen topic's planned year is expected to be the year after the current one.
    const QString nextYear = QString::number(QDate::currentDate().year() + 1);
    const RecordSnapshot b1 = readRecord(path, 1, 1);
    EXPECT_EQ(b1.position, 1);
    // Indicator rows 0 and 1 are saved as ids 5 and 7.
    EXPECT_EQ(b1.questionIds, (QStringList{"5", "7"}));
    EXPECT_EQ(b1.index, "2");
    ASSERT_EQ(b1.topics.size(), 1);
    EXPECT_EQ(b1.topics[0].id, "3");
    EXPECT_EQ(b1.topics[0].name, QStringLiteral("Тема для Петровой"));
    EXPECT_EQ(b1.topics[0].hours, "36");
    EXPECT_EQ(b1.topics[0].planYear, nextYear);

    const RecordSnapshot b2 = readRecord(path, 1, 2);
    EXPECT_EQ(b2.position, 2);
    EXPECT_TRUE(b2.questionIds.isEmpty());
    // The untouched block is still saved, with index "-1" and no indicators or topics.
    EXPECT_EQ(b2.index, "-1");
    EXPECT_TRUE(b2.topics.isEmpty());

    const RecordSnapshot b3 = readRecord(path, 1, 3);
    EXPECT_EQ(b3.position, 3);
    // Row 2, the inactive indicator, is id 9; topic row 1 is id 4 with 12 hours, and its name is
    // unedited.
    EXPECT_EQ(b3.questionIds, QStringList{"9"});
    EXPECT_EQ(b3.index, "1");
    ASSERT_EQ(b3.topics.size(), 1);
    EXPECT_EQ(b3.topics[0].id, "4");
    EXPECT_EQ(b3.topics[0].hours, "12");
    EXPECT_EQ(b3.topics[0].name, fixtureTopic(3, 4));
}

} // namespace
