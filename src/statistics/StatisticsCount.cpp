#include "StatisticsTables.h"
#include "StatisticsTablesParts.h"

#include "StatisticsText.h"
#include "data/DataError.h"
#include "data/TeacherFile.h"
#include "data/TeacherRegister.h"
#include "shell/Messages.h"

#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace limentor {

// One teacher file and the interviews counted from it, in counting order:
// looked up at its first interview and read only once for all of them.
struct StatisticsTables::Group {
    QString path;
    QList<int> rezIds;
    RegisterEntry entry; // common mode: the teacher, for the details
};

// What reading a group's file gave. Counting an interview is recorded as the
// rows it adds to, in order, so that merging it later does exactly what
// counting it then would have done.
struct StatisticsTables::GroupResult {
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
};

namespace {
// Thrown out of a count by the progress hook's "stop".
struct CalcCancelled {};
} // namespace

struct StatisticsTables::Snapshot {
    QList<BlockRow> blocks;
    QList<TopicRow> topics;
    std::optional<QList<int>> shownBlocks;
    std::optional<QList<int>> shownTopics;
    CalcSummary summary;
};

StatisticsTables::Snapshot StatisticsTables::snapshot() const
{
    return {m_blocks, m_topics, m_shownBlocks, m_shownTopics, m_summary};
}

void StatisticsTables::restore(const Snapshot& snapshot)
{
    m_blocks = snapshot.blocks;
    m_topics = snapshot.topics;
    m_shownBlocks = snapshot.shownBlocks;
    m_shownTopics = snapshot.shownTopics;
    m_summary = snapshot.summary;
    indexTopics();
}

