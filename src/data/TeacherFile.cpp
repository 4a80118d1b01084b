/*
 * Reads and edits a teacher file held as an XML document: personal fields, methodology blocks,
 * interviews (result elements) and their block and topic records. TeacherFile owns the
 * xml::Document and hands out Node handles. The record classes wrap those nodes and read or write
 * child texts and attributes straight in that tree, so their changes reach disk only through
 * TeacherFile::save. Interview ids come from the max_id attribute of results, which
 * appendInterview raises. For statistics, interviews are flattened into InterviewRecords either
 * from a loaded tree (recordsOf) or by RecordsReader, which follows the elements as a stream
 * without building a tree.
 */
#include "TeacherFile.h"

#include "DataError.h"

#include <QDir>

#include <libxml/tree.h>

#include <limits>

namespace limentor {

using xml::Node;

TeacherFile TeacherFile::load(const QString& path)
{
    // Document::load reports failures as DataError; the path is kept as the source name so that
    // later error texts can name the file.
    return fromDocument(xml::Document::load(path), path);
}

TeacherFile TeacherFile::fromDocument(xml::Document doc, const QString& sourceName)
{
    TeacherFile file;
    // The document is moved in, so the returned TeacherFile is its only owner.
    file.m_doc = std::move(doc);
    file.m_sourceName = sourceName;
    return file;
}

QString TeacherFile::save(const QString& path) const { return m_doc.save(path); }

const QStringList& TeacherFile::personalNames()
{
    // Built once, on the first call. The order must match the Personal enum, because personalName
    // indexes this list by the enum's ordinal: Personal::Areaname is 7 and gives "areaname".
    static const QStringList names = {
        QStringLiteral("lastname"),      QStringLiteral("firstname"), QStringLiteral("fathername"),
        QStringLiteral("discipline"),    QStringLiteral("date_now"),  QStringLiteral("date_next"),
        QStringLiteral("number_school"), QStringLiteral("areaname"),  QStringLiteral("telephone"),
        QStringLiteral("email"),         QStringLiteral("personal_data"),
    };
    return names;
}

Node TeacherFile::personalInfo() const { return root().child("personal_info"); }

namespace {

// Converted to Latin-1 for the element-name API; every name in the list is plain ASCII.
QByteArray personalName(Personal field) { return TeacherFile::personalNames().at(int(field)).toLatin1(); }

} // namespace

QString TeacherFile::personalValue(Personal field) const { return personalInfo().childText(personalName(field)); }

void TeacherFile::setPersonalValue(Personal field, const QString& value)
{
    Node info = personalInfo();
    // A file without personal_info gets one as the root's first child, so it comes ahead of the
    // other sections.
    if (!info)
        info = root().prependChild("personal_info");
    info.setChildText(personalName(field), value);
}

QString TeacherFile::printTemplateName() const
{
    return root().child("system_info").childText("print_template");
}

QList<TeacherFile::FormEntry> TeacherFile::formList(FormList list) const
{
    QList<FormEntry> entries;
    // Any value other than Education selects result_forms.
    const char* listName = list == FormList::Education ? "education_forms" : "result_forms";
    for (const Node& n : root().child("notes").child(listName).children())
        entries.append({xml::lenientInt(n.attr("id")), n.text()});
    return entries;
}

Node TeacherFile::questionBlocks() const { return root().child("question_blocks"); }

int TeacherFile::blockCount() const { return questionBlocks().childCount(); }

Node TeacherFile::blockAt(int position) const { return questionBlocks().childAt(position); }

QString TeacherFile::blockLabel(const Node& block)
{
    return block.childText("nomer_block") + QLatin1Char(' ') + block.childText("name_block");
}

QList<MethodologyBlock> TeacherFile::methodologyBlocks() const
{
    QList<MethodologyBlock> blocks;
    for (const Node& n : questionBlocks().children())
        blocks.append(MethodologyBlock(n));
    return blocks;
}

Node TeacherFile::results() const { return root().child("results"); }

QList<InterviewRecord> TeacherFile::interviews(Children which) const
{
    QList<InterviewRecord> all;
    // Children::All takes every element child of results whatever its name; Named takes only those
    // named "result".
    for (const Node& n : which == Children::All ? results().children() : results().children("result"))
        all.append(InterviewRecord(n));
    return all;
}

// Counts only "result" children, so interviews(Children::All) can return more entries than this
// count.
int TeacherFile::interviewCount() const { return results().children("result").size(); }

Node TeacherFile::lastInterview() const
{
    const QList<Node> all = results().children("result");
    // A null Node is returned when there are no interviews, so callers test it before use.
    return all.isEmpty() ? Node() : all.last();
}

Node TeacherFile::interviewAt(int id) const
{
    const QList<Node> all = results().children("result");
    // The id here is a position counted from 1, not the id attribute. With three results, 3
    // returns all.at(2), while 0 or 4 throws and reports the total of 3.
    if (id < 1 || id > all.size())
        throw DataError(DataError::Kind::NoSuchPosition,
                        QStringLiteral("Собеседование №%1 не найдено в файле педагога (всего собеседований: %2)")
                            .arg(id)
                            .arg(all.size()));
    return all.at(id - 1);
}

Node TeacherFile::findInterview(int id) const
{
    // The match is textual: an attribute written "07" is not found for id 7.
    const QString key = decimal(id);
    for (const Node& r : results().children("result"))
        if (r.attr("id") == key)
            return r;
    return {};
}

int TeacherFile::appendInterview(const QString& date)
{
    // results is created when absent, and the strict read then throws if max_id is missing or not
    // an integer.
    Node res = root().ensureChild("results");
    const int maxId = xml::strictInt(res.attr("max_id"), QStringLiteral("атрибут max_id элемента results"));
    // The file name is prefixed with a blank so it drops into the messages below as " name", or
    // vanishes when no source name was given.
    const QString file = m_sourceName.isEmpty() ? QString() : QLatin1Char(' ') + QDir::toNativeSeparators(m_sourceName);
    // A hand-edited negative max_id would number the interview 0 or less, an
    // id that no interview can be found by.
    if (maxId < 0)
        throw DataError(DataError::Kind::Format,
                        QStringLiteral("Недопустимое значение max_id в файле педагога%1: %2").arg(file).arg(maxId));
    // Adding 1 to INT_MAX would overflow, so this case is rejected before the increment.
    if (maxId == std::numeric_limits<int>::max()) // there is no next number to give out
        throw DataError(DataError::Kind::Format,
                        QStringLiteral("Номера собеседований в файле педагога%1 исчерпаны (max_id = %2)").arg(file).arg(maxId));
    // With max_id "4", the new interview gets id 5 and max_id becomes "5". max_id is only ever
    // raised, so the id of a removed interview is not given out again by this counter.
    const int id = maxId + 1;
    res.setAttr("max_id", decimal(id));
    Node r = res.appendChild("result");
    r.setAttr("id", decimal(id));
    r.setAttr("date", date);
    // A new interview starts neither uploaded nor finished; markFinished later sets end_is to "1".
    r.setAttr("upload_is", QStringLiteral("0"));
    r.setAttr("end_is", QStringLiteral("0"));
    // An empty result_blocks is written now so block records can be appended to it later.
    r.appendChild("result_blocks");
    return id;
}

Node TeacherFile::findBlockRecord(const Node& interview, int blockId)
{
    const QString key = decimal(blockId);
    // Matched by the exact decimal text of the id attribute, as in findInterview.
    for (const Node& b : interview.child("result_blocks").children("result_block"))
        if (b.attr("id") == key)
            return b;
    return {};
}

Node TeacherFile::blockRecordAt(const Node& interview, int blockId)
{
    // The record is taken by position among all element children of result_blocks, not by its id
    // attribute; findBlockRecord matches by id.
    const Node record = interview.child("result_blocks").childAt(blockId);
    if (!record)
        throw DataError(DataError::Kind::NoSuchPosition,
                        QStringLiteral("Запись блока №%1 не найдена в собеседовании").arg(blockId));
    return record;
}

Node TeacherFile::appendBlockRecord(Node interview, int blockId)
{
    // result_blocks is created if the interview lacks one. The new record has no marked
    // indicators, assessment "-1" (none) and no topics.
    Node record = interview.ensureChild("result_blocks").appendChild("result_block");
    record.setAttr("id", decimal(blockId));
    record.appendChild("result_questions");
    record.appendChild("result_index").setText(QStringLiteral("-1"));
    record.appendChild("result_temas");
    return record;
}

void TeacherFile::ensureBlockRecords(Node interview, int blockId)
{
    // Does nothing when blockId is below 1. Existing records are found by id, wherever they stand.
    for (int k = 1; k <= blockId; ++k) {
        if (findBlockRecord(interview, k))
            continue;
        Node record = appendBlockRecord(interview, k);
        // Appended last; moved in front of whatever holds block k's position.
        const Node atPosition = interview.child("result_blocks").childAt(k);
        if (atPosition && !(atPosition == record)) {
            // libxml2 detaches the node without freeing it and relinks it before atPosition, so
            // the Node handle stays valid.
            xmlUnlinkNode(record.raw());
            xmlAddPrevSibling(atPosition.raw(), record.raw());
        }
    }
}

Node TeacherFile::topicRecord(const Node& blockRecord, int topicId)
{
    for (const Node& t : blockRecord.child("result_temas").children("result_tema")) {
        int id = 0;
        // Unlike findBlockRecord, ids are compared as values. A result_tema whose id does not read
        // as a strict integer is skipped.
        if (xml::tryStrictInt(t.attr("id"), id) && id == topicId)
            return t;
    }
    return {};
}

// ---------------------------------------------------------------- records

QString MethodologyIndicator::idText() const { return m_node.attr("id"); }
QString MethodologyIndicator::activeText() const { return m_node.attr("active"); }
QString MethodologyIndicator::text() const { return m_node.childText("name_question"); }

QString MethodologyTopic::idText() const { return m_node.attr("id"); }
QString MethodologyTopic::activeText() const { return m_node.attr("active"); }
QString MethodologyTopic::text() const { return m_node.childText("name_tema"); }
QString MethodologyTopic::hoursText() const { return m_node.childText("hours_tema"); }

QString MethodologyBlock::idText() const { return m_node.attr("id"); }
QString MethodologyBlock::mainBlock() const { return m_node.attr("main_block"); }
QString MethodologyBlock::number() const { return m_node.childText("nomer_block"); }
QString MethodologyBlock::name() const { return m_node.childText("name_block"); }
QString MethodologyBlock::label() const { return TeacherFile::blockLabel(m_node); }

namespace {

// name is read only for Children::Named; callers passing Children::All may pass nullptr.
template <typename Record> QList<Record> recordsUnder(const Node& parent, const char* name, Children which)
{
    QList<Record> records;
    for (const Node& n : which == Children::All ? parent.children() : parent.children(name))
        records.append(Record(n));
    return records;
}

} // namespace

QList<MethodologyIndicator> MethodologyBlock::indicators() const
{
    return recordsUnder<MethodologyIndicator>(m_node.child("questions"), nullptr, Children::All);
}

QList<MethodologyTopic> MethodologyBlock::topics() const
{
    return recordsUnder<MethodologyTopic>(m_node.child("temas"), nullptr, Children::All);
}

QString TopicRecord::idText() const { return m_node.attr("id"); }
QString TopicRecord::name() const { return m_node.childText("name"); }
QString TopicRecord::hours() const { return m_node.childText("hours"); }
QString TopicRecord::eduForms() const { return m_node.childText("edu_forms"); }
QString TopicRecord::rezForms() const { return m_node.childText("rez_forms"); }
QString TopicRecord::planYear() const { return m_node.childText("plan_year"); }
QString TopicRecord::comments() const { return m_node.childText("comments"); }
void TopicRecord::setName(const QString& text) { m_node.setChildText("name", text); }
void TopicRecord::setHours(const QString& text) { m_node.setChildText("hours", text); }
void TopicRecord::setEduForms(const QString& text) { m_node.setChildText("edu_forms", text); }
void TopicRecord::setRezForms(const QString& text) { m_node.setChildText("rez_forms", text); }
void TopicRecord::setPlanYear(const QString& text) { m_node.setChildText("plan_year", text); }
void TopicRecord::setComments(const QString& text) { m_node.setChildText("comments", text); }

QString BlockRecord::idText() const { return m_node.attr("id"); }
QString BlockRecord::indexText() const { return m_node.childText("result_index"); }

QStringList BlockRecord::markedIndicatorIds(Children which) const
{
    QStringList ids;
    // Ids are returned as written, unchecked, one per child taken.
    const Node questions = m_node.child("result_questions");
    for (const Node& q : which == Children::All ? questions.children() : questions.children("result_question"))
        ids.append(q.attr("id"));
    return ids;
}

QList<TopicRecord> BlockRecord::topics(Children which) const
{
    return recordsUnder<TopicRecord>(m_node.child("result_temas"), "result_tema", which);
}

void BlockRecord::rewrite(const QList<int>& markedIds, int index, const QList<ChosenTopic>& topics)
{
    // Old contents are dropped and written anew. result_questions and result_temas are re-appended
    // at the record's end, and result_index is set in place. A record made by appendBlockRecord
    // (questions, index, temas) is therefore left in the order index, questions, temas.
    m_node.child("result_questions").remove();
    Node questions = m_node.appendChild("result_questions");
    for (int id : markedIds)
        questions.appendChild("result_question").setAttr("id", decimal(id));

    m_node.setChildText("result_index", decimal(index));

    m_node.child("result_temas").remove();
    Node temas = m_node.appendChild("result_temas");
    for (const ChosenTopic& topic : topics) {
        Node t = temas.appendChild("result_tema");
        t.setAttr("id", decimal(topic.id));
        t.appendChild("name").setText(topic.name);
        t.appendChild("hours").setText(decimal(topic.hours));
        // Forms and comments start empty; TopicRecord's setters fill them later.
        t.appendChild("edu_forms");
        t.appendChild("rez_forms");
        t.appendChild("plan_year").setText(topic.planYear);
        t.appendChild("comments");
    }
}

Node InterviewRecord::recordsElement() const { return m_node.child("result_blocks"); }
QString InterviewRecord::idText() const { return m_node.attr("id"); }
QString InterviewRecord::date() const { return m_node.attr("date"); }
QString InterviewRecord::endIsText() const { return m_node.attr("end_is"); }
void InterviewRecord::markFinished() { m_node.setAttr("end_is", QStringLiteral("1")); }
// Counts every element child, whatever its name, as blockRecordAt positions do.
int InterviewRecord::recordCount() const { return recordsElement().childCount(); }

QList<BlockRecord> InterviewRecord::blockRecords(Children which) const
{
    return recordsUnder<BlockRecord>(recordsElement(), "result_block", which);
}

BlockRecord InterviewRecord::findBlockRecord(int blockId) const
{
    return BlockRecord(TeacherFile::findBlockRecord(m_node, blockId));
}

BlockRecord InterviewRecord::blockRecordAt(int blockId) const
{
    return BlockRecord(TeacherFile::blockRecordAt(m_node, blockId));
}

void InterviewRecord::ensureBlockRecords(int blockId) { TeacherFile::ensureBlockRecords(m_node, blockId); }

namespace {

std::optional<int> strictIntOrNone(const QString& text)
{
    int value = 0;
    // value is discarded when the read fails; the absence of a value then marks the text as not a
    // strict integer.
    return xml::tryStrictInt(text, value) ? std::optional<int>(value) : std::nullopt;
}

std::optional<int> strictIntOrNone(QByteArrayView utf8)
{
    int value = 0;
    return xml::tryStrictIntUtf8(utf8, value) ? std::optional<int>(value) : std::nullopt;
}

} // namespace

// Only '1' counts as chosen; any other character is unchosen. "0101" gives length 4 and first =
// 0b1010 (entries 1 and 3). Entries from index 64 on go to more, in order.
SelectionSet SelectionSet::of(QStringView text)
{
    SelectionSet s;
    s.length = int(text.size());
    for (int i = 0; i < s.length; ++i) {
        if (text[i] != u'1')
            continue;
        if (i < 64)
            s.first |= quint64(1) << i;
        else
            s.more.append(i);
    }
    return s;
}

// Gives the same set as of() on the decoded text, without building a QString.
SelectionSet SelectionSet::ofUtf8(QByteArrayView text)
{
    // Counted in the characters of a QString: a character beyond the
    // Basic Multilingual Plane takes two.
    SelectionSet s;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Continuation bytes (10xxxxxx) belong to a character already counted.
        if ((byte & 0xC0) == 0x80)
            continue; // inside a character
        if (byte == '1') {
            if (s.length < 64)
                s.first |= quint64(1) << s.length;
            else
                s.more.append(s.length);
        }
        // A lead byte of 0xF0 or above starts a 4-byte sequence, which is two UTF-16 units. For
        // "1", one such character and "1", the bits are 0 and 3, and the length is 4.
        s.length += byte >= 0xF0 ? 2 : 1;
    }
    return s;
}

