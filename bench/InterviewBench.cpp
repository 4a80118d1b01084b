// A block change (SaveInfo2 of the block on display, then LoadInfo2 of the
// next one) on a generated teacher file with 30 interviews over a 40-block
// methodology. The counter median_ms is the median block change. Aim: under
// 20 ms.
//
//   bench_interview --benchmark_filter=BlockChange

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

namespace {

constexpr int Blocks = 40;
constexpr int Interviews = 30;
constexpr int Indicators = 8;
constexpr int Topics = 5;

QString words(const char* what, int block, int item)
{
    return QStringLiteral("%1 %2.%3: владеет современными образовательными технологиями и применяет их "
                          "на уроке с учётом возрастных особенностей обучающихся")
        .arg(QString::fromUtf8(what))
        .arg(block)
        .arg(item);
}

QByteArray methodology()
{
    QString x = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings>\n  <personal_info/>\n"
                               "  <system_info><print_template>plan.docx</print_template></system_info>\n"
                               "  <notes><education_forms><f id=\"1\">Курсы</f><f id=\"2\">Семинар</f>"
                               "</education_forms><result_forms><f id=\"1\">Удостоверение</f></result_forms></notes>\n"
                               "  <question_blocks>\n");
    for (int k = 1; k <= Blocks; ++k) {
        x += QStringLiteral("    <block id=\"%1\" main_block=\"Раздел %2\">\n      <nomer_block>%1.</nomer_block>\n"
                            "      <name_block>Компетенция %1</name_block>\n      <questions>\n")
                 .arg(k)
                 .arg((k + 3) / 4);
        for (int q = 1; q <= Indicators; ++q)
            x += QStringLiteral("        <question id=\"%1\" active=\"1\"><name_question>%2</name_question></question>\n")
                     .arg(q)
                     .arg(words("Показатель", k, q));
        x += QStringLiteral("      </questions>\n      <temas>\n");
        for (int t = 1; t <= Topics; ++t)
            x += QStringLiteral("        <tema id=\"%1\" active=\"1\"><hours_tema>36</hours_tema>"
                                "<name_tema>%2</name_tema></tema>\n")
                     .arg(t)
                     .arg(words("Тема", k, t));
        x += QStringLiteral("      </temas>\n    </block>\n");
    }
    x += QStringLiteral("  </question_blocks>\n  <results max_id=\"0\"/>\n</settings>\n");
    return x.toUtf8();
}

// The teacher file: every interview reached every block, with marks, an
// assessment and two topics with their plan.
QString writeTeacherFile(const QString& folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("Петрова А.В..xml"));
    TeacherFile file = TeacherFile::fromDocument(xml::Document::parse(methodology(), path));
    for (int i = 1; i <= Interviews; ++i) {
        const int id = file.appendInterview(QStringLiteral("01.09.2024"));
        const xml::Node interview = file.interviewAt(id);
        for (int k = 1; k <= Blocks; ++k) {
            xml::Node record = TeacherFile::appendBlockRecord(interview, k);
            for (int q = 1; q <= Indicators; q += 2)
                record.child("result_questions").appendChild("result_question").setAttr("id", decimal(q));
            record.setChildText("result_index", decimal(k % 3));
            for (int t = 1; t <= 2; ++t) {
                xml::Node tema = record.child("result_temas").appendChild("result_tema");
                tema.setAttr("id", decimal(t));
                tema.appendChild("name").setText(words("Тема", k, t));
                tema.appendChild("hours").setText(QStringLiteral("36"));
                tema.appendChild("edu_forms").setText(QStringLiteral("10"));
                tema.appendChild("rez_forms").setText(QStringLiteral("1"));
                tema.appendChild("plan_year").setText(QStringLiteral("2025"));
                tema.appendChild("comments").setText(QStringLiteral("по плану школы"));
            }
        }
    }
    if (!file.save(path).isEmpty())
        qFatal("cannot write the teacher file");
    return path;
}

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
