// limentor-stats: the statistics of the statistics page without the window.
//
//   limentor-stats PROGRAM_FOLDER [--personal TEACHER_FILE] [--all-interviews]
//                  [--threads N]
//                  [--xls-blocks FILE] [--xls-topics FILE]
//                  [--png-blocks FILE] [--png-topics FILE]
//                  [--bmp-blocks FILE] [--bmp-topics FILE]
//
// Common mode with every registered teacher checked and "Только актуальные"
// on, unless --all-interviews turns it off; --personal counts every finished
// interview of the given teacher file. Prints one line per block
// ("B", id, rez_1, rez_2, rez_3) in table order and one line per shown topic
// ("T", block_id, tema_id, rez) in shown order, tab-separated. The teacher
// files are read on N threads (default: one per core; 1 reads them one after
// the other on the main thread); the output is the same. The exports are
// those of the page with every row shown: workbooks with their title block
// and totals, charts as PNG or BMP pictures at twice the size of a
// 1000x600 view. The page's messages go to standard error. Exit status:
// 0 computed, 1 not computed, 2 bad arguments, 3 computed but an export
// could not be written.

#include "shell/Messages.h"
#include "statistics/RegisterList.h"
#include "statistics/SelectionList.h"
#include "statistics/StatisticsExport.h"
#include "statistics/StatisticsTables.h"
#include "statistics/StatisticsText.h"
#include "ui/StatisticsViews.h"

#include "data/DataError.h"
#include "formats/XlsWriter.h"

#include <QApplication>
#include <QChart>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <exception>
#include <memory>

using namespace limentor;

namespace {

struct Options {
    QString programFolder;
    QString personalFile;
    bool allInterviews = false;
    int threads = 0;
    QString xlsBlocks, xlsTopics, pngBlocks, pngTopics, bmpBlocks, bmpTopics;

    bool pictures() const
    {
        return !pngBlocks.isEmpty() || !pngTopics.isEmpty() || !bmpBlocks.isEmpty() || !bmpTopics.isEmpty();
    }
};

void printError(const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fputc('\n', stderr);
}

int usage(const QString& problem)
{
    if (!problem.isEmpty())
        printError(QStringLiteral("limentor-stats: ") + problem);
    printError(QStringLiteral(
        "usage: limentor-stats PROGRAM_FOLDER [--personal TEACHER_FILE] [--all-interviews] [--threads N]\n"
        "                      [--xls-blocks FILE] [--xls-topics FILE] [--png-blocks FILE] [--png-topics FILE]\n"
        "                      [--bmp-blocks FILE] [--bmp-topics FILE]"));
    return 2;
}

bool parse(int argc, char** argv, Options& o, QString& problem)
{
    const auto value = [&](int& i, QString& target) {
        if (i + 1 >= argc) {
            problem = QStringLiteral("%1 needs a value").arg(QString::fromLocal8Bit(argv[i]));
            return false;
        }
        target = QString::fromLocal8Bit(argv[++i]);
        return true;
    };
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == u"--personal") {
            if (!value(i, o.personalFile))
                return false;
        } else if (a == u"--all-interviews") {
            o.allInterviews = true;
        } else if (a == u"--threads") {
            QString count;
            if (!value(i, count))
                return false;
            bool ok = false;
            o.threads = count.toInt(&ok);
            if (!ok || o.threads < 1) {
                problem = QStringLiteral("--threads needs a number of at least 1");
                return false;
            }
        } else if (a == u"--xls-blocks") {
            if (!value(i, o.xlsBlocks))
                return false;
        } else if (a == u"--xls-topics") {
            if (!value(i, o.xlsTopics))
                return false;
        } else if (a == u"--png-blocks") {
            if (!value(i, o.pngBlocks))
                return false;
        } else if (a == u"--png-topics") {
            if (!value(i, o.pngTopics))
                return false;
        } else if (a == u"--bmp-blocks") {
            if (!value(i, o.bmpBlocks))
                return false;
        } else if (a == u"--bmp-topics") {
            if (!value(i, o.bmpTopics))
                return false;
        } else if (a.startsWith(u"--") || !o.programFolder.isEmpty()) {
            problem = QStringLiteral("unexpected argument %1").arg(a);
            return false;
        } else {
            o.programFolder = a;
        }
    }
    if (o.programFolder.isEmpty()) {
        problem = QStringLiteral("no program folder");
        return false;
    }
    return true;
}

void printTables(const StatisticsTables& t)
{
    QByteArray out;
    out.reserve(64 * (t.blocks().size() + t.topics().size()));
    for (const BlockRow& b : t.blocks()) {
        out += "B\t" + QByteArray::number(b.id) + '\t' + QByteArray::number(b.rez1) + '\t'
               + QByteArray::number(b.rez2) + '\t' + QByteArray::number(b.rez3) + '\n';
    }
    for (int row : t.shownTopics()) {
        const TopicRow& r = t.topics().at(row);
        out += "T\t" + QByteArray::number(r.blockId) + '\t' + QByteArray::number(r.temaId) + '\t'
               + QByteArray::number(r.rez) + '\n';
    }
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    std::fflush(stdout);
}

