#pragma once

#include "StatisticsCount.h"
#include "StatisticsQuery.h"
#include "StatisticsRows.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace limentor {

// One entry of the main-block choices (ccb_data_view).
struct MainBlockChoice {
    QString name;
    bool checked = false;
};

// How a computation runs besides what it counts: the tab on show, whose
// display filter it applies, and whether it gathers what a report takes
// besides the counts (StatisticsTables::details()).
struct CalcOptions {
    int tab = 0;
    bool details = false;
};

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
// topic tables built from the methodology template, counted by a
// StatisticsCount, with their shown subsets (the main-block and top-N
// choices), sums and shares. Views see them through StatisticsModels.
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
    const CountDetails& details() const { return m_count.details(); }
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
    // Recounts both tables for the query (its checked entries) and applies
    // the display filter of the tab on show. False when nothing is checked
    // or the teacher file or register is missing (reported).
    bool AnalizCalc(const StatisticsQuery& query, const CalcOptions& options = {});
    // Adds one interview of a teacher file to the counts.
    void AnalizRun(const QString& teacherFile, int rezId);
    // Recomputes the shown subset of one table (0 blocks, 1 topics). The
    // first N topics take in the topics whose count ties with the N-th, as
    // long as that keeps them within rankedCut's length.
    void AnalizFilter(int tab);

    // How the count reads the files: see StatisticsCount.
    void setThreadCount(int threads) { m_count.setThreadCount(threads); }
    using ProgressHook = StatisticsCount::ProgressHook;
    void setProgressHook(ProgressHook hook, int intervalMs = 40) { m_count.setProgressHook(std::move(hook), intervalMs); }

    QString templatePath() const;

signals:
    // Around every operation that changes counts or shown subsets (once
    // each, also when the operation ends with an exception).
    void aboutToChange();
    void changed();
    // Around a rebuild of the main-block choices, and when one is checked.
    void choicesAboutToChange();
    void choicesChanged();
    void choiceChecked(int index);

private:
    class Change;
    struct Snapshot;
    Snapshot snapshot() const;
    void restore(const Snapshot& snapshot);
    void indexTopics();
    StatisticsCount::Rows rows();

    QString m_programFolder;
    StatisticsCount m_count;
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
    CalcSummary m_summary;
    bool m_cancelled = false;
    int m_changeDepth = 0;
};

} // namespace limentor