namespace {

// Takes every element child of results, of the first result_blocks and of the first result_temas,
// whatever their names. A detailed read adds one Topic per tema, so topics stays aligned with
// topicIds.
QList<InterviewRecords> recordsOf(const TeacherFile& file, bool detailed)
{
    QList<InterviewRecords> interviews;
    for (const Node& interview : file.results().children()) {
        InterviewRecords r;
        r.id = interview.attr("id");
        r.date = interview.attr("date");
        for (const Node& record : interview.child("result_blocks").children()) {
            InterviewRecords::Block b;
            b.id = record.attr("id");
            b.index = record.childText("result_index");
            for (const Node& tema : record.child("result_temas").children()) {
                b.topicIds.append(tema.attr("id"));
                // Text that is not a strict integer becomes an empty optional, so bad hours or
                // years in one topic do not stop the read.
                if (detailed)
                    b.topics.append({strictIntOrNone(tema.childText("hours")),
                                     SelectionSet::of(tema.childText("edu_forms")),
                                     strictIntOrNone(tema.childText("plan_year"))});
            }
            r.blocks.append(std::move(b));
        }
        interviews.append(std::move(r));
    }
    return interviews;
}

} // namespace

QList<InterviewRecords> interviewRecords(const TeacherFile& file) { return recordsOf(file, false); }

