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
// page's messages go to standard error (a teacher file not found is named,
// the first ten of them). Each export takes its own extension, no output goes
// into a counted folder's Files/, and a folder is named once. Exit status: 0
// computed, 1 not computed, 2 bad or refused arguments, 3 computed but an
// export or the report could not be written.

#include "shell/Messages.h"
#include "statistics/RegisterList.h"
#include "statistics/SelectionList.h"
#include "statistics/StatisticsExport.h"
#include "statistics/StatisticsModels.h"
#include "statistics/StatisticsQuery.h"
#include "statistics/StatisticsTables.h"
#include "statistics/StatisticsText.h"
#include "ui/charts/ChartsLoader.h"
#include "ui/charts/QtCharts.h"
#include "ui/statistics/StatisticsCharts.h"

#include "data/AtomicFile.h"
#include "data/DataError.h"
#include "data/MethodologyOutline.h"
#include "data/ReferenceLists.h"
#include "data/TeacherFile.h"
#include "formats/xls/XlsWriter.h"
#include "reports/ReportBuilder.h"
#include "reports/ReportWriter.h"
#include "reports/TeacherReport.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <tuple>
#include <exception>
#include <memory>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    "Каждый экспорт — со своим расширением (.xls, .png, .bmp); ничто не записывается в папку\n"
    "Files учитываемой папки программы, и ни одна папка не может быть названа дважды.\n\n"
    "Код завершения: 0 — подсчитано, 1 — не подсчитано, 2 — ошибка или отказ в параметрах,\n"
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
    // Each export writes its own kind of file: a name with another extension
    // (AnalysisData.xml, a teacher's copy, the print template) is no place for it.
    for (const auto& [name, path, suffix] : {std::tuple{"xls-blocks", o.xlsBlocks, "xls"}, std::tuple{"xls-topics", o.xlsTopics, "xls"},
                                             std::tuple{"png-blocks", o.pngBlocks, "png"}, std::tuple{"png-topics", o.pngTopics, "png"},
                                             std::tuple{"bmp-blocks", o.bmpBlocks, "bmp"}, std::tuple{"bmp-topics", o.bmpTopics, "bmp"}}) {
        if (!path.isEmpty() && QFileInfo(path).suffix().compare(QLatin1String(suffix), Qt::CaseInsensitive) != 0) {
            problem = QStringLiteral("--%1 записывает файл .%2, а не «%3»").arg(QLatin1String(name), QLatin1String(suffix), path);
            return false;
        }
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

// The program folder as the runner needs it: there, a folder, readable and
// open to enter, all as this user (its effective ids) may.
QString folderProblem(const QString& folder)
{
    const QByteArray name = QFile::encodeName(folder);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) {
        if (errno == EACCES)
            return QStringLiteral("Нет доступа к папке программы (нельзя войти в папку, в которой она лежит): %1").arg(folder);
        return QStringLiteral("Папка программы не найдена: %1").arg(folder);
    }
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("Это не папка, а файл: %1").arg(folder);
    if (::faccessat(AT_FDCWD, name.constData(), R_OK, AT_EACCESS) != 0)
        return QStringLiteral("Нет доступа к папке программы (её нельзя прочитать): %1").arg(folder);
    if (::faccessat(AT_FDCWD, name.constData(), X_OK, AT_EACCESS) != 0)
        return QStringLiteral("Нет доступа к папке программы (в неё нельзя войти): %1").arg(folder);
    return {};
}

// The output files asked for, each with its option.
QList<std::pair<QString, QString>> outputsOf(const Options& o)
{
    QList<std::pair<QString, QString>> outputs;
    for (const auto& [name, path] : {std::pair{"xls-blocks", &o.xlsBlocks}, std::pair{"xls-topics", &o.xlsTopics},
                                     std::pair{"png-blocks", &o.pngBlocks}, std::pair{"png-topics", &o.pngTopics},
                                     std::pair{"bmp-blocks", &o.bmpBlocks}, std::pair{"bmp-topics", &o.bmpTopics},
                                     std::pair{"report", &o.report}})
        if (!path->isEmpty())
            outputs.append({QLatin1String(name), *path});
    return outputs;
}

