#include "fixtures/StatisticsFixtures.h"
#include "support/TestSupport.h"
#include "fixtures/QtPrinters.h"

#include "statistics/StatisticsModels.h"
#include "statistics/StatisticsTables.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace limentor {
namespace {

using test::TeacherSpec;

using RunResult = test::ProcessResult;

RunResult runStats(const QStringList& args) { return test::runProgram(QStringLiteral(LIMENTOR_STATS_RUNNER), args); }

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
    // Named once, though two of its interviews were to be counted.
    EXPECT_EQ(r.err, QStringLiteral("Не удалось найти файл педагога: %1\n").arg(folder.file(QStringLiteral("Files/results/1.xml"))));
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
    EXPECT_EQ(one.err, QStringLiteral("Не удалось найти файл педагога: %1\n").arg(folder.file(QStringLiteral("Files/results/1.xml"))));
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
    // Without a runtime folder, as under cron or ssh: the offscreen
    // platform's notes about it stay off standard error.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(LIMENTOR_STATS_RUNNER),
            {folder.path(), QStringLiteral("--all-interviews"), QStringLiteral("--xls-blocks"), xlsBlocks,
             QStringLiteral("--xls-topics"), xlsTopics, QStringLiteral("--png-blocks"), pngBlocks,
             QStringLiteral("--bmp-topics"), bmpTopics});
    ASSERT_TRUE(p.waitForFinished(120000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    ASSERT_EQ(p.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(err.isEmpty()) << err.toStdString();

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
        // The block chart names its blocks in a key under the 600-pixel view.
        if (p.path == pngBlocks) {
            EXPECT_GT(image.height(), 1200 + 3 * 2 * 14);
        }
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
    // The page's short caption "Владеет" is the level's full name in the sheet.
    EXPECT_EQ(blocks.at(captions).toArray().at(Rez1Column).toArray().at(1).toString(), QStringLiteral("Вполне владеет"));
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

namespace limentor {
namespace {

// ---------------------------------------------------------------- arguments

TEST_F(StatsRunner, HelpVersionAndBadArguments)
{
    // In Russian, but for the option names.
    const auto english = [](QString text, QStringList args) {
        // The longest first: a folder's path starts the paths of its files.
        std::sort(args.begin(), args.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
        for (const QString& a : args)
            text.remove(a);
        // Option names, the program's, file types and the output's field names stay.
        text.remove(QRegularExpression(QStringLiteral(
            "--?[a-z][a-z-]*|limentor-stats|\\.(docx|pdf|xls|png|bmp|xml)\\b|UTF-8|rez(_\\d)?|block_id|tema_id|\\bid\\b|\\bFiles\\b")));
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("[A-Za-z]{3,}")).match(text);
        return m.hasMatch() ? m.captured() : QString();
    };
    RunResult r = runStats({QStringLiteral("--help")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Вызов: limentor-stats ПАПКА_ПРОГРАММЫ..."))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("--report ФАЙЛ"))) << r.out.toStdString();
    EXPECT_EQ(english(r.out, {}), QString());
    r = runStats({QStringLiteral("--version")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("limentor-stats "))) << r.out.toStdString();

    const QString report = folder.file(QStringLiteral("r.odt"));
    const QList<QStringList> bad{
        {folder.path(), QStringLiteral("--report"), report},
        {folder.path(), QStringLiteral("--report")},
        {folder.path(), QStringLiteral("--from"), QStringLiteral("2024-01-01")},
        {folder.path(), QStringLiteral("--to"), QStringLiteral("31.02.2024")},
        {folder.path(), QStringLiteral("--from"), QStringLiteral("02.01.2024"), QStringLiteral("--to"),
         QStringLiteral("01.01.2024")},
        {folder.path(), QStringLiteral("--school")},
        {folder.path(), QStringLiteral("--no-such-option")},
        {folder.path(), QStringLiteral("--threads"), QStringLiteral("2"), QStringLiteral("--threads"), QStringLiteral("3")},
        {folder.path(), folder.path(), QStringLiteral("--xls-blocks"), folder.file(QStringLiteral("b.xls"))},
        {folder.path(), QStringLiteral("--anonymous")},
        {folder.path(), QStringLiteral("--personal"), folder.file(QStringLiteral("a.xml")), QStringLiteral("--school"),
         QStringLiteral("12")},
        // Each export its own kind of file.
        {folder.path(), QStringLiteral("--xls-topics"), folder.file(QStringLiteral("Files/AnalysisData.xml"))},
        {folder.path(), QStringLiteral("--png-blocks"), folder.file(QStringLiteral("Files/results/1.xml"))},
        {folder.path(), QStringLiteral("--bmp-blocks"), folder.file(QStringLiteral("b.png"))},
        {folder.path(), QStringLiteral("--xls-blocks"), folder.file(QStringLiteral("b.xlsx"))},
        // Nothing into the program's own data, however the name reaches it.
        {folder.path(), QStringLiteral("--report"), folder.file(QStringLiteral("Files/plan_template.docx"))},
        {folder.path(), QStringLiteral("--xls-topics"), folder.file(QStringLiteral("Files/results/t.xls"))},
        {folder.path(), QStringLiteral("--png-topics"), folder.file(QStringLiteral("x/../Files/t.png"))},
    };
    const QByteArray registerBefore = folder.read(QStringLiteral("Files/AnalysisData.xml"));
    for (const QStringList& args : bad) {
        r = runStats(args);
        EXPECT_EQ(r.exitCode, 2) << args.join(u' ').toStdString();
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("limentor-stats: "))) << r.err.toStdString();
        EXPECT_EQ(english(r.err, args), QString()) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
    EXPECT_TRUE(runStats({folder.path(), QStringLiteral("--no-such-option")})
                    .err.startsWith(QStringLiteral("limentor-stats: неизвестный параметр «--no-such-option»")));
    EXPECT_TRUE(runStats({folder.path(), QStringLiteral("--school")})
                    .err.startsWith(QStringLiteral("limentor-stats: после «--school» нужно значение")));
    EXPECT_FALSE(QFile::exists(report));
    EXPECT_EQ(folder.read(QStringLiteral("Files/AnalysisData.xml")), registerBefore);
    EXPECT_EQ(QDir(folder.file(QStringLiteral("Files"))).entryList(QDir::Files),
              (QStringList{QStringLiteral("AnalysisData.xml"), QStringLiteral("DefaultSettings.xml")}));
    EXPECT_EQ(QDir(folder.file(QStringLiteral("Files/results"))).entryList(QDir::Files),
              (QStringList{QStringLiteral("1.xml"), QStringLiteral("2.xml")}));

    // The refusal names the file and says why.
    r = runStats({folder.path(), QStringLiteral("--report"), folder.file(QStringLiteral("Files/plan_template.docx"))});
    EXPECT_TRUE(r.err.contains(QStringLiteral("--report: Файл %1 лежит в папке данных программы")
                                   .arg(folder.file(QStringLiteral("Files/plan_template.docx")))))
        << r.err.toStdString();
    r = runStats({folder.path(), QStringLiteral("--png-blocks"), folder.file(QStringLiteral("Files/results/1.xml"))});
    EXPECT_TRUE(r.err.contains(QStringLiteral("--png-blocks записывает файл .png"))) << r.err.toStdString();

    // A period of one day is a period.
    r = runStats({folder.path(), QStringLiteral("--from"), QStringLiteral("01.02.2024"), QStringLiteral("--to"),
                  QStringLiteral("01.02.2024")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, lines({"B\t1\t0\t1\t0", "B\t2\t0\t1\t0", "B\t3\t1\t0\t0", "T\t1\t3\t1", "T\t2\t1\t1"}));
}

// The same folder named twice, in any spelling, would be counted twice.
TEST_F(StatsRunner, AFolderNamedTwiceIsRefused)
{
    const QString link = folder.file(QStringLiteral("../") + QFileInfo(folder.path()).fileName() + QStringLiteral("-link"));
    ASSERT_TRUE(QFile::link(folder.path(), link));
    const QString parent = QFileInfo(folder.path()).absolutePath();
    const QString name = QFileInfo(folder.path()).fileName();
    const QStringList spellings{folder.path(), folder.path() + u'/', folder.path() + QStringLiteral("/."), link,
                                parent + QStringLiteral("/") + name + QStringLiteral("/../") + name};
    for (const QString& again : spellings) {
        SCOPED_TRACE(again.toStdString());
        const QString report = QDir::temp().filePath(QStringLiteral("twice.docx"));
        const RunResult r = runStats({folder.path(), again, QStringLiteral("--report"), report});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_TRUE(r.err.contains(QStringLiteral("папка программы указана дважды: «%1» и «%2»").arg(folder.path(), again)))
            << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(report));
    }
    QFile::remove(link);
}

// A name whose bytes are no UTF-8 is refused before anything is read or
// written: decoded, it would name another file (or a folder that is not there).
TEST_F(StatsRunner, ArgumentThatIsNoUtf8IsRefused)
{
    const QString runner = QStringLiteral(LIMENTOR_STATS_RUNNER);
    const auto run = [&](const QString& script) {
        QProcess p;
        p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script, runner, folder.path()});
        EXPECT_TRUE(p.waitForFinished(60000));
        return std::pair(p.exitCode(), QString::fromUtf8(p.readAllStandardError()));
    };
    const QStringList before = QDir(folder.path()).entryList(QDir::Files);
    auto [code, err] = run(QStringLiteral("exec \"$0\" \"$1\" --xls-blocks \"$1/$(printf 'b\\377.xls')\""));
    EXPECT_EQ(code, 2);
    EXPECT_TRUE(err.contains(QStringLiteral("UTF-8"))) << err.toStdString();
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), before);
    std::tie(code, err) = run(QStringLiteral("exec \"$0\" \"$1$(printf '\\377')\""));
    EXPECT_EQ(code, 2);
    EXPECT_FALSE(err.contains(QStringLiteral("стандартных настроек"))) << err.toStdString();
}

// ---------------------------------------------------------------- the folder

// The runner looks at its program folder before counting and says what is
// wrong with it, instead of a missing settings file.
TEST_F(StatsRunner, ProgramFolderProblemsAreNamed)
{
    const QString missing = folder.file(QStringLiteral("нет такой"));
    RunResult r = runStats({missing});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, QStringLiteral("Папка программы не найдена: %1\n").arg(missing));
    const QString plain = folder.file(QStringLiteral("a.xml"));
    r = runStats({plain});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, QStringLiteral("Это не папка, а файл: %1\n").arg(plain));
    // With several folders, each is looked at before any is counted.
    r = runStats({folder.path(), missing});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.isEmpty());

    // Its methodology: named where it was looked for.
    const QString settings = folder.file(QStringLiteral("Files/DefaultSettings.xml"));
    ASSERT_TRUE(QFile::rename(settings, settings + QStringLiteral(".old")));
    r = runStats({folder.path()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, QStringLiteral("Не удалось найти файл стандартных настроек: %1\n").arg(settings));
    ASSERT_EQ(::mkfifo(QFile::encodeName(settings).constData(), 0644), 0);
    r = runStats({folder.path()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, QStringLiteral("Именованный канал (FIFO) не является файлом: %1\n").arg(settings));
}

// A teacher file for --personal that is not there, or no file: only what is
// wrong, not the window's hint to tick a result.
TEST_F(StatsRunner, APersonalFileThatIsNoFileIsNamed)
{
    const QString missing = folder.file(QStringLiteral("нет.xml"));
    const QString directory = folder.file(QStringLiteral("Files"));
    const QString device = folder.file(QStringLiteral("zero.xml"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), device));
    struct Case {
        QString file;
        QString message;
    };
    const Case cases[] = {
        {missing, QStringLiteral("Не удалось найти файл педагога: %1").arg(missing)},
        {directory, QStringLiteral("На месте файла находится папка: %1").arg(directory)},
        {device, QStringLiteral("Устройство не является файлом: %1").arg(device)},
    };
    for (const Case& c : cases) {
        for (const bool report : {false, true}) {
            SCOPED_TRACE(c.file.toStdString() + (report ? " with --report" : ""));
            QStringList args{folder.path(), QStringLiteral("--personal"), c.file};
            if (report)
                args << QStringLiteral("--report") << folder.file(QStringLiteral("r.docx"));
            const RunResult r = runStats(args);
            EXPECT_EQ(r.exitCode, 1);
            // (The offscreen platform of a report may say something of its own first.)
            EXPECT_TRUE(r.err.endsWith(u'\n' + c.message + u'\n') || r.err == c.message + u'\n') << r.err.toStdString();
            EXPECT_FALSE(r.err.contains(QStringLiteral("Выберите"))) << r.err.toStdString();
            EXPECT_TRUE(r.out.isEmpty());
        }
    }
}

