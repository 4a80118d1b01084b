#pragma once

#include "shell/Messages.h"

#include <QDialog>

class QPushButton;

namespace limentor {

// The program's one modal message box. Buttons stand in the fixed order
// Yes, No, OK, Cancel whatever the desktop's own button order is, so the
// box is built here rather than with QMessageBox.
class MessageBoxDialog : public QDialog {
    Q_OBJECT
public:
    explicit MessageBoxDialog(const Message& message, QWidget* parent = nullptr);

    Answer answer() const { return m_answer; }
    QPushButton* button(Answer a) const;

    void reject() override; // Escape and the close box

private:
    Message m_message;
    Answer m_answer;
    QList<QPair<Answer, QPushButton*>> m_buttons;
};

// Shows the box modally, centred on the screen, and returns the answer.
Answer execMessageBox(const Message& message);

// Installs execMessageBox as the program's message handler.
void installMessageBoxes();

} // namespace limentor
