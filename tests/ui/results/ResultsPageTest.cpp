/*
 * Tests of the results page, driven through the fixture's form: entering a teacher file fills
 * rez_combo with one date per interview, shows the last interview's text and its plan table, and
 * the plan's editors write back to the file when BOk is pressed or the page is left. The tests
 * share the fixture's form, the teacher file at path, and messages, which records every message
 * box and answers questions with the reply set beforehand. Each fixture test enters a file before
 * touching the page, and fx::readTopics reads the topics back from the file to prove what was
 * saved. setWriteFaultForTests is set just before a save and cleared right after it, so that only
 * that one write fails. The PlanCheckCombo and PlanDelegate tests need no fixture and build their
 * widgets directly.
 */
#include "fixtures/ResultsPageFixture.h"

#include "formats/rtf/RichTextWriter.h"
#include "ui/results/PlanCheckCombo.h"
#include "ui/results/PlanDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QHelpEvent>
#include <QToolTip>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSplitter>
#include <QTest>

using namespace limentor;
using limentor::test::ResultsPageFixture;
namespace fx = limentor::test::results;

namespace {

// Returns the whole file as UTF-8 text. A file that cannot be opened gives an empty string, so
// comparing the text taken before with the text taken after catches any write to the file.
QString teacherFileText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

using ResultsPage_ = ResultsPageFixture;

// The fixture's file holds two interviews with ids 1 and 2, listed in the order of the combo. So
// entering selects the last item, index 1, which is id 2, and the page stays read-only until an
// edit switches BOk on.
TEST_F(ResultsPage_, EntryListsEveryInterviewAndShowsTheLast)
{
    enter(path);
    EXPECT_EQ(comboItems(), (QStringList{"01.09.2023", "01.09.2024"}));
    EXPECT_EQ(form->rez_combo->currentIndex(), 1);
    EXPECT_EQ(form->state().currentResultId, 2);
    EXPECT_EQ(page().shownResultId(), 2);
    EXPECT_EQ(form->currentPage(), Page::Results);
    EXPECT_TRUE(form->pnl_rez->isVisibleTo(form.get()));
    EXPECT_FALSE(form->pnl_ques->isVisibleTo(form.get()));
    EXPECT_FALSE(form->BOk->isEnabled());
    EXPECT_TRUE(shownText().startsWith(QStringLiteral("Общие компетенции\n1.1 Планирование:\n - Ставит цели урока")));
    ASSERT_EQ(plan().rowCount(), 3);
    EXPECT_EQ(cell(0, PlanTable::ColName).data().toString(), QStringLiteral("Целеполагание"));
    EXPECT_EQ(cell(0, PlanTable::ColEduForm).data().toString(), QStringLiteral("Не выбрано"));
    EXPECT_EQ(cell(1, PlanTable::ColEduForm).data().toString(), QStringLiteral("Семинар; Вебинар"));
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(ResultsPage_, EntryFromTheStatisticsHidesItsBarToo)
{
    // The statistics bar is shown first, so that hiding it can only come from entering with
    // PageOrigin::Statistics.
    form->pnl_analiz->show();
    enter(path, PageOrigin::Statistics);
    EXPECT_FALSE(form->pnl_analiz->isVisibleTo(form.get()));
    EXPECT_TRUE(form->pnl_rez->isVisibleTo(form.get()));
}

TEST_F(ResultsPage_, FormListsComeFromTheShownTeacherFile)
{
    // Foreign lists are set before entering. The test then checks that entering replaces them with
    // the lists from the shown teacher file rather than keeping what was there before.
    page().setFormLists({{1, "Чужая форма"}}, {{1, "Чужой итог"}});
    EXPECT_EQ(plan().educationForms(), QStringList{"Чужая форма"});
    enter(path);
    EXPECT_EQ(plan().educationForms(), fx::educationForms());
    EXPECT_EQ(plan().resultForms(), fx::resultForms());
    EXPECT_EQ(cell(2, PlanTable::ColRezForm).data().toString(), QStringLiteral("Открытый урок"));
}

TEST_F(ResultsPage_, PageControlsAndGrid)
{
    // The 321 px expected for the splitter's first part holds at this 1200×800 window size.
    form->resize(1200, 800);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    enter(path);
    QApplication::processEvents();

    auto* lab31 = form->findChild<QLabel*>("lab_3_1");
    auto* lab32 = form->findChild<QLabel*>("lab_3_2");
    ASSERT_TRUE(lab31 && lab32);
    EXPECT_EQ(lab31->text(), QStringLiteral("Отмеченные показатели:"));
    EXPECT_EQ(lab32->text(), QStringLiteral("Выбранные темы:"));
    ASSERT_TRUE(form->findChild<QFrame*>("grid_rez"));
    auto* splitter = form->findChild<QSplitter*>("spl_rez");
    ASSERT_TRUE(splitter);
    EXPECT_EQ(splitter->sizes().at(0), 321);
    EXPECT_EQ(form->findChild<QWidget*>("pnl_rez_left")->width(), 321);

    QTextEdit* re = form->findChild<QTextEdit*>("re_rez");
    ASSERT_EQ(re, page().re_rez);
    EXPECT_TRUE(re->isReadOnly());
    EXPECT_EQ(re->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(re->font().family(), QStringLiteral("Arial"));
    EXPECT_EQ(re->font().pixelSize(), 16);
    EXPECT_EQ(re->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(re->lineWrapMode(), QTextEdit::WidgetWidth);

    QTableView* grid = form->findChild<QTableView*>("DBTable_rez");
    ASSERT_EQ(grid, page().DBTable_rez);
    EXPECT_TRUE(grid->isColumnHidden(PlanTable::ColId));
    EXPECT_FALSE(grid->isSortingEnabled());
    EXPECT_FALSE(grid->horizontalHeader()->sectionsMovable());
    // How the columns share the width at each window size: ResultsPageInput.PlanColumnsShareTheWidth.
    // Every visible column opens an editor.
    for (int c = PlanTable::ColName; c < PlanTable::ColumnCount; ++c)
        EXPECT_TRUE(plan().flags(cell(0, c)) & Qt::ItemIsEditable) << c;

    // A long text makes its row three lines high, and its cell shows the whole text as a hint.
    const QString longName = QStringLiteral("Формирующее оценивание на уроке ").repeated(20);
    // The long name is repeated twenty times, so it needs far more than three lines. The row
    // height must still lie between three and four line spacings, which shows the wrap stops at
    // three lines.
    ASSERT_TRUE(plan().setData(cell(0, PlanTable::ColName), longName));
    const int line = QFontMetrics(grid->font()).lineSpacing();
    EXPECT_GE(grid->rowHeight(0), 3 * line);
    EXPECT_LT(grid->rowHeight(0), 4 * line);
    EXPECT_GE(grid->rowHeight(2), line); // short texts: one line
    EXPECT_LT(grid->rowHeight(2), 2 * line);
    const QRect rect = grid->visualRect(cell(0, PlanTable::ColName));
    // The help event goes straight to the delegate instead of waiting for a hover, so the test
    // does not depend on timing. The tooltip must then carry the full text.
    QHelpEvent help(QEvent::ToolTip, rect.center(), grid->viewport()->mapToGlobal(rect.center()));
    QStyleOptionViewItem option;
    option.initFrom(grid);
    option.rect = rect;
    grid->itemDelegate()->helpEvent(&help, grid, option, cell(0, PlanTable::ColName));
    EXPECT_EQ(QToolTip::text(), longName);
    // The tooltip is hidden here so that it does not stay on screen into later tests.
    QToolTip::hideText();
}

TEST_F(ResultsPage_, EditorsOfThePlanColumns)
{
    enter(path);

    // Opening an editor already counts as an edit, which is why BOk turns on before any value
    // changes.
    auto* hours = openEditor<OptionalSpinBox>(0, PlanTable::ColHours);
    EXPECT_TRUE(form->BOk->isEnabled()); // the start of an edit
    ASSERT_TRUE(hours);
    EXPECT_EQ(hours->minimum(), 0);
    EXPECT_EQ(hours->maximum(), 250);
    EXPECT_EQ(hours->singleStep(), 4);
    EXPECT_EQ(hours->value(), 36);
    // stepUp moves 36 to 40 by the step of 4. Setting 300 then gets clamped to the maximum, 250,
    // and that value reaches both the record and the file, where it is stored as text.
    hours->stepUp();
    hours->setValue(300); // beyond the range
    EXPECT_EQ(hours->value(), 250);
    page().BOkClick(); // commits the open editor, then saves
    EXPECT_EQ(plan().record(0).hours, 250);
    EXPECT_EQ(fx::readTopics(path, 2, 1)[0].hours, QStringLiteral("250"));
    EXPECT_FALSE(form->BOk->isEnabled());

    auto* year = openEditor<OptionalSpinBox>(0, PlanTable::ColPlan);
    ASSERT_TRUE(year);
    EXPECT_EQ(year->value(), 2025);
    EXPECT_EQ(year->singleStep(), 1);
    EXPECT_GE(year->maximum(), 2100);
    page().BOkClick();

    struct TextCase {
        int column;
        int maxLength;
    };
    // The name column takes up to 1000 characters and the comments column up to 100. Each line
    // editor opens on the cell's EditRole text.
    for (const TextCase& t : {TextCase{PlanTable::ColName, 1000}, TextCase{PlanTable::ColComments, 100}}) {
        auto* line = openEditor<QLineEdit>(1, t.column);
        ASSERT_TRUE(line) << t.column;
        EXPECT_EQ(line->maxLength(), t.maxLength);
        EXPECT_EQ(line->text(), cell(1, t.column).data(Qt::EditRole).toString());
        line->setText(QStringLiteral("Новый текст"));
        page().BOkClick();
        EXPECT_EQ(cell(1, t.column).data().toString(), QStringLiteral("Новый текст"));
    }
    const fx::TopicValues saved = fx::readTopics(path, 2, 1)[1];
    EXPECT_EQ(saved.name, QStringLiteral("Новый текст"));
    EXPECT_EQ(saved.comments, QStringLiteral("Новый текст"));

    auto* forms = openEditor<PlanCheckCombo>(0, PlanTable::ColEduForm);
    ASSERT_TRUE(forms);
    EXPECT_EQ(forms->items(), fx::educationForms());
    EXPECT_EQ(forms->displayText(), QStringLiteral("Не выбрано"));
    // The selection holds one character per item. Toggling item 2 turns "000" into "001", which
    // displays as the third form and is saved as "001".
    forms->toggle(2);
    page().BOkClick();
    EXPECT_EQ(plan().record(0).eduForm, QStringLiteral("001"));
    EXPECT_EQ(cell(0, PlanTable::ColEduForm).data().toString(), QStringLiteral("Вебинар"));
    EXPECT_EQ(fx::readTopics(path, 2, 1)[0].edu, QStringLiteral("001"));
}

TEST_F(ResultsPage_, EmptyNumbersAndUntouchedChoicesStayAsTheyWere)
{
    // The topic's hours are empty and its education form is "01", two characters, which does not
    // match the number of forms in the list.
    fx::Interview in{"d", {fx::Record{"1", {}, "-1", {fx::Topic{"1", "Т", "", "01", "", "", ""}}}}};
    writeTeacher(fx::teacherXml({in}));
    enter(path);

    auto* hours = openEditor<OptionalSpinBox>(0, PlanTable::ColHours);
    ASSERT_TRUE(hours);
    // An empty hours field stays empty after a commit instead of becoming 0, so the record keeps
    // no value and the file gets an empty string.
    EXPECT_TRUE(hours->isEmpty());
    page().BOkClick();
    EXPECT_FALSE(plan().record(0).hours.has_value());

    // A selection text of the wrong length is kept unless the user changes it.
    auto* forms = openEditor<PlanCheckCombo>(0, PlanTable::ColEduForm);
    ASSERT_TRUE(forms);
    EXPECT_EQ(forms->displayText(), QStringLiteral("Не выбрано"));
    page().BOkClick();
    // Because the user touched nothing, the wrong-length "01" is written back as it was, not as
    // the "000" that the combo displays.
    EXPECT_EQ(plan().record(0).eduForm, QStringLiteral("01"));
    const fx::TopicValues saved = fx::readTopics(path, 1, 1)[0];
    EXPECT_EQ(saved.hours, QString());
    EXPECT_EQ(saved.edu, QStringLiteral("01"));
}

TEST(PlanCheckComboTest, ClicksAndSpaceToggleItemsWhileTheListStaysOpen)
{
    QWidget window;
    PlanCheckCombo combo(&window);
    combo.setItems({"Курсы", "Семинар", "Вебинар"});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // "010" chooses the second item only. setSelection does not count as a user change, so
    // isModified stays false.
    combo.setSelection(QStringLiteral("010"));
    EXPECT_EQ(combo.displayText(), QStringLiteral("Семинар"));
    EXPECT_FALSE(combo.isModified());
    combo.setSelection(QStringLiteral("01")); // wrong length: nothing chosen
    EXPECT_EQ(combo.displayText(), QStringLiteral("Не выбрано"));
    EXPECT_EQ(combo.selection(), QStringLiteral("000"));

    combo.showPopup();
    QAbstractItemView* view = combo.view();
    ASSERT_TRUE(view->isVisible());
    const QRect first = view->visualRect(view->model()->index(0, 0));
    // A click on an item toggles it and leaves the pop-up open. The first click gives "100" and
    // the click on the third item gives "101".
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, first.center());
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(combo.isChecked(0));
    const QRect third = view->visualRect(view->model()->index(2, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, third.center());
    EXPECT_EQ(combo.selection(), QStringLiteral("101"));
    EXPECT_EQ(combo.displayText(), QStringLiteral("Курсы; Вебинар"));

    view->setCurrentIndex(view->model()->index(0, 0));
    // Space on the current item, index 0, toggles it off, turning "101" into "001". Only this user
    // action marks the combo as modified.
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_EQ(combo.selection(), QStringLiteral("001"));
    EXPECT_TRUE(combo.isModified());
    combo.hidePopup();
}

TEST(PlanDelegateTest, CellTextWrapsOverAtMostThreeLines)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(16);
    const QString word = QStringLiteral("компетенция ");
    struct Case {
        const char* name;
        QString text;
        int lines;
        bool elided;
    };
    const Case cases[] = {
        {"short", QStringLiteral("Тема"), 1, false},
        {"empty", QString(), 1, false},
        {"two lines by width", word.repeated(3), 2, false},
        {"long text", word.repeated(40), 3, true},
        {"line ends", QStringLiteral("а\nб\nв\nг\nд"), 3, true},
        {"three line ends", QStringLiteral("а\nб\nв"), 3, false},
    };
    // The width holds exactly two words. Three words wrap onto two lines, forty words are cut at
    // the third line with an ellipsis (U+2026), and five line breaks are cut to three lines.
    // Exactly three line breaks fit without elision.
    const int width = QFontMetrics(font).horizontalAdvance(word.repeated(2));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool elided = false;
        const QStringList lines = PlanDelegate::cellLines(c.text, font, width, &elided);
        EXPECT_EQ(lines.size(), c.lines);
        EXPECT_EQ(elided, c.elided);
        EXPECT_EQ(lines.last().endsWith(QChar(0x2026)), c.elided);
        // The lines are trimmed before measuring, so a trailing space at a wrap point does not
        // count against the width.
        for (const QString& line : lines)
            EXPECT_LE(QFontMetrics(font).horizontalAdvance(line.trimmed()), width) << line.toStdString();
    }
}

TEST_F(ResultsPage_, BOkSavesTheShownInterviewAndIsDisabledAfterwards)
{
    enter(path);
    EXPECT_FALSE(page().hasUnsavedEdits());
    // The 150-character comment is saved as only its first 100 characters. Interview 1 in the file
    // must stay untouched.
    editCell(2, PlanTable::ColComments, QString(150, u'к'));
    EXPECT_TRUE(page().hasUnsavedEdits());
    form->BOk->click();
    EXPECT_FALSE(form->BOk->isEnabled());
    EXPECT_EQ(fx::readTopics(path, 2, 3)[0].comments, QString(100, u'к'));
    EXPECT_EQ(fx::readTopics(path, 1, 1)[0].comments, QStringLiteral("Первое"));

    // A failed write warns and keeps the edits in the table, still unsaved:
    // BOk stays on, so that closing asks about them.
    editCell(2, PlanTable::ColComments, QStringLiteral("не сохранится"));
    // The forced fault makes the save fail with this text. It is cleared at once so that later
    // saves in the test succeed.
    setWriteFaultForTests(QStringLiteral("Нет доступа"));
    form->BOk->click();
    setWriteFaultForTests(QString());
    // The message puts the fault's text after a CR LF.
    EXPECT_EQ(messages.texts(), QStringList{"Возникли ошибки при сохранении файла педагога!\r\nНет доступа"});
    EXPECT_TRUE(form->BOk->isEnabled());
    EXPECT_EQ(plan().record(2).comments, QStringLiteral("не сохранится"));
}

TEST_F(ResultsPage_, SwitchingInterviewWithoutEditsAsksNothing)
{
    enter(path);
    // Switching with no pending edits asks nothing and loads interview 1, whose plan has a single
    // row.
    form->rez_combo->setCurrentIndex(0);
    EXPECT_EQ(messages.count(), 0);
    EXPECT_EQ(form->state().currentResultId, 1);
    EXPECT_EQ(page().shownResultId(), 1);
    ASSERT_EQ(plan().rowCount(), 1);
    EXPECT_EQ(shownText(), QStringLiteral("Общие компетенции\n1.1 Планирование:\n - Ставит цели урока\n"
                                          "Вполне владеет компетенцией"));
}

TEST_F(ResultsPage_, SwitchingInterviewWithUnsavedEditsAsks)
{
    struct Case {
        const char* name;
        Answer answer;
        bool saved;      // the edit reached interview 2
        int shown;       // interview on show afterwards
    };
    const Case cases[] = {
        {"Yes saves into the interview being left", Answer::Yes, true, 1},
        {"No drops the edits", Answer::No, false, 1},
        {"Cancel keeps the current selection", Answer::Cancel, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is rewritten for every case so that a save in one case does not change what the
        // next case starts from.
        writeTeacher(fx::teacherXml(fx::twoInterviews()));
        enter(path);
        messages.clear();
        editCell(1, PlanTable::ColComments, QStringLiteral("Правка"));
        // The reply is set before the switch because the question is asked during setCurrentIndex
        // itself.
        messages.answer(c.answer);
        form->rez_combo->setCurrentIndex(0);

        ASSERT_EQ(messages.count(), 1);
        const Message& m = messages.shown().at(0);
        EXPECT_EQ(m.text, QStringLiteral("Данные были отредактированы, сохранить эти изменения?"));
        EXPECT_EQ(m.kind, MsgKind::Confirmation);
        EXPECT_EQ(m.buttons, Buttons::YesNoCancel);

        EXPECT_EQ(fx::readTopics(path, 2, 1)[1].comments,
                  c.saved ? QStringLiteral("Правка") : QStringLiteral("Весной"));
        EXPECT_EQ(page().shownResultId(), c.shown);
        EXPECT_EQ(form->state().currentResultId, c.shown);
        // In this data each combo index is the interview id minus one.
        EXPECT_EQ(form->rez_combo->currentIndex(), c.shown - 1);
        // BOk matches the interview on show: its edits are pending only after Cancel.
        EXPECT_EQ(form->BOk->isEnabled(), c.answer == Answer::Cancel);
        if (c.answer == Answer::Cancel) {
            EXPECT_EQ(plan().record(1).comments, QStringLiteral("Правка"));
        }

        // Pressing BOk now never writes one interview's plan into another.
        form->BOk->setEnabled(true);
        form->BOk->click();
        EXPECT_EQ(fx::readTopics(path, 1, 1)[0].comments, QStringLiteral("Первое"));
        EXPECT_EQ(fx::readTopics(path, 1, 1)[0].name, QStringLiteral("Целеполагание"));
        EXPECT_EQ(fx::readTopics(path, 2, 1)[1].comments,
                  c.answer == Answer::No ? QStringLiteral("Весной") : QStringLiteral("Правка"));
    }
}

TEST_F(ResultsPage_, SwitchingKeepsTheEditsWhenTheirSaveFails)
{
    enter(path);
    editCell(1, PlanTable::ColComments, QStringLiteral("Правка"));
    messages.answer(Answer::Yes);
    setWriteFaultForTests(QStringLiteral("Нет доступа"));
    // With Yes answered and the write failing, the question is followed by a warning. The combo
    // stays on interview 2, and the edit stays in the table, still pending.
    form->rez_combo->setCurrentIndex(0);
    setWriteFaultForTests(QString());
    EXPECT_EQ(messages.count(), 2);
    EXPECT_EQ(messages.shown().at(1).kind, MsgKind::Warning);
    EXPECT_EQ(form->rez_combo->currentIndex(), 1);
    EXPECT_EQ(page().shownResultId(), 2);
    EXPECT_TRUE(form->BOk->isEnabled());
    EXPECT_EQ(plan().record(1).comments, QStringLiteral("Правка"));
}

TEST_F(ResultsPage_, EachEntryShowsOnlyTheTeacherOfTheCurrentFile)
{
    enter(path);
    ASSERT_EQ(plan().rowCount(), 3);

    // Another teacher without any interview: nothing of the first one stays.
    const QString other = folder.file(QStringLiteral("Иванова_О_П.xml"));
    // This teacher file has no interviews, so the combo, the plan and the text are all empty, and
    // shownResultId is 0.
    writeTeacher(fx::teacherXml({}), QStringLiteral("Иванова_О_П.xml"));
    enter(other);
    EXPECT_TRUE(comboItems().isEmpty());
    EXPECT_EQ(plan().rowCount(), 0);
    EXPECT_TRUE(shownText().isEmpty());
    EXPECT_EQ(page().shownResultId(), 0);
    EXPECT_EQ(messages.count(), 0);

    // A file that has gone: the error, and an empty page.
    enter(path);
    // The file is removed after a good entry. Re-entering then reports that the file is missing
    // and clears the page, but the Results page stays on show.
    QFile::remove(path);
    enter(path);
    EXPECT_EQ(messages.texts(), QStringList{"Не удалось найти файл педагога!"});
    EXPECT_TRUE(comboItems().isEmpty());
    EXPECT_EQ(plan().rowCount(), 0);
    EXPECT_EQ(form->currentPage(), Page::Results);
}

TEST_F(ResultsPage_, UnreadableAssessmentIsReportedThroughTheGeneralErrorReport)
{
    // The second record's level "5" cannot be read. Entering runs inside guarded, and the single
    // message has the error icon and names the value. Interview 1 stays on show.
    fx::Interview in{"d", {fx::Record{"1", {}, "0", {}}, fx::Record{"2", {}, "5", {}}}};
    writeTeacher(fx::teacherXml({in}));
    guarded([&] { enter(path); });
    ASSERT_EQ(messages.count(), 1);
    EXPECT_TRUE(messages.shown().at(0).errorIcon);
    EXPECT_TRUE(messages.shown().at(0).text.contains(QStringLiteral("5")));
    EXPECT_EQ(page().shownResultId(), 1);
}

TEST_F(ResultsPage_, CopyPutsRichTextHtmlAndLinesOnTheClipboard)
{
    enter(path);
    // One copy puts three formats on the clipboard: HTML, RTF starting with "{\rtf1", and plain
    // text whose lines match the shown text.
    form->BCopy->click();
    EXPECT_EQ(messages.texts(), QStringList{"Информация скопирована!"});
    EXPECT_EQ(messages.shown().at(0).kind, MsgKind::Information);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->hasHtml());
    EXPECT_TRUE(data->hasFormat(QString::fromLatin1(rtf::kRtfMime)));
    EXPECT_TRUE(data->data(QString::fromLatin1(rtf::kRtfMime)).startsWith("{\\rtf1"));
    const QStringList lines = data->text().split(u'\n');
    EXPECT_EQ(lines.mid(0, 3), (QStringList{"Общие компетенции", "1.1 Планирование:", " - Ставит цели урока"}));
    EXPECT_TRUE(data->html().contains(QStringLiteral("Не владеет компетенцией")));
}

TEST_F(ResultsPage_, CopyingAnEmptyTextStillShowsTheMessage)
{
    // An interview with no records gives an empty text. The copy message still appears, and the
    // clipboard holds empty plain text.
    writeTeacher(fx::teacherXml({fx::Interview{"d", {}}}));
    enter(path);
    EXPECT_TRUE(shownText().isEmpty());
    form->BCopy->click();
    EXPECT_EQ(messages.texts(), QStringList{"Информация скопирована!"});
    ASSERT_TRUE(QGuiApplication::clipboard()->mimeData());
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->text(), QString());
}

TEST_F(ResultsPage_, BackToTheFirstPageSavesPendingEditsWithoutAsking)
{
    enter(path);
    // Going back saves pending edits without asking, turns BOk off and shows the Info page.
    editCell(0, PlanTable::ColHours, 8);
    form->BBack->click();
    EXPECT_EQ(messages.count(), 0);
    EXPECT_EQ(fx::readTopics(path, 2, 1)[0].hours, QStringLiteral("8"));
    EXPECT_FALSE(form->BOk->isEnabled());
    EXPECT_EQ(form->currentPage(), Page::Info);
}

// "В начало" returns to the teacher card as it was left, as it does from the
// statistics page: the teacher whose results were shown stays on it.
TEST_F(ResultsPage_, BackToTheFirstPageKeepsTheCard)
{
    showWindow();
    // The open-file handler answers the dialog with path, which loads that teacher into the card.
    // The handler is cleared right after so that later dialogs are not answered.
    setOpenFileHandler([this](const OpenFileRequest&) { return path; });
    form->info()->BOpenClick();
    setOpenFileHandler({});
    auto* lastname = form->findChild<QLineEdit*>(QStringLiteral("lastname"));
    ASSERT_TRUE(lastname);
    const QString shown = lastname->text();
    ASSERT_FALSE(shown.isEmpty());
    auto* results = form->findChild<QPushButton*>(QStringLiteral("BResults"));
    ASSERT_TRUE(results && results->isVisible());
    // BResults is visible only once a teacher has been loaded, which the assertion above checks.
    QTest::mouseClick(results, Qt::LeftButton);
    ASSERT_EQ(form->currentPage(), Page::Results);
    editCell(0, PlanTable::ColHours, 8);
    QTest::mouseClick(form->BBack, Qt::LeftButton);
    EXPECT_EQ(form->currentPage(), Page::Info);
    // The card still shows the same teacher and file after going back, and the edit was saved into
    // that file on the way.
    EXPECT_EQ(lastname->text(), shown);
    EXPECT_EQ(form->info()->loadedFile(), path);
    EXPECT_EQ(form->state().currentTeacherFile, path);
    EXPECT_EQ(fx::readTopics(path, 2, 1)[0].hours, QStringLiteral("8")) << "saved on the way";
    EXPECT_EQ(messages.count(), 0) << messages.texts().join(u'|').toStdString();
}

TEST_F(ResultsPage_, ClosingAfterViewingARegisteredCopySavesThePlanIntoThatCopyOnly)
{
    // The information page holds one teacher; the statistics show another's copy.
    setOpenFileHandler([this](const OpenFileRequest&) { return path; });
    form->info()->BOpenClick();
    setOpenFileHandler({});
    ASSERT_EQ(form->info()->loadedFile(), path);
    const QString copy = folder.file(QStringLiteral("Files/results/3.xml"));
    fx::Person other;
    other.lastname = QStringLiteral("Смирнова");
    writeTeacher(fx::teacherXml(fx::twoInterviews(), fx::defaultBlocks(), other), QStringLiteral("Files/results/3.xml"));
    // The text of the card's teacher file is taken before the copy is entered, so that any later
    // write to it can be detected.
    const QString teacherBefore = teacherFileText(path);

    enter(copy, PageOrigin::Statistics);
    editCell(0, PlanTable::ColHours, 12);
    messages.answer(Answer::Yes);
    // Closing asks about the pending edit and is answered Yes. The hours go into the copy only,
    // the card's file text stays the same, and the copy keeps both of its interviews.
    form->close();

    EXPECT_EQ(fx::readTopics(copy, 2, 1)[0].hours, QStringLiteral("12"));
    EXPECT_EQ(teacherFileText(path), teacherBefore);
    EXPECT_EQ(TeacherFile::load(copy).interviewCount(), 2);
}