// The form labels are the texts of every element child of the first education_forms, in document
// order.
TeacherRecords teacherRecords(const TeacherFile& file)
{
    TeacherRecords r;
    r.area = file.personalValue(Personal::Areaname);
    for (const Node& form : file.root().child("notes").child("education_forms").children())
        r.educationForms.append(form.text());
    r.interviews = recordsOf(file, true);
    return r;
}

namespace {

// Follows the elements of a teacher file down to what interviewRecords
// takes: "first child of that name" is the first met at its level. A
// detailed read also follows what teacherRecords takes.
class RecordsReader : public xml::StreamReader {
public:
    // The root element is depth 1. The *Seen flags make only the first element of a name at its
    // level count, as child() does in the tree. The m_in* flags say which element of interest the
    // reader is inside.
    explicit RecordsReader(bool detailed) : m_detailed(detailed) {}

    TeacherRecords records;

    // The depth rises on every element, even an ignored one, so that endElement's matching
    // decrement keeps levels aligned.
    void startElement(const xml::StreamElement& e) override
    {
        ++m_depth;
        QList<InterviewRecords>& interviews = records.interviews;
        switch (m_depth) {
        case 2: // the root's children
            if (!m_resultsSeen && e.hasName("results"))
                m_inResults = m_resultsSeen = true;
            else if (m_detailed && !m_personalSeen && e.hasName("personal_info"))
                m_inPersonal = m_personalSeen = true;
            else if (m_detailed && !m_notesSeen && e.hasName("notes"))
                m_inNotes = m_notesSeen = true;
            break;
        // Every child of the first results is an interview, whatever its name, as in recordsOf.
        // m_blocksSeen is reset so each interview follows its own first result_blocks.
        case 3: // the interviews
            if (m_inResults) {
                interviews.append(InterviewRecords{e.attr("id"), e.attr("date"), {}});
                m_inInterview = true;
                m_blocksSeen = false;
            } else if (m_inPersonal && !m_areaSeen && e.hasName("areaname")) {
                m_text = &records.area;
                m_areaSeen = true;
            } else if (m_inNotes && !m_formsSeen && e.hasName("education_forms")) {
                m_inForms = m_formsSeen = true;
            }
            break;
        case 4:
            if (m_inInterview && !m_blocksSeen && e.hasName("result_blocks")) {
                m_inBlocks = m_blocksSeen = true;
            } else if (m_inForms) {
                records.educationForms.append(QString());
                m_text = &records.educationForms.last();
            }
            break;
        case 5: // the block records
            // Every child of result_blocks becomes a block record, with its index left empty until
            // a result_index is read.
            if (m_inBlocks) {
                interviews.last().blocks.append(InterviewRecords::Block{e.attr("id"), {}, {}, {}});
                m_inRecord = true;
                m_indexSeen = m_temasSeen = false;
            }
            break;
        case 6:
            if (m_inRecord && !m_indexSeen && e.hasName("result_index")) {
                m_indexSeen = true;
                m_text = &interviews.last().blocks.last().index;
            } else if (m_inRecord && !m_temasSeen && e.hasName("result_temas")) {
                m_inTemas = m_temasSeen = true;
            }
            break;
        case 7: // the topic records
            // A Topic is added only in detailed reads, one per topic id, matching recordsOf.
            if (m_inTemas) {
                InterviewRecords::Block& block = interviews.last().blocks.last();
                block.topicIds.append(e.attr("id"));
                if (m_detailed) {
                    block.topics.append(InterviewRecords::Topic());
                    m_inTopic = true;
                    m_hoursSeen = m_formsOfTopicSeen = m_yearSeen = false;
                }
            }
            break;
        case 8:
            if (m_inTopic) {
                // Each plan field is taken from its first element only. The comma expressions set
                // both flags and pick the field.
                if (!m_hoursSeen && e.hasName("hours"))
                    m_hoursSeen = m_plan = true, m_planField = PlanField::Hours;
                else if (!m_formsOfTopicSeen && e.hasName("edu_forms"))
                    m_formsOfTopicSeen = m_plan = true, m_planField = PlanField::Forms;
                else if (!m_yearSeen && e.hasName("plan_year"))
                    m_yearSeen = m_plan = true, m_planField = PlanField::Year;
            }
            break;
        default:
            break;
        }
        // The depth where gathering started is kept, so text of nested elements is added until
        // that element ends.
        if ((m_text || m_plan) && !m_textDepth)
            m_textDepth = m_depth;
    }

