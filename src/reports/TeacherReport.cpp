/*
 * Builds a teacher's own report as a Document: the teacher's particulars as title lines, then five
 * numbered sections on finished interviews, levels per block, deficits, the learning plan of the
 * latest interview and a comparison with the register. teacherReport loads the file and has
 * countRegisterShares run the register's statistics; buildTeacherReport then reads a
 * TeacherProgress and adds the sections in order from it and the RegisterShares. The comparison is
 * given only when the register exists, the methodologies agree, the register holds other teachers
 * and at least kComparisonRule.minimum() of them are counted. Otherwise RegisterShares carries the
 * reason, which the fifth section prints. The first four sections end with a sentence instead of a
 * table when there is no finished interview.
 */
#include "TeacherReport.h"

#include "ReportBuilder.h"
#include "SmallGroups.h"

#include "data/DataError.h"
#include "data/MethodologyOutline.h"
#include "data/TeacherFile.h"
#include "data/TeacherRegister.h"
#include "results/PlanTable.h"
#include "results/TeacherProgress.h"
#include "statistics/Levels.h"
#include "statistics/RegisterList.h"
#include "statistics/SelectionList.h"
#include "statistics/StatisticsQuery.h"
#include "statistics/StatisticsTables.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <tuple>

namespace limentor::report {

namespace {

using results::Level;
using results::TeacherProgress;

// Gives a path in which two names of one file compare equal. An existing file gets its canonical
// path, with links and ".." resolved. A missing file, whose canonical path is empty, gets its
// cleaned absolute path, so it still compares by its spelled-out location.
QString comparable(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// Matches a register entry to this teacher in two ways. The first is the register's copy for the
// entry's id being this very file. Failing that, including an id that is not a strict integer, the
// lastname, firstname, fathername, subject and school must all be equal after trimming. Two
// namesakes of one subject and school therefore count as the same teacher.
bool isThisTeacher(const RegisterEntry& e, const TeacherRegister& reg, const QString& teacherPath, const TeacherFile& file)
{
    int id = 0;
    if (xml::tryStrictInt(e.idText, id) && comparable(reg.copyPath(id)) == comparable(teacherPath))
        return true;
    const auto same = [&](const QString& registered, Personal field) {
        return registered.trimmed() == file.personalValue(field).trimmed();
    };
    return same(e.lastname, Personal::Lastname) && same(e.firstname, Personal::Firstname)
        && same(e.fathername, Personal::Fathername) && same(e.discipline, Personal::Discipline)
        && same(e.numberSchool, Personal::NumberSchool);
}

// A level without a value is shown as a dash, both in the levels table and in the comparison's
// column of the teacher's level.
QString levelText(const Level& level) { return level ? levelName(*level) : QStringLiteral("—"); }

QString changeText(results::Change change)
{
    switch (change) {
    case results::Change::Rose: return QStringLiteral("улучшилось");
    case results::Change::Same: return QStringLiteral("без изменений");
    case results::Change::Fell: return QStringLiteral("ухудшилось");
    // NoData, and any value outside the listed cases, falls through to the text after the switch.
    case results::Change::NoData: break;
    }
    return QStringLiteral("нет данных");
}

void teacherData(Document& doc, const TeacherReportSetup& setup, const TeacherFile& file)
{
    doc.title = QStringLiteral("Отчёт о собеседованиях педагога");
    QStringList& l = doc.titleLines;
    const QString name = fullName(file.personalValue(Personal::Lastname), file.personalValue(Personal::Firstname),
                                  file.personalValue(Personal::Fathername));
    // Contacts stay out: the report is handed to the teacher and may go further.
    // What is missing is said in the gender of its noun.
    const QString masculine = QStringLiteral("не указан"), feminine = QStringLiteral("не указана");
    // Each line holds a label, a value and the text put in when the value is blank after trimming;
    // a value that is not blank is shown trimmed.
    const std::tuple<QString, QString, QString> lines[] = {
        {QStringLiteral("Педагог"), name, masculine},
        {QStringLiteral("Предмет"), file.personalValue(Personal::Discipline), masculine},
        {QStringLiteral("Школа"), file.personalValue(Personal::NumberSchool), feminine},
        {QStringLiteral("Район"), file.personalValue(Personal::Areaname), masculine},
        {QStringLiteral("Дата заполнения сведений"), file.personalValue(Personal::DateNow), feminine},
        {QStringLiteral("Дата следующей аттестации"), file.personalValue(Personal::DateNext), feminine},
    };
    for (const auto& [what, value, missing] : lines)
        l.append(QStringLiteral("%1: %2").arg(what, value.trimmed().isEmpty() ? missing : value.trimmed()));
    l.append(QStringLiteral("Дата составления: %1").arg(dateText(setup.made)));
}

void interviews(Document& doc, const TeacherProgress& progress)
{
    doc.heading(QStringLiteral("1. Собеседования"));
    if (progress.interviews.isEmpty()) {
        doc.paragraph(QStringLiteral("У педагога нет завершённых собеседований."));
        return;
    }
    const QStringList labels = progress.labels();
    doc.paragraph(QStringLiteral("Завершённых собеседований: %1 (%2). Они сравниваются по порядку проведения, "
                                 "а не по датам.")
                      .arg(progress.interviews.size())
                      .arg(labels.join(QStringLiteral(", "))));
    // comparable() decides whether there is a previous interview to name; latest() and previous()
    // are indices into the same labels list.
    doc.paragraph(progress.comparable()
                      ? QStringLiteral("Последнее собеседование: %1; предыдущее: %2.")
                            .arg(labels.at(progress.latest()), labels.at(progress.previous()))
                      : QStringLiteral("Последнее собеседование: %1; предыдущего нет.").arg(labels.at(progress.latest())));
}

void levels(Document& doc, const TeacherProgress& progress)
{
    doc.heading(QStringLiteral("2. Уровни по блокам"));
    if (progress.interviews.isEmpty()) {
        doc.paragraph(results::nothingToCompareText(progress));
        return;
    }
    doc.paragraph(results::progressSummary(progress));
    if (progress.comparable())
        doc.paragraph(QStringLiteral("По каждому завершённому собеседованию, в порядке проведения; «Изменение» — "
                                     "последнего собеседования с предыдущим."));
    // Every finished interview, as "Динамика" shows them.
    const QStringList labels = progress.labels();
    // Column widths are shares that the writer scales to the page. With 4 interviews and a change
    // column, each interview gets 54 / 4 = 13, for 7 + 25 + 52 + 14 = 98. With 12 interviews, 54 /
    // 12 = 4 is raised to the floor of 6, giving 72, and the total of 118 is scaled down the same
    // way.
    const int columns = int(progress.interviews.size());
    Table t;
    t.header = {QStringLiteral("№"), QStringLiteral("Блок")};
    t.widths = {7, progress.comparable() ? 25 : 45};
    t.numeric = {false, false};
    const int room = progress.comparable() ? 54 : 48;
    for (int i = 0; i < columns; ++i) {
        t.header.append(labels.at(i));
        t.widths.append(std::max(6, room / columns));
        t.numeric.append(false);
    }
    if (progress.comparable()) {
        t.header.append(QStringLiteral("Изменение"));
        t.widths.append(14);
        t.numeric.append(false);
    }
    for (int b = 0; b < progress.blocks.size(); ++b) {
        const results::BlockProgress& block = progress.blocks[b];
        QStringList row{block.number, block.name};
        for (int i = 0; i < columns; ++i)
            row.append(levelText(progress.level(b, i)));
        if (progress.comparable())
            row.append(changeText(progress.change(b, progress.latest())));
        t.rows.append(row);
    }
    doc.table(t);
}

void deficits(Document& doc, const TeacherProgress& progress)
{
    doc.heading(QStringLiteral("3. Дефициты"));
    if (progress.interviews.isEmpty()) {
        doc.paragraph(QStringLiteral("Нет завершённого собеседования."));
        return;
    }
    // The poorer level first, each in the methodology's order.
    QList<int> poor;
    // Keeps only blocks that have a level in the latest interview and a level above 0, so the
    // dereferences in the sort below always have a value.
    for (int b = 0; b < progress.blocks.size(); ++b)
        if (const Level l = progress.level(b, progress.latest()); l && *l > 0)
            poor.append(b);
    // Higher level numbers come first (2 before 1), and stable_sort keeps the methodology's order
    // among blocks of equal level.
    std::stable_sort(poor.begin(), poor.end(), [&](int a, int b) {
        return *progress.level(a, progress.latest()) > *progress.level(b, progress.latest());
    });
    const QString latest = progress.labels().at(progress.latest());
    if (poor.isEmpty()) {
        doc.paragraph(QStringLiteral("В последнем собеседовании (%1) нет блоков с оценкой «%2» или «%3».")
                          .arg(latest, levelName(2), levelName(1)));
        return;
    }
    doc.paragraph(QStringLiteral("Блоки с оценкой «%1» или «%2» в последнем собеседовании (%3): %4.")
                      .arg(levelName(2), levelName(1), latest)
                      .arg(poor.size()));
    Table t;
    t.header = {QStringLiteral("№"), QStringLiteral("Блок"), QStringLiteral("Уровень")};
    t.widths = {10, 60, 30};
    t.numeric = {false, false, false};
    for (int b : poor)
        t.rows.append({progress.blocks[b].number, progress.blocks[b].name, levelText(progress.level(b, progress.latest()))});
    doc.table(t);
}

// The latest finished interview: the first finished one of that id.
InterviewRecord latestInterview(const TeacherFile& file, const TeacherProgress& progress)
{
    const int id = progress.interviews.at(progress.latest()).id;
    for (const InterviewRecord& r : file.interviews(Children::All)) {
        int flag = 0, rid = 0;
        // The end flag and the id must both be strict integers. A record with a non-numeric id or
        // an end flag other than 1 is passed over, and the first match wins. When nothing matches,
        // a default InterviewRecord is returned.
        if (xml::tryStrictInt(r.endIsText(), flag) && flag == 1 && xml::tryStrictInt(r.idText(), rid) && rid == id)
            return r;
    }
    return InterviewRecord();
}

// Gives a strict integer or nothing. Hours and year then stay numbers for the totals, while the
// caller keeps their text for display when they are not numbers.
std::optional<int> numberOf(const QString& text)
{
    int value = 0;
    return xml::tryStrictInt(text, value) ? std::optional<int>(value) : std::nullopt;
}

// Gives the labels of a form list in its order; they are handed to joinForms to name a topic's
// selected forms.
QStringList labels(const QList<TeacherFile::FormEntry>& entries)
{
    QStringList out;
    for (const TeacherFile::FormEntry& e : entries)
        out.append(e.label);
    return out;
}

void plan(Document& doc, const TeacherFile& file, const TeacherProgress& progress)
{
    doc.heading(QStringLiteral("4. План обучения"));
    if (progress.interviews.isEmpty()) {
        doc.paragraph(QStringLiteral("Нет завершённого собеседования."));
        return;
    }
    const QStringList education = labels(file.formList(FormList::Education));
    const QStringList result = labels(file.formList(FormList::Result));
    // Maps each block id to its number as shown. With duplicate ids the first block's number is
    // kept. A record whose id is not among them gets an empty number cell, since value() gives an
    // empty string.
    QHash<QString, QString> numberOfBlock;
    for (const results::BlockProgress& b : progress.blocks)
        if (!numberOfBlock.contains(b.id))
            numberOfBlock.insert(b.id, b.number);

    Table t;
    t.header = {QStringLiteral("№ блока"), QStringLiteral("Тема"), QStringLiteral("Часы"), QStringLiteral("Форма обучения"),
                QStringLiteral("Форма результата"), QStringLiteral("Год"), QStringLiteral("Комментарии")};
    t.widths = {7, 27, 7, 17, 14, 7, 21};
    t.numeric = {false, false, true, false, false, true, false};
    QList<PlanTopic> topics;
    for (const BlockRecord& record : latestInterview(file, progress).blockRecords(Children::All)) {
        for (const TopicRecord& topic : record.topics(Children::All)) {
            PlanTopic p;
            // Hours and year that are not strict integers leave p.hours or p.planYear empty. Their
            // cells then show the trimmed raw text instead.
            p.hours = numberOf(topic.hours());
            p.forms = SelectionSet::of(topic.eduForms());
            p.planYear = numberOf(topic.planYear());
            topics.append(p);
            const QString forms = results::joinForms(topic.eduForms(), education);
            const QString resultForms = results::joinForms(topic.rezForms(), result);
            t.rows.append({numberOfBlock.value(record.idText()), topic.name().trimmed(),
                           p.hours ? QString::number(*p.hours) : topic.hours().trimmed(),
                           forms.isEmpty() ? QStringLiteral("Не выбрано") : forms,
                           resultForms.isEmpty() ? QStringLiteral("Не выбрано") : resultForms,
                           p.planYear ? QString::number(*p.planYear) : topic.planYear().trimmed(),
                           topic.comments().trimmed()});
        }
    }
    const QString latest = progress.labels().at(progress.latest());
    // When no topic is found, the section ends with this sentence, and no table or totals are
    // added.
    if (topics.isEmpty()) {
        doc.paragraph(QStringLiteral("В последнем собеседовании (%1) темы обучения не выбраны.").arg(latest));
        return;
    }
    // addPlan fills planTopics, planHours and topicsWithoutHours from the collected topics, and
    // finish is called before these totals are read.
    ReportNumbers n;
    addPlan(n, education, topics);
    finish(n);
    // The total row goes last and totalRow marks it. The writer sets it in the bold total font in
    // a PDF and as a bold last row in a .docx.
    t.rows.append({QString(), QStringLiteral("Всего"), QString::number(n.planHours), QString(), QString(), QString(),
                   QString()});
    t.totalRow = true;
    doc.paragraph(QStringLiteral("Темы, выбранные в последнем собеседовании (%1): %2; всего часов: %3.")
                      .arg(latest)
                      .arg(n.planTopics)
                      .arg(n.planHours));
    if (n.topicsWithoutHours > 0)
        doc.paragraph(QStringLiteral("Тем, у которых часы не указаны числом (в итоги вошли как 0): %1.")
                          .arg(n.topicsWithoutHours));
    doc.table(t);
    appendPlanHours(doc, n, QStringLiteral("Всего часов"), QStringLiteral("Всего часов"));
}

void comparison(Document& doc, const TeacherProgress& progress, const RegisterShares& reg)
{
    doc.heading(QStringLiteral("5. Сравнение с педагогами реестра"));
    // reg.why reads after a colon, since each reason set in countRegisterShares is a lower-case
    // clause.
    if (!reg.counted) {
        doc.paragraph(QStringLiteral("Сравнение не приводится: %1.").arg(reg.why));
        return;
    }
    doc.paragraph(QStringLiteral("Доли уровней каждого блока у педагогов реестра программы, как их считает общая "
                                 "статистика («Показать» со всеми отмеченными педагогами и «Только актуальные»: "
                                 "у каждого педагога одно последнее собеседование). Учтено педагогов: %1, "
                                 "собеседований: %2. Имена других педагогов не приводятся.")
                      .arg(reg.teachers)
                      .arg(reg.interviews));
    doc.paragraph(reg.ownEntries > 0
                      ? QStringLiteral("Педагог есть в реестре и учтён в этих долях (по последнему собеседованию, "
                                       "переданному в реестр).")
                      : QStringLiteral("Педагога нет в реестре: в этих долях он не учтён."));
    // Without a finished interview the table and chart are still given, with a dash in the
    // teacher's column.
    const bool comparable = !progress.interviews.isEmpty();
    Table t;
    t.header = {QStringLiteral("№"), QStringLiteral("Блок"), QStringLiteral("Оценок")};
    for (int level = 0; level < 3; ++level)
        t.header.append(levelName(level) + QStringLiteral(", доля"));
    t.header.append(QStringLiteral("Уровень педагога"));
    t.widths = {7, 27, 9, 13, 14, 12, 18};
    t.numeric = {false, false, true, true, true, true, false};
    Chart chart;
    chart.kind = ChartKind::StackedHorizontal;
    chart.title = QStringLiteral("Доли уровней по блокам у педагогов реестра");
    chart.series = levelSeries();
    for (const BlockLine& b : reg.blocks) {
        Level own;
        if (comparable) {
            for (int i = 0; i < progress.blocks.size(); ++i) {
                // Progress block ids are text and register ids are numbers, so the trimmed id is
                // compared with the number's decimal text. An id written as "05" matches no block,
                // and the teacher's level then shows as a dash.
                if (progress.blocks[i].id.trimmed() == QString::number(b.id)) {
                    own = progress.level(i, progress.latest());
                    break;
                }
            }
        }
        QStringList row{b.number, b.name, QString::number(b.assessed())};
        row += levelShareTexts(b.counts);
        row.append(levelText(own));
        t.rows.append(row);
        // The chart has one bar per register block in table order, each split into the shares of
        // the three levels.
        chart.categories.append(b.number);
        chart.values.append(shares(b.counts));
    }
    doc.table(t);
    doc.chart(chart);
}

} // namespace

// Returns an empty text when the teacher file's methodology outline matches the program's default
// settings. Otherwise it returns a lower-case clause naming the difference, or saying why the
// settings could not be read.
QString teacherMethodologyDifference(const QString& programFolder, const TeacherFile& file)
{
    MethodologyOutline program;
    try {
        program = readMethodologyOutline(QDir(programFolder).filePath(QStringLiteral("Files/DefaultSettings.xml")));
    } catch (const DataError& e) {
        return QStringLiteral("файл стандартных настроек программы не прочитан: %1").arg(e.message());
    }
    const QString difference = methodologyDifference(
        program, methodologyOutline(file), {QStringLiteral("в методике программы"), QStringLiteral("в файле педагога")});
    if (difference.isEmpty())
        return {};
    return QStringLiteral("методика файла педагога отличается от методики программы: %1").arg(difference);
}

RegisterShares countRegisterShares(const QString& programFolder, const QString& teacherPath, const TeacherFile& file,
                                   int threads, std::function<bool(int done, int total)> progress)
{
    RegisterShares shares;
    // Each check below returns with counted left false and why set to a lower-case clause. The
    // cheap file checks come first, so the long statistics run starts only when a comparison could
    // still be shown.
    const TeacherRegister reg(programFolder);
    if (!reg.exists()) {
        shares.why = QStringLiteral("в папке программы нет реестра педагогов");
        return shares;
    }
    if (!QFileInfo(QDir(programFolder).filePath(QStringLiteral("Files/DefaultSettings.xml"))).isFile()) {
        shares.why = QStringLiteral("в папке программы нет файла стандартных настроек");
        return shares;
    }
    // The teacher's levels stand beside the register's block by block: only
    // over one methodology.
    if (const QString difference = teacherMethodologyDifference(programFolder, file); !difference.isEmpty()) {
        shares.why = difference;
        return shares;
    }
    QList<RegisterEntry> entries;
    try {
        entries = reg.entries();
    } catch (const DataError&) {
        // What is wrong is shown where the register is managed.
        shares.why = QStringLiteral("реестр педагогов не прочитан (файл повреждён)");
        return shares;
    }
    // Every entry counts once, as the teacher's or as another's; ownEntries tells section 5
    // whether the teacher is in the register.
    for (const RegisterEntry& e : entries)
        ++(isThisTeacher(e, reg, teacherPath, file) ? shares.ownEntries : shares.otherEntries);
    if (shares.otherEntries == 0) {
        shares.why = QStringLiteral("в реестре педагогов нет других педагогов");
        return shares;
    }

    // The count runs in common mode over every teacher of the selection, with onlyCurrent keeping
    // one latest interview per teacher, as the paragraph in section 5 describes.
    SelectionList list;
    StatisticsQuery query;
    query.mode = StatsMode::Common;
    query.onlyCurrent = true;
    std::unique_ptr<StatisticsTables> tables;
    try {
        refreshSelection(list, StatsMode::Common, programFolder, QString(), query.filter);
        list.setAllChecked(true);
        query.entries = list.entries();
        // threads and the progress callback are handed on to the count. A null result is taken
        // below as a count that did not finish.
        tables = countForReport(programFolder, query, threads, std::move(progress));
    } catch (const DataError&) {
        // The statistics page names the broken file; a teacher's report
        // quotes nothing from other teachers' files.
        shares.why = QStringLiteral("подсчёт по реестру прерван: файл реестра или копия файла педагога в нём повреждены");
        return shares;
    }
    if (!tables) {
        shares.why = QStringLiteral("подсчёт по реестру не завершён");
        return shares;
    }
    // Only a group large enough hides each colleague's level among the others.
    for (const CountedTeacher& t : tables->details().teachers)
        if (!t.interviews.isEmpty() && !isThisTeacher(t.entry, reg, teacherPath, file))
            ++shares.othersCounted;
    // othersCounted covers only counted teachers with at least one interview who are not this
    // teacher. With kComparisonRule at 5, four such colleagues stop the comparison and five allow
    // it.
    if (kComparisonRule.hides(shares.othersCounted)) {
        shares.why = QStringLiteral("в подсчёте по реестру учтено менее %1 других педагогов, а по долям столь малой "
                                    "группы можно узнать их уровни")
                         .arg(kComparisonRule.minimum());
        return shares;
    }
    shares.counted = true;
    // teachers and interviews are the summary's totals over all counted entries, not
    // othersCounted.
    shares.teachers = tables->summary().teachers;
    shares.interviews = tables->summary().interviews;
    for (const BlockRow& r : tables->blocks())
        shares.blocks.append({r.id, r.blockname, r.blockfullname, {r.rez1, r.rez2, r.rez3}});
    return shares;
}

Document buildTeacherReport(const TeacherReportSetup& setup, const TeacherFile& file, const RegisterShares& shares)
{
    // Sections are added in the order of the numbers in their headings.
    const TeacherProgress progress = results::readTeacherProgress(file);
    Document doc;
    teacherData(doc, setup, file);
    interviews(doc, progress);
    levels(doc, progress);
    deficits(doc, progress);
    plan(doc, file, progress);
    comparison(doc, progress, shares);
    return doc;
}

Document teacherReport(const TeacherReportSetup& setup, const QString& programFolder, const QString& teacherPath,
                       int threads, std::function<bool(int done, int total)> progress)
{
    const TeacherFile file = TeacherFile::load(teacherPath);
    // A broken file is reported before the register is counted.
    (void)results::readTeacherProgress(file);
    // The progress read above is discarded, and buildTeacherReport reads it again from the same
    // file.
    const RegisterShares shares = countRegisterShares(programFolder, teacherPath, file, threads, std::move(progress));
    return buildTeacherReport(setup, file, shares);
}

} // namespace limentor::report
