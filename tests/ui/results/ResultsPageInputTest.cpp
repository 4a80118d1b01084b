// The plan grid driven by the mouse and the keyboard: the check lists of the
// form columns, the number editors, and the columns' room at real widths.

#include "fixtures/ResultsPageFixture.h"

#include "support/Input.h"
#include "ui/results/PlanCheckCombo.h"
#include "ui/results/PlanDelegate.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardPaths>

using namespace limentor;
namespace fx = limentor::test::results;
using test::clickItem;
using test::clickWhere;
using test::keyboardTarget;

namespace {

class ResultsPageInput : public test::ResultsPageFixture {
protected:
    QTableView* grid() { return page().DBTable_rez; }

    // Opens a cell's editor by a double click on the cell, as the user does.
    template <class Editor>
    Editor* openByDoubleClick(int row, int column)
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QRect r = grid()->visualRect(cell(row, column));
        test::doubleClick(grid()->viewport(), r.center());
        for (Editor* e : grid()->findChildren<Editor*>(QStringLiteral("planEditor")))
            if (e->isVisible())
                return e;
        return nullptr;
    }

    // A key pressed where the focus is; the event loop then runs, as it does
    // between two keystrokes (the grid ends an edit on Enter that way).
    void pressKey(Qt::Key key)
    {
        QTest::keyClick(keyboardTarget(), key);
        QApplication::processEvents();
    }
};

} // namespace

// The opening click never ticks a form, quick or slow, wherever its release
// lands; a press and a release on one item do; Space toggles the current
// item; Escape only closes the list. What is saved is what was chosen.
TEST_F(ResultsPageInput, FormsAreWhatTheUserTicked)
{
    showWindow();
    enter(path);
    ASSERT_EQ(plan().record(0).eduForm, QString());

    auto* combo = openByDoubleClick<PlanCheckCombo>(0, PlanTable::ColEduForm);
    ASSERT_TRUE(combo);
    EXPECT_TRUE(form->BOk->isEnabled());
    QAbstractItemView* list = combo->view();
    const int doubleClickTime = QApplication::doubleClickInterval();

    struct Opening {
        const char* name;
        int holdMs;
        int dragToRow; // -1: let go where the press was
    };
    const Opening openings[] = {{"quick click", 0, -1}, {"slow click", doubleClickTime + 100, -1},
                                {"press, drag over the list, let go", doubleClickTime + 100, 2}};
    for (const Opening& o : openings) {
        SCOPED_TRACE(o.name);
        QPoint dragTo;
        if (o.dragToRow >= 0) {
            // Where the item will stand once the list is open over the box.
            combo->showPopup();
            const QRect item = list->visualRect(list->model()->index(o.dragToRow, 0));
            dragTo = list->viewport()->mapToGlobal(item.center());
            combo->hidePopup();
        }
        const QString before = combo->selection();
        clickWhere(combo, combo->rect().center(), o.holdMs, dragTo);
        ASSERT_TRUE(list->isVisible());
        // The list opens over the box, so the release lands on one of its items.
        const QPoint releasedAt = list->viewport()->mapFromGlobal(
            dragTo.isNull() ? combo->mapToGlobal(combo->rect().center()) : dragTo);
        EXPECT_TRUE(list->indexAt(releasedAt).isValid());
        EXPECT_EQ(combo->selection(), before);
        pressKey(Qt::Key_Escape);
        EXPECT_FALSE(list->isVisible());
        EXPECT_EQ(combo->selection(), before);
    }

    // A press on an item whose release never reaches the list (Escape closed
    // it while the button was down): the next opening click ticks nothing.
    {
        clickWhere(combo, combo->rect().center());
        ASSERT_TRUE(list->isVisible());
        const QPoint under = list->viewport()->mapFromGlobal(combo->mapToGlobal(combo->rect().center()));
        ASSERT_TRUE(list->indexAt(under).isValid());
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, under);
        pressKey(Qt::Key_Escape);
        ASSERT_FALSE(list->isVisible());
        QTest::mouseRelease(combo, Qt::LeftButton, {}, combo->rect().center());
        clickWhere(combo, combo->rect().center());
        ASSERT_TRUE(list->isVisible());
        EXPECT_EQ(combo->selection(), QStringLiteral("000"));
        pressKey(Qt::Key_Escape);
    }

    ASSERT_EQ(combo->selection(), QStringLiteral("000"));
    clickWhere(combo, combo->rect().center());
    ASSERT_TRUE(list->isVisible());
    clickItem(list, 2);
    EXPECT_TRUE(list->isVisible()); // the list stays open for more choices
    clickItem(list, 0);
    EXPECT_EQ(combo->selection(), QStringLiteral("101"));
    // Space toggles the current item: the last one clicked.
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(combo->selection(), QStringLiteral("001"));
    // A press on one item and a release on another is no click on either.
    const QRect first = list->visualRect(list->model()->index(0, 0));
    const QRect second = list->visualRect(list->model()->index(1, 0));
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, second.center());
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, first.center());
    EXPECT_EQ(combo->selection(), QStringLiteral("001"));
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(combo->selection(), QStringLiteral("001"));

    pressKey(Qt::Key_Return); // ends the edit
    EXPECT_EQ(plan().record(0).eduForm, QStringLiteral("001"));
    QTest::mouseClick(form->BOk, Qt::LeftButton);
    EXPECT_EQ(fx::readTopics(path, 2, 1)[0].edu, QStringLiteral("001"));
    EXPECT_EQ(fx::readTopics(path, 2, 1)[1].edu, QStringLiteral("011")); // untouched
    EXPECT_EQ(messages.count(), 0);
}

