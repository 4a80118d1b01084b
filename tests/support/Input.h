#pragma once

// Mouse, wheel and keyboard as a user's hand produces them: presses and
// releases where the pointer is, the release of a click that opened a list
// landing on the list, the wheel's notches delivered as the windowing system
// delivers them (so that an ignored one goes on to the parent), and double
// clicks as the four events they are.

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QTest>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

namespace limentor::test {

// One or more notches of the wheel over a widget (positive: away from the
// user), delivered through its window as the windowing system delivers them:
// spontaneous, so that the toolkit gives the focus by wheel where a widget
// asks for it, and passed on to the parents while ignored. Returns whether
// the widget or one of its parents below the window took them.
bool turnWheel(QWidget* widget, QPoint pos, int notches);

// The widget under a global point: the open pop-up's child when a pop-up
// is open (it takes all mouse input then), else the widget at that point
// among the given window's children.
inline QWidget* receiverAt(QWidget* window, QPoint global)
{
    if (QWidget* popup = QApplication::activePopupWidget()) {
        QWidget* child = popup->childAt(popup->mapFromGlobal(global));
        return child ? child : popup;
    }
    QWidget* child = window->childAt(window->mapFromGlobal(global));
    return child ? child : window;
}

// A press on a widget and the release at the same screen point, delivered
// to whatever lies there once the press has been handled: a list opened by
// the press gets the release. slowMs holds the button down that long, and
// moveTo (global) drags the pointer there before letting go.
inline void clickWhere(QWidget* widget, QPoint pos, int slowMs = 0, QPoint moveTo = {})
{
    const QPoint global = widget->mapToGlobal(pos);
    QTest::mousePress(widget, Qt::LeftButton, {}, pos);
    QApplication::processEvents();
    if (slowMs > 0)
        QTest::qWait(slowMs);
    QPoint at = global;
    if (!moveTo.isNull()) {
        at = moveTo;
        QWidget* over = receiverAt(widget->window(), at);
        QMouseEvent move(QEvent::MouseMove, QPointF(over->mapFromGlobal(at)), QPointF(at), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QSpontaneKeyEvent::setSpontaneous(&move);
        QApplication::sendEvent(over, &move);
    }
    QWidget* target = receiverAt(widget->window(), at);
    QTest::mouseRelease(target, Qt::LeftButton, {}, target->mapFromGlobal(at));
    QApplication::processEvents(); // as between any two things a user does
}

// A click on an item of an item view (an open list included), at the middle
// of its rectangle.
inline void clickItem(QAbstractItemView* view, int row, int column = 0)
{
    const QRect r = view->visualRect(view->model()->index(row, column));
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, r.center());
    QApplication::processEvents();
}

// A double click: press, release, then the second press, which arrives as a
// press followed by a double-click event, and its release.
inline void doubleClick(QWidget* widget, QPoint pos)
{
    QTest::mousePress(widget, Qt::LeftButton, {}, pos);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, pos);
    QTest::mousePress(widget, Qt::LeftButton, {}, pos, 10);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, pos, 10);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, pos, 10);
    QApplication::processEvents();
}

// Where typed keys go now: an open pop-up takes the keyboard (its focused
// child), otherwise the widget with the focus.
inline QWidget* keyboardTarget()
{
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup->focusWidget() ? popup->focusWidget() : popup;
    QWidget* w = QApplication::focusWidget();
    return w ? w : QApplication::activeWindow();
}

// Bands of pixel rows that hold "ink" (pixels much darker than the area's
// lightest one) inside a rectangle of a picture: the text lines drawn there.
inline int inkBands(const QImage& picture, const QRect& area)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const QRect r = area.intersected(image.rect());
    int lightest = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            lightest = std::max(lightest, qGray(image.pixel(x, y)));
    int bands = 0;
    bool inBand = false;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        bool ink = false;
        for (int x = r.left(); x <= r.right() && !ink; ++x)
            ink = qGray(image.pixel(x, y)) < lightest - 100;
        if (ink && !inBand)
            ++bands;
        inBand = ink;
    }
    return bands;
}

} // namespace limentor::test
