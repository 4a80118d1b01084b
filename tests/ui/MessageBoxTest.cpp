#include "ui/MessageBox.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace limentor;

namespace {
Message message(Buttons set)
{
    Message m;
    m.text = QStringLiteral("Файл этого педагога уже существует!\r\nПерезаписать его для дальнейшей работы?");
    m.kind = MsgKind::Warning;
    m.buttons = set;
    m.title = kindTitle(m.kind);
    return m;
}
} // namespace

TEST(MessageBox, ButtonsInOrderWithCaptions)
{
    MessageBoxDialog box(message(Buttons::YesNoCancel));
    QList<QPushButton*> buttons = box.findChildren<QPushButton*>();
    std::sort(buttons.begin(), buttons.end(), [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
    box.show();
    std::sort(buttons.begin(), buttons.end(), [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
    QStringList captions;
    for (QPushButton* b : buttons)
        captions << b->text();
    EXPECT_EQ(captions, (QStringList{QStringLiteral("&Да"), QStringLiteral("&Нет"), QStringLiteral("Отмена")}));
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Внимание"));
}

// Enter answers the default button, Escape and the close box the cancel role.
TEST(MessageBox, EnterEscapeAndCloseBoxForEachSet)
{
    struct Case {
        Buttons set;
        Answer enter, escape, closeBox;
    };
    const Case cases[] = {
        {Buttons::Ok, Answer::Ok, Answer::Ok, Answer::Ok},
        {Buttons::YesNo, Answer::Yes, Answer::No, Answer::No},
        {Buttons::YesNoCancel, Answer::Yes, Answer::Cancel, Answer::Cancel},
    };
    for (const Case& c : cases) {
        {
            MessageBoxDialog box(message(c.set));
            box.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &box, Qt::Key_Return);
            EXPECT_EQ(box.answer(), c.enter) << int(c.set);
            EXPECT_FALSE(box.isVisible());
        }
        {
            MessageBoxDialog box(message(c.set));
            box.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
            QTest::keyClick(&box, Qt::Key_Escape);
            EXPECT_EQ(box.answer(), c.escape) << int(c.set);
        }
        {
            MessageBoxDialog box(message(c.set));
            box.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
            box.close(); // the title bar's close box
            EXPECT_EQ(box.answer(), c.closeBox) << int(c.set);
        }
    }
}

TEST(MessageBox, ClickedButtonAnswers)
{
    MessageBoxDialog box(message(Buttons::YesNoCancel));
    box.show();
    QTest::mouseClick(box.button(Answer::No), Qt::LeftButton);
    EXPECT_EQ(box.answer(), Answer::No);
}