// The hours and year editors hold what the user types: an empty cell opens
// empty, typed digits replace the text, a cleared text stores an empty field.
TEST_F(ResultsPageInput, NumberEditorsTakeWhatIsTyped)
{
    const fx::Interview interview{
        QStringLiteral("01.09.2024"),
        {fx::Record{QStringLiteral("1"), {}, QStringLiteral("1"),
                    {fx::Topic{"1", "Целеполагание", "", "", "", "", ""},
                     fx::Topic{"2", "Проектирование урока", "36", "", "", "2025", ""}}}}};
    struct Case {
        const char* name;
        int row;
        int column;
        QList<QVariant> keys; // texts typed and keys pressed, in order
        QString stored;       // the text in the saved file
    };
    const int hours = PlanTable::ColHours, year = PlanTable::ColPlan;
    const Case cases[] = {
        {"empty hours opened and left", 0, hours, {}, ""},
        {"digit typed into empty hours", 0, hours, {"8"}, "8"},
        {"year typed into an empty year", 0, year, {"2029"}, "2029"},
        {"digits replace the hours shown", 1, hours, {"12"}, "12"},
        {"hours above the range keep what fits", 1, hours, {"300"}, "30"},
        {"hours cleared", 1, hours, {int(Qt::Key_Backspace)}, ""},
        {"year cleared", 1, year, {int(Qt::Key_Delete)}, ""},
        {"hours stepped up by four", 1, hours, {int(Qt::Key_Up)}, "40"},
        {"Up in an empty year gives next year", 0, year, {int(Qt::Key_Up)},
         QString::number(QDate::currentDate().year() + 1)},
        {"year left as it was", 1, year, {}, "2025"},
    };
    showWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeTeacher(fx::teacherXml({interview}));
        enter(path);
        auto* editor = openByDoubleClick<OptionalSpinBox>(c.row, c.column);
        ASSERT_TRUE(editor);
        const QString shown = c.row == 0 ? QString() : cell(c.row, c.column).data().toString();
        EXPECT_EQ(editor->text(), shown);
        for (const QVariant& key : c.keys) {
            if (key.typeId() == QMetaType::Int)
                pressKey(Qt::Key(key.toInt()));
            else
                QTest::keyClicks(keyboardTarget(), key.toString());
        }
        pressKey(Qt::Key_Return);
        QTest::mouseClick(form->BOk, Qt::LeftButton);
        const fx::TopicValues saved = fx::readTopics(path, 1, 1).at(c.row);
        EXPECT_EQ(c.column == hours ? saved.hours : saved.year, c.stored);
    }
    EXPECT_EQ(messages.count(), 0);
}

