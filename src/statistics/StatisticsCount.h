#pragma once

#include "CountDetails.h"
#include "StatisticsQuery.h"
#include "StatisticsRows.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

namespace limentor {

// The count of the statistics page, of its report and of limentor-stats:
// which interviews a query asks for, and what each adds to the block and
// topic rows. Messages go through showMessage; broken files throw
// DataError, keeping what was counted before them.
//
// The teacher files are read and counted on several threads, one file per
// task; what each file adds is merged into the rows on the calling thread in
// register order, with the messages of a one-by-one count in their order, so
// the outcome (counts, messages, the point where a broken file stops it) is
// that of counting the files one after the other.
class StatisticsCount {
public:
    explicit StatisticsCount(const QString& programFolder);
    ~StatisticsCount();

    // The rows a count adds to, and how their keys find them.
    struct Rows {
        QList<BlockRow>& blocks;
        QList<TopicRow>& topics;
        const QHash<int, int>& blockById;     // block id -> row
        const QHash<quint64, int>& topicByKey; // topicKey -> row
        bool built = true; // false: the tables were never built, and nothing is added
    };
    // Thrown out of a count whose progress hook said stop.
    struct Cancelled {};

    // How many threads read the teacher files: 0 (the default) one per
    // core, 1 none besides the calling one.
    void setThreadCount(int threads) { m_threads = threads; }
    // Called on the calling thread every intervalMs or so while a count
    // runs, with the teacher files merged so far and their number, so that
    // a window can repaint and show the progress meanwhile. Returning false
    // cancels the count (Cancelled is thrown).
    using ProgressHook = std::function<bool(int done, int total)>;
    void setProgressHook(ProgressHook hook, int intervalMs = 40);

    // Adds the interviews the query asks for to the rows: in personal mode
    // each checked interview of the teacher file, in common mode those the
    // register lists for each checked teacher. False, after the message,
    // when the teacher file or the register is missing. With details, also
    // what a report takes from each interview.
    bool count(const StatisticsQuery& query, Rows rows, bool details);
    // Adds one interview of a teacher file.
    void countInterview(const QString& teacherFile, int rezId, Rows rows);

    // What the last count found, also when it stopped part-way: the teachers
    // with at least one interview counted, the interviews counted, and the
    // details when asked for.
    int teachers() const { return m_teachers; }
    int interviews() const { return m_interviews; }
    const CountDetails& details() const { return m_details; }

private:
    struct Group;
    struct GroupResult;

    void countGroups(const QList<Group>& groups, Rows& rows);
    GroupResult readGroup(const Group& group, const Rows& rows) const;
    void mergeGroup(const Group& group, const GroupResult& result, Rows& rows);

    QString m_programFolder;
    int m_threads = 0;
    ProgressHook m_progress;
    int m_progressIntervalMs = 40;
    bool m_gatherDetails = false;
    int m_teachers = 0;
    int m_interviews = 0;
    CountDetails m_details;
};

} // namespace limentor
