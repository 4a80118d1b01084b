// A block change of the interview logic alone (SaveInfo2 of the block on
// display, then LoadInfo2 of the next one) on a generated teacher file with
// 30 interviews over a 40-block methodology, and the stages it is made of.
// The counter median_ms is the median block change. The click on the real
// page, against the parse floor, is bench_interview_page.
//
//   bench_interview --benchmark_filter=BlockChange

#include "BenchTeacherFile.h"
#include "data/TeacherFile.h"
#include "interview/InterviewSession.h"
#include "shell/AppState.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace limentor;
using namespace limentor::bench;

namespace {

// edited: the user changed the block, so its record is rewritten. Each block
// change is timed on its own; the counter median_ms is their median.
void blockChange(benchmark::State& st, bool edited)
{
    QTemporaryDir dir;
    AppState app;
    app.programFolder = dir.path();
    app.currentTeacherFile = writeTeacherFile(dir.path());
    app.currentResultId = Interviews; // the open interview is the last one
    InterviewSession session(app);
    session.EnterInterview(Blocks / 2);

    std::vector<double> times;
    int direction = +1;
    for (auto _ : st) {
        if (edited)
            session.chooseAssessment(session.assessment() == 2 ? 1 : 2);
        const auto start = std::chrono::steady_clock::now();
        session.step(direction);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        direction = -direction;
    }
    if (session.currentBlockId() < Blocks / 2 || session.currentBlockId() > Blocks / 2 + 1)
        st.SkipWithError("the interview did not move between the two blocks");
    std::sort(times.begin(), times.end());
    st.counters["median_ms"] = times.empty() ? 0.0 : times[times.size() / 2];
    st.counters["file_kB"] = double(QFileInfo(app.currentTeacherFile).size()) / 1024.0;
}

void BlockChange_Edited(benchmark::State& st) { blockChange(st, true); }
void BlockChange_Untouched(benchmark::State& st) { blockChange(st, false); }

BENCHMARK(BlockChange_Edited)->MinTime(3.0)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BlockChange_Untouched)->MinTime(3.0)->UseRealTime()->Unit(benchmark::kMillisecond);

// The parts of a block change, to see where its time goes.
void Stage_LoadTeacherFile(benchmark::State& st)
{
    QTemporaryDir dir;
    const QString path = writeTeacherFile(dir.path());
    for (auto _ : st)
        benchmark::DoNotOptimize(TeacherFile::load(path).root().raw());
}
void Stage_Serialize(benchmark::State& st)
{
    QTemporaryDir dir;
    const TeacherFile file = TeacherFile::load(writeTeacherFile(dir.path()));
    for (auto _ : st)
        benchmark::DoNotOptimize(file.document().serialize().size());
}
void Stage_SaveTeacherFile(benchmark::State& st)
{
    QTemporaryDir dir;
    const QString path = writeTeacherFile(dir.path());
    const TeacherFile file = TeacherFile::load(path);
    for (auto _ : st)
        benchmark::DoNotOptimize(file.save(path).size());
}
BENCHMARK(Stage_LoadTeacherFile)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Stage_Serialize)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Stage_SaveTeacherFile)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