// A thousand missing copies are not a thousand lines: the first ten are
// named, then their number.
TEST_F(StatsRunner, ManyMissingCopiesAreNamedUpToTenThenCounted)
{
    QList<test::RegisteredSpec> reg;
    for (int id = 1; id <= 14; ++id) {
        TeacherSpec t;
        t.interviews = {{1, "01.02.2023", true, {{1, "0", {1}}}}};
        reg.append(test::writeCopy(folder, test::sampleBlocks(), id, t));
    }
    test::writeRegister(folder, reg);
    for (int id = 2; id <= 14; ++id)
        ASSERT_TRUE(QFile::remove(folder.file(QStringLiteral("Files/results/%1.xml").arg(id))));
    // A folder where a copy should be is said to be one.
    ASSERT_TRUE(QDir().mkpath(folder.file(QStringLiteral("Files/results/2.xml"))));
    const RunResult r = runStats({folder.path()});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    QString expected = QStringLiteral("На месте файла находится папка: %1\n").arg(folder.file(QStringLiteral("Files/results/2.xml")));
    for (int id = 3; id <= 11; ++id)
        expected += QStringLiteral("Не удалось найти файл педагога: %1\n").arg(folder.file(QStringLiteral("Files/results/%1.xml").arg(id)));
    expected += QStringLiteral("Не удалось найти ещё файлов педагогов: 3\n");
    EXPECT_EQ(r.err, expected);
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("B\t1\t1\t0\t0\n"))) << r.out.toStdString();
}

