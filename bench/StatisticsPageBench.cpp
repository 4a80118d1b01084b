// The statistics page with 2,000 registered teachers, as the user meets it:
// entering the page (a click on "Анализ"), a search typed into the teacher
// list letter by letter, and the count ("Показать" with every teacher
// ticked), on the real window, offscreen.
//
//   bench_statistics_page [FOLDER] [ROUNDS]
//
// FOLDER (default /tmp/limentor-stats-bench, shared with stats_runner_bench.sh)
// is generated once by make_program_folder.py with 2,000 teachers. Each of
// the ROUNDS rounds (default 5) does the three in turn. For each it prints
// the median time to idle and the longest block of the window thread: the
// longest time the event loop could not run (a 1 ms heartbeat timer on that
// thread stamps each time it gets to run). The first entry, which builds the
// page, is printed on its own too. Goal: no block longer than 0.2 s.

#include "Median.h"

#include "shell/Messages.h"
#include "statistics/SelectionList.h"
#include "ui/app/MainForm.h"
#include "ui/app/Translation.h"
#include "ui/statistics/StatisticsPage.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace limentor;
using limentor::bench::median;

namespace {

constexpr int Teachers = 2000;

// Stamps every run of the event loop of this thread: the gaps between
// stamps are the times the window could not answer.
class Heartbeat {
public:
    Heartbeat()
    {
        m_clock.start();
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_stamps.push_back(m_clock.nsecsElapsed()); });
        m_timer.start();
    }
    qint64 now() const { return m_clock.nsecsElapsed(); }
    // The longest gap, in ms, between from and to, the stamps between them included.
    double longestBlock(qint64 from, qint64 to) const
    {
        qint64 last = from, longest = 0;
        for (qint64 s : m_stamps) {
            if (s <= from || s >= to)
                continue;
            longest = std::max(longest, s - last);
            last = s;
        }
        return double(std::max(longest, to - last)) / 1e6;
    }

private:
    QElapsedTimer m_clock;
    QTimer m_timer;
    std::vector<qint64> m_stamps;
};

// The event loop runs a while: what the action left to do (repaints, the
// layout) is done, and the heartbeat goes on.
void settle()
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 60)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct Measure {
    std::vector<double> time;
    std::vector<double> block;
};

template <typename Action>
void measure(Heartbeat& beat, Measure& m, Action action)
{
    settle();
    const qint64 from = beat.now();
    action();
    const qint64 acted = beat.now();
    settle();
    const qint64 to = beat.now();
    m.time.push_back(double(acted - from) / 1e6);
    m.block.push_back(beat.longestBlock(from, to));
}

void print(const char* what, const Measure& m)
{
    const double longest = *std::max_element(m.block.begin(), m.block.end());
    std::printf("%-28s median %8.1f ms; longest block: median %6.1f ms, worst %6.1f ms (goal <= 200): %s\n", what,
                median(m.time), median(m.block), longest, longest <= 200 ? "met" : "NOT MET");
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    applyRussianRegionalSettings(app);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/limentor-stats-bench");
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;

    const QString marker = QDir(folder).filePath(QStringLiteral(".generated-%1").arg(Teachers));
    if (!QFileInfo::exists(marker)) {
        std::printf("generating %d teachers in %s ...\n", Teachers, qPrintable(folder));
        QDir(folder).removeRecursively();
        const int code = QProcess::execute(QStringLiteral(LIMENTOR_PYTHON),
                                           {QStringLiteral(LIMENTOR_BENCH_GENERATOR), folder, QStringLiteral("--teachers"),
                                            QString::number(Teachers)});
        if (code != 0) {
            std::fprintf(stderr, "the program folder generator failed (%d)\n", code);
            return 2;
        }
        QFile(marker).open(QIODevice::WriteOnly);
    }

    QStringList messages;
    setMessageHandler([&](const Message& m) {
        messages.append(m.text);
        return Answer::Ok;
    });

    TMainForm form(folder);
    form.resize(1366, 768);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) {
        std::fprintf(stderr, "the window was not shown\n");
        return 2;
    }
    auto* enter = form.findChild<QPushButton*>(QStringLiteral("BAnaliz"));
    if (!enter) {
        std::fprintf(stderr, "the information page lacks BAnaliz\n");
        return 2;
    }

    Heartbeat beat;
    Measure entering, search, count;
    for (int round = 0; round < rounds; ++round) {
        form.BBackClick(form.BBack1);
        measure(beat, entering, [&] { QTest::mouseClick(enter, Qt::LeftButton); });
        StatisticsPage* page = form.statistics();
        if (page->selection().count() != Teachers || !messages.isEmpty()) {
            std::fprintf(stderr, "the page lists %d teachers; messages: %s\n", page->selection().count(),
                         qPrintable(messages.join(QStringLiteral(" | "))));
            return 1;
        }
        // A surname typed letter by letter, then taken back.
        const QString typed = QStringLiteral("Смирн");
        for (const QChar c : typed) {
            measure(beat, search, [&] {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
                QApplication::sendEvent(page->ed_analiz_search, &press);
            });
        }
        for (int i = 0; i < typed.size(); ++i)
            measure(beat, search, [&] { QTest::keyClick(page->ed_analiz_search, Qt::Key_Backspace); });
        measure(beat, count, [&] { QTest::mouseClick(page->BAnaliz_run, Qt::LeftButton); });
        if (!page->shownState() || page->shownState()->teachers != Teachers || !messages.isEmpty()) {
            std::fprintf(stderr, "the count did not count every teacher; messages: %s\n",
                         qPrintable(messages.join(QStringLiteral(" | "))));
            return 1;
        }
    }

    QFile loadavg(QStringLiteral("/proc/loadavg"));
    const QByteArray load = loadavg.open(QIODevice::ReadOnly) ? loadavg.readLine().trimmed() : QByteArray("?");
    std::printf("machine: %d cores, load average %s; %d teachers, %d rounds\n", QThread::idealThreadCount(),
                load.constData(), Teachers, rounds);
    // The first entry builds the page (and loads the charts module); the
    // later ones find it built.
    std::printf("%-28s %8.1f ms; longest block %6.1f ms\n", "the first entry:", entering.time.front(),
                entering.block.front());
    print("entering the page:", entering);
    print("a key typed into the search:", search);
    print("the count (Показать):", count);
    return 0;
}
