#pragma once

#include "CountDetails.h"
#include "RegisterList.h"
#include "SelectionList.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QAbstractItemModel;

namespace limentor {

class TeacherFile;

// dt_analiz: one row per block of the methodology template, in template order.
struct BlockRow {
    int rez1 = 0; // "Вполне владеет" (level 0)
    int rez2 = 0; // "Не вполне владеет" (level 1)
    int rez3 = 0; // "Не владеет" (level 2)
    QString blockname;     // nomer_block, at most 20 characters
    QString blockfullname; // name_block, at most 300 characters
    int id = 0;
    QString mainblockname; // main_block, at most 1000 characters
};

// dt_analiz_tema: one row per active topic of each block; the key is the
// pair (temaId, blockId).
struct TopicRow {
    int rez = 0;
    QString temaname; // name_tema, at most 1000 characters
    int temaId = 0;
    int blockId = 0;
};

// One entry of the main-block choices (ccb_data_view).
struct MainBlockChoice {
    QString name;
    bool checked = false;
};

// What "Показать" counts.
struct CalcRequest {
    StatsMode mode = StatsMode::Common;
    QList<SelectionEntry> entries;
    bool onlyCurrent = true;   // cb_analiz_actual, common mode only
    QString currentTeacherFile; // personal mode
    int tab = 0;               // the tab on show: its display filter is applied
    // The interviews whose date lies within it; unset, every interview counts.
    // With "Только актуальные" each teacher's interview is then the latest
    // the register lists within the period.
    Period period;
    // Whether to gather what a report takes besides the counts (details()).
    bool details = false;
};

// Column numbers of the two table models: each count is followed by its share.
enum BlockColumn {
    BlockNumberColumn,
    BlockNameColumn,
    Rez1Column,
    Share1Column,
    Rez2Column,
    Share2Column,
    Rez3Column,
    Share3Column,
    BlockColumnCount
};
enum TopicColumn { TopicIdColumn, TopicNameColumn, TopicCountColumn, TopicShareColumn, TopicColumnCount };
// The count and share columns of a level (0 "Вполне владеет" .. 2 "Не владеет").
constexpr int countColumn(int level) { return Rez1Column + 2 * level; }
constexpr int shareColumn(int level) { return Share1Column + 2 * level; }

// Model roles besides the display: a share cell's share as a fraction (0..1;
// none where there is no share), and the value a view sorts by.
constexpr int ShareRole = Qt::UserRole + 2;
constexpr int SortRole = Qt::UserRole + 3;
// A column's caption in full where the table's own is short (header data).
constexpr int FullCaptionRole = Qt::UserRole + 4;

// A level's share of a block's assessments (the three levels only), rounded
// to a tenth of a percent so that the three add up to 100 %; none when
// nobody assessed the block.
std::optional<double> levelShare(const std::array<int, 3>& counts, int level);
std::optional<double> levelShare(const BlockRow& row, int level);

// What the last computation counted.
struct CalcSummary {
    bool computed = false; // a computation has counted (completed or stopped by a failure)
    bool complete = false; // it ran to its end
    StatsMode mode = StatsMode::Common;
    bool onlyCurrent = true;
    int teachers = 0;      // teachers with at least one interview counted
    int interviews = 0;    // interviews found in their files and counted
};

// The statistics of the statistics page and of limentor-stats: the block and
// topic tables with their shown subsets, the main-block and top-N choices,
// and Qt models over the shown rows for the views. Messages go through
// showMessage; broken files throw DataError, keeping what was counted so far.
//
// A computation reads and counts the teacher files on several threads, one
// file per task; what each file adds is merged into the tables on the
// calling thread in register order, with the messages of a one-by-one count
// in their order, so the outcome (counts, messages, the point where a broken
// file stops it) is that of counting the files one after the other.
class StatisticsTables : public QObject {
    Q_OBJECT
public:
    explicit StatisticsTables(const QString& programFolder, QObject* parent = nullptr);
    ~StatisticsTables() override;

    // Whether AnalizLoad has built the tables.
    bool built() const { return m_built; }
    const QList<BlockRow>& blocks() const { return m_blocks; }
    const QList<TopicRow>& topics() const { return m_topics; }
    // What the last computation gathered for a report, when asked to.
    const CountDetails& details() const { return m_details; }
    // The shown subsets as row numbers, in shown order.
    QList<int> shownBlocks() const;
    QList<int> shownTopics() const;
    // Column sums over the shown rows.
    std::array<int, 3> blockSums() const;
    int topicSum() const;
    // A topic's share of the interviews counted; none before a count.
    std::optional<double> topicShare(int rez) const;
    // Topics with a count (every one the topic view can show).
    int topicsChosen() const;
    // Topics the first-N choice leaves out although they tie with the N-th,
    // since keeping them all would make the list too long.
    int topicsTiedLeft() const { return m_topicsTiedLeft; }