constexpr uid_t kOtherUser = 61237;

// The build folder may lie where only the suite's user may enter (a clone in
// root's own home, mode 0700), so another user runs a copy of the runner
// from a folder that anyone may enter.
QString runnerForOthers()
{
    static QTemporaryDir place;
    static const QString copy = [] {
        const QString path = QDir(place.path()).filePath(QStringLiteral("limentor-stats"));
        if (!place.isValid() || ::chmod(QFile::encodeName(place.path()).constData(), 0755) != 0
            || !QFile::copy(QStringLiteral(LIMENTOR_STATS_RUNNER), path)
            || ::chmod(QFile::encodeName(path).constData(), 0755) != 0)
            return QString();
        return path;
    }();
    return copy;
}

// Runs the runner as another user (the suite runs as root, who reads and
// writes everything).
RunResult runStatsAs(uid_t user, const QStringList& args)
{
    QProcess p;
    p.setChildProcessModifier([user] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0)
            ::_exit(97);
    });
    // The suite's own platform settings lie in a folder of the suite's user.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    p.setProcessEnvironment(environment);
    const QString runner = runnerForOthers();
    EXPECT_FALSE(runner.isEmpty()) << "no copy of the runner that another user may start";
    p.start(runner, args);
    RunResult r;
    if (!p.waitForFinished(120000))
        return r;
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

