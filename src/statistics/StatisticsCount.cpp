#include "StatisticsCount.h"

#include "StatisticsText.h"
#include "data/DataError.h"
#include "data/TeacherFile.h"
#include "data/TeacherRegister.h"
#include "shell/Messages.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QMap>
#include <QScopeGuard>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace limentor {

// One teacher file and the interviews counted from it, in counting order:
// looked up at its first interview and read only once for all of them.
struct StatisticsCount::Group {
    QString path;
    QList<int> rezIds;
    RegisterEntry entry; // common mode: the teacher, for the details
    // With details: the interviews a comparison by year chooses from.
    QList<int> yearIds;
};

// What reading a group's file gave. Counting an interview is recorded as the
// rows it adds to, in order, so that merging it later does exactly what
// counting it then would have done.
struct StatisticsCount::GroupResult {
    bool present = false;
    // Per interview counted, in order, its additions: a topic row r as r,
    // level l of block row b as -(3 * b + l) - 1. After a failure the last
    // list holds what was added before it.
    QList<QList<qint32>> additions;
    // Per interview, whether the file holds it.
    QList<bool> found;
    // Reading the file or counting its last listed interview failed.
    std::exception_ptr failure;
    // When details are gathered: per interview counted, in order, the
    // interviews of the file it found; and the file's district.
    QList<QList<CountedInterview>> counted;
    QString area;
    QStringList educationForms;
    QList<CountedInterview> yearInterviews;
    int undatedForYears = 0;
};

StatisticsCount::StatisticsCount(const QString& programFolder) : m_programFolder(programFolder) {}

StatisticsCount::~StatisticsCount() = default;

void StatisticsCount::setProgressHook(ProgressHook hook, int intervalMs)
{
    m_progress = std::move(hook);
    m_progressIntervalMs = qMax(0, intervalMs);
}

bool StatisticsCount::count(const StatisticsQuery& query, Rows rows, bool details)
{
    m_gatherDetails = details;
    m_details = {};
    m_teachers = 0;
    m_interviews = 0;
    if (query.mode == StatsMode::Personal) {
        const QString& path = query.currentTeacherFile;
        if (path.isEmpty() || !QFileInfo(path).isFile()) {
            showFileMessage(statstext::teacherFileMissing(), path, MsgKind::Error);
            return false;
        }
        // Each checked interview once, by its id: counting by date would count
        // every interview of that day, unfinished ones too, once per entry.
        Group group{path, {}, {}, {}};
        for (const SelectionEntry& e : query.entries) {
            if (!e.checked)
                continue;
            if (query.period.isSet() && !query.period.contains(e.text)) {
                if (!parseInterviewDate(e.text).isValid())
                    ++m_details.undated;
                continue;
            }
            group.rezIds.append(e.number);
        }
        countGroups({group}, rows);
    } else {
        const TeacherRegister reg(m_programFolder);
        if (!reg.exists()) {
            showMessage(registerMissingText(), MsgKind::Error);
            return false;
        }
        const QList<RegisterEntry> teachers = reg.entries();
        // Ids read once; one that is not an integer fails where it is met.
        QList<std::optional<int>> ids;
        ids.reserve(teachers.size());
        for (const RegisterEntry& t : teachers) {
            int id = 0;
            ids.append(xml::tryStrictInt(t.idText, id) ? std::optional<int>(id) : std::nullopt);
        }
        // What is counted, in the order of a one-by-one count. A bad number
        // met on the way ends the list: the count stops there, after the
        // files before it were counted.
        QList<Group> groups;
        std::exception_ptr stop;
        try {
            for (const SelectionEntry& e : query.entries) {
                if (!e.checked)
                    continue;
                for (int i = 0; i < teachers.size(); ++i) {
                    const RegisterEntry& t = teachers.at(i);
                    if (!ids.at(i))
                        t.id(); // throws, naming the bad id
                    if (*ids.at(i) != e.number)
                        continue;
                    groups.append({reg.copyPath(t), {}, t, {}});
                    if (m_gatherDetails) {
                        // A comparison by year looks at every interview the
                        // register lists within the period; a bad id is
                        // the count's to report, not the comparison's.
                        for (const RegisterResultDate& r : t.resultDates) {
                            int id = 0;
                            if ((!query.period.isSet() || query.period.contains(r.date)) && xml::tryStrictInt(r.id, id))
                                groups.last().yearIds.append(id);
                        }
                    }
                    if (query.onlyCurrent && !query.period.isSet()) {
                        groups.last().rezIds.append(t.latestInterview());
                        continue;
                    }
                    // With a period, the interviews the register dates within it:
                    // all of them, or the latest.
                    std::optional<int> latest;
                    for (const RegisterResultDate& r : t.resultDates) {
                        if (query.period.isSet() && !query.period.contains(r.date)) {
                            if (!parseInterviewDate(r.date).isValid())
                                ++m_details.undated;
                            continue;
                        }
                        const int id =
                            xml::strictInt(r.id, QStringLiteral("атрибут id результата педагога в банке данных"));
                        if (!query.onlyCurrent)
                            groups.last().rezIds.append(id);
                        else if (!latest || id > *latest)
                            latest = id;
                    }
                    if (latest)
                        groups.last().rezIds.append(*latest);
                }
            }
        } catch (...) {
            stop = std::current_exception();
        }
        countGroups(groups, rows);
        if (stop)
            std::rethrow_exception(stop);
    }
    return true;
}

