#include "InterviewSession.h"

#include "data/DataError.h"
#include "data/TeacherFile.h"
#include "shell/AppState.h"
#include "shell/Messages.h"

#include <QFileInfo>

namespace limentor {

using xml::Node;

namespace {

QString missingTeacherFile() { return QStringLiteral("Не удалось найти файл педагога!"); }

// Saves the whole file; a failure is reported and the caller goes on.
// changedUnder: see TeacherFileCache::save.
bool saveTeacherFile(TeacherFileCache::Held& held, const QString& path, const Node& changedUnder = {})
{
    const QString error = TeacherFileCache::save(path, held, changedUnder);
    if (error.isEmpty())
        return true;
    showMessage(QStringLiteral("Возникли ошибки при сохранении файла педагога!\r\n") + error, MsgKind::Warning);
    return false;
}

// An id of the methodology, read as a number.
template <typename Item> int readId(const Item& item, const char* what)
{
    return xml::strictInt(item.idText(), QString::fromUtf8(what));
}

} // namespace

InterviewSession::InterviewSession(AppState& state, QObject* parent)
    : QObject(parent), m_state(state), m_today([] { return QDate::currentDate(); })
{
    // Ticking a check box or typing a topic's wording is the start of an edit.
    connect(&m_table, &IndicatorTableModel::userEdited, this, &InterviewSession::beginEdit);
    connect(&m_tema, &TopicTableModel::userEdited, this, &InterviewSession::beginEdit);
}

int InterviewSession::currentBlockId() const { return m_state.currentBlockId; }

void InterviewSession::setMoveHooks(std::function<void()> begin, std::function<void()> end)
{
    m_moveBegin = std::move(begin);
    m_moveEnd = std::move(end);
}

void InterviewSession::setCommitHook(std::function<void()> commit) { m_commit = std::move(commit); }

void InterviewSession::setClock(std::function<QDate()> today) { m_today = std::move(today); }

void InterviewSession::beginEdit() { m_blockChanged = true; }

void InterviewSession::chooseAssessment(int position)
{
    m_blockChanged = true;
    setAssessment(position);
}

void InterviewSession::setAssessment(int position)
{
    if (position == m_assessment)
        return;
    m_assessment = position;
    emit assessmentChanged(position);
}

void InterviewSession::selectJumpEntry(int index)
{
    m_jumpIndex = index;
    emit jumpIndexChanged(index);
}

// ---------------------------------------------------------------- loading

void InterviewSession::EnterInterview(int firstBlockId)
{
    m_jumpList.clear();
    m_jumpIndex = -1;
    emit jumpListChanged();
    m_state.currentBlockId = firstBlockId;
    LoadInfo2(m_state.currentTeacherFile);
}

void InterviewSession::LoadInfo2(const QString& path)
{
    if (!QFileInfo::exists(path)) {
        showMessage(missingTeacherFile(), MsgKind::Error);
        return;
    }
    loadBlockAndKeep(m_cache.take(path));
}

void InterviewSession::loadBlockAndKeep(TeacherFileCache::Held held)
{
    loadBlock(held.file);
    m_cache.keep(m_state.currentTeacherFile, std::move(held));
}

void InterviewSession::loadBlock(const TeacherFile& file)
{
    const int blockId = m_state.currentBlockId;
    const QString key = decimal(blockId);

    // Walk the methodology up to the block to show; every block passed on the
    // way counts as reached.
    const QList<MethodologyBlock> blocks = file.methodologyBlocks();
    const int count = int(blocks.size());
    bool listGrew = false;
    for (int i = 1; i <= count; ++i) {
        const MethodologyBlock& block = blocks[i - 1];
        const QString label = block.label();
        if (!m_jumpList.contains(label)) {
            m_jumpList.append(label);
            listGrew = true;
        }
        if (block.idText() == key) {
            if (listGrew)
                emit jumpListChanged();
            listGrew = false;
            setUpBlock(block, label, i, count);
            break;
        }
    }
    if (listGrew)
        emit jumpListChanged();

    // What the current result already holds for the block; this runs even
    // when no block was set up above.
    const InterviewRecord result = file.interview(m_state.currentResultId);
    readAssessedBlocks(result);
    for (const BlockRecord& record : result.blockRecords(Children::Named)) {
        if (record.idText() != key)
            continue;
        for (const QString& marked : record.markedIndicatorIds(Children::Named)) {
            int id = 0;
            if (!xml::tryStrictInt(marked, id))
                continue;
            const int row = m_table.findRow(id);
            if (row >= 0)
                m_table.setChecked(row, true);
        }
        setAssessment(NoAssessment);
        const int index = xml::strictInt(record.indexText(), QStringLiteral("оценка блока"));
        if (index < NoAssessment || index > 2)
            throw DataError(DataError::Kind::Format,
                            QStringLiteral("Недопустимая оценка блока №%1 в файле педагога: %2").arg(blockId).arg(index));
        setAssessment(index);
        for (const TopicRecord& t : record.topics(Children::Named)) {
            int id = 0;
            if (!xml::tryStrictInt(t.idText(), id))
                continue;
            const int row = m_tema.findRow(id);
            if (row < 0)
                continue;
            m_tema.setChecked(row, true);
            m_tema.setTema(row, t.name());
        }
    }
}

void InterviewSession::readAssessedBlocks(const InterviewRecord& result)
{
    QSet<int> assessed;
    for (const BlockRecord& record : result.blockRecords(Children::Named)) {
        const QString index = record.indexText().trimmed();
        int id = 0;
        if ((index == u"0" || index == u"1" || index == u"2") && xml::tryStrictInt(record.idText(), id))
            assessed.insert(id);
    }
    m_assessedBlocks = assessed;
    emit assessedBlocksChanged();
}

namespace {

// Fills a table with one row per item. A bad id stops the load with the rows
// read before it in the table.
template <class Model, class Item, class ReadRow>
void fillRows(Model& model, const QList<Item>& items, ReadRow readRow)
{
    QList<typename Model::Row> rows;
    try {
        for (const Item& item : items)
            rows.append(readRow(item));
    } catch (...) {
        model.setRows(std::move(rows));
        throw;
    }
    model.setRows(std::move(rows));
}

} // namespace

void InterviewSession::setUpBlock(const MethodologyBlock& block, const QString& label, int position, int count)
{
    ++m_setUps;
    m_backEnabled = true;
    m_nextEnabled = true;
    if (position == count)
        m_nextEnabled = false;
    if (position == 1)
        m_backEnabled = false;
    m_blockCount = count;
    m_mainBlock = block.mainBlock();
    m_blockLabel = label;
    selectJumpEntry(m_state.currentBlockId - 1);
    emit blockSetUp();

    m_displayedBlockId = m_state.currentBlockId;
    m_tablesOpen = true;
    // The tables are filled in place: the grids keep their layout where the
    // new block's rows look like the old ones.
    fillRows(m_table, block.indicators(), [](const MethodologyIndicator& q) {
        IndicatorTableModel::Row row;
        row.id = readId(q, "id показателя");
        row.active = xml::lenientInt(q.activeText());
        row.ques = q.text();
        return row;
    });
    setAssessment(NoAssessment);
    fillRows(m_tema, block.topics(), [](const MethodologyTopic& t) {
        TopicTableModel::Row row;
        row.id = readId(t, "id темы");
        row.active = xml::lenientInt(t.activeText());
        row.hours = xml::lenientInt(t.hoursText());
        row.tema = t.text();
        return row;
    });
}

// ---------------------------------------------------------------- saving

bool InterviewSession::SaveInfo2()
{
    switch (saveBlock().status) {
    case Saved::Status::NoBlock:
    case Saved::Status::Written:
        return true;
    case Saved::Status::MissingFile:
        return !m_tablesOpen; // no block was ever shown: nothing to lose
    case Saved::Status::WriteFailed:
        break;
    }
    return false;
}

InterviewSession::Saved InterviewSession::saveBlock()
{
    using Status = Saved::Status;
    const int blockId = m_state.currentBlockId;
    if (blockId <= 0)
        return {Status::NoBlock, std::nullopt};
    const QString path = m_state.currentTeacherFile;
    if (!QFileInfo::exists(path) || !m_tablesOpen) {
        showMessage(missingTeacherFile(), MsgKind::Error);
        return {Status::MissingFile, std::nullopt};
    }
    TeacherFileCache::Held held = m_cache.take(path);
    TeacherFile& file = held.file;
    InterviewRecord result = file.interview(m_state.currentResultId);
    // Every change below is made among the records of this interview, so
    // the save serialises only them when they were there already.
    const Node records = result.recordsElement();
    // Blocks before this one that have no record (a file damaged by an
    // earlier failed save) get empty ones, so that the k-th record stays block k's.
    result.ensureBlockRecords(blockId);

    const bool changed = m_blockChanged;
    if (changed) {
        if (m_commit)
            m_commit(); // a value still being typed counts
        BlockRecord record = result.blockRecordAt(blockId);
        // In an intact file the k-th record is block k's; in a damaged one it
        // may belong to another block, whose data must not be overwritten.
        if (record.idText() != decimal(blockId))
            throw DataError(DataError::Kind::Format,
                            QStringLiteral("Запись блока №%1 в собеседовании стоит не на своём месте: на её позиции "
                                           "запись блока с id \"%2\"")
                                .arg(blockId)
                                .arg(record.idText()));

        QList<int> marked;
        for (const IndicatorTableModel::Row& row : m_table.rows())
            if (row.cb)
                marked.append(row.id);
        QList<BlockRecord::ChosenTopic> chosen;
        const QString planYear = decimal(m_today().year() + 1);
        for (const TopicTableModel::Row& row : m_tema.rows())
            if (row.cb)
                chosen.append({row.id, row.tema, row.hours, planYear});
        record.rewrite(marked, m_assessment, chosen);
        m_blockChanged = false;
    }
    if (!saveTeacherFile(held, path, records)) {
        // Nothing of the block reached the disk: its edits are still pending.
        // The document, changed but not written, is dropped.
        m_blockChanged = changed;
        return {Status::WriteFailed, std::nullopt};
    }
    return {Status::Written, std::move(held)};
}

// ---------------------------------------------------------------- moving

void InterviewSession::moveTo(int blockId, std::optional<TeacherFileCache::Held> written)
{
    const int setUpsBefore = m_setUps;
    // Whatever the load does, the page ends its move and the current block id
    // names the block that is really on display: a load that showed no block
    // (missing or broken file) must not leave the id pointing elsewhere, or the
    // next save would write this block's rows into another block's record.
    auto finishMove = [&] {
        if (m_setUps == setUpsBefore && m_displayedBlockId > 0 && m_state.currentBlockId != m_displayedBlockId) {
            m_state.currentBlockId = m_displayedBlockId;
            selectJumpEntry(m_displayedBlockId - 1);
        }
        if (m_moveEnd)
            m_moveEnd();
    };
    if (m_moveBegin)
        m_moveBegin();
    try {
        m_state.currentBlockId = blockId;
        // The file on disk is exactly the document the save just wrote, so
        // the load takes that document instead of parsing the file again.
        if (written)
            loadBlockAndKeep(std::move(*written));
        else
            LoadInfo2(m_state.currentTeacherFile);
    } catch (...) {
        finishMove();
        throw;
    }
    finishMove();
}

void InterviewSession::step(int delta)
{
    Saved saved = saveBlock();
    if (saved.status == Saved::Status::WriteFailed)
        return;
    moveTo(m_state.currentBlockId + delta, std::move(saved.file));
}

void InterviewSession::jump(int entryIndex)
{
    if (entryIndex < 0 || entryIndex >= m_jumpList.size())
        return;
    // Unless the save went through, the block stays on display, and the list
    // shows it again rather than the entry the user picked.
    const auto showDisplayedEntry = [this] {
        if (m_displayedBlockId > 0)
            selectJumpEntry(m_displayedBlockId - 1);
    };
    Saved saved;
    try {
        saved = saveBlock();
    } catch (...) {
        showDisplayedEntry();
        throw;
    }
    if (saved.status == Saved::Status::WriteFailed) {
        showDisplayedEntry();
        return;
    }
    moveTo(entryIndex + 1, std::move(saved.file));
}

QStringList InterviewSession::unassessedBlocks(const InterviewRecord& result) const
{
    QStringList labels;
    for (int k = 1; k <= m_jumpList.size(); ++k) {
        const BlockRecord record = result.findBlockRecord(k);
        int index = NoAssessment;
        if (!record || !xml::tryStrictInt(record.indexText(), index) || index < 0 || index > 2)
            labels.append(m_jumpList[k - 1]);
    }
    return labels;
}

QString finishQuestion(bool everyBlock, const QStringList& unassessed)
{
    const QString early = QStringLiteral("Вы ответили не на все блоки методики.\r\n");
    const QString sure = QStringLiteral("Уверены, что хотите закончить?");
    if (unassessed.isEmpty())
        return early + sure;
    // One block a line; a long methodology left without assessments must
    // still give a box that fits on the screen.
    constexpr int shownAtMost = 10;
    constexpr int labelLength = 80;
    QString text = everyBlock ? QString() : early;
    text += QStringLiteral("Не выбрана оценка педагога в блоках:\r\n");
    for (int i = 0; i < unassessed.size() && i < shownAtMost; ++i) {
        const QString& label = unassessed[i];
        text += QStringLiteral("– ")
                + (label.size() > labelLength ? label.left(labelLength - 1).trimmed() + QChar(0x2026) : label)
                + QStringLiteral("\r\n");
    }
    if (unassessed.size() > shownAtMost)
        text += QStringLiteral("…и ещё %1\r\n").arg(unassessed.size() - shownAtMost);
    return text + sure;
}

Answer InterviewSession::askToFinish(bool everyBlock, const QStringList& unassessed) const
{
    const QString text = finishQuestion(everyBlock, unassessed);
    if (unassessed.isEmpty())
        return showMessage(text, MsgKind::Confirmation, Buttons::YesNo);
    // Results without an assessment are easy to miss later: going back is the default.
    return showMessage(text, MsgKind::Warning, Buttons::YesNo, Answer::No);
}

InterviewSession::FinishOutcome InterviewSession::finish()
{
    Saved saved = saveBlock();
    if (saved.status == Saved::Status::WriteFailed)
        return FinishOutcome::Stay;
    std::optional<TeacherFileCache::Held>& written = saved.file;
    const QString path = m_state.currentTeacherFile;
    if (!written && !QFileInfo::exists(path)) {
        showMessage(missingTeacherFile(), MsgKind::Error);
        return FinishOutcome::Stay;
    }
    TeacherFileCache::Held held = written ? std::move(*written) : m_cache.take(path);
    TeacherFile& file = held.file;
    InterviewRecord result = file.interviewWithId(m_state.currentResultId);
    if (result) {
        const bool everyBlock = m_jumpList.size() == m_blockCount;
        const QStringList unassessed = unassessedBlocks(result);
        if (!everyBlock || !unassessed.isEmpty()) {
            if (askToFinish(everyBlock, unassessed) != Answer::Yes) {
                // Nothing was changed: the document is still what the file holds.
                m_cache.keep(path, std::move(held));
                return FinishOutcome::Stay;
            }
        }
        if (everyBlock)
            result.markFinished();
    }
    // Unless the interview is marked on disk, the page stays for another try.
    if (!saveTeacherFile(held, path))
        return FinishOutcome::Stay;
    m_cache.keep(path, std::move(held));
    return FinishOutcome::ToResults;
}

} // namespace limentor