// The columns share the grid's width at every window size, down to the
// smallest the window allows: no sideways scrolling, every heading whole,
// no word broken at a laptop's size, and every column at least its first
// width where the window is wide enough for all of them.
TEST_F(ResultsPageInput, PlanColumnsShareTheWidth)
{
    const int minimum[PlanTable::ColumnCount] = {0, 300, 80, 200, 200, 80, 300};
    struct Case {
        const char* name;
        QSize window;
        bool roomForAll;    // every column at its first width
        bool wordsUnbroken; // no column narrower than its longest word
    };
    const Case cases[] = {
        {"the window the program opens on a wide screen", TMainForm::preferredSize(), true, true},
        {"1920 x 1080", {1920, 1080}, true, true},
        {"1366 x 768", {1366, 768}, false, true},
        {"1024 x 700", {1024, 700}, false, true},
        {"900 x 700", {900, 700}, false, false},
    };
    showWindow();
    enter(path);
    QTableView* view = grid();
    QHeaderView* header = view->horizontalHeader();
    const QFontMetrics metrics(view->font());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form->resize(c.window);
        QApplication::processEvents();
        ASSERT_EQ(form->size(), c.window);
        int total = 0;
        for (int col = PlanTable::ColName; col < PlanTable::ColumnCount; ++col) {
            SCOPED_TRACE(col);
            const int width = view->columnWidth(col);
            total += width;
            EXPECT_GE(width, header->sectionSizeHint(col)) << "the heading shows whole";
            if (c.roomForAll) {
                EXPECT_GE(width, minimum[col]);
            }
            if (c.wordsUnbroken) {
                for (int row = 0; row < plan().rowCount(); ++row) {
                    for (const QString& word : cell(row, col).data().toString().split(u' ', Qt::SkipEmptyParts)) {
                        EXPECT_GE(width - 8, metrics.horizontalAdvance(word)) << word.toStdString();
                    }
                }
            }
        }
        EXPECT_EQ(total, view->viewport()->width());
        EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0);
        const int lastRight = view->columnViewportPosition(PlanTable::ColComments) + view->columnWidth(PlanTable::ColComments);
        EXPECT_LE(lastRight, view->viewport()->width());
    }
}