    const CalcSummary& summary() const { return m_summary; }
    // Whether the last AnalizCalc was cancelled through the progress hook;
    // the tables then hold what they held before it.
    bool cancelled() const { return m_cancelled; }

    const QList<MainBlockChoice>& mainBlockChoices() const { return m_choices; }
    void setMainBlockChecked(int index, bool checked);
    // The caption of the main-block combo box: the checked names, or "Все".
    QString mainBlockCaption() const;

    static const QStringList& topNCaptions(); // "Первые 5" .. "Все"
    static int topNLimit(int index);          // -1: no limit
    int topNIndex() const { return m_topN; }
    void setTopNIndex(int index);

    // Builds both tables from the methodology template with every count 0,
    // the main-block choices and top-N index 0. False when the template is
    // missing (reported).
    bool AnalizLoad();
    // Recounts both tables over the checked entries and applies the display
    // filter of the tab on show. False when nothing is checked or the teacher
    // file or register is missing (reported).
    bool AnalizCalc(const CalcRequest& request);
    // Adds one interview of a teacher file to the counts.
    void AnalizRun(const QString& teacherFile, int rezId);
    // Recomputes the shown subset of one table (0 blocks, 1 topics). The
    // first N topics take in the topics whose count ties with the N-th, as
    // long as that keeps them within rankedCut's length.
    void AnalizFilter(int tab);

    // How many threads read the teacher files of a computation: 0 (the
    // default) one per core, 1 none besides the calling one.
    void setThreadCount(int threads) { m_threads = threads; }
    // Called on the calling thread every intervalMs or so while a
    // computation runs, with the teacher files merged so far and their
    // number, so that a window can repaint and show the progress meanwhile.
    // Returning false cancels the computation.
    using ProgressHook = std::function<bool(int done, int total)>;
    void setProgressHook(ProgressHook hook, int intervalMs = 40);

    // Models over the shown rows; they stay valid for the object's life.
    QAbstractItemModel* blockModel() const;
    QAbstractItemModel* topicModel() const;
    // The main-block choices as a checkable list (for the check combo box).
    QAbstractItemModel* mainBlockModel() const;

    QString templatePath() const;

signals:
    // Counts or shown subsets changed (emitted once per operation).
    void changed();

private:
    class Change;
    struct Group;
    struct GroupResult;
    class BlockModel;
    class TopicModel;
    class ChoiceModel;
    friend class Change;

    // Counts the groups: reads them in parallel, merges them in order.
    void countGroups(const QList<Group>& groups);
    // Reads one teacher file and what its interviews add; runs on any thread.
    GroupResult readGroup(const Group& group) const;
    static void latestOfEachYear(const QList<InterviewRecords>& interviews, const QList<int>& candidates,
                                 const QHash<int, int>& blockById, const QHash<quint64, int>& topicByKey,
                                 GroupResult& result);
    // Adds what a group's file gave, with its messages; throws its failure.
    void mergeGroup(const Group& group, const GroupResult& result);
    // The tables as they were before a computation, put back when it is cancelled.
    struct Snapshot;
    Snapshot snapshot() const;
    void restore(const Snapshot& snapshot);
    void indexTopics();

    QString m_programFolder;
    bool m_built = false;
    QList<BlockRow> m_blocks;
    QList<TopicRow> m_topics;
    std::optional<QList<int>> m_shownBlocks; // none: all rows
    std::optional<QList<int>> m_shownTopics;
    int m_topicsTiedLeft = 0;
    QHash<int, int> m_blockById;
    QHash<quint64, int> m_topicByKey;
    QList<MainBlockChoice> m_choices;
    int m_topN = 0;
    bool m_gatherDetails = false;
    CountDetails m_details;
    CalcSummary m_summary;
    bool m_cancelled = false;
    int m_changeDepth = 0;
    int m_threads = 0;
    ProgressHook m_progress;
    int m_progressIntervalMs = 40;
    std::unique_ptr<BlockModel> m_blockModel;
    std::unique_ptr<TopicModel> m_topicModel;
    std::unique_ptr<ChoiceModel> m_choiceModel;
};

} // namespace limentor