void StatisticsCount::countInterview(const QString& teacherFile, int rezId, Rows rows)
{
    countGroups({Group{teacherFile, {rezId}, {}, {}}}, rows);
}


namespace {

// Adds to `out` what counting interview rezId of the file adds, in the
// order a count makes its additions; throws DataError where it would.
// Returns whether the file holds the interview. With `details`, also what
// a report takes from each interview found.
bool countRecords(const QList<InterviewRecords>& interviews, int rezId, const QHash<int, int>& blockById,
                    const QHash<quint64, int>& topicByKey, QList<qint32>& out,
                    QList<CountedInterview>* details = nullptr)
{
    const QString idText = decimal(rezId);
    bool found = false;
    for (const InterviewRecords& interview : interviews) {
        if (interview.id != idText)
            continue;
        found = true;
        CountedInterview* counted = nullptr;
        if (details) {
            details->append(CountedInterview{rezId, interview.date, {}, {}});
            counted = &details->last();
        }
        for (const InterviewRecords::Block& record : interview.blocks) {
            const int level = xml::strictInt(record.index, QStringLiteral("оценка блока (result_index)"));
            const int blockId = xml::strictInt(record.id, QStringLiteral("атрибут id записи блока"));
            if (const auto row = blockById.constFind(blockId); row != blockById.constEnd()) {
                if (level >= 0 && level <= 2) { // -1: opened but not assessed
                    out.append(-(3 * *row + level) - 1);
                    if (counted)
                        counted->levels.append({*row, level});
                }
            }
            if (counted)
                for (const InterviewRecords::Topic& t : record.topics)
                    counted->plan.append({blockId, t.hours, t.eduForms, t.planYear});
            for (const QString& temaIdText : record.topicIds) {
                const int temaId = xml::strictInt(temaIdText, QStringLiteral("атрибут id выбранной темы"));
                if (const auto row = topicByKey.constFind(topicKey(temaId, blockId)); row != topicByKey.constEnd())
                    out.append(*row);
            }
        }
    }
    return found;
}

// The teacher's latest interview of each year among the candidates, with
// its levels; one that cannot be read is left out of the comparison (the
// count reports it when it counts it).
void latestOfEachYear(const QList<InterviewRecords>& interviews, const QList<int>& candidates,
                      const QHash<int, int>& blockById, const QHash<quint64, int>& topicByKey,
                      const QList<QList<CountedInterview>>& alreadyCounted, QList<CountedInterview>& yearInterviews,
                      int& undated)
{
    QMap<int, std::pair<int, const InterviewRecords*>> latest; // year -> id, interview
    QSet<int> seen;
    for (int id : candidates) {
        if (seen.contains(id))
            continue;
        seen.insert(id);
        const QString idText = decimal(id);
        for (const InterviewRecords& interview : interviews) {
            if (interview.id != idText)
                continue;
            const QDate date = parseInterviewDate(interview.date);
            if (!date.isValid()) {
                ++undated;
                break;
            }
            auto& slot = latest[date.year()];
            if (!slot.second || id > slot.first)
                slot = {id, &interview};
            break;
        }
    }
    // An interview counted already is taken as it was counted; another is
    // read for its levels alone.
    QHash<int, const CountedInterview*> counted;
    for (const QList<CountedInterview>& found : alreadyCounted)
        for (const CountedInterview& c : found)
            if (!counted.contains(c.id))
                counted.insert(c.id, &c);
    for (const auto& [id, interview] : latest) {
        Q_UNUSED(interview);
        if (const CountedInterview* c = counted.value(id)) {
            yearInterviews.append({c->id, c->date, c->levels, {}});
            continue;
        }
        QList<qint32> ignored;
        QList<CountedInterview> found;
        try {
            countRecords(interviews, id, blockById, topicByKey, ignored, &found);
        } catch (const DataError&) {
            continue;
        }
        if (!found.isEmpty())
            yearInterviews.append({found.first().id, found.first().date, found.first().levels, {}});
    }
}

} // namespace