bool canRunAsOthers()
{
    return ::geteuid() == 0;
}

#define REQUIRE_ROOT()                                                                             \
    do {                                                                                           \
        if (!canRunAsOthers()) {                                                                   \
            if (test::underCi())                                                                   \
                FAIL() << "the test runs the runner as another user, which needs root";            \
            GTEST_SKIP() << "the test runs the runner as another user, which needs root";          \
        }                                                                                          \
    } while (false)

// A folder that another user may not read, may list but not enter, or that
// lies in a folder that user may not enter: each is told as it is.
TEST_F(StatsRunner, AFolderThatCannotBeReachedIsNamed)
{
    REQUIRE_ROOT();
    struct Case {
        const char* what;
        mode_t mode;      // of the test's folder
        QString counted;  // the folder named to the runner
        QString message;
    };
    const Case cases[] = {
        {"unreadable", 0700, folder.path(),
         QStringLiteral("Нет доступа к папке программы (её нельзя прочитать): %1").arg(folder.path())},
        {"listed but not entered", 0704, folder.path(),
         QStringLiteral("Нет доступа к папке программы (в неё нельзя войти): %1").arg(folder.path())},
        {"under a folder not to be entered", 0700, folder.file(QStringLiteral("Files")),
         QStringLiteral("Нет доступа к папке программы (нельзя войти в папку, в которой она лежит): %1")
             .arg(folder.file(QStringLiteral("Files")))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), c.mode), 0);
        const RunResult r = runStatsAs(kOtherUser, {c.counted});
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        EXPECT_EQ(r.err, c.message + u'\n');
    }
    ::chmod(QFile::encodeName(folder.path()).constData(), 0700);
}

