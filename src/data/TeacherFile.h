#pragma once

#include "Xml.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace limentor {

// Which element children a list of records takes: every one, as the counts,
// the results page and the reports read a file, or only those with the
// record's own element name, as the interview reads it. The files the
// program writes hold no others.
enum class Children { All, Named };

// The eleven personal fields of a teacher file, in the order of the file.
enum class Personal {
    Lastname,
    Firstname,
    Fathername,
    Discipline,
    DateNow,
    DateNext,
    NumberSchool,
    Areaname,
    Telephone,
    Email,
    PersonalData, // "1": consent given
};

// The two lists of forms of a methodology.
enum class FormList { Education, Result };

// An indicator of a methodology block. Texts are as the file writes them;
// reading them as numbers is the caller's choice.
class MethodologyIndicator {
public:
    explicit MethodologyIndicator(xml::Node node = {}) : m_node(node) {}
    explicit operator bool() const { return !m_node.isNull(); }

    QString idText() const;
    QString activeText() const; // "1": the indicator is active
    QString text() const;

private:
    xml::Node m_node;
};

// A training topic of a methodology block.
class MethodologyTopic {
public:
    explicit MethodologyTopic(xml::Node node = {}) : m_node(node) {}
    explicit operator bool() const { return !m_node.isNull(); }

    QString idText() const;
    QString activeText() const; // "1": the topic is active
    QString text() const;
    QString hoursText() const;

private:
    xml::Node m_node;
};

// One competence block of the methodology.
class MethodologyBlock {
public:
    explicit MethodologyBlock(xml::Node node = {}) : m_node(node) {}
    explicit operator bool() const { return !m_node.isNull(); }

    QString idText() const;
    QString mainBlock() const;
    QString number() const; // its number, as the file writes it
    QString name() const;
    QString label() const;  // number, a blank, name
    QList<MethodologyIndicator> indicators() const;
    QList<MethodologyTopic> topics() const;

private:
    xml::Node m_node;
};

// One chosen topic of a block record, with its plan. Setting a field
// creates it at the record's end when missing.
class TopicRecord {
public:
    explicit TopicRecord(xml::Node node = {}) : m_node(node) {}
    explicit operator bool() const { return !m_node.isNull(); }

    QString idText() const;
    QString name() const; // the topic as worded for this teacher
    QString hours() const;
    QString eduForms() const; // selection text over the forms of education
    QString rezForms() const; // selection text over the forms of result
    QString planYear() const;
    QString comments() const;
    void setName(const QString& text);
    void setHours(const QString& text);
    void setEduForms(const QString& text);
    void setRezForms(const QString& text);
    void setPlanYear(const QString& text);
    void setComments(const QString& text);

private:
    xml::Node m_node;
};

// What one block of an interview holds: the indicators marked, the
// assessment, the topics chosen.
class BlockRecord {
public:
    explicit BlockRecord(xml::Node node = {}) : m_node(node) {}
    explicit operator bool() const { return !m_node.isNull(); }

    QString idText() const;
    QString indexText() const; // the assessment: "0".."2", "-1" for none
    QStringList markedIndicatorIds(Children which) const;
    QList<TopicRecord> topics(Children which) const;

    // A topic chosen in the interview, as the record is written anew.
    struct ChosenTopic {
        int id = 0;
        QString name;
        int hours = 0;
        QString planYear;
    };
    // Writes the block's contents anew: the marked indicators, the
    // assessment and the chosen topics with empty forms and comments.
    void rewrite(const QList<int>& markedIds, int index, const QList<ChosenTopic>& topics);

private:
    xml::Node m_node;
};

// One interview of a teacher file.
class InterviewRecord {
public:
    explicit InterviewRecord(xml::Node node = {}) : m_node(node) {}
    explicit operator bool() const { return !m_node.isNull(); }
    // The element itself, for changes made among its records only (see
    // TeacherFileCache::save).
    xml::Node node() const { return m_node; }
    xml::Node recordsElement() const;

    QString idText() const;
    QString date() const;
    QString endIsText() const; // "1": finished
    void markFinished();

    int recordCount() const; // the element children of its block records' element
    QList<BlockRecord> blockRecords(Children which) const;
    // As TeacherFile::findBlockRecord, blockRecordAt and ensureBlockRecords.
    BlockRecord findBlockRecord(int blockId) const;
    BlockRecord blockRecordAt(int blockId) const;
    void ensureBlockRecords(int blockId);

private:
    xml::Node m_node;
};

// The teacher file (and the methodology template, which has its layout).
// Every operation works on a loaded document; nothing is cached between
// operations: callers load, change and save the whole file each time.
class TeacherFile {
public:
    // Loads the file. Throws DataError: MissingFile, Io, Malformed.
    static TeacherFile load(const QString& path);
    // A document from elsewhere; sourceName names it in error texts.
    static TeacherFile fromDocument(xml::Document doc, const QString& sourceName = {});
    // The path the file was loaded from (or the source name given).
    const QString& sourceName() const { return m_sourceName; }

    // Writes the whole document atomically. Returns an empty text on success,
    // otherwise the system's error text; the file on disk then keeps its
    // previous content.
    QString save(const QString& path) const;

    xml::Document& document() { return m_doc; }
    const xml::Document& document() const { return m_doc; }
    xml::Node root() const { return m_doc.root(); }

    // --- personal data
    static const QStringList& personalNames(); // the eleven names, in order
    // The personal_info element found by name (null when missing).
    xml::Node personalInfo() const;
    QString personalValue(Personal field) const;
    // Sets a child of personal_info, creating it at the end when missing; a
    // missing personal_info is created as the root's first child.
    void setPersonalValue(Personal field, const QString& value);

