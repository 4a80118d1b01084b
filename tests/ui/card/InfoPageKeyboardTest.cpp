// The information page from the keyboard alone: where the focus starts, the
// order Tab takes, and Enter on a focused button.

#include "fixtures/InfoPageFixture.h"

#include <QApplication>
#include <QDate>
#include <QFileInfo>

using namespace limentor;
using namespace limentor::test;

namespace {

class InfoPageKeyboard : public InfoPageFixture {
protected:
    void SetUp() override
    {
        InfoPageFixture::SetUp();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    static QString focused()
    {
        QWidget* w = QApplication::focusWidget();
        return w ? w->objectName() : QString();
    }
    // A key where the focus is, then the event loop, as between two keystrokes.
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        QApplication::processEvents();
    }
    static void typeHere(const QString& text) { keys(QApplication::focusWidget(), text); }
};

} // namespace

// A new user fills the page from top to bottom with Tab between the fields,
// ticks the consent with Space, and the next Tab lands on "НАЧАЛО", which
// Enter presses. The ring then goes on to the other buttons of the page.
TEST_F(InfoPageKeyboard, TabFollowsThePageAndEnterStartsTheInterview)
{
    EXPECT_EQ(focused(), QStringLiteral("lastname"));
    typeHere(QStringLiteral("Петрова"));
    press(Qt::Key_Tab);
    typeHere(QStringLiteral("Анна"));
    press(Qt::Key_Tab);
    typeHere(QStringLiteral("Сергеевна"));
    press(Qt::Key_Tab);
    EXPECT_EQ(focused(), QStringLiteral("discipline"));
    press(Qt::Key_Down);
    press(Qt::Key_Tab);
    EXPECT_EQ(focused(), QStringLiteral("dt_now"));
    typeHere(QStringLiteral("01092025"));
    for (const char* name : {"BNow_dt_now", "dt_next", "number_school"}) {
        press(Qt::Key_Tab);
        EXPECT_EQ(focused(), QString::fromLatin1(name));
    }
    typeHere(QStringLiteral("17"));
    press(Qt::Key_Tab);
    EXPECT_EQ(focused(), QStringLiteral("areaname"));
    for (const char* name : {"telephone", "email", "personal_data"}) {
        press(Qt::Key_Tab);
        EXPECT_EQ(focused(), QString::fromLatin1(name));
    }
    press(Qt::Key_Space);
    EXPECT_TRUE(consent()->isChecked());
    ASSERT_TRUE(button("BNext")->isEnabled());

    // Once round the page: the start button first, the others after it.
    QStringList ring;
    for (int i = 0; i < 6; ++i) {
        press(Qt::Key_Tab);
        ring << focused();
    }
    EXPECT_EQ(ring, (QStringList{"BNext", "BOpen", "BAnaliz", "BNew", "BCancel2", "lastname"}));

    for (int i = 0; i < 30 && focused() != QStringLiteral("BNext"); ++i)
        press(Qt::Key_Tab);
    ASSERT_EQ(focused(), QStringLiteral("BNext"));
    press(Qt::Key_Return);
    EXPECT_TRUE(QFileInfo::exists(folder.file(QStringLiteral("Петрова_А_С.xml"))));
    EXPECT_EQ(form->currentPage(), Page::Questions);
    EXPECT_EQ(messages.count(), 0) << messages.texts().join('|').toStdString();
    // The interview goes on from its first indicator.
    EXPECT_EQ(focused(), QStringLiteral("grid_ques"));
}

// Enter, Return and the keypad's Enter press whatever button has the focus,
// as Space does; a key held down presses once.
TEST_F(InfoPageKeyboard, EnterPressesTheFocusedButton)
{
    struct Case {
        const char* button;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Case cases[] = {
        {"BNow_dt_now", Qt::Key_Return, Qt::NoModifier},
        {"BNow_dt_now", Qt::Key_Enter, Qt::KeypadModifier},
        {"BNew", Qt::Key_Enter, Qt::KeypadModifier},
        {"BNew", Qt::Key_Return, Qt::NoModifier},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " " + std::to_string(c.key));
        date("dt_now")->setDateText(QStringLiteral("01.01.2020"));
        edit("lastname")->setText(QStringLiteral("Петрова"));
        QPushButton* target = form->findChild<QPushButton*>(QString::fromLatin1(c.button));
        ASSERT_TRUE(target);
        int clicks = 0;
        const QMetaObject::Connection counted = QObject::connect(target, &QPushButton::clicked, [&] { ++clicks; });
        target->setFocus(Qt::TabFocusReason);
        press(c.key, c.modifiers);
        QTest::keyEvent(QTest::Press, target, c.key, c.modifiers); // held down: the repeat
        QKeyEvent repeat(QEvent::KeyPress, c.key, c.modifiers, QString(), true);
        QApplication::sendEvent(target, &repeat);
        QObject::disconnect(counted);
        EXPECT_EQ(clicks, 2); // the click and the first press of the held key; not the repeat
        if (target == button("BNow_dt_now"))
            EXPECT_EQ(date("dt_now")->date(), QDate::currentDate());
        else
            EXPECT_TRUE(edit("lastname")->text().isEmpty());
    }
}
