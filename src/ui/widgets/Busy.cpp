/*
 * Ties the wait cursor and frozen views to a scope: each constructor pushes an override cursor and
 * each destructor pops it, and BusyViews also turns the views' updates off and back on. runBusy
 * holds a BusyViews around the work and turns a thrown exception into its return value, so the
 * cursor is restored before the caller reports the exception.
 */
#include "Busy.h"

#include <QApplication>
#include <QWidget>

namespace limentor {

BusyCursor::BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
BusyCursor::~BusyCursor() { QApplication::restoreOverrideCursor(); }

BusyViews::BusyViews(const QList<QWidget*>& views) : m_views(views)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (QWidget* v : m_views)
        v->setUpdatesEnabled(false);
}

BusyViews::~BusyViews()
{
    for (QWidget* v : m_views)
        v->setUpdatesEnabled(true);
    QApplication::restoreOverrideCursor();
}

std::exception_ptr runBusy(const std::function<void()>& work, const QList<QWidget*>& lockedViews)
{
    const BusyViews busy(lockedViews);
    try {
        work();
    } catch (...) {
        return std::current_exception();
    }
    // A null exception_ptr means the work finished without throwing.
    return nullptr;
}

bool repaintWhileCounting(int, int)
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return true;
}

} // namespace limentor