// The teacher's report puts the teacher's levels beside the register's block
// by block: a teacher file of another methodology is refused, with the first
// difference, before anything is counted or written.
TEST_F(StatsRunner, ATeachersReportOverAnotherMethodologyIsRefused)
{
    QList<test::BlockSpec> other = test::sampleBlocks();
    other[0].name = QStringLiteral("Другой блок");
    TeacherSpec t;
    t.interviews = {{1, "01.02.2024", true, {{1, "2", {1}}}}};
    folder.write(QStringLiteral("other.xml"), test::teacherXml(other, t));
    const QString report = folder.file(QStringLiteral("r.docx"));
    RunResult r = runStats({folder.path(), QStringLiteral("--personal"), folder.file(QStringLiteral("other.xml")),
                            QStringLiteral("--report"), report});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.contains(QStringLiteral("Файл педагога %1: методика файла педагога отличается от методики "
                                                "программы: у блока 1.1 название «Другой блок», а не «Планирование»")
                                     .arg(folder.file(QStringLiteral("other.xml")))))
        << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(report));

    // A blank more or less is the same methodology.
    other = test::sampleBlocks();
    other[0].name = QStringLiteral(" Планирование  ");
    folder.write(QStringLiteral("other.xml"), test::teacherXml(other, t));
    r = runStats({folder.path(), QStringLiteral("--personal"), folder.file(QStringLiteral("other.xml")),
                  QStringLiteral("--report"), report});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(QFile::exists(report));
}

// The district merge compares the methodologies as the teacher's report does.
TEST_F(StatsRunner, TheMethodologiesOfTwoFoldersAreComparedAsTexts)
{
    test::TempFolder second;
    QList<test::BlockSpec> blocks = test::sampleBlocks();
    blocks[2].topics[1].name = QStringLiteral("Профилактика ");
    test::writeTemplate(second, blocks);
    TeacherSpec t;
    t.interviews = {{1, "01.02.2024", true, {{1, "2", {1}}}}};
    test::writeRegister(second, {test::writeCopy(second, blocks, 1, t)});
    RunResult r = runStats({folder.path(), second.path()});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();

    blocks[0].topics[1].active = true;
    test::writeTemplate(second, blocks);
    r = runStats({folder.path(), second.path()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("тема 2 блока 1 («Старая тема») есть в обеих методиках, но в первой папке "
                                              "она отключена")))
        << r.err.toStdString();
}

