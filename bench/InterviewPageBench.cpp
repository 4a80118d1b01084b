// A block change as the user makes it: a mouse click on "Далее" (BQues_next)
// on the real interview page, offscreen, timed until the next block is drawn
// and the event loop is idle. The teacher file is the generated one of 30
// interviews over a 40-block methodology (about 1.45 MB).
//
// In the same run, interleaved with the clicks so that both see the same
// machine, it times the parse floor: `xmllint --noout` on the same file (the
// goal's yardstick), and libxml2 parsing the file in this process (the same
// parse without starting a program).
//
//   bench_interview_page [ROUNDS]
//
// Each round enters the interview at block 1 and clicks through to block 40;
// even rounds leave every block untouched, odd rounds choose an assessment
// on each block first (the record is rewritten). Prints the medians and the
// ratio of the median click to the xmllint floor. Goal: at most 1.

#include "Median.h"

#include "BenchTeacherFile.h"
#include "shell/Messages.h"
#include "ui/app/MainForm.h"
#include "ui/app/Translation.h"
#include "ui/interview/InterviewPage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <libxml/parser.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace limentor;
using namespace limentor::bench;

namespace {

// Until nothing is left to do: the click's handler has run, and the repaint
// it asked for has been drawn.
void settle()
{
    QEventLoop loop;
    while (loop.processEvents(QEventLoop::AllEvents)) {
    }
}

double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    applyRussianRegionalSettings(app);
    const int rounds = argc > 1 ? qMax(2, atoi(argv[1])) : 6;

    QStringList messages;
    setMessageHandler([&](const Message& m) {
        messages.append(m.text);
        return Answer::Ok;
    });

    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (xmllint.isEmpty()) {
        std::fprintf(stderr, "xmllint is not installed (Debian package libxml2-utils)\n");
        return 2;
    }

    QTemporaryDir dir;
    const QString path = writeTeacherFile(dir.path());
    const QByteArray nativePath = QFile::encodeName(path);

    TMainForm form(dir.path());
    form.resize(1120, 820);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) {
        std::fprintf(stderr, "the window was not shown\n");
        return 2;
    }
    form.state().currentTeacherFile = path;
    form.state().currentResultId = Interviews;
    form.interview(); // the page is built when first needed
    auto* next = form.findChild<QPushButton*>(QStringLiteral("BQues_next"));
    auto* heading = form.findChild<QLabel*>(QStringLiteral("lab_block"));
    QRadioButton* items[3];
    for (int i = 0; i < 3; ++i)
        items[i] = form.findChild<QRadioButton*>(QStringLiteral("rg_rez_%1").arg(i));
    if (!next || !heading || !items[0] || !items[1] || !items[2]) {
        std::fprintf(stderr, "the interview page lacks its controls\n");
        return 2;
    }

    std::vector<double> untouched, edited, floorXmllint, floorInProcess;
    for (int round = 0; round < rounds; ++round) {
        const bool edit = round % 2 == 1;
        form.interview()->EnterInterview(1);
        form.switchPage(Page::Questions);
        settle();
        for (int block = 1; block < Blocks; ++block) {
            if (edit) {
                QTest::mouseClick(items[(block + round) % 3], Qt::LeftButton);
                settle();
            }
            QElapsedTimer t;
            t.start();
            QTest::mouseClick(next, Qt::LeftButton);
            settle();
            (edit ? edited : untouched).push_back(ms(t));
            const QString expected = QStringLiteral("%1. Компетенция %1").arg(block + 1);
            if (heading->text() != expected || !messages.isEmpty()) {
                std::fprintf(stderr, "the click did not show block %d: \"%s\"; messages: %s\n", block + 1,
                             qPrintable(heading->text()), qPrintable(messages.join(QStringLiteral(" | "))));
                return 1;
            }
        }
        // The floor, in the same round.
        for (int i = 0; i < 10; ++i) {
            QElapsedTimer t;
            t.start();
            const int code = QProcess::execute(xmllint, {QStringLiteral("--noout"), path});
            floorXmllint.push_back(ms(t));
            if (code != 0) {
                std::fprintf(stderr, "xmllint failed on the teacher file\n");
                return 1;
            }
            t.restart();
            xmlDocPtr doc = xmlReadFile(nativePath.constData(), nullptr, 0);
            xmlFreeDoc(doc);
            floorInProcess.push_back(ms(t));
        }
    }

    std::vector<double> all = untouched;
    all.insert(all.end(), edited.begin(), edited.end());
    const double click = median(all);
    const double floor = median(floorXmllint);
    QFile loadavg(QStringLiteral("/proc/loadavg"));
    const QByteArray load = loadavg.open(QIODevice::ReadOnly) ? loadavg.readLine().trimmed() : QByteArray("?");
    std::printf("machine: %d cores, load average %s\n", QThread::idealThreadCount(), load.constData());
    std::printf("teacher file: %.2f MB, %d clicks on BQues_next\n", double(QFileInfo(path).size()) / 1048576.0,
                int(all.size()));
    std::printf("median click, untouched blocks:    %6.2f ms\n", median(untouched));
    std::printf("median click, edited blocks:       %6.2f ms\n", median(edited));
    std::printf("median click, all:                 %6.2f ms\n", click);
    std::printf("parse floor, xmllint --noout:      %6.2f ms (median of %d)\n", floor, int(floorXmllint.size()));
    std::printf("libxml2 parse in this process:     %6.2f ms\n", median(floorInProcess));
    std::printf("click / xmllint floor: %.2f (goal <= 1.00): %s\n", click / floor, click <= floor ? "met" : "NOT MET");
    std::printf("click / in-process parse: %.2f\n", click / median(floorInProcess));
    return 0;
}
