/*
 * Builds the program's modal message dialog from a Message: an optional standard icon, a plain
 * text label and a centred row of buttons. m_answer starts as the cancel answer of the button set,
 * a click replaces it, and reject sets it back. execMessageBox builds the dialog on the stack,
 * centres it on the primary screen, runs it and returns the answer; installMessageBoxes makes it
 * the message handler.
 */
#include "MessageBox.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace limentor {

namespace {
QStyle::StandardPixmap iconFor(const Message& m, bool& hasIcon)
{
    hasIcon = true;
    // errorIcon takes precedence over the kind.
    if (m.errorIcon)
        return QStyle::SP_MessageBoxCritical;
    switch (m.kind) {
    case MsgKind::Warning: return QStyle::SP_MessageBoxWarning;
    case MsgKind::Error: return QStyle::SP_MessageBoxCritical;
    case MsgKind::Information: return QStyle::SP_MessageBoxInformation;
    case MsgKind::Confirmation: return QStyle::SP_MessageBoxQuestion;
    case MsgKind::Plain: break;
    }
    hasIcon = false;
    // For Plain, hasIcon is false and the value returned is not used.
    return QStyle::SP_MessageBoxInformation;
}
} // namespace

MessageBoxDialog::MessageBoxDialog(const Message& message, QWidget* parent)
    : QDialog(parent), m_message(message), m_answer(cancelAnswer(message.buttons))
{
    setObjectName(QStringLiteral("MessageBox"));
    setWindowTitle(message.title.isEmpty() ? kindTitle(message.kind) : message.title);
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* top = new QHBoxLayout;
    bool hasIcon = false;
    const QStyle::StandardPixmap sp = iconFor(message, hasIcon);
    if (hasIcon) {
        auto* icon = new QLabel(this);
        icon->setObjectName(QStringLiteral("icon"));
        const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        icon->setPixmap(style()->standardIcon(sp, nullptr, this).pixmap(size, size));
        icon->setAlignment(Qt::AlignTop);
        top->addWidget(icon);
    }
    // Line breaks written as "\r\n", as in the date messages, become "\n" for the label.
    auto* text = new QLabel(QString(message.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), this);
    text->setObjectName(QStringLiteral("text"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    // As wide as its longest line, within bounds: a list of one item a line
    // (blocks, files) stays a list instead of wrapping every item.
    int longest = 0;
    for (const QString& line : text->text().split(u'\n'))
        longest = qMax(longest, text->fontMetrics().horizontalAdvance(line));
    // A longest line of 500 pixels gives 502, one of 100 gives 280, one of 900 gives 640.
    text->setMinimumWidth(qBound(280, longest + 2, 640));
    text->setMaximumWidth(640);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    top->addWidget(text, 1);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    const Answer def = defaultAnswer(message);
    for (Answer a : buttonsOf(message.buttons)) {
        auto* b = new QPushButton(buttonCaption(a), this);
        // The mnemonic "&" is dropped from the object name.
        b->setObjectName(QStringLiteral("button_") + QString(buttonCaption(a)).remove(QLatin1Char('&')));
        b->setMinimumWidth(90);
        // With autoDefault off, a focused button does not take over the default role.
        b->setAutoDefault(false);
        if (a == def) {
            b->setDefault(true);
        }
        // Each button stores its own answer and closes the dialog as accepted.
        connect(b, &QPushButton::clicked, this, [this, a] {
            m_answer = a;
            done(QDialog::Accepted);
        });
        m_buttons.append({a, b});
        row->addWidget(b);
    }
    row->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addSpacing(8);
    layout->addLayout(row);
    // The dialog is sized to its contents and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The default button gets the focus; button returns null when the default answer has no
    // button.
    if (QPushButton* b = button(def))
        b->setFocus();
}

QPushButton* MessageBoxDialog::button(Answer a) const
{
    for (const auto& [answer, b] : m_buttons)
        if (answer == a)
            return b;
    return nullptr;
}

void MessageBoxDialog::reject()
{
    // Escape and the close box bring back the cancel answer even after an earlier value was set.
    m_answer = cancelAnswer(m_message.buttons);
    QDialog::reject();
}

Answer execMessageBox(const Message& message)
{
    // The active window becomes the parent; with none, the dialog has no parent.
    MessageBoxDialog box(message, QApplication::activeWindow());
    box.adjustSize();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Centred on the primary screen's available area after adjustSize has settled its size.
        box.move(area.center() - QPoint(box.width() / 2, box.height() / 2));
    }
    box.exec();
    return box.answer();
}

void installMessageBoxes() { setMessageHandler(execMessageBox); }

} // namespace limentor
