#include "data/DataError.h"
#include "shell/Messages.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace limentor;

TEST(MessageKinds, TitlesByKind)
{
    EXPECT_EQ(kindTitle(MsgKind::Warning), QStringLiteral("Внимание"));
    EXPECT_EQ(kindTitle(MsgKind::Error), QStringLiteral("Ошибка"));
    EXPECT_EQ(kindTitle(MsgKind::Information), QStringLiteral("Информация"));
    EXPECT_EQ(kindTitle(MsgKind::Confirmation), QStringLiteral("Подтверждение"));
    EXPECT_EQ(kindTitle(MsgKind::Plain), QStringLiteral("Лиментор"));
}

TEST(MessageButtons, OrderDefaultAndCancelRoles)
{
    struct Case {
        Buttons set;
        QList<Answer> order;
        Answer enter;
        Answer escape;
    };
    const Case cases[] = {
        {Buttons::Ok, {Answer::Ok}, Answer::Ok, Answer::Ok},
        {Buttons::YesNo, {Answer::Yes, Answer::No}, Answer::Yes, Answer::No},
        {Buttons::YesNoCancel, {Answer::Yes, Answer::No, Answer::Cancel}, Answer::Yes, Answer::Cancel},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(buttonsOf(c.set), c.order);
        EXPECT_EQ(defaultAnswer(c.set), c.enter);
        EXPECT_EQ(cancelAnswer(c.set), c.escape);
    }
    EXPECT_EQ(buttonCaption(Answer::Yes), QStringLiteral("&Да"));
    EXPECT_EQ(buttonCaption(Answer::No), QStringLiteral("&Нет"));
    EXPECT_EQ(buttonCaption(Answer::Ok), QStringLiteral("OK"));
    EXPECT_EQ(buttonCaption(Answer::Cancel), QStringLiteral("Отмена"));
}

TEST(StringTable, ExactLookupOnly)
{
    EXPECT_EQ(LoadLangString(35, 1049), QStringLiteral("Данные были отредактированы, сохранить эти изменения?"));
    EXPECT_TRUE(LoadLangString(68, 1049).isEmpty());
    EXPECT_TRUE(LoadLangString(35, 1050).isEmpty());
    EXPECT_TRUE(LoadLangString(35, 1033).isEmpty());
}

TEST(GeneralErrorReport, FullStopRuleAndTitle)
{
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Ошибка разбора"), QStringLiteral("Ошибка разбора.")},
        {QStringLiteral("Уже с точкой."), QStringLiteral("Уже с точкой.")},
        {QStringLiteral("Скобка)"), QStringLiteral("Скобка)")}, // ")" has a lower code than "."
        {QStringLiteral("строка 5"), QStringLiteral("строка 5.")},
        {QString(), QString()},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(withFullStop(in), out) << in.toStdString();

    test::ScriptedMessages messages;
    guarded([] { throw DataError(DataError::Kind::NotInteger, QStringLiteral("\"x\" не является целым числом")); });
    ASSERT_EQ(messages.count(), 1);
    const Message& m = messages.shown().front();
    EXPECT_EQ(m.title, QStringLiteral("Лиментор"));
    EXPECT_TRUE(m.errorIcon);
    EXPECT_EQ(m.buttons, Buttons::Ok);
    EXPECT_EQ(m.text, QStringLiteral("\"x\" не является целым числом."));
}

TEST(MessageHandler, ScriptedAnswersAndCancelWhenUnscripted)
{
    test::ScriptedMessages messages;
    messages.answer(Answer::No);
    EXPECT_EQ(showMessage(QStringLiteral("?"), MsgKind::Confirmation, Buttons::YesNoCancel), Answer::No);
    EXPECT_EQ(showMessage(QStringLiteral("?"), MsgKind::Confirmation, Buttons::YesNoCancel), Answer::Cancel);
    EXPECT_EQ(messages.shown().at(0).title, QStringLiteral("Подтверждение"));
}