    // --- fixed parts of the methodology
    QString printTemplateName() const;
    struct FormEntry {
        int id = 0;
        QString label;
    };
    // The entries in order. The id is the lenient read of the attribute.
    QList<FormEntry> formList(FormList list) const;

    // --- blocks
    xml::Node questionBlocks() const;
    int blockCount() const;
    xml::Node blockAt(int position) const;            // null beyond the last
    static QString blockLabel(const xml::Node& block); // nomer_block + " " + name_block
    QList<MethodologyBlock> methodologyBlocks() const;

    // --- interviews
    xml::Node results() const;
    int interviewCount() const;
    xml::Node lastInterview() const;
    // The k-th result; throws DataError(NoSuchPosition) beyond the last.
    xml::Node interviewAt(int id) const;
    // The first result whose id attribute is exactly the decimal text of id.
    xml::Node findInterview(int id) const;
    // Gives out max_id + 1 (strict read of max_id), appends the result with
    // id, date, upload_is "0", end_is "0" and an empty result_blocks.
    // Throws DataError: NotInteger (max_id absent or not an integer), Format
    // (max_id negative, which would number the interview 0 or less, or no
    // number left), naming the file and the value; nothing is changed then.
    int appendInterview(const QString& date);
    // The interviews as records: every one, in document order, or as
    // interviewAt, lastInterview and findInterview find them.
    QList<InterviewRecord> interviews(Children which) const;
    InterviewRecord interview(int id) const { return InterviewRecord(interviewAt(id)); }
    InterviewRecord latestInterview() const { return InterviewRecord(lastInterview()); }
    InterviewRecord interviewWithId(int id) const { return InterviewRecord(findInterview(id)); }

    // --- block records
    static xml::Node findBlockRecord(const xml::Node& interview, int blockId);
    // The k-th result_block; throws DataError(NoSuchPosition) beyond the last.
    static xml::Node blockRecordAt(const xml::Node& interview, int blockId);
    static xml::Node appendBlockRecord(xml::Node interview, int blockId);
    // Makes sure that blocks 1 to blockId each have a record: a missing one is
    // made as appendBlockRecord makes it and put at its block's position (at
    // the end when the records before it are all there). Records that are
    // present are left as they are.
    static void ensureBlockRecords(xml::Node interview, int blockId);
    // First result_tema whose id attribute equals the topic id as a value.
    static xml::Node topicRecord(const xml::Node& blockRecord, int topicId);

private:
    xml::Document m_doc;
    QString m_sourceName;
};

// A selection text as decodeSelection reads it, kept small: its length in
// characters and the entries it chooses (a "1" at their place).
struct SelectionSet {
    int length = 0;
    quint64 first = 0; // the chosen among the first 64 entries, bit i for entry i
    QList<int> more;   // the chosen from the 65th entry on
    static SelectionSet of(QStringView text);
    static SelectionSet ofUtf8(QByteArrayView text);
    // Calls f(i) for each entry i chosen of a list of listSize entries, in
    // order; none when the text's length is not the list's.
    template <typename F> void forEachChosen(int listSize, F f) const
    {
        if (length != listSize)
            return;
        for (int i = 0; i < listSize && i < 64; ++i)
            if (first & (quint64(1) << i))
                f(i);
        for (int i : more)
            f(i);
    }
    bool operator==(const SelectionSet&) const = default;
};

// One interview of a teacher file as the statistics count it: the id and
// date of a result element, and for each element child of its first
// result_blocks the id, the text of the first result_index and the ids of
// the element children of the first result_temas, all as the file writes
// them. A detailed read also takes each topic record's plan: the texts of
// its first hours and plan_year read as strict integers, and its first
// edu_forms. (Only numbers are kept: a report of thousands of files reads
// hundreds of thousands of them.)
struct InterviewRecords {
    struct Topic {
        std::optional<int> hours;
        SelectionSet eduForms;
        std::optional<int> planYear;
        bool operator==(const Topic&) const = default;
    };
    struct Block {
        QString id;
        QString index;
        QStringList topicIds;
        QList<Topic> topics; // detailed reads only, one per topic id
        bool operator==(const Block&) const = default;
    };
    QString id;
    QString date;
    QList<Block> blocks;
    bool operator==(const InterviewRecords&) const = default;
};

// What a report takes from a teacher file besides the counts: the district
// (the text of personal_info's areaname), the labels of the forms of
// education in list order, and the interviews read in detail.
struct TeacherRecords {
    QString area;
    QStringList educationForms;
    QList<InterviewRecords> interviews;
    bool operator==(const TeacherRecords&) const = default;
};

// The interviews (the element children of the root's first results
// element), in document order, from a loaded file.
QList<InterviewRecords> interviewRecords(const TeacherFile& file);
// The same, read from the file as a stream without building its tree, which
// takes a fraction of the time and memory. Empty when the file is not read
// so (see xml::readAsStream): TeacherFile::load then reads it, or reports
// what is wrong with it.
std::optional<QList<InterviewRecords>> readInterviewRecords(const QString& path);
// The same for the bytes of a file.
std::optional<QList<InterviewRecords>> readInterviewRecords(const QByteArray& bytes);
// The detailed reads, from a loaded file and as a stream.
TeacherRecords teacherRecords(const TeacherFile& file);
std::optional<TeacherRecords> readTeacherRecords(const QString& path);
std::optional<TeacherRecords> readTeacherRecords(const QByteArray& bytes);

// Selection text: one "0"/"1" per list entry. Empty text, or a text whose length
// differs from the list, chooses nothing. Returns one flag per entry.
QList<bool> decodeSelection(const QString& selection, int listSize);
QString encodeSelection(const QList<bool>& chosen);

// Decimal text of an integer as the files store it.
inline QString decimal(int value) { return QString::number(value); }

} // namespace limentor
