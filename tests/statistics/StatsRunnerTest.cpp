#include "StatisticsFixtures.h"
#include "support/TestSupport.h"

#include "statistics/StatisticsTables.h"

#include <QFile>
#include <QImage>
#include <QSet>
#include <QJsonArray>
#include <QProcess>

#include <gtest/gtest.h>

namespace limentor {
namespace {

using test::TeacherSpec;

struct RunResult {
    int exitCode = -1;
    QString out;
    QString err;
};

RunResult runStats(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(LIMENTOR_STATS_RUNNER), args);
    RunResult r;
    if (!p.waitForFinished(120000))
        return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

QString lines(std::initializer_list<const char*> l)
{
    QString out;
    for (const char* s : l)
        out += QString::fromLatin1(s) + u'\n';
    return out;
}

class StatsRunner : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::writeTemplate(folder, test::sampleBlocks());
        TeacherSpec a;
        a.interviews = {{1, "01.02.2023", true, {{1, "0", {1, 3}}, {2, "1", {}}, {3, "2", {2}}}},
                        {2, "01.02.2024", true, {{1, "1", {3}}, {2, "1", {1}}, {3, "0", {}}}}};
        TeacherSpec b;
        b.interviews = {{1, "03.03.2024", true, {{1, "2", {3}}, {2, "0", {}}, {3, "-1", {}}}},
                        {2, "04.04.2024", false, {{1, "0", {3, 1}}}}};
        test::writeRegister(folder, {test::writeCopy(folder, test::sampleBlocks(), 1, a),
                                     test::writeCopy(folder, test::sampleBlocks(), 2, b)});
        folder.write(QStringLiteral("a.xml"), test::teacherXml(test::sampleBlocks(), b));
    }
    test::TempFolder folder;
};

TEST_F(StatsRunner, PrintsBlocksInTableOrderAndShownTopics)
{
    // Latest interviews: a's 2 and b's open 2.
    RunResult r = runStats({folder.path()});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, lines({"B\t1\t1\t1\t0", "B\t2\t0\t1\t0", "B\t3\t1\t0\t0", "T\t1\t3\t2", "T\t1\t1\t1",
                            "T\t2\t1\t1"}));
    EXPECT_TRUE(r.err.isEmpty());

    // Every listed (finished) interview: a's 1 and 2, b's 1.
    r = runStats({folder.path(), QStringLiteral("--all-interviews")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, lines({"B\t1\t1\t1\t1", "B\t2\t1\t2\t0", "B\t3\t1\t0\t1", "T\t1\t3\t3", "T\t1\t1\t1",
                            "T\t2\t1\t1", "T\t3\t2\t1"}));

    // Personal: the finished interview of the file only.
    r = runStats({folder.path(), QStringLiteral("--personal"), folder.file(QStringLiteral("a.xml"))});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, lines({"B\t1\t0\t0\t1", "B\t2\t1\t0\t0", "B\t3\t0\t0\t0", "T\t1\t3\t1"}));
}