// What the page's export writes for a view, with every row shown.
bool exportAll(StatisticsTables& tables, const Options& o, const ShownState& shown)
{
    for (int i = 0; i < tables.mainBlockChoices().size(); ++i)
        tables.setMainBlockChecked(i, false);
    tables.setTopNIndex(int(StatisticsTables::topNCaptions().size()) - 1);
    tables.AnalizFilter(0);
    tables.AnalizFilter(1);

    bool ok = true;
    const auto fail = [&](const QString& path) {
        printError(exportFailedText(QFileInfo(path).fileName()) + QStringLiteral(" (") + path + u')');
        ok = false;
    };
    const auto workbook = [&](int tab, const QString& path) {
        if (path.isEmpty())
            return;
        QList<int> columns;
        if (tab == 0) {
            for (int c = 0; c < BlockColumnCount; ++c)
                columns.append(c);
        } else {
            columns = {TopicNameColumn, TopicCountColumn, TopicShareColumn};
        }
        xls::Sheet sheet = sheetFromModel(tab == 0 ? *tables.blockModel() : *tables.topicModel(), columns,
                                          tab == 0 ? QStringLiteral("Блоки собеседования")
                                                   : QStringLiteral("Темы для переподготовки"));
        sheet.title = titleBlock(tabTitle(tab), shown,
                                 tab == 0 ? blocksShownText({})
                                          : topicsShownText(-1, int(tables.shownTopics().size()), tables.topicsChosen()));
        sheet.totals = totalsRow(tables, tab, columns);
        if (!xls::writeWorkbook(path, sheet).isEmpty())
            fail(path);
    };
    workbook(0, o.xlsBlocks);
    workbook(1, o.xlsTopics);

    QString subtitle = countedText(shown);
    if (const QString filters = filtersText(shown); !filters.isEmpty())
        subtitle += QStringLiteral("; ") + filters;
    const QSize pictureSize(1000, 600);
    const auto blocks = [&](const QString& path, const char* format) {
        if (path.isEmpty())
            return;
        auto* chart = new QChart;
        chart->setAnimationOptions(QChart::NoAnimation);
        BlockChartOptions options;
        options.subtitle = subtitle;
        fillBlockChart(chart, tables, options);
        if (!saveChartPicture(chart, pictureSize, path, format))
            fail(path);
    };
    const auto topics = [&](const QString& path, const char* format) {
        if (!path.isEmpty() && !saveTopicChartPicture(tables, pictureSize.width(), subtitle, path, format))
            fail(path);
    };
    blocks(o.pngBlocks, "PNG");
    blocks(o.bmpBlocks, "BMP");
    topics(o.pngTopics, "PNG");
    topics(o.bmpTopics, "BMP");
    return ok;
}

int run(const Options& o)
{
    StatisticsTables tables(o.programFolder);
    tables.setThreadCount(o.threads);
    if (!tables.AnalizLoad())
        return 1;

    SelectionList list;
    CalcRequest request;
    request.tab = 0;
    if (!o.personalFile.isEmpty()) {
        request.mode = StatsMode::Personal;
        request.currentTeacherFile = o.personalFile;
    } else {
        request.mode = StatsMode::Common;
        request.onlyCurrent = !o.allInterviews;
    }
    const ListInfo info = refreshSelection(list, request.mode, o.programFolder, request.currentTeacherFile, SchoolFilter{});
    list.setAllChecked(true);
    request.entries = list.entries();
    if (!tables.AnalizCalc(request))
        return 1;
    printTables(tables);

    ShownState shown;
    shown.mode = request.mode;
    shown.teacherName = info.teacherName;
    shown.teachers = tables.summary().teachers;
    shown.interviews = tables.summary().interviews;
    shown.onlyCurrent = request.onlyCurrent;
    shown.school = QStringLiteral("Все");
    shown.subject = QStringLiteral("Все");
    shown.when = QDateTime::currentDateTime();
    const bool exports = !o.xlsBlocks.isEmpty() || !o.xlsTopics.isEmpty() || o.pictures();
    if (exports && !exportAll(tables, o, shown))
        return 3;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    QString problem;
    if (!parse(argc, argv, options, problem))
        return usage(problem);

    // Pictures need a GUI application; without them a core one will do.
    std::unique_ptr<QCoreApplication> app;
    if (options.pictures()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }

    setMessageHandler([](const Message& m) {
        printError(m.errorIcon ? withFullStop(m.text) : m.text);
        return m.buttons == Buttons::Ok ? Answer::Ok : Answer::No;
    });
    try {
        return run(options);
    } catch (const DataError& e) {
        reportError(e.message());
    } catch (const std::exception& e) {
        reportError(QString::fromLocal8Bit(e.what()));
    }
    return 1;
}
