/*
 * Carries the results page's work between the teacher file and the page: listing the file's
 * interviews and form lists, composing one interview's indicator text and plan, and writing an
 * edited plan back. ResultsSession ties these together. LoadInfo3 records which file and interview
 * id are on show before composing into the shared text document and plan table. SaveInfo3 reloads
 * that same file, writes the table's records into that interview's topics and saves it. A missing
 * file is reported through showMessage, while an out-of-range block level is thrown as DataError.
 */
#include "ResultsSession.h"

#include "PrintPlan.h"
#include "data/DataError.h"
#include "shell/Messages.h"

#include <QFileInfo>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace limentor::results {

QString missingTeacherFileText() { return QStringLiteral("Не удалось найти файл педагога!"); }

QString saveFailedText(const QString& systemError)
{
    return QStringLiteral("Возникли ошибки при сохранении файла педагога!\r\n") + systemError;
}

QString assessmentCaption(int level)
{
    switch (level) {
    case 0: return QStringLiteral("Вполне владеет компетенцией");
    case 1: return QStringLiteral("Не вполне владеет компетенцией");
    case 2: return QStringLiteral("Не владеет компетенцией");
    default: return {};
    }
}

QColor assessmentColour(int level)
{
    switch (level) {
    case 0: return QColor(0, 128, 0);
    case 1: return QColor(128, 128, 0);
    case 2: return QColor(255, 0, 0);
    default: return {};
    }
}

InterviewListing listInterviews(const TeacherFile& file)
{
    InterviewListing listing;
    for (const InterviewRecord& r : file.interviews(Children::Named))
        listing.dates.append(r.date());
    for (const TeacherFile::FormEntry& e : file.formList(FormList::Education))
        listing.educationForms.append(e.label);
    for (const TeacherFile::FormEntry& e : file.formList(FormList::Result))
        listing.resultForms.append(e.label);
    // The name is the printed FIO with whitespace runs collapsed and trimmed, so missing name
    // parts leave no double or trailing spaces.
    listing.teacherName = printTextsOf(file).fio.simplified();
    listing.school = file.personalValue(Personal::NumberSchool).trimmed();
    listing.subject = file.personalValue(Personal::Discipline).trimmed();
    return listing;
}

std::optional<InterviewListing> LoadRezList(const QString& path)
{
    // An empty path is caught before the file check. The error is shown here and no listing is
    // returned, so callers only need to test the optional.
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        showMessage(missingTeacherFileText(), MsgKind::Error);
        return std::nullopt;
    }
    return listInterviews(TeacherFile::load(path));
}

namespace {

// Appends the lines of the indicator text, one paragraph each.
class LineWriter {
public:
    // Starts at the end of whatever the document holds; composeInterview clears the document
    // first, so this is also its start.
    explicit LineWriter(QTextDocument& doc) : m_cursor(&doc) { m_cursor.movePosition(QTextCursor::End); }

    void add(const QString& text, const QTextCharFormat& format)
    {
        // The first line reuses the document's existing empty block instead of inserting one, so
        // the text has no blank first paragraph. Each later line opens a new block with the
        // default block format.
        if (m_lines > 0)
            m_cursor.insertBlock(QTextBlockFormat(), format);
        else
            m_cursor.setBlockCharFormat(format);
        m_cursor.insertText(text, format);
        ++m_lines;
    }

private:
    QTextCursor m_cursor;
    int m_lines = 0;
};

std::optional<int> optionalInt(const QString& text, const QString& what)
{
    // An empty text means the value is unset, not a parse error; any other text must be a strict
    // integer.
    if (text.isEmpty())
        return std::nullopt;
    return xml::strictInt(text, what);
}

// This is a linear search by id text. When nothing matches, it gives a default-constructed block,
// which the caller's if-condition treats as not found.
MethodologyBlock findQuestionBlock(const QList<MethodologyBlock>& blocks, const QString& id)
{
    for (const MethodologyBlock& b : blocks)
        if (b.idText() == id)
            return b;
    return MethodologyBlock();
}

MethodologyIndicator findQuestion(const MethodologyBlock& block, const QString& id)
{
    for (const MethodologyIndicator& q : block.indicators())
        if (q.idText() == id)
            return q;
    return MethodologyIndicator();
}

} // namespace