// Files that are no files: the site configuration a pipe, or a link to a device.
TEST_F(StatsRunner, AConfigurationThatIsNoFileIsNamed)
{
    const QString config = folder.file(QStringLiteral("config.ini"));
    for (const bool pipe : {true, false}) {
        SCOPED_TRACE(pipe ? "a pipe" : "/dev/zero");
        QFile::remove(config);
        if (pipe)
            ASSERT_EQ(::mkfifo(QFile::encodeName(config).constData(), 0644), 0);
        else
            ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), config));
        QProcess p;
        p.start(QStringLiteral(LIMENTOR_STATS_RUNNER), {folder.path(), QStringLiteral("--report"), folder.file(QStringLiteral("r.pdf"))});
        const bool ended = p.waitForFinished(60000);
        if (!ended) {
            p.kill();
            p.waitForFinished();
        }
        ASSERT_TRUE(ended) << "the runner waits on " << config.toStdString();
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), 1);
        EXPECT_TRUE(err.contains(QStringLiteral("%1 не является файлом: %2")
                                     .arg(pipe ? QStringLiteral("Именованный канал (FIFO)") : QStringLiteral("Устройство"), config)))
            << err.toStdString();
        EXPECT_FALSE(err.contains(QStringLiteral("папка"))) << err.toStdString();
    }
}

// A current folder whose name is no UTF-8 cannot be put before a relative
// name: said so, with the advice to give a full path.
TEST_F(StatsRunner, ARelativeNameInACurrentFolderThatIsNoUtf8IsRefused)
{
    const test::Cp866Folder odd;
    QProcess p;
    // The folder's name in CP866 bytes, "Программа", reached by its bytes.
    p.start(QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"),
             QStringLiteral("cd \"$1/$(printf '\\217\\340\\256\\243\\340\\240\\254\\254\\240')\" && exec \"$0\" \"$2\" --xls-blocks b.xls"),
             QStringLiteral(LIMENTOR_STATS_RUNNER), odd.parent(), folder.path()});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 2) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("не в кодировке UTF-8"))) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("укажите полный путь"))) << err.toStdString();
}

// ---------------------------------------------------------------- exports

// A failed export names the file and ends with the reason.
TEST_F(StatsRunner, FailedExportTellsWhy)
{
    // A directory where the file should be.
    const QString directory = folder.file(QStringLiteral("b.xls"));
    ASSERT_TRUE(QDir().mkpath(directory));
    RunResult r = runStats({folder.path(), QStringLiteral("--xls-blocks"), directory});
    EXPECT_EQ(r.exitCode, 3);
    const QString sentence = QStringLiteral("Во время сохранения: b.xls произошла ошибка! (%1): ").arg(directory);
    EXPECT_TRUE(r.err.startsWith(sentence)) << r.err.toStdString();
    EXPECT_GT(r.err.trimmed().size(), sentence.size() + 3) << "no reason";

    // A folder this user may not write.
    if (::geteuid() == 0) {
        test::TempFolder target;
        ASSERT_EQ(::chmod(QFile::encodeName(target.path()).constData(), 0755), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);
        const QString file = target.file(QStringLiteral("t.bmp"));
        r = runStatsAs(kOtherUser, {folder.path(), QStringLiteral("--bmp-topics"), file});
        EXPECT_EQ(r.exitCode, 3) << r.err.toStdString();
        const QString prefix = QStringLiteral("Во время сохранения: t.bmp произошла ошибка! (%1): ").arg(file);
        // (The offscreen platform may say something of its own first.)
        EXPECT_TRUE(r.err.contains(prefix)) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("не хватает прав"))) << r.err.toStdString();
    }
}

// ---------------------------------------------------------------- another user's files

constexpr uid_t kNeighbour = 61238; // the other user of a shared computer

