// limentor-stats: the statistics of the statistics page without the window,
// the district report and a teacher's own report.
//
//   limentor-stats PROGRAM_FOLDER... [--personal TEACHER_FILE] [--all-interviews]
//                  [--from DD.MM.YYYY] [--to DD.MM.YYYY] [--school N] [--threads N]
//                  [--xls-blocks FILE] [--xls-topics FILE]
//                  [--png-blocks FILE] [--png-topics FILE]
//                  [--bmp-blocks FILE] [--bmp-topics FILE]
//                  [--report FILE.docx|FILE.pdf] [--anonymous]
//
// Common mode with every registered teacher checked (those of school N with
// --school) and "Только актуальные" on, unless --all-interviews turns it off;
// --personal counts every finished interview of the given teacher file; with
// --report it writes that teacher's own report instead of the district's.
// --from and --to count only the interviews dated within the period. Several
// program folders are counted each as it would be alone and summed; their
// methodologies must be the same. Prints one line per block ("B", id, rez_1,
// rez_2, rez_3) in table order and one line per counted topic ("T", block_id,
// tema_id, rez), most chosen first, tab-separated. The teacher files are read
// on N threads (default: one per core; 1 reads them one after the other on
// the main thread); the output is the same. The exports are those of the
// page with every row shown: workbooks with their title block and totals,
// charts as PNG or BMP pictures at twice the size of a 1000x600 view. The
// page's messages go to standard error. Exit status: 0 computed, 1 not computed, 2 bad arguments,
// 3 computed but an export or the report could not be written.

#include "shell/Messages.h"
#include "statistics/RegisterList.h"
#include "statistics/SelectionList.h"
#include "statistics/StatisticsExport.h"
#include "statistics/StatisticsTables.h"
#include "statistics/StatisticsText.h"
#include "ui/StatisticsViews.h"

#include "data/DataError.h"
#include "data/ReferenceLists.h"
#include "formats/XlsWriter.h"
#include "reports/ReportBuilder.h"
#include "reports/ReportWriter.h"
#include "reports/TeacherReport.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <vector>

using namespace limentor;

namespace {

struct Options {
    QStringList programFolders;
    QString personalFile;
    bool allInterviews = false;
    int threads = 0;
    Period period;
    std::optional<QString> school;
    QString xlsBlocks, xlsTopics, pngBlocks, pngTopics, bmpBlocks, bmpTopics;
    QString report;
    bool anonymous = false;