TEST_F(StatsRunner, MessagesGoToStandardError)
{
    QFile::remove(folder.file(QStringLiteral("Files/results/1.xml")));
    RunResult r = runStats({folder.path(), QStringLiteral("--all-interviews")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, QStringLiteral("Не удалось найти файл педагога!\nНе удалось найти файл педагога!\n"));
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("B\t1\t0\t0\t1\n")));

    QFile::remove(folder.file(QStringLiteral("Files/AnalysisData.xml")));
    r = runStats({folder.path()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("Не удалось найти файл банка данных педагогов!"))) << r.err.toStdString();

    folder.write(QStringLiteral("Files/AnalysisData.xml"), "<analysis><teachers max_id=\"1\">");
    r = runStats({folder.path()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(r.err.isEmpty());

    r = runStats({});
    EXPECT_EQ(r.exitCode, 2);
    r = runStats({folder.path(), QStringLiteral("--xls-blocks")});
    EXPECT_EQ(r.exitCode, 2);
}

// The copies may be read on one thread or several: the same output, the
// same messages in the same order.
TEST_F(StatsRunner, ThreadCountChangesNothingButTheTime)
{
    QFile::remove(folder.file(QStringLiteral("Files/results/1.xml")));
    const RunResult one = runStats({folder.path(), QStringLiteral("--all-interviews"), QStringLiteral("--threads"),
                                    QStringLiteral("1")});
    EXPECT_EQ(one.exitCode, 0) << one.err.toStdString();
    EXPECT_EQ(one.err, QStringLiteral("Не удалось найти файл педагога!\nНе удалось найти файл педагога!\n"));
    for (const char* threads : {"2", "8"}) {
        const RunResult many = runStats({folder.path(), QStringLiteral("--all-interviews"), QStringLiteral("--threads"),
                                         QString::fromLatin1(threads)});
        EXPECT_EQ(many.exitCode, one.exitCode) << threads;
        EXPECT_EQ(many.out, one.out) << threads;
        EXPECT_EQ(many.err, one.err) << threads;
    }
    for (const char* bad : {"0", "x", "-2"})
        EXPECT_EQ(runStats({folder.path(), QStringLiteral("--threads"), QString::fromLatin1(bad)}).exitCode, 2) << bad;
    EXPECT_EQ(runStats({folder.path(), QStringLiteral("--threads")}).exitCode, 2);
}

TEST_F(StatsRunner, ExportsEveryRow)
{
    const QString xlsBlocks = folder.file(QStringLiteral("b.xls"));
    const QString xlsTopics = folder.file(QStringLiteral("t.xls"));
    const QString pngBlocks = folder.file(QStringLiteral("b.png"));
    const QString bmpTopics = folder.file(QStringLiteral("t.bmp"));
    const RunResult r = runStats({folder.path(), QStringLiteral("--all-interviews"), QStringLiteral("--xls-blocks"), xlsBlocks,
                            QStringLiteral("--xls-topics"), xlsTopics, QStringLiteral("--png-blocks"), pngBlocks,
                            QStringLiteral("--bmp-topics"), bmpTopics});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

    struct Picture {
        QString path;
        const char* format;
        QByteArray magic;
    } pictures[] = {{pngBlocks, "PNG", "\x89PNG"}, {bmpTopics, "BMP", "BM"}};
    for (const Picture& p : pictures) {
        QFile f(p.path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.read(p.magic.size()) == p.magic) << p.format;
        const QImage image(p.path, p.format);
        // Twice a 1000-pixel-wide view, for print.
        EXPECT_EQ(image.width(), 2000) << p.format;
        EXPECT_GE(image.height(), 400) << p.format;
        // Something was drawn: more than one colour.
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); y += 7)
            for (int x = 0; x < image.width(); x += 7)
                colours.insert(image.pixel(x, y));
        EXPECT_GT(colours.size(), 3) << p.format;
    }

    LIMENTOR_REQUIRE_READER(test::pythonHasModule(QStringLiteral("xlrd")), "python3-xlrd");
    const QJsonArray blocks = test::readWorkbook(xlsBlocks).value("rows").toArray();
    const auto firstCell = [](const QJsonArray& rows, int r) { return rows.at(r).toArray().at(0).toArray().at(1).toString(); };
    ASSERT_GT(blocks.size(), 5);
    EXPECT_EQ(firstCell(blocks, 0), QStringLiteral("Оценки по блокам собеседования"));
    int captions = 0;
    while (captions < blocks.size() && firstCell(blocks, captions) != QStringLiteral("#"))
        ++captions;
    ASSERT_EQ(blocks.size(), captions + 1 + 3 + 1); // captions, three blocks, totals
    EXPECT_EQ(blocks.at(captions).toArray().at(Rez1Column).toArray().at(1).toString(), QStringLiteral("Владеет"));
    EXPECT_EQ(blocks.at(captions + 2).toArray().at(Rez2Column).toArray().at(1).toInt(), 2); // block 2, "Частично"
    EXPECT_EQ(blocks.at(captions + 4).toArray().at(BlockNameColumn).toArray().at(1).toString(), QStringLiteral("Итого"));
    EXPECT_EQ(blocks.at(captions + 4).toArray().at(Rez2Column).toArray().at(1).toInt(), 3);

    const QJsonArray topics = test::readWorkbook(xlsTopics).value("rows").toArray();
    captions = 0;
    while (captions < topics.size() && firstCell(topics, captions) != QStringLiteral("Тема"))
        ++captions;
    ASSERT_EQ(topics.size(), captions + 1 + 4 + 1); // the four counted topics, no tema_id column, totals
    EXPECT_EQ(topics.at(captions).toArray().size(), 3);
    EXPECT_EQ(firstCell(topics, captions + 1), QStringLiteral("Цифровые ресурсы"));
    EXPECT_EQ(topics.at(captions + 1).toArray().at(1).toArray().at(1).toInt(), 3);
    EXPECT_DOUBLE_EQ(topics.at(captions + 1).toArray().at(2).toArray().at(1).toDouble(), 1.0); // 3 of 3 interviews
    EXPECT_EQ(topics.at(captions + 5).toArray().at(1).toArray().at(1).toInt(), 6);
}

