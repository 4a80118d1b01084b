#include "support/TestSupport.h"
#include "ui/DateEdit.h"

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
    };
    const Case cases[] = {
        {"12032024", "12.03.2024", "12.03.2024", "12.03.2024"},
        {"12.03.2024", "12.03.2024", "12.03.2024", "12.03.2024"},
        {"1.9.2024", "1.9.2024", "01.09.2024", "01.09.2024"},
        {"29022024", "29.02.2024", "29.02.2024", "29.02.2024"},
        {"31022024", "31.02.2024", "", ""},
        {"12.03", "12.03", "", ""},
        {"ab12x.y03", "12.03", "", ""},
        {"12..03", "12.03", "", ""},
        {"120320245", "12.03.2024", "12.03.2024", "12.03.2024"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.toStdString());
        editor->clear();
        editor->setFocus();
        QTest::keyClicks(editor, c.keys);
        EXPECT_EQ(editor->text(), c.whileTyping);
        EXPECT_EQ(editor->dateText(), c.dateText);
        other->setFocus();
        EXPECT_EQ(editor->text(), c.kept);
        EXPECT_EQ(editor->dateText(), c.kept);
    }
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
