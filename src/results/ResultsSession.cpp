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

using xml::Node;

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
    for (const Node& r : file.results().children("result"))
        listing.dates.append(r.attr("date"));
    for (const TeacherFile::FormEntry& e : file.formList("education_forms"))
        listing.educationForms.append(e.label);
    for (const TeacherFile::FormEntry& e : file.formList("result_forms"))
        listing.resultForms.append(e.label);
    listing.teacherName = printTextsOf(file).fio.simplified();
    listing.school = file.personalValue("number_school").trimmed();
    listing.subject = file.personalValue("discipline").trimmed();
    return listing;
}

std::optional<InterviewListing> LoadRezList(const QString& path)
{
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
    explicit LineWriter(QTextDocument& doc) : m_cursor(&doc) { m_cursor.movePosition(QTextCursor::End); }

    void add(const QString& text, const QTextCharFormat& format)
    {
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
    if (text.isEmpty())
        return std::nullopt;
    return xml::strictInt(text, what);
}

Node findQuestionBlock(const QList<Node>& blocks, const QString& id)
{
    for (const Node& b : blocks)
        if (b.attr("id") == id)
            return b;
    return {};
}

Node findQuestion(const Node& block, const QString& id)
{
    for (const Node& q : block.child("questions").children())
        if (q.attr("id") == id)
            return q;
    return {};
}

} // namespace

void composeInterview(const TeacherFile& file, int interviewId, QTextDocument& text, PlanTable& plan,
                      const QColor& windowText)
{
    text.clear();
    plan.clear();
    const Node interview = file.interviewAt(interviewId);

    QTextCharFormat heading;
    heading.setFontWeight(QFont::Bold);
    heading.setForeground(windowText);
    const QTextCharFormat plain;

    LineWriter lines(text);
    const QList<Node> blocks = file.questionBlocks().children();
    for (const Node& record : interview.child("result_blocks").children()) {
        const QString recordId = record.attr("id");
        if (const Node block = findQuestionBlock(blocks, recordId)) {
            const QString mainBlock = block.attr("main_block");
            const QString trimmed = mainBlock.trimmed();
            if (trimmed.isEmpty() || !text.toPlainText().contains(trimmed, Qt::CaseSensitive))
                lines.add(mainBlock, heading);
            lines.add(block.childText("nomer_block") + QStringLiteral(" ") + block.childText("name_block")
                          + QStringLiteral(":"),
                      heading);
            for (const Node& marked : record.child("result_questions").children())
                if (const Node question = findQuestion(block, marked.attr("id")))
                    lines.add(QStringLiteral(" - ") + question.childText("name_question"), plain);
        }

        const QString index = record.childText("result_index");
        if (index != QStringLiteral("-1")) {
            const int level = xml::strictInt(index, QStringLiteral("оценка блока №%1").arg(recordId));
            if (level < 0 || level > 2)
                throw DataError(DataError::Kind::Format,
                                QStringLiteral("Неизвестная оценка блока №%1: %2").arg(recordId, index));
            QTextCharFormat assessment;
            assessment.setForeground(assessmentColour(level));
            lines.add(assessmentCaption(level), assessment);
        }

        const QList<Node> topics = record.child("result_temas").children();
        if (topics.isEmpty())
            continue;
        const int blockId = xml::strictInt(recordId, QStringLiteral("номер записи блока"));
        for (const Node& t : topics) {
            const QString what = QStringLiteral("тема блока №%1").arg(blockId);
            PlanRecord r;
            r.id = xml::strictInt(t.attr("id"), what);
            r.blockId = blockId;
            r.name = t.childText("name");
            r.hours = optionalInt(t.childText("hours"), what);
            r.eduForm = t.childText("edu_forms");
            r.rezForm = t.childText("rez_forms");
            r.plan = optionalInt(t.childText("plan_year"), what);
            r.comments = t.childText("comments");
            plan.append(std::move(r));
        }
    }
}

void writePlan(TeacherFile& file, int interviewId, const QList<PlanRecord>& records)
{
    const Node interview = file.interviewAt(interviewId);
    for (const PlanRecord& r : records) {
        const Node record = TeacherFile::blockRecordAt(interview, r.blockId);
        for (Node t : record.child("result_temas").children()) {
            int id = 0;
            if (!xml::tryStrictInt(t.attr("id"), id) || id != r.id)
                continue;
            t.setChildText("name", r.name);
            t.setChildText("hours", r.hours ? decimal(*r.hours) : QString());
            t.setChildText("edu_forms", r.eduForm);
            t.setChildText("rez_forms", r.rezForm);
            t.setChildText("plan_year", r.plan ? decimal(*r.plan) : QString());
            t.setChildText("comments", r.comments);
        }
    }
}

ResultsSession::ResultsSession(QTextDocument& text, PlanTable& plan) : m_text(text), m_plan(plan) {}

bool ResultsSession::LoadInfo3(const QString& path, int interviewId)
{
    if (interviewId <= 0)
        return false;
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        showMessage(missingTeacherFileText(), MsgKind::Error);
        return false;
    }
    // From here on the page shows this interview, whatever happens next.
    clear();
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
    TeacherFile file = TeacherFile::load(m_shownFile);
    writePlan(file, m_shownId, m_plan.records());
    const QString error = file.save(m_shownFile);
    if (!error.isEmpty()) {
        showMessage(saveFailedText(error), MsgKind::Warning);
        return false;
    }
    return true;
}

} // namespace limentor::results