StatisticsCount::GroupResult StatisticsCount::readGroup(const Group& group, const Rows& rows) const
{
    GroupResult result;
    // A teacher with nothing to count: the file is neither looked for nor read.
    if (group.rezIds.isEmpty())
        return result;
    result.present = QFileInfo(group.path).isFile();
    if (!result.present)
        return result;
    try {
        // Read as a stream when it can be; a file that cannot (a broken one
        // among them) is loaded whole, which reads it alike or fails as it must.
        // A report's details come from the same reading.
        TeacherRecords records;
        if (m_gatherDetails) {
            std::optional<TeacherRecords> read = readTeacherRecords(group.path);
            records = read ? std::move(*read) : teacherRecords(TeacherFile::load(group.path));
            result.area = records.area;
            result.educationForms = records.educationForms;
        } else {
            std::optional<QList<InterviewRecords>> read = readInterviewRecords(group.path);
            records.interviews = read ? std::move(*read) : interviewRecords(TeacherFile::load(group.path));
        }
        for (int rezId : group.rezIds) {
            result.additions.append(QList<qint32>());
            if (m_gatherDetails)
                result.counted.append(QList<CountedInterview>());
            result.found.append(false);
            result.found.last() = countRecords(records.interviews, rezId, rows.blockById, rows.topicByKey,
                                                 result.additions.last(),
                                                 m_gatherDetails ? &result.counted.last() : nullptr);
        }
        if (m_gatherDetails)
            latestOfEachYear(records.interviews, group.rezIds + group.yearIds, rows.blockById, rows.topicByKey,
                             result.counted, result.yearInterviews, result.undatedForYears);
    } catch (...) {
        result.failure = std::current_exception();
        if (result.additions.isEmpty())
            result.additions.append(QList<qint32>()); // the file itself: it fails at its first interview
    }
    return result;
}