// A current folder whose name is no UTF-8 cannot be put before a relative
// name: decoded, it would be another folder, which is not there.
QString relativeNameProblem(const Options& o)
{
    QStringList relative;
    for (const QString& f : o.programFolders)
        relative.append(f);
    relative.append(o.personalFile);
    for (const auto& output : outputsOf(o))
        relative.append(output.second);
    QString first;
    for (const QString& path : relative) {
        if (!path.isEmpty() && QDir::isRelativePath(path)) {
            first = path;
            break;
        }
    }
    if (first.isEmpty())
        return {};
    QByteArray cwd(4096, Qt::Uninitialized);
    if (!::getcwd(cwd.data(), size_t(cwd.size())))
        return {};
    cwd.truncate(qsizetype(std::strlen(cwd.constData())));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8(cwd);
    if (!utf8.hasError())
        return {};
    return QStringLiteral("имя текущей папки (%1) не в кодировке UTF-8, и путь «%2» от неё не построить; "
                          "укажите полный путь")
        .arg(decoded, first);
}

// A folder named twice (A and A/, ./A, a link to A, /x/A/../A) would be
// counted twice: the same canonical path.
QString repeatedFolderProblem(const QStringList& folders)
{
    QHash<QString, QString> seen;
    for (const QString& folder : folders) {
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        if (canonical.isEmpty())
            continue;
        if (const auto it = seen.constFind(canonical); it != seen.constEnd())
            return QStringLiteral("папка программы указана дважды: «%1» и «%2» — это одна папка (%3); "
                                  "каждая папка учитывается один раз")
                .arg(*it, folder, canonical);
        seen.insert(canonical, folder);
    }
    return {};
}

// Outputs never go into a counted folder's Files/, the program's own data.
QString outputIntoDataProblem(const Options& o)
{
    for (const auto& [option, path] : outputsOf(o))
        for (const QString& folder : o.programFolders)
            if (const QString problem = outputIntoProgramDataText(path, folder); !problem.isEmpty())
                return QStringLiteral("--%1: %2").arg(option, problem);
    return {};
}

// What stands at a path that must be a file, as a message; empty when it is one.
QString fileProblem(const QString& path, const QString& missing)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("%1: %2").arg(missing, QDir::toNativeSeparators(path));
    if (!info.isFile())
        return notAFileText(path);
    return {};
}

// The teacher files the count could not find, each named once; after the
// first ten only their number, at the end.
struct MissingTeacherFiles {
    QSet<QString> seen;
    int told = 0;
    int untold = 0;

    void add(const QString& path)
    {
        if (seen.contains(path))
            return;
        seen.insert(path);
        if (told == 10) {
            ++untold;
            return;
        }
        ++told;
        printError(fileProblem(path, QStringLiteral("Не удалось найти файл педагога")));
    }
    void finish() const
    {
        if (untold > 0)
            printError(QStringLiteral("Не удалось найти ещё файлов педагогов: %1").arg(untold));
    }
};