    void endElement() override
    {
        if (m_depth == m_textDepth) {
            // Plan fields are parsed from the raw UTF-8 bytes; only kept texts are decoded into a
            // QString.
            if (m_plan) {
                // A plan's numbers from the bytes, with no text kept.
                InterviewRecords::Topic& topic = records.interviews.last().blocks.last().topics.last();
                switch (m_planField) {
                case PlanField::Hours: topic.hours = strictIntOrNone(QByteArrayView(m_buffer)); break;
                case PlanField::Forms: topic.eduForms = SelectionSet::ofUtf8(m_buffer); break;
                case PlanField::Year: topic.planYear = strictIntOrNone(QByteArrayView(m_buffer)); break;
                }
            } else {
                *m_text = QString::fromUtf8(m_buffer);
            }
            // resize(0) keeps the buffer's capacity, so later texts reuse it without reallocating.
            m_buffer.resize(0); // kept for the next text
            m_text = nullptr;
            m_plan = false;
            m_textDepth = 0;
        }
        // Leaving a level clears its m_in* flags. The *Seen flags of the root's children stay set,
        // so a second results, personal_info or notes is ignored.
        switch (m_depth) {
        case 2: m_inResults = m_inPersonal = m_inNotes = false; break;
        case 3: m_inInterview = m_inForms = false; break;
        case 4: m_inBlocks = false; break;
        case 5: m_inRecord = false; break;
        case 6: m_inTemas = false; break;
        case 7: m_inTopic = false; break;
        default: break;
        }
        --m_depth;
    }