// Runs a shell script as another user, with no umask, as that user would
// make their files and links.
void shellAs(uid_t user, const QString& folder, const QString& script)
{
    QProcess p;
    p.setChildProcessModifier([user] {
        ::umask(0);
        if (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0)
            ::_exit(97);
    });
    p.setWorkingDirectory(folder);
    p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-ec"), script});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << script.toStdString() << ": " << p.readAllStandardError().toStdString();
}

// In a sticky folder open to all, a neighbour prepares the names a report
// will be written under: a file of theirs that anyone may write, a hard link
// to a file in their home, a link to the user's own thesis. The report, with
// every teacher's name, goes into none of them: the runner refuses, names the
// file and ends with 3.
TEST_F(StatsRunner, AReportIsNeverWrittenIntoANeighboursFileOrThroughTheirLink)
{
    REQUIRE_ROOT();
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);
    const QString pub = folder.file(QStringLiteral("pub"));
    ASSERT_TRUE(QDir().mkpath(pub));
    ASSERT_EQ(::chmod(QFile::encodeName(pub).constData(), 01777), 0);
    const QString home = folder.file(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(home));
    ASSERT_EQ(::chown(QFile::encodeName(home).constData(), kNeighbour, kNeighbour), 0);
    shellAs(kOtherUser, pub, QStringLiteral("echo thesis > thesis.odt; chmod 600 thesis.odt"));
    shellAs(kNeighbour, folder.path(),
            QStringLiteral("echo mine > pub/report.docx; echo mine > home/mine.pdf; ln home/mine.pdf pub/report.pdf; "
                           "echo mine > home/mine.xls; ln home/mine.xls pub/t.xls; ln -s thesis.odt pub/thesis.docx"));
    struct Case {
        QStringList args;
        QString written;  // the name the runner was given
        QString message;  // part of what it says
        QString kept;     // the file that must keep its bytes
        QByteArray bytes;
    };
    const Case cases[] = {
        {{QStringLiteral("--report"), pub + QStringLiteral("/report.docx")}, pub + QStringLiteral("/report.docx"),
         QStringLiteral("принадлежит другому пользователю"), pub + QStringLiteral("/report.docx"), "mine\n"},
        {{QStringLiteral("--report"), pub + QStringLiteral("/report.pdf")}, pub + QStringLiteral("/report.pdf"),
         QStringLiteral("жёсткие ссылки"), home + QStringLiteral("/mine.pdf"), "mine\n"},
        {{QStringLiteral("--xls-topics"), pub + QStringLiteral("/t.xls")}, pub + QStringLiteral("/t.xls"),
         QStringLiteral("жёсткие ссылки"), home + QStringLiteral("/mine.xls"), "mine\n"},
        {{QStringLiteral("--report"), pub + QStringLiteral("/thesis.docx")}, pub + QStringLiteral("/thesis.docx"),
         QStringLiteral("символической ссылкой, которую оставил другой пользователь"), pub + QStringLiteral("/thesis.odt"),
         "thesis\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written.toStdString());
        const RunResult r = runStatsAs(kOtherUser, QStringList{folder.path()} + c.args);
        EXPECT_EQ(r.exitCode, 3) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.written)) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("Ничего не записано")) || r.err.contains(QStringLiteral("ничего не записано")))
            << r.err.toStdString();
        QFile kept(c.kept);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), c.bytes);
    }
    // Where the runner's own rule for links is said as it is.
    const QString outside = folder.file(QStringLiteral("outside.xls"));
    ASSERT_TRUE(QFile::link(outside, folder.file(QStringLiteral("pub/mine.xls"))));
    ASSERT_EQ(::lchown(QFile::encodeName(folder.file(QStringLiteral("pub/mine.xls"))).constData(), kOtherUser, kOtherUser), 0);
    const RunResult r = runStatsAs(kOtherUser, {folder.path(), QStringLiteral("--xls-blocks"), folder.file(QStringLiteral("pub/mine.xls"))});
    EXPECT_EQ(r.exitCode, 3) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("за пределы папки, в которой лежит сама ссылка"))) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(outside));
}

} // namespace
} // namespace limentor
