#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace limentor {
class TeacherFile;
}

// One teacher over time: the level of every block in each finished
// interview, and how it changed from one interview to the next. Pure logic
// over a loaded teacher file, shared by the results page's "Динамика" and by
// anything that reports on one teacher.
//
// - The interviews are the finished ones (end_is 1), in id order; the latest
//   is the one of highest id, the previous the finished one just before it.
//   Dates only label them: two interviews may share a date, so nothing is
//   ever ordered or matched by date.
// - A level is what the block record stores: 0 "Вполне владеет", 1 "Не
//   вполне владеет", 2 "Не владеет"; a block the interview did not reach or
//   did not assess has none. A lower number is the better level.
namespace limentor::results {

using Level = std::optional<int>;

// "Вполне", "Не вполне", "Не владеет"; empty for no level.
QString levelShortCaption(const Level& level);

enum class Change { Rose, Same, Fell, NoData };

// From one level to the next; NoData when either is missing.
Change compareLevels(const Level& before, const Level& after);

struct FinishedInterview {
    int id = 0;
    QString date;
    bool operator==(const FinishedInterview&) const = default;
};

struct BlockProgress {
    QString id;        // the block's id attribute, as the block records name it
    QString number;    // nomer_block
    QString name;      // name_block
    QString mainBlock; // the main_block attribute
    QList<Level> levels; // one per finished interview, in the same order
    bool operator==(const BlockProgress&) const = default;
};

// How the blocks changed between two interviews.
struct ChangeCounts {
    int rose = 0;
    int same = 0;
    int fell = 0;
    int noData = 0;
    bool operator==(const ChangeCounts&) const = default;
};

// The share of a group of blocks at level 0 in each interview, in percent
// of the blocks of the group that the interview assessed; none where it
// assessed none of them.
struct LevelShares {
    QString name;
    QList<std::optional<double>> percents;
    bool operator==(const LevelShares&) const = default;
};

struct TeacherProgress {
    QList<FinishedInterview> interviews; // finished, in id order
    QList<BlockProgress> blocks;         // the methodology's blocks, in order

    // Whether there is a previous interview to compare the latest with.
    bool comparable() const { return interviews.size() >= 2; }
    // Indexes into interviews; -1 when there is none.
    int latest() const { return int(interviews.size()) - 1; }
    int previous() const { return int(interviews.size()) - 2; }

    Level level(int block, int interview) const;
    // The change of a block at an interview since the one before it;
    // NoData for the first interview.
    Change change(int block, int interview) const;
    // The latest interview against the previous one, over every block.
    // Without a previous interview every block counts as NoData.
    ChangeCounts latestChanges() const;

    // What labels each interview: its date, and where another finished
    // interview has the same date (or it has none) its number as well.
    QStringList labels() const;

    // The share at "Вполне владеет" of all blocks first, then of each main
    // block, in the order the main blocks first appear. Blocks without a
    // main block form a group of their own.
    QList<LevelShares> fullShares() const;
};

// Reads the teacher's finished interviews. A block record is found by its
// id; a result_index other than "-1", "0", "1" or "2", an interview id that
// is not an integer, throw DataError naming the interview.
TeacherProgress readTeacherProgress(const TeacherFile& file);

// The summary line: the latest interview against the previous one, or why
// there is nothing to compare.
QString progressSummary(const TeacherProgress& progress);
QString nothingToCompareText(const TeacherProgress& progress);
QString allBlocksName();       // "Все блоки"
QString noMainBlockName();     // the group of blocks without a main block

} // namespace limentor::results