void composeInterview(const TeacherFile& file, int interviewId, QTextDocument& text, PlanTable& plan,
                      const QColor& windowText)
{
    // Both outputs are emptied before reading, so a throw part-way leaves only this interview's
    // partial content.
    text.clear();
    plan.clear();
    const InterviewRecord interview = file.interview(interviewId);

    QTextCharFormat heading;
    heading.setFontWeight(QFont::Bold);
    heading.setForeground(windowText);
    const QTextCharFormat plain;

    LineWriter lines(text);
    const QList<MethodologyBlock> blocks = file.methodologyBlocks();
    // Records keep the interview's order. A record whose block is absent from the methodology gets
    // no headings or indicator lines, but its assessment and topics are still read.
    for (const BlockRecord& record : interview.blockRecords(Children::All)) {
        const QString recordId = record.idText();
        if (const MethodologyBlock block = findQuestionBlock(blocks, recordId)) {
            const QString mainBlock = block.mainBlock();
            const QString trimmed = mainBlock.trimmed();
            // The section heading is written when the section name is blank or does not yet appear
            // anywhere in the text, so consecutive blocks of one section share one heading.
            // Earlier text that happens to contain the name also suppresses it.
            if (trimmed.isEmpty() || !text.toPlainText().contains(trimmed, Qt::CaseSensitive))
                lines.add(mainBlock, heading);
            lines.add(block.number() + QStringLiteral(" ") + block.name() + QStringLiteral(":"), heading);
            for (const QString& marked : record.markedIndicatorIds(Children::All))
                if (const MethodologyIndicator question = findQuestion(block, marked))
                    lines.add(QStringLiteral(" - ") + question.text(), plain);
        }

        const QString index = record.indexText();
        // "-1" marks an unassessed block and prints nothing. 0..2 print the caption in its colour.
        // Anything else throws; for example, "3" gives a Format error naming the block.
        if (index != QStringLiteral("-1")) {
            const int level = xml::strictInt(index, QStringLiteral("оценка блока №%1").arg(recordId));
            if (level < 0 || level > 2)
                throw DataError(DataError::Kind::Format,
                                QStringLiteral("Неизвестная оценка блока №%1: %2").arg(recordId, index));
            QTextCharFormat assessment;
            assessment.setForeground(assessmentColour(level));
            lines.add(assessmentCaption(level), assessment);
        }

        const QList<TopicRecord> topics = record.topics(Children::All);
        if (topics.isEmpty())
            continue;
        // Only blocks with topics need their id as a number, so a non-numeric block id throws only
        // when that block has topics.
        const int blockId = xml::strictInt(recordId, QStringLiteral("номер записи блока"));
        for (const TopicRecord& t : topics) {
            const QString what = QStringLiteral("тема блока №%1").arg(blockId);
            PlanRecord r;
            r.id = xml::strictInt(t.idText(), what);
            r.blockId = blockId;
            r.name = t.name();
            // An empty hours or plan-year text becomes an empty optional, not 0.
            r.hours = optionalInt(t.hours(), what);
            r.eduForm = t.eduForms();
            r.rezForm = t.rezForms();
            r.plan = optionalInt(t.planYear(), what);
            r.comments = t.comments();
            plan.append(std::move(r));
        }
    }
}

void writePlan(TeacherFile& file, int interviewId, const QList<PlanRecord>& records)
{
    const InterviewRecord interview = file.interview(interviewId);
    for (const PlanRecord& r : records) {
        // Picks the block record by its position (the block_id-th child) rather than by the id
        // text that composeInterview matched.
        const BlockRecord record = interview.blockRecordAt(r.blockId);
        for (TopicRecord t : record.topics(Children::All)) {
            int id = 0;
            // Topic ids that are not strict integers are skipped rather than thrown. Every topic
            // with a matching id is written, so duplicate ids all receive the same values.
            if (!xml::tryStrictInt(t.idText(), id) || id != r.id)
                continue;
            t.setName(r.name);
            // An unset value is written as an empty string, which optionalInt reads back as unset.
            t.setHours(r.hours ? decimal(*r.hours) : QString());
            t.setEduForms(r.eduForm);
            t.setRezForms(r.rezForm);
            t.setPlanYear(r.plan ? decimal(*r.plan) : QString());
            t.setComments(r.comments);
        }
    }
}

ResultsSession::ResultsSession(QTextDocument& text, PlanTable& plan) : m_text(text), m_plan(plan) {}

bool ResultsSession::LoadInfo3(const QString& path, int interviewId)
{
    // Ids start at 1; 0 or less means no interview is chosen, and nothing changes.
    if (interviewId <= 0)
        return false;
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        showMessage(missingTeacherFileText(), MsgKind::Error);
        return false;
    }
    // From here on the page shows this interview, whatever happens next.
    clear();
    // The file and id are recorded before loading, so a SaveInfo3 after a failed load still
    // targets this interview.
    m_shownFile = path;
    m_shownId = interviewId;
    const TeacherFile file = TeacherFile::load(path);
    composeInterview(file, interviewId, m_text, m_plan, m_windowText);
    return true;
}

void ResultsSession::clear()
{
    m_text.clear();
    m_plan.clear();
    m_shownFile.clear();
    m_shownId = 0;
}

bool ResultsSession::SaveInfo3() const
{
    if (m_shownId <= 0)
        return false;
    if (!QFileInfo(m_shownFile).isFile()) {
        showMessage(missingTeacherFileText(), MsgKind::Error);
        return false;
    }
    // The file is read afresh from disk and only its matching topics are changed, so other content
    // on disk at save time is kept.
    TeacherFile file = TeacherFile::load(m_shownFile);
    writePlan(file, m_shownId, m_plan.records());
    // A failed save is reported as a non-empty system message rather than thrown.
    const QString error = file.save(m_shownFile);
    if (!error.isEmpty()) {
        showMessage(saveFailedText(error), MsgKind::Warning);
        return false;
    }
    return true;
}

} // namespace limentor::results