    // An element's text is all the text within it, as a tree gives it.
    void text(const char* utf8, int length) override
    {
        // Text is kept only while an element of interest is open.
        if (m_text || m_plan)
            m_buffer.append(utf8, length);
    }

private:
    const bool m_detailed;
    int m_depth = 0;
    bool m_resultsSeen = false, m_inResults = false;
    bool m_inInterview = false, m_blocksSeen = false, m_inBlocks = false;
    bool m_inRecord = false, m_indexSeen = false, m_temasSeen = false;
    bool m_inTemas = false;
    bool m_personalSeen = false, m_inPersonal = false, m_areaSeen = false;
    bool m_notesSeen = false, m_inNotes = false, m_formsSeen = false, m_inForms = false;
    bool m_inTopic = false, m_hoursSeen = false, m_formsOfTopicSeen = false, m_yearSeen = false;
    // The element whose text is being gathered, and its depth: a text kept,
    // or a field of a topic's plan.
    QString* m_text = nullptr;
    bool m_plan = false;
    enum class PlanField { Hours, Forms, Year } m_planField = PlanField::Hours;
    int m_textDepth = 0;
    QByteArray m_buffer;
};

// Works for a path or a byte array, through the matching overload of readAsStream. An empty result
// means the stream read did not succeed.
template <typename Source> std::optional<TeacherRecords> readRecords(const Source& source, bool detailed)
{
    RecordsReader reader(detailed);
    if (!xml::readAsStream(source, reader))
        return std::nullopt;
    // Moved out so the gathered lists are not copied.
    return std::move(reader.records);
}

} // namespace

