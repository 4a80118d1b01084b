#include "ComboBox.h"

#include <QHelpEvent>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QToolTip>
#include <QWheelEvent>

namespace limentor {

ComboBox::ComboBox(QWidget* parent) : QComboBox(parent)
{
    // A combo box takes the focus from the wheel by default, which would let
    // a wheel passing over it change the choice at once.
    setFocusPolicy(Qt::StrongFocus);
}

QString ComboBox::shownText() const { return currentText(); }

QRect ComboBox::textRect() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
}

QString ComboBox::drawnText() const
{
    const QString text = shownText();
    // The style draws the label one pixel in from each side of the field.
    const int room = textRect().width() - 2;
    return fontMetrics().elidedText(text, Qt::ElideRight, qMax(room, 0));
}

bool ComboBox::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (isTextCut())
            QToolTip::showText(help->globalPos(), shownText(), this, rect());
        else
            QToolTip::hideText();
        return true;
    }
    return QComboBox::event(event);
}

void ComboBox::paintEvent(QPaintEvent* event)
{
    if (isEditable()) { // the line editor shows the text
        QComboBox::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    option.currentText = drawnText();
    if (shownText() != currentText())
        option.currentIcon = QIcon();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void ComboBox::wheelEvent(QWheelEvent* event)
{
    if (!hasFocus()) {
        event->ignore(); // goes on to the parent
        return;
    }
    QComboBox::wheelEvent(event);
}

} // namespace limentor