    bool pictures() const
    {
        return !pngBlocks.isEmpty() || !pngTopics.isEmpty() || !bmpBlocks.isEmpty() || !bmpTopics.isEmpty();
    }
    bool exports() const { return !xlsBlocks.isEmpty() || !xlsTopics.isEmpty() || pictures(); }
};

void printError(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fputc('\n', stderr);
}

void printOut(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

const char kUsage[] =
    "Вызов: limentor-stats ПАПКА_ПРОГРАММЫ... [--personal ФАЙЛ_ПЕДАГОГА] [--all-interviews]\n"
    "                      [--from ДД.ММ.ГГГГ] [--to ДД.ММ.ГГГГ] [--school N] [--threads N]\n"
    "                      [--xls-blocks ФАЙЛ] [--xls-topics ФАЙЛ] [--png-blocks ФАЙЛ] [--png-topics ФАЙЛ]\n"
    "                      [--bmp-blocks ФАЙЛ] [--bmp-topics ФАЙЛ]\n"
    "                      [--report ФАЙЛ.docx|ФАЙЛ.pdf] [--anonymous]";

const char kHelp[] =
    "\n\nСчитает статистику страницы «Статистика» по педагогам реестра каждой ПАПКИ_ПРОГРАММЫ\n"
    "(числа папок складываются) и выводит её: строку «B id rez_1 rez_2 rez_3» на каждый блок\n"
    "и «T block_id tema_id rez» на каждую выбранную тему, поля разделены табуляцией.\n\n"
    "  --personal ФАЙЛ      вместо реестра — завершённые собеседования одного файла педагога\n"
    "  --all-interviews     все завершённые собеседования, а не только последнее у каждого педагога\n"
    "  --from, --to ДАТА    только собеседования с датой в этом периоде (ДД.ММ.ГГГГ)\n"
    "  --school N           только педагоги школы N\n"
    "  --threads N          читать файлы педагогов в N потоков (по умолчанию — по числу ядер)\n"
    "  --xls-blocks ФАЙЛ, --xls-topics ФАЙЛ, --png-blocks ФАЙЛ, --png-topics ФАЙЛ,\n"
    "  --bmp-blocks ФАЙЛ, --bmp-topics ФАЙЛ\n"
    "                       экспорт страницы, все строки\n"
    "  --report ФАЙЛ        отчёт для района, .docx или .pdf по расширению файла;\n"
    "                       с --personal — отчёт педагога\n"
    "  --anonymous          отчёт без фамилий педагогов\n"
    "  --help, --version    эта справка; версия программы\n\n"
    "Код завершения: 0 — подсчитано, 1 — не подсчитано, 2 — ошибка в параметрах,\n"
    "3 — подсчитано, но экспорт или отчёт записать не удалось.\n";

int usage(const QString& problem)
{
    if (!problem.isEmpty())
        printError(QStringLiteral("limentor-stats: ") + problem);
    printError(QString::fromUtf8(kUsage));
    return 2;
}

// The arguments as text. A name whose bytes are no UTF-8 would be decoded
// into another name (and a file of that other name written): refused.
bool decodeArguments(int argc, char** argv, QStringList& args, QString& problem)
{
    for (int i = 0; i < argc; ++i) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8(QByteArrayView(argv[i]));
        if (utf8.hasError()) {
            problem = QStringLiteral("параметр %1 — не текст в кодировке UTF-8 (%2); назовите файлы и папки в UTF-8")
                          .arg(i)
                          .arg(QString::fromUtf8(argv[i]));
            return false;
        }
        args.append(text);
    }
    return true;
}

bool parseDate(const QString& option, const QString& text, QDate& date, QString& problem)
{
    date = parseInterviewDate(text);
    if (date.isValid() && text.trimmed().size() == 10)
        return true;
    problem = QStringLiteral("--%1: нужна дата вида ДД.ММ.ГГГГ, а не «%2»").arg(option, text);
    return false;
}

// The parser's own complaint, which it makes in English, in Russian.
QString parserProblem(const QCommandLineParser& parser)
{
    const auto optionName = [](const QString& name) {
        return name.startsWith(u'-') ? name : (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    };
    if (!parser.unknownOptionNames().isEmpty())
        return QStringLiteral("неизвестный параметр «%1»").arg(optionName(parser.unknownOptionNames().first()));
    const QString text = parser.errorText();
    static const QRegularExpression missing(QStringLiteral("^Missing value after '(.*)'\\.?$"));
    static const QRegularExpression unexpected(QStringLiteral("^Unexpected value after '(.*)'\\.?$"));
    if (const QRegularExpressionMatch m = missing.match(text); m.hasMatch())
        return QStringLiteral("после «%1» нужно значение").arg(optionName(m.captured(1)));
    if (const QRegularExpressionMatch m = unexpected.match(text); m.hasMatch())
        return QStringLiteral("параметр «%1» не принимает значения").arg(optionName(m.captured(1)));
    return QStringLiteral("параметры не разобраны (%1)").arg(text);
}

bool parse(const QStringList& args, Options& o, QString& problem, bool& help, bool& version)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption personal(QStringLiteral("personal"), QString(), QStringLiteral("TEACHER_FILE"));
    const QCommandLineOption all(QStringLiteral("all-interviews"));
    const QCommandLineOption from(QStringLiteral("from"), QString(), QStringLiteral("DD.MM.YYYY"));
    const QCommandLineOption to(QStringLiteral("to"), QString(), QStringLiteral("DD.MM.YYYY"));
    const QCommandLineOption school(QStringLiteral("school"), QString(), QStringLiteral("N"));
    const QCommandLineOption threads(QStringLiteral("threads"), QString(), QStringLiteral("N"));
    const QCommandLineOption xlsBlocks(QStringLiteral("xls-blocks"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption xlsTopics(QStringLiteral("xls-topics"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption pngBlocks(QStringLiteral("png-blocks"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption pngTopics(QStringLiteral("png-topics"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption bmpBlocks(QStringLiteral("bmp-blocks"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption bmpTopics(QStringLiteral("bmp-topics"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption report(QStringLiteral("report"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption anonymous(QStringLiteral("anonymous"));
    const QCommandLineOption helpOption(QStringList{QStringLiteral("help"), QStringLiteral("h")});
    const QCommandLineOption versionOption(QStringLiteral("version"));
    parser.addOptions({personal, all, from, to, school, threads, xlsBlocks, xlsTopics, pngBlocks, pngTopics, bmpBlocks,
                       bmpTopics, report, anonymous, helpOption, versionOption});
    if (!parser.parse(args)) {
        problem = parserProblem(parser);
        return false;
    }
    help = parser.isSet(helpOption);
    version = parser.isSet(versionOption);
    if (help || version)
        return true;

    // An option given twice would keep only one of its values unseen.
    for (const QString& name : parser.optionNames()) {
        if (parser.optionNames().count(name) > 1) {
            problem = QStringLiteral("параметр --%1 указан больше одного раза").arg(name);
            return false;
        }
    }
    o.programFolders = parser.positionalArguments();
    o.personalFile = parser.value(personal);
    o.allInterviews = parser.isSet(all);
    if (parser.isSet(threads)) {
        bool ok = false;
        o.threads = parser.value(threads).toInt(&ok);
        if (!ok || o.threads < 1) {
            problem = QStringLiteral("--threads: нужно число не меньше 1");
            return false;
        }
    }
    if (parser.isSet(from) && !parseDate(QStringLiteral("from"), parser.value(from), o.period.from, problem))
        return false;
    if (parser.isSet(to) && !parseDate(QStringLiteral("to"), parser.value(to), o.period.to, problem))
        return false;
    if (o.period.from.isValid() && o.period.to.isValid() && o.period.from > o.period.to) {
        problem = QStringLiteral("период кончается (--to) раньше, чем начинается (--from)");
        return false;
    }
    if (parser.isSet(school))
        o.school = parser.value(school);
    o.xlsBlocks = parser.value(xlsBlocks);
    o.xlsTopics = parser.value(xlsTopics);
    o.pngBlocks = parser.value(pngBlocks);
    o.pngTopics = parser.value(pngTopics);
    o.bmpBlocks = parser.value(bmpBlocks);
    o.bmpTopics = parser.value(bmpTopics);
    o.report = parser.value(report);
    o.anonymous = parser.isSet(anonymous);
    for (const QCommandLineOption* file :
         {&personal, &xlsBlocks, &xlsTopics, &pngBlocks, &pngTopics, &bmpBlocks, &bmpTopics, &report}) {
        if (parser.isSet(*file) && parser.value(*file).isEmpty()) {
            problem = QStringLiteral("--%1: нужно имя файла").arg(file->names().first());
            return false;
        }
    }

    if (o.programFolders.isEmpty()) {
        problem = QStringLiteral("не указана папка программы");
        return false;
    }
    if (parser.isSet(report) && !report::formatOf(o.report)) {
        problem = QStringLiteral("--report записывает файл .docx или .pdf, а не «%1»").arg(o.report);
        return false;
    }
    if (!o.personalFile.isEmpty()) {
        if (o.programFolders.size() > 1 || o.school) {
            problem = QStringLiteral("--personal считает один файл педагога одной папки программы, без --school");
            return false;
        }
        // The teacher's report covers the teacher's finished interviews and
        // names the teacher.
        if (!o.report.isEmpty() && (o.period.isSet() || o.anonymous)) {
            problem = QStringLiteral("--personal с --report составляет отчёт педагога, а он не принимает "
                                     "ни --from, ни --to, ни --anonymous");
            return false;
        }
    }
    if (o.programFolders.size() > 1 && o.exports()) {
        problem = QStringLiteral("--xls-..., --png-... и --bmp-... выгружают статистику одной папки программы");
        return false;
    }
    if (o.anonymous && o.report.isEmpty()) {
        problem = QStringLiteral("--anonymous указывается вместе с --report");
        return false;
    }
    return true;
}

// The program folder as the runner needs it: there, a folder, readable.
QString folderProblem(const QString& folder)
{
    const QFileInfo info(folder);
    if (!info.exists())
        return QStringLiteral("Папка программы не найдена: %1").arg(folder);
    if (!info.isDir())
        return QStringLiteral("Это не папка, а файл: %1").arg(folder);
    if (!info.isReadable() || !info.isExecutable() || !QDir(folder).isReadable())
        return QStringLiteral("Нет доступа к папке программы (её нельзя прочитать): %1").arg(folder);
    return {};
}

// What one folder's computation left, with its topics in template order for
// the sums.
struct FolderCount {
    QString folder;
    std::unique_ptr<StatisticsTables> tables;
};

void printCounts(const std::vector<FolderCount>& counts, const QList<TopicRow>& templateTopics)
{
    const StatisticsTables& first = *counts.front().tables;
    QList<BlockRow> blocks = first.blocks();
    QList<TopicRow> topics = templateTopics;
    QHash<quint64, qsizetype> topicAt;
    for (qsizetype i = 0; i < topics.size(); ++i) {
        topics[i].rez = 0;
        topicAt.insert((quint64(quint32(topics[i].blockId)) << 32) | quint32(topics[i].temaId), i);
    }
    for (size_t f = 0; f < counts.size(); ++f) {
        const StatisticsTables& t = *counts[f].tables;
        for (qsizetype i = 0; i < blocks.size() && i < t.blocks().size(); ++i) {
            if (f > 0) {
                blocks[i].rez1 += t.blocks()[i].rez1;
                blocks[i].rez2 += t.blocks()[i].rez2;
                blocks[i].rez3 += t.blocks()[i].rez3;
            }
        }
        for (const TopicRow& r : t.topics())
            if (const auto at = topicAt.constFind((quint64(quint32(r.blockId)) << 32) | quint32(r.temaId));
                at != topicAt.constEnd())
                topics[*at].rez += r.rez;
    }
    std::stable_sort(topics.begin(), topics.end(), [](const TopicRow& a, const TopicRow& b) { return a.rez > b.rez; });

    QByteArray out;
    out.reserve(64 * (blocks.size() + topics.size()));
    for (const BlockRow& b : blocks) {
        out += "B\t" + QByteArray::number(b.id) + '\t' + QByteArray::number(b.rez1) + '\t'
               + QByteArray::number(b.rez2) + '\t' + QByteArray::number(b.rez3) + '\n';
    }
    for (const TopicRow& r : topics) {
        if (r.rez == 0)
            continue;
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
    // The fixed sentence, the file, and why it failed.
    const auto fail = [&](const QString& path, const QString& reason) {
        printError(exportFailedText(QFileInfo(path).fileName()) + QStringLiteral(" (") + path + QStringLiteral("): ")
                   + reason);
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
                                          : topicsShownText(-1, int(tables.shownTopics().size()), tables.topicsChosen(),
                                                            tables.topicsTiedLeft()));
        sheet.totals = totalsRow(tables, tab, columns);
        if (const QString error = xls::writeWorkbook(path, sheet); !error.isEmpty())
            fail(path, error);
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
        BlockChartOptions options;
        options.subtitle = subtitle;
        if (const QString error = saveBlockChartPicture(tables, options, pictureSize, path, format); !error.isEmpty())
            fail(path, error);
    };
    const auto topics = [&](const QString& path, const char* format) {
        if (path.isEmpty())
            return;
        if (const QString error = saveTopicChartPicture(tables, pictureSize.width(), subtitle, path, format);
            !error.isEmpty())
            fail(path, error);
    };
    blocks(o.pngBlocks, "PNG");
    blocks(o.bmpBlocks, "BMP");
    topics(o.pngTopics, "PNG");
    topics(o.bmpTopics, "BMP");
    return ok;
}

bool writeDistrictReport(const std::vector<FolderCount>& counts, const Options& o)
{
    report::ReportSetup setup;
    setup.made = QDate::currentDate();
    for (const FolderCount& c : counts)
        setup.folders.append(QFileInfo(c.folder).absoluteFilePath());
    if (const std::optional<SiteConfig> site = readSiteConfig(counts.front().folder))
        setup.area = site->area;
    if (o.school) {
        setup.school = *o.school;
        setup.schoolFiltered = true;
    }
    setup.period = o.period;
    setup.onlyCurrent = !o.allInterviews;
    setup.anonymous = o.anonymous;
    std::vector<const StatisticsTables*> tables;
    for (const FolderCount& c : counts)
        tables.push_back(c.tables.get());
    const QString error = report::writeReport(report::districtReport(setup, tables), o.report);
    if (!error.isEmpty()) {
        printError(QStringLiteral("Отчёт не сохранён: %1: %2").arg(o.report, error));
        return false;
    }
    return true;
}

bool writeTeacherReport(const Options& o)
{
    report::TeacherReportSetup setup;
    setup.made = QDate::currentDate();
    const QString error = report::writeReport(
        report::teacherReport(setup, o.programFolders.first(), o.personalFile, o.threads), o.report);
    if (!error.isEmpty()) {
        printError(QStringLiteral("Отчёт не сохранён: %1: %2").arg(o.report, error));
        return false;
    }
    return true;
}

int run(const Options& o)
{
    std::vector<FolderCount> counts;
    QList<TopicRow> templateTopics;
    ListInfo info;
    for (const QString& folder : o.programFolders) {
        if (const QString problem = folderProblem(folder); !problem.isEmpty()) {
            printError(problem);
            return 1;
        }
    }
    for (const QString& folder : o.programFolders) {
        FolderCount count{folder, std::make_unique<StatisticsTables>(folder)};
        StatisticsTables& tables = *count.tables;
        tables.setThreadCount(o.threads);
        if (!tables.AnalizLoad())
            return 1;
        if (counts.empty()) {
            templateTopics = tables.topics();
        } else if (const QString difference = report::methodologyDifference(*counts.front().tables, tables);
                   !difference.isEmpty()) {
            printError(QStringLiteral("Папка %1: методика (файл стандартных настроек) отличается от методики папки %2: %3.")
                           .arg(folder, counts.front().folder, difference));
            return 1;
        }

        SelectionList list;
        CalcRequest request;
        request.tab = 0;
        request.period = o.period;
        request.details = !o.report.isEmpty() && o.personalFile.isEmpty();
        if (!o.personalFile.isEmpty()) {
            request.mode = StatsMode::Personal;
            request.currentTeacherFile = o.personalFile;
        } else {
            request.mode = StatsMode::Common;
            request.onlyCurrent = !o.allInterviews;
        }
        SchoolFilter filter;
        if (o.school) {
            filter.all = false;
            filter.text = *o.school;
        }
        info = refreshSelection(list, request.mode, folder, request.currentTeacherFile, filter);
        list.setAllChecked(true);
        request.entries = list.entries();
        // No teacher of the chosen school: nothing to count, which is a count of nothing.
        if (o.school && request.entries.isEmpty()) {
            counts.push_back(std::move(count));
            continue;
        }
        if (!tables.AnalizCalc(request))
            return 1;
        counts.push_back(std::move(count));
    }
    printCounts(counts, templateTopics);

    int status = 0;
    if (o.exports()) {
        const StatisticsTables& tables = *counts.front().tables;
        ShownState shown;
        shown.mode = o.personalFile.isEmpty() ? StatsMode::Common : StatsMode::Personal;
        shown.teacherName = info.teacherName;
        shown.teachers = tables.summary().teachers;
        shown.interviews = tables.summary().interviews;
        shown.onlyCurrent = !o.allInterviews;
        shown.school = o.school.value_or(QStringLiteral("Все"));
        shown.subject = QStringLiteral("Все");
        shown.period = o.period;
        shown.when = QDateTime::currentDateTime();
        if (!exportAll(*counts.front().tables, o, shown))
            status = 3;
    }
    if (!o.report.isEmpty() && !(o.personalFile.isEmpty() ? writeDistrictReport(counts, o) : writeTeacherReport(o)))
        status = 3;
    return status;
}


QtMessageHandler g_qtHandler = nullptr;

// Passes on every message of Qt but the platform's notes on what the
// offscreen platform lacks: a runtime folder and window size hints.
void quietPlatformNotes(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains(QStringLiteral("XDG_RUNTIME_DIR"))
        || message.contains(QStringLiteral("does not support propagateSizeHints")))
        return;
    if (g_qtHandler)
        g_qtHandler(type, context, message);
}

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform's notes on matters of no concern here would
    // read as problems of the count.
    g_qtHandler = qInstallMessageHandler(quietPlatformNotes);
    QStringList args;
    QString problem;
    if (!decodeArguments(argc, argv, args, problem))
        return usage(problem);
    Options options;
    bool help = false, version = false;
    if (!parse(args, options, problem, help, version))
        return usage(problem);
    if (help) {
        printOut(QString::fromUtf8(kUsage) + QString::fromUtf8(kHelp));
        return 0;
    }
    if (version) {
        printOut(QStringLiteral("limentor-stats " LIMENTOR_VERSION "\n"));
        return 0;
    }

    // Pictures and reports need a GUI application (fonts, painting); the
    // counts alone a core one.
    std::unique_ptr<QCoreApplication> app;
    if (options.pictures() || !options.report.isEmpty()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        if (options.pictures())
            app = std::make_unique<QApplication>(argc, argv);
        else
            app = std::make_unique<QGuiApplication>(argc, argv);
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