std::optional<QList<InterviewRecords>> readInterviewRecords(const QString& path)
{
    std::optional<TeacherRecords> r = readRecords(path, false);
    // Only the interviews are returned; a non-detailed read gathers no area or forms.
    return r ? std::optional(std::move(r->interviews)) : std::nullopt;
}

std::optional<QList<InterviewRecords>> readInterviewRecords(const QByteArray& bytes)
{
    std::optional<TeacherRecords> r = readRecords(bytes, false);
    return r ? std::optional(std::move(r->interviews)) : std::nullopt;
}

std::optional<TeacherRecords> readTeacherRecords(const QString& path) { return readRecords(path, true); }

std::optional<TeacherRecords> readTeacherRecords(const QByteArray& bytes) { return readRecords(bytes, true); }

QList<bool> decodeSelection(const QString& selection, int listSize)
{
    // Always listSize flags. A length mismatch, empty text included, chooses nothing: "101" with
    // listSize 3 gives true, false, true, and with listSize 4 gives four false.
    QList<bool> chosen(listSize, false);
    if (selection.size() != listSize)
        return chosen;
    for (int i = 0; i < listSize; ++i)
        chosen[i] = selection.at(i) == u'1';
    return chosen;
}

QString encodeSelection(const QList<bool>& chosen)
{
    // The inverse of decodeSelection: decoding this text with chosen.size() gives chosen back.
    QString text;
    text.reserve(chosen.size());
    for (bool c : chosen)
        text.append(c ? u'1' : u'0');
    return text;
}

} // namespace limentor
