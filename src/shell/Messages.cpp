#include "Messages.h"

#include "data/DataError.h"

#include <QHash>

#include <exception>

namespace limentor {

QString applicationTitle() { return QStringLiteral("Лиментор"); }

QString kindTitle(MsgKind kind)
{
    switch (kind) {
    case MsgKind::Warning: return QStringLiteral("Внимание");
    case MsgKind::Error: return QStringLiteral("Ошибка");
    case MsgKind::Information: return QStringLiteral("Информация");
    case MsgKind::Confirmation: return QStringLiteral("Подтверждение");
    case MsgKind::Plain: break;
    }
    return applicationTitle();
}

QList<Answer> buttonsOf(Buttons set)
{
    switch (set) {
    case Buttons::Ok: return {Answer::Ok};
    case Buttons::YesNo: return {Answer::Yes, Answer::No};
    case Buttons::YesNoCancel: return {Answer::Yes, Answer::No, Answer::Cancel};
    }
    return {Answer::Ok};
}

QString buttonCaption(Answer button)
{
    switch (button) {
    case Answer::Yes: return QStringLiteral("&Да");
    case Answer::No: return QStringLiteral("&Нет");
    case Answer::Ok: return QStringLiteral("OK");
    case Answer::Cancel: return QStringLiteral("Отмена");
    }
    return {};
}

Answer defaultAnswer(Buttons set)
{
    const QList<Answer> buttons = buttonsOf(set);
    return buttons.contains(Answer::Ok) ? Answer::Ok : Answer::Yes;
}

Answer defaultAnswer(const Message& message)
{
    if (message.defaultButton && buttonsOf(message.buttons).contains(*message.defaultButton))
        return *message.defaultButton;
    return defaultAnswer(message.buttons);
}

Answer cancelAnswer(Buttons set)
{
    const QList<Answer> buttons = buttonsOf(set);
    if (buttons.contains(Answer::Cancel))
        return Answer::Cancel;
    if (buttons.contains(Answer::No))
        return Answer::No;
    return Answer::Ok;
}

namespace {
MessageHandler& currentHandler()
{
    static MessageHandler handler;
    return handler;
}
} // namespace

MessageHandler setMessageHandler(MessageHandler handler)
{
    MessageHandler previous = std::move(currentHandler());
    currentHandler() = std::move(handler);
    return previous;
}

static Answer dispatch(const Message& message)
{
    if (currentHandler())
        return currentHandler()(message);
    // Without a box to show (no window yet), a question takes its cancel answer.
    return cancelAnswer(message.buttons);
}

static Message messageOf(const QString& text, MsgKind kind, Buttons buttons)
{
    Message m;
    m.text = text;
    m.kind = kind;
    m.buttons = buttons;
    m.title = kindTitle(kind);
    return m;
}

Answer showMessage(const QString& text, MsgKind kind, Buttons buttons) { return dispatch(messageOf(text, kind, buttons)); }

Answer showMessage(const QString& text, MsgKind kind, Buttons buttons, Answer defaultButton)
{
    Message m = messageOf(text, kind, buttons);
    m.defaultButton = defaultButton;
    return dispatch(m);
}

Answer showFileMessage(const QString& text, const QString& file, MsgKind kind)
{
    Message m = messageOf(text, kind, Buttons::Ok);
    m.file = file;
    return dispatch(m);
}

QString withFullStop(const QString& text)
{
    if (!text.isEmpty() && text.back().unicode() > u'.')
        return text + QLatin1Char('.');
    return text;
}

void reportError(const QString& text)
{
    Message m;
    m.text = withFullStop(text);
    m.kind = MsgKind::Error;
    m.buttons = Buttons::Ok;
    m.title = applicationTitle();
    m.errorIcon = true;
    dispatch(m);
}

void guarded(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const DataError& e) {
        reportError(e.message());
    } catch (const std::exception& e) {
        reportError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        reportError(QStringLiteral("Неизвестная ошибка"));
    }
}

QString LoadLangString(int id, int language)
{
    // Only the Russian texts that the program requests are carried.
    static const QHash<quint64, QString> table = {
        {(quint64(1049) << 32) | 35, QStringLiteral("Данные были отредактированы, сохранить эти изменения?")},
    };
    return table.value((quint64(quint32(language)) << 32) | quint32(id));
}

} // namespace limentor