void StatisticsCount::mergeGroup(const Group& group, const GroupResult& result, Rows& rows)
{
    const int interviews = int(group.rezIds.size());
    if (m_gatherDetails && interviews > 0) {
        CountedTeacher teacher;
        teacher.entry = group.entry;
        teacher.path = group.path;
        teacher.present = result.present;
        teacher.area = result.area;
        teacher.educationForms = result.educationForms;
        for (const QList<CountedInterview>& found : result.counted)
            teacher.interviews.append(found);
        teacher.yearInterviews = result.yearInterviews;
        teacher.undatedForYears = result.undatedForYears;
        m_details.teachers.append(std::move(teacher));
    }
    bool counted = false;
    // The teacher counts once any interview of theirs did, also when a
    // failure stops the count after it.
    const auto countTeacher = qScopeGuard([&] {
        if (counted)
            ++m_teachers;
    });
    for (int i = 0; i < interviews; ++i) {
        if (!result.present) {
            showFileMessage(statstext::teacherFileMissing(), group.path, MsgKind::Error);
            continue;
        }
        if (i < result.additions.size()) {
            for (const qint32 a : result.additions.at(i)) {
                if (a >= 0) {
                    ++rows.topics[a].rez;
                    continue;
                }
                const int code = -a - 1;
                BlockRow& row = rows.blocks[code / 3];
                switch (code % 3) {
                case 0: ++row.rez1; break;
                case 1: ++row.rez2; break;
                default: ++row.rez3; break;
                }
            }
        }
        if (result.failure && i == result.additions.size() - 1)
            std::rethrow_exception(result.failure);
        if (i < result.found.size() && result.found.at(i)) {
            ++m_interviews;
            counted = true;
        }
    }
}

void StatisticsCount::countGroups(const QList<Group>& groups, Rows& rows)
{
    if (!rows.built || groups.isEmpty())
        return;
    // The hook runs first when the count starts, then every interval.
    const int count = int(groups.size());
    int merged = 0;
    QElapsedTimer sinceProgress;
    const auto progress = [&] {
        if (m_progress && (!sinceProgress.isValid() || sinceProgress.elapsed() >= m_progressIntervalMs)) {
            if (!m_progress(merged, count))
                throw Cancelled();
            sinceProgress.start();
        }
    };
    progress();

    const int threads = qBound(1, m_threads > 0 ? m_threads : QThread::idealThreadCount(), count);
    if (threads == 1) {
        for (const Group& g : groups) {
            mergeGroup(g, readGroup(g, rows), rows);
            ++merged;
            progress();
        }
        return;
    }

    // The workers take the files in order and leave what each gave in its
    // slot; this thread merges the slots in order as they fill.
    xml::prepareForThreads();
    struct Shared {
        std::mutex mutex;
        std::condition_variable filled;
        std::vector<std::optional<GroupResult>> filledSlots;
        std::atomic<int> next{0};
        std::atomic<bool> stop{false};
    } shared;
    shared.filledSlots.resize(size_t(count));
    const auto work = [&] {
        for (;;) {
            const int i = shared.next.fetch_add(1);
            if (i >= count || shared.stop.load())
                return;
            GroupResult r = readGroup(groups.at(i), rows);
            const std::lock_guard<std::mutex> lock(shared.mutex);
            shared.filledSlots[size_t(i)] = std::move(r);
            shared.filled.notify_all();
        }
    };
    // However the merge ends, the workers stop before the groups go away.
    struct Pool {
        Shared& shared;
        std::vector<std::thread> threads;
        ~Pool()
        {
            shared.stop.store(true);
            for (std::thread& t : threads)
                t.join();
        }
    } pool{shared, {}};
    for (int t = 0; t < threads; ++t)
        pool.threads.emplace_back(work);

    for (int i = 0; i < count; ++i) {
        GroupResult r;
        {
            std::unique_lock<std::mutex> lock(shared.mutex);
            while (!shared.filledSlots[size_t(i)]) {
                if (!m_progress) {
                    shared.filled.wait(lock);
                    continue;
                }
                shared.filled.wait_for(lock, std::chrono::milliseconds(qMax(1, m_progressIntervalMs)));
                lock.unlock();
                progress();
                lock.lock();
            }
            r = std::move(*shared.filledSlots[size_t(i)]);
            shared.filledSlots[size_t(i)].reset();
        }
        mergeGroup(groups.at(i), r, rows);
        ++merged;
        progress();
    }
}

} // namespace limentor
