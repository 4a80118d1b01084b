// The print template fill where the bookmark FIO sits inside a run after N
// tabs (the shape of the fuzzers' long_run.docx seed). The fill is linear in
// the document: the time per child ("per_child") stays the same from one size
// to the next, and the fitted complexity is O(N).

#include "formats/docx/DocxTemplate.h"

#include <QDir>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace limentor;

namespace {

QTemporaryDir& workDir()
{
    static QTemporaryDir dir;
    return dir;
}

// The template for a run of `children`, made once by the sample template's tool.
QString templateWith(int children)
{
    static QMap<int, QString> made;
    if (!made.contains(children)) {
        const QString path = QDir(workDir().path()).filePath(QStringLiteral("long_run_%1.docx").arg(children));
        const int code = QProcess::execute(QStringLiteral(LIMENTOR_PYTHON),
                                           {QStringLiteral(LIMENTOR_TEMPLATE_TOOL), QStringLiteral("--fio-run-children"),
                                            QString::number(children), path});
        if (code != 0)
            std::fprintf(stderr, "the template tool failed (%d)\n", code);
        made.insert(children, path);
    }
    return made.value(children);
}

void BM_FillBookmarkInsideALongRun(benchmark::State& state)
{
    const int children = int(state.range(0));
    docx::FillRequest request;
    request.templatePath = templateWith(children);
    request.outputPath = QDir(workDir().path()).filePath(QStringLiteral("out.docx"));
    request.bookmarks = {{QStringLiteral("FIO"), QStringLiteral("Иванова Мария Петровна")},
                         {QStringLiteral("DISC"), QStringLiteral("Математика")},
                         {QStringLiteral("DT_NOW"), QStringLiteral("01.09.2024")},
                         {QStringLiteral("DT_NEXT"), QStringLiteral("01.09.2029")}};
    for (int i = 1; i <= 3; ++i)
        request.rows.append({QStringLiteral("Тема %1").arg(i), QStringLiteral("Курсы"), QStringLiteral("36"),
                             QStringLiteral("Удостоверение"), QStringLiteral("2025"), QString()});
    for (auto _ : state) {
        const QString error = docx::fillTemplate(request);
        if (!error.isEmpty()) {
            state.SkipWithError(qPrintable(error));
            break;
        }
    }
    state.SetComplexityN(children);
    state.counters["per_child"] = benchmark::Counter(double(state.iterations()) * children,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_FillBookmarkInsideALongRun)
    ->Arg(100000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

BENCHMARK_MAIN();
