#pragma once

#include <QObject>

class QWidget;

namespace limentor {

// Enter and Return press the focused button of a window, as Space does. A
// toolkit button answers Enter only inside a dialog; in the main window the
// keyboard user would otherwise have to know to use Space. Dialogs keep their
// own rule (Enter answers the default button).
class EnterPressesButtons : public QObject {
    Q_OBJECT
public:
    // Watches the key presses of the window's widgets; goes with the window.
    explicit EnterPressesButtons(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
};

} // namespace limentor
