// The statistics computation over a synthetic register, in process: the
// figures behind limentor-stats, without process start-up. The end-to-end
// comparison with libxml2 alone is stats_runner_bench.sh.

#include "shell/Messages.h"
#include "statistics/RegisterList.h"
#include "statistics/SelectionList.h"
#include "statistics/StatisticsTables.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace limentor;

namespace {

constexpr int Teachers = 200;

// One generated program folder for all benchmarks of the run.
const QString& programFolder()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const int code = QProcess::execute(QStringLiteral(LIMENTOR_PYTHON),
                                           {QStringLiteral(LIMENTOR_BENCH_GENERATOR), dir.path(),
                                            QStringLiteral("--teachers"), QString::number(Teachers)});
        if (code != 0)
            std::fprintf(stderr, "the program folder generator failed (%d)\n", code);
        return dir.path();
    }();
    return path;
}

qint64 copiesBytes()
{
    qint64 bytes = 0;
    QDirIterator it(QDir(programFolder()).filePath(QStringLiteral("Files/results")), {QStringLiteral("*.xml")});
    while (it.hasNext())
        bytes += QFileInfo(it.next()).size();
    return bytes;
}

void quietMessages()
{
    setMessageHandler([](const Message& m) {
        std::fprintf(stderr, "%s\n", qPrintable(m.text));
        return Answer::Ok;
    });
}

void calc(benchmark::State& state, bool onlyCurrent)
{
    quietMessages();
    StatisticsTables tables(programFolder());
    if (!tables.AnalizLoad()) {
        state.SkipWithError("no methodology template");
        return;
    }
    SelectionList list;
    refreshSelection(list, StatsMode::Common, programFolder(), {}, {});
    list.setAllChecked(true);
    StatisticsQuery request;
    request.entries = list.entries();
    request.onlyCurrent = onlyCurrent;
    for (auto _ : state) {
        if (!tables.AnalizCalc(request))
            state.SkipWithError("the computation did not complete");
    }
    state.SetItemsProcessed(state.iterations() * list.count());
    state.SetBytesProcessed(state.iterations() * copiesBytes());
}

void BM_AnalizCalcAllInterviews(benchmark::State& state) { calc(state, false); }
void BM_AnalizCalcOnlyCurrent(benchmark::State& state) { calc(state, true); }

void BM_AnalizLoad(benchmark::State& state)
{
    quietMessages();
    StatisticsTables tables(programFolder());
    for (auto _ : state)
        benchmark::DoNotOptimize(tables.AnalizLoad());
}

void BM_RegisterRefresh(benchmark::State& state)
{
    quietMessages();
    SelectionList list;
    for (auto _ : state)
        refreshSelection(list, StatsMode::Common, programFolder(), {}, {});
    state.SetItemsProcessed(state.iterations() * list.count());
}

} // namespace

BENCHMARK(BM_AnalizCalcAllInterviews)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalizCalcOnlyCurrent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalizLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegisterRefresh)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
