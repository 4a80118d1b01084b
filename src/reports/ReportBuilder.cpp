/*
 * Turns the counted ReportNumbers into the district report's Document: the title lines and
 * participants, then blocks, deficits, topics, years and plans, then the appendix. districtReport
 * gathers the numbers by calling addFolder for each folder's StatisticsTables and finish once, and
 * countForReport loads and counts one folder. In a report without names, every count of teachers
 * or interviews goes through kAnonymousRule, which judges each figure by the teachers of its own
 * group. Each chart is added after the table it illustrates.
 */
#include "ReportBuilder.h"

#include "SmallGroups.h"

#include "statistics/Levels.h"
#include "statistics/RankedCut.h"
#include "statistics/StatisticsQuery.h"
#include "statistics/StatisticsTables.h"
#include "statistics/StatisticsText.h"

#include <QLocale>

#include <algorithm>

namespace limentor::report {

// The day, month and four-digit year, separated by dots.
QString dateText(const QDate& d) { return d.toString(QStringLiteral("dd.MM.yyyy")); }

namespace {

QString number(qint64 n) { return QString::number(n); }

// Teachers and interviews by a group of the teachers (a school, a subject,
// a district); in a report without names a group too small to show gives
// "менее 3" in place of its numbers, the total row included.
Table groupTable(const QString& what, const QList<GroupCount>& groups, bool anonymous)
{
    // The widths add up to 100 here, as in every table of the report.
    Table t;
    t.header = {what, QStringLiteral("Педагогов"), QStringLiteral("Собеседований")};
    t.widths = {50, 25, 25};
    t.numeric = {false, true, true};
    int teachers = 0, interviews = 0;
    // Hiding is judged by the group's teachers for both cells, so a small group's interviews are
    // hidden too.
    const auto cells = [&](int groupTeachers, int groupInterviews) {
        if (!anonymous)
            return QStringList{number(groupTeachers), number(groupInterviews)};
        return QStringList{kAnonymousRule.count(groupTeachers, groupTeachers),
                           kAnonymousRule.count(groupTeachers, groupInterviews)};
    };
    for (const GroupCount& g : groups) {
        t.rows.append(QStringList{g.name} + cells(g.teachers, g.interviews));
        teachers += g.teachers;
        interviews += g.interviews;
    }
    // The total row sums every group's raw counts and is judged by those totals, so it can show
    // numbers while every group above is hidden.
    t.rows.append(QStringList{QStringLiteral("Всего")} + cells(teachers, interviews));
    t.totalRow = true;
    return t;
}

// What a cut of a ranked list leaves out, as the sentence under its table.
QString tiedLeftText(qsizetype tiedLeft, const QString& one, const QString& few, const QString& many,
                     const QString& same)
{
    // countText picks among the one, few and many forms by the count.
    return QStringLiteral("И ещё %1 %2: в таблицу не вошли, чтобы она осталась короткой.")
        .arg(countText(int(tiedLeft), one, few, many), same);
}

} // namespace

// Series i is level i, in the same order as the three counts of every BlockLine.
QList<ChartSeries> levelSeries()
{
    QList<ChartSeries> s;
    for (int level = 0; level < 3; ++level)
        s.append({levelName(level), levelColor(level)});
    return s;
}

QList<double> shares(const std::array<int, 3>& counts)
{
    return roundedShares({counts[0], counts[1], counts[2]});
}

QStringList levelShareTexts(const std::array<int, 3>& counts)
{
    return shareTexts({counts[0], counts[1], counts[2]});
}

namespace {

// Whether block a's deficit share (poor and medium of all its assessments)
// is larger than b's, exactly.
qint64 deficit(const BlockLine& b) { return b.counts[1] + b.counts[2]; }
// Compares deficit(a)/assessed(a) with deficit(b)/assessed(b) by cross-multiplying, in qint64,
// with no rounding. 3 of 10 against 6 of 20 gives 60 against 60, a tie. deficits only ranks blocks
// with assessments.
int compareDeficit(const BlockLine& a, const BlockLine& b)
{
    const qint64 x = deficit(a) * b.assessed(), y = deficit(b) * a.assessed();
    return x > y ? 1 : x < y ? -1 : 0;
}

// The schools counted, by name; their number when there are many.
QString schoolsLine(const ReportNumbers& n)
{
    // The school names come from the per-school counts, in their order.
    QStringList names;
    for (const GroupCount& g : n.bySchool)
        names.append(g.name);
    if (names.isEmpty())
        return QStringLiteral("Школы: учтённых педагогов нет");
    constexpr int kSchoolsNamed = 12;
    // More than 12 schools give only their number. A single school takes the singular heading.
    if (names.size() > kSchoolsNamed)
        return QStringLiteral("Школ: %1").arg(names.size());
    return (names.size() == 1 ? QStringLiteral("Школа: ") : QStringLiteral("Школы: ")) + names.join(QStringLiteral(", "));
}

QString anonymityNote()
{
    // Builds the explanation from the rule's own minimum and hidden text.
    return QStringLiteral("Отчёт без фамилий: имена педагогов не приводятся. Числа группы педагогов (школы, предмета, "
                          "района, года), в которой учтено менее %1 педагогов, не приводятся: вместо них стоит «%2». "
                          "Если всего учтено менее %1 педагогов, уровни не приводятся совсем.")
        .arg(kAnonymousRule.minimum())
        .arg(kAnonymousRule.hiddenText());
}

void title(Document& doc, const ReportSetup& setup, const ReportNumbers& n)
{
    doc.title = QStringLiteral("Отчёт о результатах собеседований с педагогами");
    // A set period is added to the title as well as to the "Период" line.
    if (setup.period.isSet())
        doc.title += u' ' + periodText(setup.period);
    QStringList& l = doc.titleLines;
    l.append(QStringLiteral("Дата составления: %1").arg(dateText(setup.made)));
    // A blank or whitespace-only area gives no line.
    if (!setup.area.trimmed().isEmpty())
        l.append(QStringLiteral("Район: %1").arg(setup.area.trimmed()));
    // The schools as the data name them: a folder's path would name the
    // computer's user, often by surname.
    l.append(setup.schoolFiltered ? QStringLiteral("Школа: %1 (учтены только педагоги этой школы)").arg(setup.school)
                                  : schoolsLine(n));
    // The line appears only when data of more than one folder were combined.
    if (setup.folders.size() > 1)
        l.append(QStringLiteral("Сведены данные папок программы: %1").arg(setup.folders.size()));
    l.append(QStringLiteral("Период: %1").arg(setup.period.isSet() ? periodRange(setup.period) : QStringLiteral("все даты")));
    l.append(setup.onlyCurrent ? QStringLiteral("Режим: общая статистика, только актуальные собеседования "
                                                "(одно последнее собеседование каждого педагога)")
                               : QStringLiteral("Режим: общая статистика, все завершённые собеседования"));
    // A negative teachersChosen gives no line. When anonymous, the chosen count is hidden by its
    // own size, while the listed count is always shown.
    if (setup.teachersChosen >= 0) {
        const QString chosen = setup.anonymous ? kAnonymousRule.count(setup.teachersChosen, setup.teachersChosen)
                                               : number(setup.teachersChosen);
        l.append(QStringLiteral("Выбрано педагогов в списке: %1 из %2").arg(chosen).arg(setup.teachersListed));
    }
    // Each warning line appears only when its count is positive.
    if (n.undated > 0)
        l.append(QStringLiteral("Не учтено собеседований с нераспознанной датой: %1").arg(n.undated));
    if (n.missingFiles > 0)
        l.append(QStringLiteral("Не найдено файлов педагогов: %1").arg(n.missingFiles));
    if (setup.anonymous)
        l.append(anonymityNote());
}

void participants(Document& doc, const ReportSetup& setup, const ReportNumbers& n)
{
    doc.heading(QStringLiteral("1. Участники"));
    // When anonymous and there are too few teachers, the interview count is left out as well.
    if (setup.anonymous && kAnonymousRule.hides(n.teachers))
        doc.paragraph(QStringLiteral("Учтено педагогов: %1.").arg(kAnonymousRule.hiddenText()));
    else
        doc.paragraph(QStringLiteral("Учтено педагогов: %1, собеседований: %2.").arg(n.teachers).arg(n.interviews));
    doc.heading(QStringLiteral("По школам"), 2);
    doc.table(groupTable(QStringLiteral("Школа"), n.bySchool, setup.anonymous));
    doc.heading(QStringLiteral("По предметам"), 2);
    doc.table(groupTable(QStringLiteral("Предмет"), n.bySubject, setup.anonymous));
    // The district table appears only when more than one district is named.
    if (n.districtsNamed > 1) {
        doc.heading(QStringLiteral("По районам"), 2);
        doc.table(groupTable(QStringLiteral("Район"), n.byDistrict, setup.anonymous));
    }
}

void blocks(Document& doc, const ReportNumbers& n)
{
    doc.heading(QStringLiteral("2. Оценка по блокам"));
    doc.paragraph(QStringLiteral("Число оценок каждого уровня и их доли среди всех оценок блока."));
    Table t;
    t.header = {QStringLiteral("№"), QStringLiteral("Блок")};
    for (int level = 0; level < 3; ++level)
        t.header.append(levelName(level));
    for (int level = 0; level < 3; ++level)
        t.header.append(levelName(level) + QStringLiteral(", доля"));
    // Block number and name, the three counts, then the three shares.
    t.widths = {7, 29, 10, 10, 10, 11, 12, 11};
    t.numeric = {false, false, true, true, true, true, true, true};
    std::array<int, 3> total{0, 0, 0};
    Chart chart;
    chart.kind = ChartKind::StackedHorizontal;
    chart.title = QStringLiteral("Доли уровней по блокам");
    chart.series = levelSeries();
    // Each block adds one table row and one chart row, labelled by the block's number alone.
    for (const BlockLine& b : n.blocks) {
        QStringList row{b.number, b.name};
        for (int level = 0; level < 3; ++level) {
            row.append(number(b.counts[level]));
            total[level] += b.counts[level];
        }
        row += levelShareTexts(b.counts);
        t.rows.append(row);
        chart.categories.append(b.number);
        chart.values.append(shares(b.counts));
    }
    // The total row has no block number. Its shares come from the counts summed over all blocks.
    QStringList sum{QString(), QStringLiteral("Всего")};
    for (int level = 0; level < 3; ++level)
        sum.append(number(total[level]));
    sum += levelShareTexts(total);
    t.rows.append(sum);
    t.totalRow = true;
    doc.table(t);
    doc.chart(chart);
}

void deficits(Document& doc, const ReportNumbers& n)
{
    doc.heading(QStringLiteral("3. Дефициты"));
    QList<const BlockLine*> ranked, unassessed;
    // Blocks with no assessments have no share to rank and are listed after the ranked ones.
    for (const BlockLine& b : n.blocks)
        (b.assessed() > 0 ? ranked : unassessed).append(&b);
    // A stable sort, descending by share: blocks with equal shares keep the order of n.blocks.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const BlockLine* a, const BlockLine* b) { return compareDeficit(*a, *b) > 0; });
    // Two blocks tie when their shares are equal, whatever their counts.
    const RankedCut rankedCut = limentor::rankedCut(
        ranked, kDeficitsShown, [](const BlockLine* a, const BlockLine* b) { return compareDeficit(*a, *b) == 0; });
    // shown is how many ranked blocks the table takes, and tiedLeft how many equal ones it leaves
    // out.
    const qsizetype cut = rankedCut.shown;
    doc.paragraph(QStringLiteral("Блоки в порядке убывания доли оценок «%1» и «%2» среди всех оценок блока: "
                                 "первые %3, а при равных долях на границе — все равные, пока их не больше %4.")
                      .arg(levelName(2), levelName(1))
                      .arg(kDeficitsShown)
                      .arg(tiedListMaximum(kDeficitsShown)));
    Table t;
    t.header = {QStringLiteral("Место"), QStringLiteral("№"), QStringLiteral("Блок"), levelName(2), levelName(1),
                QStringLiteral("Всего оценок"), QStringLiteral("Доля дефицита")};
    t.widths = {8, 7, 37, 11, 12, 11, 14};
    t.numeric = {true, false, false, true, true, true, true};
    int place = 0;
    for (qsizetype i = 0; i < cut; ++i) {
        const BlockLine& b = *ranked[i];
        // Equal shares share a place and the next place skips: shares 50 %, 50 % and 40 % get
        // places 1, 1 and 3.
        if (i == 0 || compareDeficit(b, *ranked[i - 1]) != 0)
            place = int(i) + 1;
        t.rows.append({number(place), b.number, b.name, number(b.counts[2]), number(b.counts[1]), number(b.assessed()),
                       shareText(int(deficit(b)), b.assessed())});
    }
    // Unassessed blocks are all listed, whatever the cut, with a dash for the place and empty
    // level counts.
    for (const BlockLine* b : unassessed)
        t.rows.append({QStringLiteral("—"), b->number, b->name, QString(), QString(), number(0),
                       QStringLiteral("нет оценок")});
    // The table is empty only when there are no blocks at all.
    if (t.rows.isEmpty()) {
        doc.paragraph(QStringLiteral("В методике нет блоков."));
        return;
    }
    doc.table(t);
    if (rankedCut.tiedLeft > 0)
        doc.paragraph(tiedLeftText(rankedCut.tiedLeft, QStringLiteral("блок"), QStringLiteral("блока"),
                                   QStringLiteral("блоков"), QStringLiteral("с той же долей дефицита")));
}

void topics(Document& doc, const ReportNumbers& n)
{
    doc.heading(QStringLiteral("4. Востребованные темы"));
    QList<const TopicLine*> chosen;
    // Only chosen topics count. Neither the cut nor the places sort them: both follow the order of
    // n.topics.
    for (const TopicLine& t : n.topics)
        if (t.count > 0)
            chosen.append(&t);
    const RankedCut rankedCut = limentor::rankedCut(
        chosen, kTopicsShown, [](const TopicLine* a, const TopicLine* b) { return a->count == b->count; });
    const qsizetype cut = rankedCut.shown;
    if (cut == 0) {
        doc.paragraph(QStringLiteral("Ни одна тема не выбрана."));
        return;
    }
    doc.paragraph(QStringLiteral("Темы по числу собеседований, в которых их выбрали: первые %1, а при равном числе "
                                 "на границе — все равные, пока их не больше %2. Доля — от %3.")
                      .arg(kTopicsShown)
                      .arg(tiedListMaximum(kTopicsShown))
                      .arg(countText(n.interviews, QStringLiteral("учтённого собеседования"),
                                     QStringLiteral("учтённых собеседований"), QStringLiteral("учтённых собеседований"))));
    Table t;
    t.header = {QStringLiteral("Место"), QStringLiteral("Тема"), QStringLiteral("№ блока"), QStringLiteral("Выбрали"),
                QStringLiteral("Доля собеседований")};
    t.widths = {8, 52, 10, 12, 18};
    t.numeric = {true, false, false, true, true};
    Chart chart;
    chart.kind = ChartKind::Ranked;
    chart.title = QStringLiteral("Востребованные темы: число выборов");
    chart.percent = false;
    chart.series = {{QStringLiteral("Выбрали"), QColor(52, 101, 164)}};
    int place = 0;
    for (qsizetype i = 0; i < cut; ++i) {
        const TopicLine& topic = *chosen[i];
        if (i == 0 || topic.count != chosen[i - 1]->count)
            place = int(i) + 1;
        // The share of all counted interviews in which the topic was chosen.
        const QString share = shareText(topic.count, n.interviews);
        t.rows.append({number(place), topic.name, topic.blockNumber, number(topic.count), share});
        // The chart label collapses whitespace and is cut to 89 characters plus an ellipsis, 90 in
        // all.
        QString label = topic.name.simplified();
        if (label.size() > 90)
            label = label.left(89) + u'…';
        chart.categories.append(label);
        chart.values.append(QList<double>{double(topic.count)});
        // As the page writes a bar's value: the share, then the count.
        chart.valueTexts.append(QStringLiteral("%1 (%2)").arg(share).arg(topic.count));
    }
    doc.table(t);
    if (rankedCut.tiedLeft > 0)
        doc.paragraph(tiedLeftText(rankedCut.tiedLeft, QStringLiteral("тема"), QStringLiteral("темы"),
                                   QStringLiteral("тем"),
                                   QStringLiteral("с тем же числом выборов (%1)").arg(chosen[cut - 1]->count)));
    doc.chart(chart);
}

void years(Document& doc, const ReportSetup& setup, const ReportNumbers& n)
{
    doc.heading(QStringLiteral("5. Изменения по годам"));
    // Fewer than two years leave nothing to compare.
    if (n.byYear.size() < 2) {
        if (n.byYear.size() == 1)
            doc.paragraph(QStringLiteral("Все учтённые собеседования проведены в %1 году: сравнивать по годам не с чем.")
                              .arg(n.byYear.firstKey()));
        else
            doc.paragraph(QStringLiteral("Годы собеседований не определены: сравнивать по годам не с чем."));
        return;
    }
    doc.paragraph(QStringLiteral("Доли уровней по блокам за каждый календарный год собеседований. В каждом году "
                                 "у педагога учтено одно собеседование — последнее собеседование педагога в этом году, "
                                 "так что по годам сравниваются одни и те же педагоги%1.")
                      .arg(setup.onlyCurrent ? QStringLiteral(", а не только их самые последние собеседования")
                                             : QString()));
    if (n.undatedForYears > 0)
        doc.paragraph(QStringLiteral("Собеседований без распознанной даты (в сравнение не вошли): %1.").arg(n.undatedForYears));
    Table t;
    t.header = {QStringLiteral("№"), QStringLiteral("Блок"), QStringLiteral("Год"), QStringLiteral("Оценок")};
    for (int level = 0; level < 3; ++level)
        t.header.append(levelName(level) + QStringLiteral(", доля"));
    t.widths = {7, 31, 9, 10, 14, 15, 14};
    t.numeric = {false, false, true, true, true, true, true};
    Chart chart;
    chart.kind = ChartKind::StackedHorizontal;
    chart.title = QStringLiteral("Доли уровней по блокам и годам");
    chart.series = levelSeries();
    // A group of rows per block, one row per year, so the chart sets the blocks apart.
    chart.groupSize = int(n.byYear.size());
    for (int row = 0; row < n.blocks.size(); ++row) {
        const BlockLine& b = n.blocks[row];
        for (auto it = n.byYear.cbegin(); it != n.byYear.cend(); ++it) {
            // A year without a line for this block gives zero counts, so every block still gets a
            // row for every year.
            const std::array<int, 3> c = it.value().value(row, {0, 0, 0});
            const int all = c[0] + c[1] + c[2];
            // A year of too few teachers in a report without names: no numbers.
            const bool hidden = setup.anonymous && kAnonymousRule.hides(n.teachersByYear.value(it.key()));
            QStringList cells{b.number, b.name, number(it.key())};
            if (hidden) {
                // Four hidden cells stand for the count and the three shares.
                for (int i = 0; i < 4; ++i)
                    cells.append(kAnonymousRule.hiddenText());
            } else {
                cells.append(number(all));
                cells += levelShareTexts(c);
            }
            t.rows.append(cells);
            chart.categories.append(QStringLiteral("%1 — %2").arg(b.number).arg(it.key()));
            // A hidden year's chart row has zero shares. paint then writes its value text, the
            // hidden text, in place of a bar.
            chart.values.append(hidden ? QList<double>{0, 0, 0} : shares(c));
            chart.valueTexts.append(hidden ? kAnonymousRule.hiddenText() : QString());
        }
    }
    doc.table(t);
    doc.chart(chart);
}

// Hours by a name, and their total in the last row.
Table hoursTable(const QString& what, const QList<QPair<QString, qint64>>& hours, const QString& total, qint64 sum)
{
    // The widths add up to 100. The last row is the total the caller passes, not a sum of the
    // rows.
    Table t;
    t.header = {what, QStringLiteral("Часов")};
    t.widths = {75, 25};
    t.numeric = {false, true};
    for (const auto& [name, h] : hours)
        t.rows.append({name, number(h)});
    t.rows.append({total, number(sum)});
    t.totalRow = true;
    return t;
}

} // namespace

// Both tables end with n.planHours. Since a topic counts once under each of its forms, the form
// rows can add up to more.
void appendPlanHours(Document& doc, const ReportNumbers& n, const QString& formTotal, const QString& yearTotal)
{
    doc.heading(QStringLiteral("Часы по формам обучения"), 2);
    doc.paragraph(QStringLiteral("Тема с несколькими формами учтена в каждой из них, а в общем итоге — один раз."));
    doc.table(hoursTable(QStringLiteral("Форма обучения"), n.hoursByForm, formTotal, n.planHours));
    doc.heading(QStringLiteral("Часы по годам обучения"), 2);
    doc.table(hoursTable(QStringLiteral("Год обучения"), n.hoursByYear, yearTotal, n.planHours));
}

namespace {

void plans(Document& doc, const ReportNumbers& n)
{
    doc.heading(QStringLiteral("6. Планы обучения"));
    doc.paragraph(QStringLiteral("Педагогов с планом обучения (в учтённом собеседовании выбрана хотя бы одна тема): "
                                 "%1 из %2.")
                      .arg(n.teachersWithPlan)
                      .arg(n.teachers));
    doc.paragraph(QStringLiteral("Тем в планах: %1; всего запланировано часов: %2. Учтены все темы планов, "
                                 "в том числе неактивные.")
                      .arg(n.planTopics)
                      .arg(n.planHours));
    if (n.topicsWithoutHours > 0)
        doc.paragraph(QStringLiteral("Тем, у которых часы не указаны числом (учтены как 0): %1.").arg(n.topicsWithoutHours));
    // With no plan topics, the hours tables are left out.
    if (n.planTopics == 0)
        return;
    appendPlanHours(doc, n, QStringLiteral("Всего часов в планах"), QStringLiteral("Всего"));
}

void appendix(Document& doc, const ReportSetup& setup, const ReportNumbers& n)
{
    if (setup.anonymous) {
        doc.heading(QStringLiteral("Приложение. Учтённые педагоги (без фамилий)"));
        doc.paragraph(QStringLiteral("Фамилии не приводятся. Число учтённых педагогов и собеседований по школам и "
                                     "предметам."));
        // Counts of one school and subject pair, in the order each pair first appears.
        struct Cell {
            QString school, subject;
            int teachers = 0, interviews = 0;
        };
        QList<Cell> cells;
        for (const TeacherLine& t : n.appendix) {
            auto it = std::find_if(cells.begin(), cells.end(),
                                   [&](const Cell& c) { return c.school == t.school && c.subject == t.subject; });
            if (it == cells.end()) {
                cells.append({t.school, t.subject, 0, 0});
                // append may reallocate the list, so the new cell is found again from the end.
                it = cells.end() - 1;
            }
            ++it->teachers;
            // A TeacherLine is one teacher, and its dates are their counted interviews.
            it->interviews += int(t.dates.size());
        }
        Table table;
        table.header = {QStringLiteral("Школа"), QStringLiteral("Предмет"), QStringLiteral("Педагогов"),
                        QStringLiteral("Собеседований")};
        table.widths = {22, 40, 18, 20};
        table.numeric = {false, false, true, true};
        for (const Cell& c : cells)
            table.rows.append({c.school.isEmpty() ? QStringLiteral("не указана") : c.school,
                               c.subject.isEmpty() ? QStringLiteral("не указан") : c.subject,
                               kAnonymousRule.count(c.teachers, c.teachers),
                               kAnonymousRule.count(c.teachers, c.interviews)});
        // The total comes from n.teachers and n.interviews, not from the cells, and is judged by
        // all the teachers counted.
        table.rows.append({QStringLiteral("Всего"), QString(), kAnonymousRule.count(n.teachers, n.teachers),
                           kAnonymousRule.count(n.teachers, n.interviews)});
        table.totalRow = true;
        doc.table(table);
        return;
    }
    doc.heading(QStringLiteral("Приложение. Учтённые педагоги"));
    Table table;
    table.header = {QStringLiteral("№"), QStringLiteral("Педагог"), QStringLiteral("Школа"), QStringLiteral("Предмет"),
                    QStringLiteral("Дата собеседования")};
    table.widths = {6, 34, 10, 22, 28};
    table.numeric = {true, false, false, false, false};
    // One numbered row per teacher, from 1, with their interview dates joined by commas.
    int i = 0;
    for (const TeacherLine& t : n.appendix)
        table.rows.append({number(++i), t.name, t.school, t.subject, t.dates.join(QStringLiteral(", "))});
    if (table.rows.isEmpty())
        doc.paragraph(QStringLiteral("Не учтено ни одного педагога."));
    else
        doc.table(table);
}

} // namespace

Document buildDistrictReport(const ReportSetup& setup, const ReportNumbers& numbers)
{
    Document doc;
    title(doc, setup, numbers);
    participants(doc, setup, numbers);
    // When too few teachers are counted, sections 2 to 6 are replaced by one sentence. The
    // appendix still follows, in its anonymous form when the report is anonymous.
    if (setup.anonymous && kAnonymousRule.hides(numbers.teachers)) {
        // Every level, topic and plan of so few would point at them.
        doc.paragraph(QStringLiteral("Учтено %1 педагогов: уровни не приводятся.").arg(kAnonymousRule.hiddenText()));
    } else {
        blocks(doc, numbers);
        deficits(doc, numbers);
        topics(doc, numbers);
        years(doc, setup, numbers);
        plans(doc, numbers);
    }
    appendix(doc, setup, numbers);
    return doc;
}

std::unique_ptr<StatisticsTables> countForReport(const QString& programFolder, const StatisticsQuery& query,
                                                 int threads, std::function<bool(int done, int total)> progress)
{
    // The caller owns the tables. Null is returned when loading or counting fails.
    auto tables = std::make_unique<StatisticsTables>(programFolder);
    tables->setThreadCount(threads);
    if (progress)
        tables->setProgressHook(std::move(progress));
    if (!tables->AnalizLoad())
        return nullptr;
    CalcOptions options;
    // The counting options ask for details.
    options.details = true;
    if (!tables->AnalizCalc(query, options))
        return nullptr;
    return tables;
}

ReportSetup reportSetup(const StatisticsQuery& query)
{
    ReportSetup setup;
    // A school is named only when the query's filter is not "all".
    if (!query.filter.all) {
        setup.school = query.filter.text;
        setup.schoolFiltered = true;
    }
    setup.period = query.period;
    setup.onlyCurrent = query.onlyCurrent;
    // made, area, anonymous and folders keep their defaults here.
    setup.teachersChosen = query.checkedCount();
    setup.teachersListed = int(query.entries.size());
    return setup;
}

Document districtReport(const ReportSetup& setup, const std::vector<const StatisticsTables*>& folders)
{
    ReportNumbers numbers;
    // Every folder's counts are added before finish runs once on the combined numbers.
    for (const StatisticsTables* t : folders)
        addFolder(numbers, *t);
    finish(numbers);
    return buildDistrictReport(setup, numbers);
}

} // namespace limentor::report
