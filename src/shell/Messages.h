#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace limentor {

enum class MsgKind { Warning, Error, Information, Confirmation, Plain };
enum class Buttons { Ok, YesNo, YesNoCancel };
enum class Answer { Yes, No, Ok, Cancel };

// The application title, shown on the window and on plain boxes.
QString applicationTitle();

QString kindTitle(MsgKind kind);
// The buttons of a set, left to right.
QList<Answer> buttonsOf(Buttons set);
QString buttonCaption(Answer button);
// The button that answers Enter and has the focus at first.
Answer defaultAnswer(Buttons set);
// The answer given by Escape and by closing the box from its title bar.
Answer cancelAnswer(Buttons set);

struct Message {
    QString text;
    MsgKind kind = MsgKind::Plain;
    Buttons buttons = Buttons::Ok;
    QString title;       // the kind's title unless overridden
    bool errorIcon = false; // the general error report: application title with the error icon
    // The button that answers Enter, when not the set's usual one: a question
    // whose "Да" would throw away the user's work defaults to "Нет".
    std::optional<Answer> defaultButton;
    // The file a fixed message is about ("Не удалось найти файл педагога!"),
    // kept beside its text: the box shows the text as it always reads, the
    // command-line runner names the file.
    QString file;
};

// The box's default button: its own choice when the set has that button,
// else the set's.
Answer defaultAnswer(const Message& message);

// Every message of the program goes through one replaceable handler: the
// window installs the real modal box, tests install scripted answers.
using MessageHandler = std::function<Answer(const Message&)>;
MessageHandler setMessageHandler(MessageHandler handler); // returns the previous one

Answer showMessage(const QString& text, MsgKind kind, Buttons buttons = Buttons::Ok);
// The same with a default button other than the set's.
Answer showMessage(const QString& text, MsgKind kind, Buttons buttons, Answer defaultButton);

// A message with an OK button about one file (see Message::file).
Answer showFileMessage(const QString& text, const QString& file, MsgKind kind);

// The general error report: title "Лиментор", error icon, OK; a full stop is
// appended when the text's last character has a higher code than ".".
QString withFullStop(const QString& text);
void reportError(const QString& text);

// Runs an event handler so that a failure in it never ends the program:
// anything thrown is shown through the general error report.
void guarded(const std::function<void()>& handler);

// The string table: exact lookup by id and language, empty when absent.
QString LoadLangString(int id, int language);

} // namespace limentor
