// The plan grid driven by the mouse and the keyboard: the check lists of the
// form columns, the number editors, and the columns' room at real widths.

#include "ResultsPageFixture.h"

#include "support/Input.h"
#include "ui/PlanCheckCombo.h"
#include "ui/PlanDelegate.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>

using namespace limentor;
namespace fx = limentor::test::results;
using test::clickItem;
using test::clickWhere;
using test::keyboardTarget;

namespace {

class ResultsPageInput : public test::ResultsPageFixture {
protected:
    void showWindow(QSize size = {1600, 820})
    {
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        // After the window's first showing, which may apply a stored geometry.
        form->resize(size);
        QApplication::processEvents();
    }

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

// Every column keeps its minimum width, the topic column takes the spare
// room, and a window as large as the program opens on a wide screen shows
// the whole plan without sideways scrolling.
TEST_F(ResultsPageInput, PlanColumnsShareTheWidth)
{
    const int minimum[PlanTable::ColumnCount] = {0, 300, 80, 200, 200, 80, 300};
    struct Case {
        const char* name;
        QSize window;
        bool fits;
    };
    const Case cases[] = {
        {"window the program opens on a wide screen", TMainForm::preferredSize(), true},
        {"wider still", TMainForm::preferredSize() + QSize(200, 0), true},
        {"1120 x 820", {1120, 820}, false},
        {"900 x 700", {900, 700}, false},
    };
    showWindow();
    enter(path);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form->resize(c.window);
        QApplication::processEvents();
        ASSERT_EQ(form->size(), c.window);
        int total = 0;
        for (int col = PlanTable::ColName; col < PlanTable::ColumnCount; ++col) {
            EXPECT_GE(grid()->columnWidth(col), minimum[col]) << col;
            if (col != PlanTable::ColName) {
                EXPECT_EQ(grid()->columnWidth(col), minimum[col]) << col;
            }
            total += grid()->columnWidth(col);
        }
        QScrollBar* sideways = grid()->horizontalScrollBar();
        if (c.fits) {
            EXPECT_EQ(total, grid()->viewport()->width());
            EXPECT_EQ(sideways->maximum(), 0);
            const int lastRight = grid()->columnViewportPosition(PlanTable::ColComments)
                                  + grid()->columnWidth(PlanTable::ColComments);
            EXPECT_LE(lastRight, grid()->viewport()->width());
        } else {
            EXPECT_EQ(grid()->columnWidth(PlanTable::ColName), minimum[PlanTable::ColName]);
            EXPECT_GT(sideways->maximum(), 0); // the rest is a scroll away, never squeezed
        }
    }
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
