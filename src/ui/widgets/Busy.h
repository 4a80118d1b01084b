#pragma once

#include <QList>

#include <exception>
#include <functional>

class QWidget;

namespace limentor {

// The busy cursor for the length of a scope, whatever way it is left.
struct BusyCursor {
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// The busy cursor and views locked against redrawing for the length of a
// scope, released whatever ends it.
class BusyViews {
public:
    explicit BusyViews(const QList<QWidget*>& views);
    ~BusyViews();
    BusyViews(const BusyViews&) = delete;
    BusyViews& operator=(const BusyViews&) = delete;

private:
    QList<QWidget*> m_views;
};

// Runs a long operation under the busy cursor, with the views locked, and
// releases both before anything else happens: what the operation throws is
// handed back, to be reported once the cursor is normal again (an error box
// under a busy cursor looks as if the program still worked).
std::exception_ptr runBusy(const std::function<void()>& work, const QList<QWidget*>& lockedViews = {});

// A count's progress hook for the window's thread: the window keeps
// repainting, the user's input waits for the count.
bool repaintWhileCounting(int done, int total);

} // namespace limentor
