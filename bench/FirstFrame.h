#pragma once
// Reports, for the start-up benchmark, the moment a program's window has
// shown its first frame: the first expose of a top-level window has been
// handled, which paints the whole window. It prints the time on the
// monotonic clock in nanoseconds, then the window's width and height, and
// ends the process at once, so that nothing after the first frame (work done
// just after the window is shown, the teardown) is counted. The moments a
// probe marked on the way (main() entered, the application object made, the
// window built) follow, for the split of the time.

#include <QCoreApplication>
#include <QEvent>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace limentor::bench {

inline long long monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// The moments of a start: main() entered, the application made, the window built.
enum class Moment { Main, Application, Built, Count };
inline long long moments[int(Moment::Count)] = {};
inline void mark(Moment m) { moments[int(m)] = monotonicNs(); }

class FirstFrame : public QObject {
public:
    FirstFrame() { QCoreApplication::instance()->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Expose || m_inside)
            return false;
        auto* window = qobject_cast<QWindow*>(watched);
        if (!window || window->parent())
            return false;
        // The window handles its expose (and paints) here, then the time is taken.
        m_inside = true;
        static_cast<QObject*>(window)->event(event);
        m_inside = false;
        if (!window->isExposed())
            return true;
        std::printf("%lld %d %d %lld %lld %lld\n", monotonicNs(), window->width(), window->height(),
                    moments[int(Moment::Main)], moments[int(Moment::Application)], moments[int(Moment::Built)]);
        std::fflush(stdout);
        std::_Exit(0);
    }

private:
    bool m_inside = false;
};

} // namespace limentor::bench