// The results bar keeps every button whole in the smallest windows, also
// with "Динамика" and "Отчёт…" on it; where there is room its buttons take
// their full 150 pixels.
TEST_F(ResultsPageInput, BarKeepsEveryButtonWhole)
{
    showWindow();
    enter(path);
    for (const QSize size : {QSize(900, 700), QSize(1024, 700), QSize(1920, 1080)}) {
        SCOPED_TRACE(size.width());
        form->resize(size);
        QApplication::processEvents();
        QList<QWidget*> controls;
        for (QWidget* w : form->pnl_rez->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w->isVisible())
                controls.append(w);
        ASSERT_EQ(controls.size(), 8);
        EXPECT_TRUE(controls.contains(form->BProgress));
        EXPECT_TRUE(controls.contains(form->BRez_report));
        std::sort(controls.begin(), controls.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
        for (int i = 0; i < controls.size(); ++i) {
            QWidget* w = controls[i];
            SCOPED_TRACE(w->objectName().toStdString());
            EXPECT_TRUE(form->pnl_rez->rect().contains(w->geometry()));
            EXPECT_GE(w->width(), w->minimumSizeHint().width()) << "its caption shows whole";
            if (i > 0) {
                EXPECT_GE(w->x(), controls[i - 1]->geometry().right());
            }
            if (size.width() == 1920 && qobject_cast<QPushButton*>(w)) {
                EXPECT_EQ(w->width(), 150);
            }
        }
    }
}

// The plan's year takes the years around the interview from the keyboard:
// one before its year to ten after it. A year outside is refused with a
// message and the cell keeps its year; a stored year outside the range
// shows as it is and stays unless another is typed.
TEST_F(ResultsPageInput, PlanYearTakesTheYearsAroundTheInterview)
{
    const fx::Interview interview{
        QStringLiteral("01.09.2024"),
        {fx::Record{QStringLiteral("1"), {}, QStringLiteral("1"),
                    {fx::Topic{"1", "Целеполагание", "36", "", "", "2025", ""},
                     fx::Topic{"2", "Проектирование урока", "36", "", "", "1999", ""}}}}};
    const PlanTable::YearRange years = PlanTable::plausibleYears(QStringLiteral("01.09.2024"), QDate());
    ASSERT_EQ(years.first, 2023);
    ASSERT_EQ(years.last, 2034);
    struct Case {
        const char* name;
        int row;
        QList<QVariant> keys; // texts typed and keys pressed, in order
        QString stored;
        QString refused; // the year named by the message, empty for none
    };
    const Case cases[] = {
        {"a year inside", 0, {"2030"}, "2030", ""},
        {"the first year", 0, {"2023"}, "2023", ""},
        {"the last year", 0, {"2034"}, "2034", ""},
        {"ten years too late", 0, {"2045"}, "2025", "2045"},
        {"too early", 0, {"2019"}, "2025", "2019"},
        {"a year cut short", 0, {"202"}, "2025", "202"},
        {"nought", 0, {"0"}, "2025", "0"},
        {"emptied", 0, {int(Qt::Key_Delete)}, "", ""},
        {"a stored year outside, left alone", 1, {}, "1999", ""},
        {"a stored year outside, replaced", 1, {"2026"}, "2026", ""},
        {"a stored year outside, stepped into the range", 1, {int(Qt::Key_Up)}, "2023", ""},
    };
    showWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        writeTeacher(fx::teacherXml({interview}));
        enter(path);
        auto* editor = openByDoubleClick<OptionalSpinBox>(c.row, PlanTable::ColPlan);
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->text(), c.row == 0 ? QStringLiteral("2025") : QStringLiteral("1999"));
        for (const QVariant& key : c.keys) {
            if (key.typeId() == QMetaType::Int)
                pressKey(Qt::Key(key.toInt()));
            else
                QTest::keyClicks(keyboardTarget(), key.toString());
        }
        pressKey(Qt::Key_Return);
        QApplication::processEvents(); // the grid closes its editor on the next turn
        EXPECT_EQ(cell(c.row, PlanTable::ColPlan).data().toString(), c.stored);
        if (c.refused.isEmpty()) {
            EXPECT_EQ(messages.count(), 0);
        } else {
            ASSERT_EQ(messages.count(), 1);
            EXPECT_EQ(messages.shown().front().text, PlanDelegate::yearRefusedText(c.refused, years));
            EXPECT_EQ(messages.shown().front().kind, MsgKind::Warning);
        }
        QTest::mouseClick(form->BOk, Qt::LeftButton);
        EXPECT_EQ(fx::readTopics(path, 1, 1).at(c.row).year, c.stored);
    }
}