MissingTeacherFiles& missingTeacherFiles()
{
    static MissingTeacherFiles files;
    return files;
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
        const StatisticsModels models(tables);
        xls::Sheet sheet = sheetFromModel(tab == 0 ? *models.blocks() : *models.topics(), columns,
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
        // Drawn here, with the Qt Charts this tool links, as the page's module draws it.
        QtChartsDrawing drawing;
        useCharts(&drawing);
        const QString error = saveBlockChartPicture(tables, options, pictureSize, path, format);
        useCharts(nullptr);
        if (!error.isEmpty())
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

// What the options ask of every folder: the mode, the period, "Только
// актуальные" and the school; the entries are each folder's own.
StatisticsQuery queryOf(const Options& o)
{
    StatisticsQuery query;
    query.period = o.period;
    if (!o.personalFile.isEmpty()) {
        query.mode = StatsMode::Personal;
        query.currentTeacherFile = o.personalFile;
    } else {
        query.mode = StatsMode::Common;
        query.onlyCurrent = !o.allInterviews;
    }
    if (o.school) {
        query.filter.all = false;
        query.filter.text = *o.school;
    }
    return query;
}

bool writeDistrictReport(const std::vector<FolderCount>& counts, const Options& o)
{
    report::ReportSetup setup = report::reportSetup(queryOf(o));
    // Every teacher the folders list is counted: there is no choice to report.
    setup.teachersChosen = -1;
    setup.made = QDate::currentDate();
    for (const FolderCount& c : counts)
        setup.folders.append(QFileInfo(c.folder).absoluteFilePath());
    if (const std::optional<SiteConfig> site = readSiteConfig(counts.front().folder))
        setup.area = site->area;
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
    if (const QString problem = repeatedFolderProblem(o.programFolders); !problem.isEmpty())
        return usage(problem);
    for (const QString& folder : o.programFolders) {
        if (const QString problem = fileProblem(QDir(folder).filePath(QStringLiteral("Files/DefaultSettings.xml")),
                                                QStringLiteral("Не удалось найти файл стандартных настроек"));
            !problem.isEmpty()) {
            printError(problem);
            return 1;
        }
    }
    if (!o.personalFile.isEmpty()) {
        if (const QString problem = fileProblem(o.personalFile, QStringLiteral("Не удалось найти файл педагога"));
            !problem.isEmpty()) {
            printError(problem);
            return 1;
        }
        // The teacher's report puts the teacher's levels beside the register's, block by block.
        if (!o.report.isEmpty()) {
            if (const QString difference = report::teacherMethodologyDifference(o.programFolders.first(),
                                                                                TeacherFile::load(o.personalFile));
                !difference.isEmpty()) {
                printError(QStringLiteral("Файл педагога %1: %2.").arg(o.personalFile, difference));
                return 1;
            }
        }
    }
    MethodologyOutline firstMethodology;
    for (const QString& folder : o.programFolders) {
        FolderCount count{folder, std::make_unique<StatisticsTables>(folder)};
        StatisticsTables& tables = *count.tables;
        tables.setThreadCount(o.threads);
        if (!tables.AnalizLoad())
            return 1;
        const MethodologyOutline methodology =
            readMethodologyOutline(QDir(folder).filePath(QStringLiteral("Files/DefaultSettings.xml")));
        if (counts.empty()) {
            templateTopics = tables.topics();
            firstMethodology = methodology;
        } else if (const QString difference = methodologyDifference(firstMethodology, methodology);
                   !difference.isEmpty()) {
            printError(QStringLiteral("Папка %1: методика (файл стандартных настроек) отличается от методики папки %2: %3.")
                           .arg(folder, counts.front().folder, difference));
            return 1;
        }

        SelectionList list;
        StatisticsQuery query = queryOf(o);
        info = refreshSelection(list, query.mode, folder, query.currentTeacherFile, query.filter);
        list.setAllChecked(true);
        query.entries = list.entries();
        // No teacher of the chosen school: nothing to count, which is a count of nothing.
        if (o.school && query.entries.isEmpty()) {
            counts.push_back(std::move(count));
            continue;
        }
        CalcOptions options;
        options.details = !o.report.isEmpty() && o.personalFile.isEmpty();
        if (!tables.AnalizCalc(query, options))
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
    if (!help && !version) {
        for (const QString& refusal : {relativeNameProblem(options), outputIntoDataProblem(options)})
            if (!refusal.isEmpty())
                return usage(refusal);
    }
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
        // A file that the count could not find is named, once.
        if (m.text == statstext::teacherFileMissing() && !m.file.isEmpty())
            missingTeacherFiles().add(m.file);
        else
            printError(m.errorIcon ? withFullStop(m.text) : m.text);
        return m.buttons == Buttons::Ok ? Answer::Ok : Answer::No;
    });
    int status = 1;
    try {
        status = run(options);
    } catch (const DataError& e) {
        reportError(e.message());
    } catch (const std::exception& e) {
        reportError(QString::fromLocal8Bit(e.what()));
    }
    missingTeacherFiles().finish();
    return status;
}
