/*
 * Sums the statistics of the counted folders into one ReportNumbers and then orders them for the
 * report. addFolder is called once per folder: it adds the block level counts by row position,
 * merges topic counts by block and topic id, and walks the counted teachers to build the school,
 * subject and district groups, the per-year level counts, the appendix and, through addPlan, the
 * plan hours. finish is called once after the last folder and sorts what was gathered. shareText
 * and shareTexts turn counts into the written shares.
 */
#include "ReportNumbers.h"

#include "statistics/StatisticsTables.h"
#include "statistics/StatisticsText.h"

#include <QHash>

#include <algorithm>

namespace limentor::report {

namespace {

// Block id in the high 32 bits, topic id in the low 32: block 3, topic 7 gives 0x0000000300000007;
// going through quint32 keeps a negative topic id from filling the high bits.
quint64 topicKey(int blockId, int temaId) { return (quint64(quint32(blockId)) << 32) | quint32(temaId); }

// Each call stands for one teacher: an existing name gains one teacher and that teacher's
// interviews, a new name starts at one.
void addTo(QList<GroupCount>& groups, const QString& name, int interviews)
{
    for (GroupCount& g : groups) {
        if (g.name == name) {
            ++g.teachers;
            g.interviews += interviews;
            return;
        }
    }
    groups.append({name, 1, interviews});
}

// Entries keep the order in which their names first appeared.
void addHours(QList<QPair<QString, qint64>>& list, const QString& name, qint64 hours)
{
    for (auto& entry : list) {
        if (entry.first == name) {
            entry.second += hours;
            return;
        }
    }
    list.append({name, hours});
}

// Trimmed parts joined by single spaces, empty ones skipped, so a missing patronymic leaves no
// trailing space.
QString personName(const RegisterEntry& e)
{
    QStringList parts;
    for (const QString& p : {e.lastname, e.firstname, e.fathername})
        if (!p.trimmed().isEmpty())
            parts.append(p.trimmed());
    return parts.join(u' ');
}

// Numbers in their order (school 2 before school 10), then texts.
bool schoolLess(const QString& a, const QString& b)
{
    // "2" before "10" as numbers; any number before any text; equal numbers such as "02" and "2",
    // and two texts, fall to the locale comparison.
    bool aNumber = false, bNumber = false;
    const qlonglong x = a.toLongLong(&aNumber);
    const qlonglong y = b.toLongLong(&bNumber);
    if (aNumber && bNumber && x != y)
        return x < y;
    if (aNumber != bNumber)
        return aNumber;
    return QString::localeAwareCompare(a, b) < 0;
}

const QString kNotChosen = QStringLiteral("Не выбрано");
const QString kNoYear = QStringLiteral("Год не указан");

} // namespace

// 9 of 20 passes 0.45 on; a whole of 0 or less gives "—".
QString shareText(int part, int whole)
{
    return whole > 0 ? limentor::shareText(double(part) / whole) : QStringLiteral("—");
}

// The sum only decides between "—" and the rounded shares.
QStringList shareTexts(const QList<qint64>& parts)
{
    qint64 whole = 0;
    for (qint64 p : parts)
        whole += p;
    QStringList texts;
    const QList<double> shares = roundedShares(parts);
    for (double s : shares)
        texts.append(whole > 0 ? limentor::shareText(s) : QStringLiteral("—"));
    return texts;
}

void addPlan(ReportNumbers& n, const QStringList& educationForms, const QList<PlanTopic>& topics)
{
    // Forms are matched across files by their text.
    QStringList forms;
    // Blank forms become "Не выбрано", so they share one label with each other and with that
    // literal text.
    for (const QString& f : educationForms)
        forms.append(f.trimmed().isEmpty() ? kNotChosen : f.trimmed());
    // Each form's hours of this teacher, under the first entry of its label.
    QList<int> labelAt;
    // Each position points to the first position with the same text: ["Очная", "Заочная", "Очная"]
    // gives [0, 1, 0].
    for (const QString& f : forms)
        labelAt.append(int(forms.indexOf(f)));
    QList<qint64> formHours(forms.size(), 0);
    QList<bool> formUsed(forms.size(), false);
    qint64 notChosenHours = 0;
    bool notChosenUsed = false;
    for (const PlanTopic& topic : topics) {
        ++n.planTopics;
        // A topic without hours is counted here and adds 0 to every sum below.
        if (!topic.hours)
            ++n.topicsWithoutHours;
        const qint64 hours = topic.hours.value_or(0);
        n.planHours += hours;
        // A topic with several forms counts under each of them, a label
        // twice in a list once.
        QList<int> counted;
        // `counted` keeps a topic chosen under positions 0 and 2 above from adding its hours to
        // "Очная" twice.
        topic.forms.forEachChosen(int(forms.size()), [&](int i) {
            const int label = labelAt[i];
            if (!counted.contains(label)) {
                counted.append(label);
                formHours[label] += hours;
                formUsed[label] = true;
            }
        });
        if (counted.isEmpty()) {
            notChosenHours += hours;
            notChosenUsed = true;
        }
        // Years go into hoursByYearNumber; finish turns them, and the no-year sums, into
        // hoursByYear.
        if (topic.planYear)
            n.hoursByYearNumber[*topic.planYear] += hours;
        else
            n.hoursWithoutYear += hours, n.topicsWithoutYear += 1;
    }
    // Only labels some topic used are added; addHours merges them by name across teachers, and a
    // blank form and an unchosen topic end in the same "Не выбрано" entry.
    for (qsizetype i = 0; i < forms.size(); ++i)
        if (formUsed[i])
            addHours(n.hoursByForm, forms[i], formHours[i]);
    if (notChosenUsed)
        addHours(n.hoursByForm, kNotChosen, notChosenHours);
}

void addFolder(ReportNumbers& n, const StatisticsTables& t)
{
    const QList<BlockRow>& rows = t.blocks();
    // The first folder fixes the block list; later folders are added by row position, up to the
    // shorter list, which is why the folders must share one methodology.
    if (n.blocks.isEmpty()) {
        for (const BlockRow& r : rows)
            n.blocks.append({r.id, r.blockname, r.blockfullname, {0, 0, 0}});
    }
    QHash<int, QString> numberById;
    for (qsizetype i = 0; i < rows.size() && i < n.blocks.size(); ++i) {
        n.blocks[i].counts[0] += rows[i].rez1;
        n.blocks[i].counts[1] += rows[i].rez2;
        n.blocks[i].counts[2] += rows[i].rez3;
        if (!numberById.contains(rows[i].id))
            numberById.insert(rows[i].id, rows[i].blockname);
    }

    // Rebuilt from the topics already gathered so a later folder's topic adds to the same line; a
    // new topic takes the block number of this folder's rows, empty when its block id is not among
    // them.
    QHash<quint64, qsizetype> topicAt;
    for (qsizetype i = 0; i < n.topics.size(); ++i)
        topicAt.insert(topicKey(n.topics[i].blockId, n.topics[i].temaId), i);
    for (const TopicRow& r : t.topics()) {
        const quint64 key = topicKey(r.blockId, r.temaId);
        if (const auto found = topicAt.constFind(key); found != topicAt.constEnd()) {
            n.topics[*found].count += r.rez;
        } else {
            topicAt.insert(key, n.topics.size());
            n.topics.append({r.blockId, r.temaId, numberById.value(r.blockId), r.temaname, r.rez});
        }
    }

    // Teachers without a file only raise missingFiles; teachers with no interview counted appear
    // nowhere else.
    const CountDetails& d = t.details();
    n.undated += d.undated;
    for (const CountedTeacher& teacher : d.teachers) {
        if (!teacher.present) {
            ++n.missingFiles;
            continue;
        }
        if (teacher.interviews.isEmpty())
            continue;
        const int interviews = int(teacher.interviews.size());
        ++n.teachers;
        n.interviews += interviews;
        const QString school = teacher.entry.numberSchool.trimmed();
        const QString subject = teacher.entry.discipline.trimmed();
        const QString area = teacher.area.trimmed();
        // Blank names are grouped under "не указана"/"не указан", while the appendix line keeps
        // the blank text; finish counts districts by that literal.
        addTo(n.bySchool, school.isEmpty() ? QStringLiteral("не указана") : school, interviews);
        addTo(n.bySubject, subject.isEmpty() ? QStringLiteral("не указан") : subject, interviews);
        addTo(n.byDistrict, area.isEmpty() ? QStringLiteral("не указан") : area, interviews);

        TeacherLine line{personName(teacher.entry), school, subject, area, {}};
        QList<PlanTopic> plan;
        for (const CountedInterview& interview : teacher.interviews) {
            line.dates.append(interview.date);
            plan += interview.plan;
        }
        // A teacher counts as having a plan when any interview has a plan topic.
        if (!plan.isEmpty())
            ++n.teachersWithPlan;
        addPlan(n, teacher.educationForms, plan);
        // Each year the teacher's latest interview of that year, also with
        // "Только актуальные": the same teachers' change from year to year.
        n.undatedForYears += teacher.undatedForYears;
        // Each year's list is sized to the block count on first use; rows outside it are dropped.
        for (const CountedInterview& interview : teacher.yearInterviews) {
            const int year = parseInterviewDate(interview.date).year();
            QList<std::array<int, 3>>& counts = n.byYear[year];
            if (counts.isEmpty())
                counts.resize(n.blocks.size(), {0, 0, 0});
            ++n.teachersByYear[year];
            for (const auto& [row, level] : interview.levels)
                if (row >= 0 && row < counts.size())
                    ++counts[row][level];
        }
        n.appendix.append(line);
    }
}

void finish(ReportNumbers& n)
{
    // Most chosen first; equal counts in methodology order.
    QHash<int, int> blockOrder;
    // The first row of each id gives its rank; a topic whose block is not listed gets rank 0, the
    // first block's.
    for (int i = 0; i < n.blocks.size(); ++i)
        if (!blockOrder.contains(n.blocks[i].id))
            blockOrder.insert(n.blocks[i].id, i);
    // Stable, so fully equal topics keep their gathered order.
    std::stable_sort(n.topics.begin(), n.topics.end(), [&](const TopicLine& a, const TopicLine& b) {
        if (a.count != b.count)
            return a.count > b.count;
        const int x = blockOrder.value(a.blockId), y = blockOrder.value(b.blockId);
        return x != y ? x < y : a.temaId < b.temaId;
    });
    const auto byName = [](const GroupCount& a, const GroupCount& b) { return QString::localeAwareCompare(a.name, b.name) < 0; };
    std::sort(n.bySchool.begin(), n.bySchool.end(), [](const GroupCount& a, const GroupCount& b) { return schoolLess(a.name, b.name); });
    std::sort(n.bySubject.begin(), n.bySubject.end(), byName);
    std::sort(n.byDistrict.begin(), n.byDistrict.end(), byName);
    // Reset first so the count reflects only the current groups.
    n.districtsNamed = 0;
    for (const GroupCount& g : n.byDistrict)
        if (g.name != QStringLiteral("не указан"))
            ++n.districtsNamed;
    // "Не выбрано" after the forms; years in order, a text that is no year last.
    std::stable_sort(n.hoursByForm.begin(), n.hoursByForm.end(),
                     [](const auto& a, const auto& b) { return a.first != kNotChosen && b.first == kNotChosen; });
    // Rebuilt from scratch; QMap walks keys in ascending order, so {2024: 10, 2023: 5} lists 2023
    // first. The no-year row appears whenever a topic lacked a year, even with 0 hours.
    n.hoursByYear.clear();
    for (auto it = n.hoursByYearNumber.cbegin(); it != n.hoursByYearNumber.cend(); ++it)
        n.hoursByYear.append({QString::number(it.key()), it.value()});
    if (n.topicsWithoutYear > 0)
        n.hoursByYear.append({kNoYear, n.hoursWithoutYear});
    // By school as in the school table, then by name within a school.
    std::stable_sort(n.appendix.begin(), n.appendix.end(), [](const TeacherLine& a, const TeacherLine& b) {
        if (a.school != b.school)
            return schoolLess(a.school, b.school);
        return QString::localeAwareCompare(a.name, b.name) < 0;
    });
}

} // namespace limentor::report