// Escape closes what is open without changing the plan: first the open list
// of a form column, then the editor, whose edit is dropped.
TEST_F(ResultsPageInput, EscapeClosesWithoutAChange)
{
    showWindow();
    enter(path);
    const QString forms = cell(0, PlanTable::ColEduForm).data(Qt::EditRole).toString();
    auto* combo = openByDoubleClick<PlanCheckCombo>(0, PlanTable::ColEduForm);
    ASSERT_TRUE(combo);
    QTest::keyClick(combo, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(combo->view()->isVisible());
    pressKey(Qt::Key_Space);
    pressKey(Qt::Key_Escape);
    EXPECT_FALSE(combo->view()->isVisible());
    pressKey(Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(cell(0, PlanTable::ColEduForm).data(Qt::EditRole).toString(), forms);

    const QString hours = cell(1, PlanTable::ColHours).data().toString();
    ASSERT_TRUE(openByDoubleClick<OptionalSpinBox>(1, PlanTable::ColHours));
    QTest::keyClicks(keyboardTarget(), QStringLiteral("8"));
    pressKey(Qt::Key_Escape);
    EXPECT_EQ(cell(1, PlanTable::ColHours).data().toString(), hours);
    EXPECT_EQ(messages.count(), 0) << messages.texts().join(u'|').toStdString();
}

// The page opens with the keyboard on the plan's first cell; Tab walks the
// plan's cells and the bar follows in its order.
TEST_F(ResultsPageInput, KeyboardStartsOnThePlan)
{
    showWindow();
    enter(path);
    QTableView* view = grid();
    EXPECT_EQ(QApplication::focusWidget(), view);
    EXPECT_EQ(view->currentIndex(), cell(0, PlanTable::ColName));
    pressKey(Qt::Key_Tab);
    EXPECT_EQ(view->currentIndex(), cell(0, PlanTable::ColHours));
    // From the bar's first button the order is that of the bar.
    form->BBack->setFocus();
    QStringList order;
    for (int i = 0; i < 6; ++i) {
        pressKey(Qt::Key_Tab);
        order << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(order, (QStringList{"BCopy", "rez_combo", "BProgress", "BRez_report", "BPrint", "BCancel"}))
        << "Сохранить is disabled";
}

// A wheel turned over the interview list, which has no focus, keeps the
// interview on show: it goes on to what is around the list.
TEST_F(ResultsPageInput, WheelOverTheInterviewListWithoutFocusKeepsTheInterview)
{
    showWindow();
    enter(path);
    QComboBox* list = form->rez_combo;
    ASSERT_EQ(list->currentIndex(), 1);
    ASSERT_FALSE(list->hasFocus());
    for (const int notches : {1, -1, 3}) {
        EXPECT_FALSE(test::turnWheel(list, list->rect().center(), notches)) << notches;
        QApplication::processEvents();
    }
    EXPECT_EQ(list->currentIndex(), 1);
    EXPECT_EQ(form->state().currentResultId, 2);
    EXPECT_EQ(page().shownResultId(), 2);
    EXPECT_EQ(plan().rowCount(), 3);
    EXPECT_FALSE(list->hasFocus());
}

// "Отчёт…" makes the teacher's report from the file: plan edits on show are
// offered to be saved first, and once saved they are in the report.
TEST_F(ResultsPageInput, ReportButtonWritesTheTeachersReport)
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    LIMENTOR_REQUIRE_READER(!pdftotext.isEmpty(), "poppler-utils");
    QList<SaveFileRequest> requests;
    const QString file = folder.file(QStringLiteral("отчёт.pdf"));
    const SaveFileHandler previous = setSaveFileHandler([&](const SaveFileRequest& r) {
        requests.append(r);
        return SaveFileChoice{file, QStringLiteral("Документ PDF (*.pdf)")};
    });
    showWindow({1024, 700});
    enter(path);
    editCell(0, PlanTable::ColComments, QStringLiteral("Правка плана"));
    ASSERT_TRUE(form->BOk->isEnabled());

    messages.answer(Answer::Cancel);
    clickWhere(form->BRez_report, form->BRez_report->rect().center());
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.texts()[0], ResultsPage::unsavedBeforeReportText());
    EXPECT_TRUE(requests.isEmpty());
    EXPECT_TRUE(form->BOk->isEnabled());

    messages.clear();
    messages.answer(Answer::Yes); // save first
    messages.answer(Answer::No);  // do not open the report
    clickWhere(form->BRez_report, form->BRez_report->rect().center());
    EXPECT_FALSE(form->BOk->isEnabled());
    ASSERT_EQ(requests.size(), 1);
    EXPECT_TRUE(requests[0].path.startsWith(folder.path()));
    // What, whose and the day as yyyy-MM-dd, as every name offered.
    EXPECT_EQ(QFileInfo(requests[0].path).fileName(),
              QStringLiteral("Отчёт_педагога_Петрова_А_С_%1.docx").arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
    ASSERT_EQ(messages.count(), 2) << messages.texts().join(u'|').toStdString();
    EXPECT_TRUE(messages.texts()[1].contains(QStringLiteral("Открыть?")));
    EXPECT_TRUE(opened.isEmpty());
    setSaveFileHandler(previous);

    const test::ProcessResult r = test::runProgram(pdftotext, {QStringLiteral("-layout"), file, QStringLiteral("-")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Отчёт о собеседованиях педагога")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("Правка плана"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QRegularExpression(QStringLiteral("Всего\\s+126")))) << r.out.toStdString();
}
