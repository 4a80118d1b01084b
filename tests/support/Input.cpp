#include "Input.h"

#include <QPointer>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

namespace limentor::test {

namespace {

// Tells whether a wheel event went all the way up to the top-level widget,
// which is where it ends when nothing below took it.
class ReachedWindow : public QObject {
public:
    explicit ReachedWindow(QWidget* window) : m_window(window) { qApp->installEventFilter(this); }
    ~ReachedWindow() override { qApp->removeEventFilter(this); }
    bool reached = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Wheel && watched == m_window)
            reached = true;
        return false;
    }

private:
    QPointer<QWidget> m_window;
};

} // namespace

bool turnWheel(QWidget* widget, QPoint pos, int notches)
{
    QWidget* window = widget->window();
    QWindow* handle = window->windowHandle();
    if (!handle)
        return false;
    const QPoint global = widget->mapToGlobal(pos);
    ReachedWindow watch(window);
    QWindowSystemInterface::handleWheelEvent(handle, handle->mapFromGlobal(QPointF(global)), QPointF(global), QPoint(),
                                             QPoint(0, 120 * notches));
    QWindowSystemInterface::flushWindowSystemEvents();
    return !watch.reached;
}

} // namespace limentor::test