bool StatisticsTables::AnalizCalc(const CalcRequest& request)
{
    m_cancelled = false;
    const bool anyChecked = std::any_of(request.entries.begin(), request.entries.end(),
                                        [](const SelectionEntry& e) { return e.checked; });
    if (!anyChecked) {
        showMessage(request.mode == StatsMode::Personal ? QStringLiteral("Выберите хотя бы один результат!")
                                                        : QStringLiteral("Выберите хотя бы одного педагога!"),
                    MsgKind::Information);
        return false;
    }

    Change change(*this);
    m_gatherDetails = request.details;
    m_details = {};
    // A cancelled count puts back the numbers that were on show before it.
    const Snapshot before = snapshot();
    m_shownBlocks.reset();
    for (BlockRow& r : m_blocks)
        r.rez1 = r.rez2 = r.rez3 = 0;
    m_shownTopics.reset();
    for (TopicRow& r : m_topics)
        r.rez = 0;
    m_summary = CalcSummary();
    m_summary.computed = true;
    m_summary.mode = request.mode;
    m_summary.onlyCurrent = request.onlyCurrent;

    try {
        if (request.mode == StatsMode::Personal) {
            const QString& path = request.currentTeacherFile;
            if (path.isEmpty() || !QFileInfo(path).isFile()) {
                showMessage(statstext::teacherFileMissing(), MsgKind::Error);
                return false;
            }
            // Each checked interview once, by its id: counting by date would count
            // every interview of that day, unfinished ones too, once per entry.
            Group group{path, {}, {}};
            for (const SelectionEntry& e : request.entries) {
                if (!e.checked)
                    continue;
                if (request.period.isSet() && !request.period.contains(e.text)) {
                    if (!parseInterviewDate(e.text).isValid())
                        ++m_details.undated;
                    continue;
                }
                group.rezIds.append(e.number);
            }
            countGroups({group});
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
                for (const SelectionEntry& e : request.entries) {
                    if (!e.checked)
                        continue;
                    for (int i = 0; i < teachers.size(); ++i) {
                        const RegisterEntry& t = teachers.at(i);
                        if (!ids.at(i))
                            t.id(); // throws, naming the bad id
                        if (*ids.at(i) != e.number)
                            continue;
                        groups.append({reg.copyPath(t), {}, t});
                        if (request.onlyCurrent && !request.period.isSet()) {
                            groups.last().rezIds.append(t.latestInterview());
                            continue;
                        }
                        // With a period, the interviews the register dates within it:
                        // all of them, or the latest.
                        std::optional<int> latest;
                        for (const RegisterResultDate& r : t.resultDates) {
                            if (request.period.isSet() && !request.period.contains(r.date)) {
                                if (!parseInterviewDate(r.date).isValid())
                                    ++m_details.undated;
                                continue;
                            }
                            const int id =
                                xml::strictInt(r.id, QStringLiteral("атрибут id результата педагога в банке данных"));
                            if (!request.onlyCurrent)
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
            countGroups(groups);
            if (stop)
                std::rethrow_exception(stop);
        }
    } catch (const CalcCancelled&) {
        restore(before);
        m_cancelled = true;
        return false;
    }

    std::stable_sort(m_topics.begin(), m_topics.end(), [](const TopicRow& a, const TopicRow& b) { return a.rez > b.rez; });
    indexTopics();
    QList<int> nonZero;
    for (int i = 0; i < m_topics.size(); ++i)
        if (m_topics[i].rez != 0)
            nonZero.append(i);
    m_shownTopics = nonZero;
    AnalizFilter(request.tab);
    m_summary.complete = true;
    return true;
}

void StatisticsTables::AnalizRun(const QString& teacherFile, int rezId)
{
    Change change(*this);
    countGroups({Group{teacherFile, {rezId}, {}}});
}

void StatisticsTables::setProgressHook(ProgressHook hook, int intervalMs)
{
    m_progress = std::move(hook);
    m_progressIntervalMs = qMax(0, intervalMs);
}

namespace {

// Adds to `out` what counting interview rezId of the file adds, in the
// order a count makes its additions; throws DataError where it would.
// Returns whether the file holds the interview. With `details`, also what
// a report takes from each interview found.
bool countInterview(const QList<InterviewRecords>& interviews, int rezId, const QHash<int, int>& blockById,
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

} // namespace

StatisticsTables::GroupResult StatisticsTables::readGroup(const Group& group) const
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
            result.found.last() = countInterview(records.interviews, rezId, m_blockById, m_topicByKey,
                                                 result.additions.last(),
                                                 m_gatherDetails ? &result.counted.last() : nullptr);
        }
    } catch (...) {
        result.failure = std::current_exception();
        if (result.additions.isEmpty())
            result.additions.append(QList<qint32>()); // the file itself: it fails at its first interview
    }
    return result;
}

void StatisticsTables::mergeGroup(const Group& group, const GroupResult& result)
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
        m_details.teachers.append(std::move(teacher));
    }
    bool counted = false;
    // The teacher counts once any interview of theirs did, also when a
    // failure stops the count after it.
    const auto countTeacher = qScopeGuard([&] {
        if (counted)
            ++m_summary.teachers;
    });
    for (int i = 0; i < interviews; ++i) {
        if (!result.present) {
            showMessage(statstext::teacherFileMissing(), MsgKind::Error);
            continue;
        }
        if (i < result.additions.size()) {
            for (const qint32 a : result.additions.at(i)) {
                if (a >= 0) {
                    ++m_topics[a].rez;
                    continue;
                }
                const int code = -a - 1;
                BlockRow& row = m_blocks[code / 3];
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
            ++m_summary.interviews;
            counted = true;
        }
    }
}

void StatisticsTables::countGroups(const QList<Group>& groups)
{
    if (!m_built || groups.isEmpty())
        return;
    // The hook runs first when the count starts, then every interval.
    const int count = int(groups.size());
    int merged = 0;
    QElapsedTimer sinceProgress;
    const auto progress = [&] {
        if (m_progress && (!sinceProgress.isValid() || sinceProgress.elapsed() >= m_progressIntervalMs)) {
            if (!m_progress(merged, count))
                throw CalcCancelled();
            sinceProgress.start();
        }
    };
    progress();

    const int threads = qBound(1, m_threads > 0 ? m_threads : QThread::idealThreadCount(), count);
    if (threads == 1) {
        for (const Group& g : groups) {
            mergeGroup(g, readGroup(g));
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
            GroupResult r = readGroup(groups.at(i));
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
        mergeGroup(groups.at(i), r);
        ++merged;
        progress();
    }
}

} // namespace limentor
