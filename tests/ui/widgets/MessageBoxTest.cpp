#include "support/Input.h"
#include "ui/widgets/MessageBox.h"

#include <QLabel>

#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <string>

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

// A question whose "Да" throws work away names "Нет" as its default: Enter
// answers No, and "Нет" has the focus; a default the set lacks is ignored.
TEST(MessageBox, ABoxMayNameItsOwnDefaultButton)
{
    Message m = message(Buttons::YesNo);
    m.defaultButton = Answer::No;
    MessageBoxDialog box(m);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    EXPECT_TRUE(box.button(Answer::No)->isDefault());
    EXPECT_FALSE(box.button(Answer::Yes)->isDefault());
    ASSERT_EQ(QApplication::focusWidget(), box.button(Answer::No));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(box.answer(), Answer::No);

    Message ok = message(Buttons::Ok);
    ok.defaultButton = Answer::No;
    EXPECT_EQ(defaultAnswer(ok), Answer::Ok);
}

// A list of one item a line stays a list: the box is as wide as its
// longest line, so that no item wraps.
TEST(MessageBox, AListKeepsOneItemALine)
{
    Message m = message(Buttons::YesNo);
    m.text = QStringLiteral("Не выбрана оценка педагога в блоках:\r\n"
                            "– 1. Проектирование и реализация образовательного процесса по предмету\r\n"
                            "– 4. Оценивание образовательных результатов обучающихся\r\n"
                            "Уверены, что хотите закончить?");
    MessageBoxDialog box(m);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    auto* text = box.findChild<QLabel*>(QStringLiteral("text"));
    ASSERT_TRUE(text);
    EXPECT_EQ(test::inkBands(text->grab().toImage(), text->rect()), 4);
}

TEST(MessageBox, ClickedButtonAnswers)
{
    MessageBoxDialog box(message(Buttons::YesNoCancel));
    box.show();
    QTest::mouseClick(box.button(Answer::No), Qt::LeftButton);
    EXPECT_EQ(box.answer(), Answer::No);
}

// On a real display every box carries exactly the title of its kind, and the
// main window the application title: the windowing system is given nothing
// to append ("Внимание — Лиментор").
TEST(MessageBox, TitlesOnARealDisplay)
{
    const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    const QString xprop = QStandardPaths::findExecutable(QStringLiteral("xprop"));
    if (xvfbRun.isEmpty() || xprop.isEmpty()) {
        if (qEnvironmentVariableIsSet("CI"))
            FAIL() << "xvfb-run and xprop are needed (Debian packages xvfb and x11-utils)";
        GTEST_SKIP() << "xvfb-run or xprop is not installed";
    }
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // The desktop libraries a real display brings keep memory to the end.
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    probe.setProcessEnvironment(env);
    probe.start(xvfbRun, {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1280x1024x24"),
                          QStringLiteral(LIMENTOR_TITLE_PROBE)});
    ASSERT_TRUE(probe.waitForFinished(180000));
    ASSERT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();

    std::map<std::string, std::string> titles; // UTF-8, readable in a failure message
    for (const QString& line : QString::fromUtf8(probe.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(u'\t');
        if (parts.size() == 2)
            titles[parts[0].toStdString()] = parts[1].toStdString();
    }
    const std::map<std::string, std::string> expected{
        {"main", "Лиментор"},          {"warning", "Внимание"},   {"error", "Ошибка"},
        {"information", "Информация"}, {"confirmation", "Подтверждение"}, {"plain", "Лиментор"},
        {"general error", "Лиментор"},
    };
    EXPECT_EQ(titles, expected) << probe.readAllStandardError().toStdString();
}