// The counts over a generated register, against a separate reading of the
// same files in Python (ElementTree), in both modes of "Только актуальные".
TEST(StatsRunnerOracle, MatchesAnIndependentCount)
{
    test::TempFolder folder;
    const QString generator = QStringLiteral(LIMENTOR_SOURCE_DIR "/bench/make_program_folder.py");
    ASSERT_EQ(test::runPython(QStringLiteral("import runpy, sys; sys.argv = sys.argv[1:]; "
                                             "runpy.run_path(sys.argv[0], run_name='__main__')"),
                              {generator, folder.path(), QStringLiteral("--teachers"), QStringLiteral("12"),
                               QStringLiteral("--blocks"), QStringLiteral("9"), QStringLiteral("--seed"),
                               QStringLiteral("7")}),
              0);
    const QString oracle = QStringLiteral(R"(
import sys, xml.etree.ElementTree as ET
folder, all_interviews = sys.argv[1], sys.argv[2] == '1'
blocks, topics = [], []
for b in ET.parse(folder + '/Files/DefaultSettings.xml').getroot().find('question_blocks'):
    bid = int(b.get('id'))
    blocks.append([bid, 0, 0, 0])
    for t in b.find('temas') if b.find('temas') is not None else []:
        if t.get('active') == '1':
            topics.append([bid, int(t.get('id')), 0])
for teacher in ET.parse(folder + '/Files/AnalysisData.xml').getroot().find('teachers'):
    results = teacher.find('results')
    ids = [r.get('id') for r in results] if all_interviews else [results.get('max_id')]
    copy = ET.parse('%s/Files/results/%s.xml' % (folder, teacher.get('id'))).getroot()
    for rid in ids:
        for interview in copy.find('results'):
            if interview.get('id') != rid:
                continue
            for record in interview.find('result_blocks'):
                bid, level = int(record.get('id')), int(record.find('result_index').text)
                for row in blocks:
                    if row[0] == bid and 0 <= level <= 2:
                        row[1 + level] += 1
                for t in record.find('result_temas'):
                    for row in topics:
                        if row[0] == bid and row[1] == int(t.get('id')):
                            row[2] += 1
topics.sort(key=lambda row: -row[2])
out = ['B\t%d\t%d\t%d\t%d' % tuple(row) for row in blocks]
out += ['T\t%d\t%d\t%d' % tuple(row) for row in topics if row[2]]
print('\n'.join(out))
)");
    for (bool all : {false, true}) {
        QString expected;
        ASSERT_EQ(test::runPython(oracle, {folder.path(), all ? QStringLiteral("1") : QStringLiteral("0")}, &expected), 0);
        QStringList args{folder.path()};
        if (all)
            args.append(QStringLiteral("--all-interviews"));
        const RunResult r = runStats(args);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, expected) << (all ? "every interview" : "only current");
        EXPECT_GT(r.out.count(u'T'), 5);
    }
}

} // namespace
} // namespace limentor
