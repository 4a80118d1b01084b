#include "support/TestSupport.h"
#include "ui/widgets/DateEdit.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace limentor;

namespace {

// A date editor in a shown window, beside another editor to move the focus to.
class DateEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window);
        editor = new DateEdit(&window);
        other = new QLineEdit(&window);
        layout->addWidget(editor);
        layout->addWidget(other);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        editor->setFocus();
    }

    // Leaves the editor by a Tab and lets the event loop run, as between two
    // keystrokes (a refused date's message comes then).
    void leave()
    {
        QTest::keyClick(editor, Qt::Key_Tab);
        QApplication::processEvents();
    }

    test::ScriptedMessages messages;
    QWidget window;
    DateEdit* editor = nullptr;
    QLineEdit* other = nullptr;
};

} // namespace

TEST_F(DateEditTest, TypedDatesAndWhatRemainsWhenEditingEnds)
{
    struct Case {
        QString keys;
        QString whileTyping; // the text shown
        QString dateText;    // what the editor holds as a date
        QString kept;        // shown once editing ends
        bool refused;        // with a message
    };
    const Case cases[] = {
        {"12032024", "12.03.2024", "12.03.2024", "12.03.2024", false},
        {"12.03.2024", "12.03.2024", "12.03.2024", "12.03.2024", false},
        {"1.9.2024", "1.9.2024", "01.09.2024", "01.09.2024", false},
        {"29022024", "29.02.2024", "29.02.2024", "29.02.2024", false},
        {"31022024", "31.02.2024", "", "", true},
        {"12.03", "12.03", "", "", true},
        {"ab12x.y03", "12.03", "", "", true},
        {"12..03", "12.03", "", "", true},
        {"120320245", "12.03.2024", "12.03.2024", "12.03.2024", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.toStdString());
        messages.clear();
        editor->clear();
        editor->setFocus();
        QTest::keyClicks(editor, c.keys);
        EXPECT_EQ(editor->text(), c.whileTyping);
        EXPECT_EQ(editor->dateText(), c.dateText);
        leave();
        EXPECT_TRUE(other->hasFocus());
        EXPECT_EQ(editor->text(), c.kept);
        EXPECT_EQ(editor->dateText(), c.kept);
        EXPECT_EQ(messages.count(), c.refused ? 1 : 0);
    }
}

// A date that does not exist, is incomplete or lies outside the accepted
// years is refused with a message when the editor is left by Tab or Enter,
// and the date shown before the edit comes back.
TEST_F(DateEditTest, ImpossibleOrOutOfRangeDateIsRefusedWithAMessage)
{
    struct Case {
        const char* typed;
        Qt::Key ending;
        QString message; // empty: accepted
    };
    const Case cases[] = {
        {"31.02.2025", Qt::Key_Tab, DateEdit::impossibleDateText(QStringLiteral("31.02.2025"))},
        {"30022025", Qt::Key_Return, DateEdit::impossibleDateText(QStringLiteral("30.02.2025"))},
        {"12.03.20", Qt::Key_Tab, DateEdit::impossibleDateText(QStringLiteral("12.03.20"))},
        {"01.01.1800", Qt::Key_Tab, DateEdit::dateOutOfRangeText(QStringLiteral("01.01.1800"))},
        {"01012150", Qt::Key_Return, DateEdit::dateOutOfRangeText(QStringLiteral("01.01.2150"))},
        {"15.10.2025", Qt::Key_Tab, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        messages.clear();
        editor->setDateText(QStringLiteral("01.09.2024"));
        editor->setFocus();
        QSignalSpy changed(editor, &DateEdit::dateTextChanged);
        editor->selectAll();
        QTest::keyClicks(editor, QString::fromLatin1(c.typed));
        QTest::keyClick(editor, c.ending);
        QApplication::processEvents();
        if (c.message.isEmpty()) {
            EXPECT_EQ(messages.count(), 0);
            EXPECT_EQ(editor->dateText(), QStringLiteral("15.10.2025"));
            continue;
        }
        ASSERT_EQ(messages.count(), 1);
        EXPECT_EQ(messages.shown().front().text, c.message);
        EXPECT_EQ(messages.shown().front().kind, MsgKind::Warning);
        EXPECT_EQ(editor->text(), QStringLiteral("01.09.2024"));
        // Whoever listens ends with the date as it was.
        ASSERT_FALSE(changed.isEmpty());
        EXPECT_EQ(changed.last().at(0).toString(), QStringLiteral("01.09.2024"));
        other->setFocus();
    }
    // Emptying the editor is no mistake: the date is not required everywhere.
    messages.clear();
    editor->setFocus();
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Delete);
    leave();
    EXPECT_TRUE(editor->text().isEmpty());
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(DateEditTest, ChangesAreSignalledOncePerDate)
{
    QSignalSpy changed(editor, &DateEdit::dateTextChanged);
    QTest::keyClicks(editor, QStringLiteral("0109202"));
    EXPECT_EQ(changed.count(), 0);
    QTest::keyClick(editor, Qt::Key_4);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.takeFirst().at(0).toString(), QStringLiteral("01.09.2024"));

    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Delete);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.takeFirst().at(0).toString(), QString());
    EXPECT_TRUE(editor->text().isEmpty());
}

TEST_F(DateEditTest, StoredTextsShowAsDatesOrNothing)
{
    const std::pair<QString, QString> cases[] = {
        {"05.11.2023", "05.11.2023"}, {"5.11.2023", "05.11.2023"}, {"", ""}, {"2023-11-05", ""}, {"32.01.2024", ""},
    };
    for (const auto& [stored, shown] : cases) {
        editor->setDateText(QStringLiteral("01.01.2000"));
        editor->setDateText(stored);
        EXPECT_EQ(editor->text(), shown) << stored.toStdString();
        EXPECT_EQ(editor->dateText(), shown) << stored.toStdString();
    }
    editor->setDate(QDate(2024, 2, 29));
    EXPECT_EQ(editor->text(), QStringLiteral("29.02.2024"));
    editor->setDate(QDate());
    EXPECT_TRUE(editor->text().isEmpty());
}

TEST_F(DateEditTest, CalendarPicksADate)
{
    editor->setDateText(QStringLiteral("10.03.2024"));
    QTest::keyClick(editor, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(editor->calendarVisible());
    QCalendarWidget* calendar = editor->calendar();
    EXPECT_EQ(calendar->selectedDate(), QDate(2024, 3, 10));

    // A day to the right, then Enter.
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(editor->calendarVisible());
    EXPECT_EQ(editor->text(), QStringLiteral("11.03.2024"));

    // Opened from the arrow on an empty editor it starts at today; a click picks.
    editor->clear();
    const QList<QAction*> actions = editor->actions();
    ASSERT_FALSE(actions.isEmpty());
    actions.first()->trigger();
    ASSERT_TRUE(editor->calendarVisible());
    EXPECT_EQ(calendar->selectedDate(), QDate::currentDate());
    emit calendar->clicked(QDate(2025, 1, 31));
    EXPECT_EQ(editor->text(), QStringLiteral("31.01.2025"));
    EXPECT_FALSE(editor->calendarVisible());
}

TEST_F(DateEditTest, EscapeClosesTheCalendarWithoutAChange)
{
    editor->setDateText(QStringLiteral("10.03.2024"));
    QTest::keyClick(editor, Qt::Key_F4);
    ASSERT_TRUE(editor->calendarVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(editor->calendarVisible());
    EXPECT_EQ(editor->text(), QStringLiteral("10.03.2024"));
}
