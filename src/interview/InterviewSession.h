#pragma once

#include "InterviewTables.h"
#include "data/TeacherFile.h"
#include "data/TeacherFileCache.h"
#include "data/Xml.h"
#include "shell/Messages.h"

#include <QDate>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <functional>
#include <optional>

namespace limentor {

struct AppState;

// The question asked before finishing an interview that is not complete:
// blocks not reached, or reached and left without an assessment (named).
QString finishQuestion(bool everyBlock, const QStringList& unassessed);

// The block-by-block interview without its widgets: the interview state, the
// tables of the block on display, loading a block from the current teacher
// file, saving it back, stepping, jumping and finishing. Each operation works
// on the whole teacher file and, when it changes it, writes it back whole.
// The parsed file is kept between operations and read again only when it
// changed on disk since (another program wrote it), so a block change parses
// nothing when the file is as the page left it.
//
// The page shows what the session holds: it listens to the signals and to the
// two table models, and calls the operations from its controls' handlers.
class InterviewSession : public QObject {
    Q_OBJECT
public:
    static constexpr int NoAssessment = -1;

    explicit InterviewSession(AppState& state, QObject* parent = nullptr);

    IndicatorTableModel* dt_table() { return &m_table; }
    TopicTableModel* dt_tema() { return &m_tema; }
    const IndicatorTableModel* dt_table() const { return &m_table; }
    const TopicTableModel* dt_tema() const { return &m_tema; }

    // --- the interview state
    int currentBlockId() const;
    int blockCount() const { return m_blockCount; }
    // Labels of the blocks reached since the interview was entered; entry i
    // stands for block i + 1.
    const QStringList& jumpList() const { return m_jumpList; }
    // The entry of the jump list that stands for the block on display, -1 for none.
    int jumpIndex() const { return m_jumpIndex; }
    bool blockChanged() const { return m_blockChanged; }
    // -1 nothing chosen, else 0, 1 or 2 (the item positions of `rg_rez`).
    int assessment() const { return m_assessment; }
    // The topic area is shown exactly while the assessment is 1 or 2.
    bool topicAreaShown() const { return m_assessment > 0; }
    QString mainBlockHeading() const { return m_mainBlock; }
    QString blockHeading() const { return m_blockLabel; }
    bool backEnabled() const { return m_backEnabled; }
    bool nextEnabled() const { return m_nextEnabled; }
    // The id of the block whose rows the tables hold, 0 before the first load.
    int displayedBlockId() const { return m_displayedBlockId; }
    // The tables have been filled by a load (a block can be saved).
    bool tablesOpen() const { return m_tablesOpen; }
    // Ids of the blocks that the current result holds an assessment for, as
    // the file stood at the last load.
    const QSet<int>& assessedBlocks() const { return m_assessedBlocks; }

    // --- the operations
    // Empties the jump list, makes the block current and loads it.
    void EnterInterview(int firstBlockId);
    // Loads the block with the current block id from the teacher file.
    void LoadInfo2(const QString& path);
    // Saves the block on display into the current result. Returns false when
    // the block is on display and did not reach the disk (reported).
    bool SaveInfo2();
    // One block back (-1) or forward (+1): saves, then loads the other block.
    // When the save fails, the block stays on display with its edits, so
    // that the user can try again.
    void step(int delta);
    // To the block of a jump-list entry: saves, then loads it; when the save
    // fails, the block and the jump list's selection stay.
    void jump(int entryIndex);
    enum class FinishOutcome {
        Stay,      // the page stays as it is
        ToResults, // the results page takes over
    };
    // Saves the block, marks the interview complete when every block was
    // reached. Unless every block was reached and assessed, asks once
    // whether to finish, naming the blocks left without an assessment. A
    // failed save keeps the page.
    FinishOutcome finish();

    // --- the user's edits on the block on display
    // The start of an edit in either grid (DBTable_quesEditing, DBTable_temaEditing).
    void beginEdit();
    // The user chose an item of the assessment (rg_rezEditing and the change).
    void chooseAssessment(int position);

    // --- hooks for the page
    // Called before a move loads the other block and after it, whatever
    // happened (busy cursor, hidden central area).
    void setMoveHooks(std::function<void()> begin, std::function<void()> end);
    // Commits an edit still open in a grid before a block record is rewritten.
    void setCommitHook(std::function<void()> commit);
    // The system date, replaceable for tests around the turn of the year.
    void setClock(std::function<QDate()> today);

signals:
    // The jump list was emptied or extended.
    void jumpListChanged();
    // The entry standing for the block on display was selected (set by the
    // session, not by the user: the page must not treat it as a jump).
    void jumpIndexChanged(int index);
    // A block was set up: headings, back/next state and block count changed.
    void blockSetUp();
    // The assessment changed, by the user or by loading.
    void assessmentChanged(int position);
    // The assessed blocks were read anew.
    void assessedBlocksChanged();

private:
    void setAssessment(int position);
    // The labels of the reached blocks whose record holds no assessment.
    QStringList unassessedBlocks(const InterviewRecord& result) const;
    Answer askToFinish(bool everyBlock, const QStringList& unassessed) const;
    struct Saved {
        enum class Status {
            NoBlock,     // no block on display: nothing to save
            MissingFile, // the teacher file or the tables are missing (reported)
            WriteFailed, // the file could not be written (reported); it is as it was
            Written,
        };
        Status status = Status::NoBlock;
        std::optional<TeacherFileCache::Held> file; // the document as written
    };
    // SaveInfo2.
    Saved saveBlock();
    // LoadInfo2 from a loaded document.
    void loadBlock(const TeacherFile& file);
    // LoadInfo2 from a document that is what the file holds; it is kept for
    // the next operation unless the load fails.
    void loadBlockAndKeep(TeacherFileCache::Held held);
    void readAssessedBlocks(const InterviewRecord& result);
    void setUpBlock(const MethodologyBlock& block, const QString& label, int position, int count);
    void selectJumpEntry(int index);
    // Loads another block. `written` is the teacher file just saved by this
    // move, which is what the load would read back from disk.
    void moveTo(int blockId, std::optional<TeacherFileCache::Held> written);

    AppState& m_state;
    TeacherFileCache m_cache;
    IndicatorTableModel m_table;
    TopicTableModel m_tema;
    QStringList m_jumpList;
    QSet<int> m_assessedBlocks;
    int m_jumpIndex = -1;
    int m_blockCount = 0;
    bool m_blockChanged = false;
    int m_assessment = NoAssessment;
    QString m_mainBlock;
    QString m_blockLabel;
    bool m_backEnabled = false;
    bool m_nextEnabled = false;
    int m_displayedBlockId = 0;
    int m_setUps = 0; // blocks set up so far, to tell whether a load showed one
    bool m_tablesOpen = false;
    std::function<void()> m_moveBegin, m_moveEnd, m_commit;
    std::function<QDate()> m_today;
};

} // namespace limentor
