/*
 * Assembles complete teacher files as UTF-8 XML from plain structs. teacherXml writes the personal
 * data, the print template, both form lists, the methodology it is given and one result per
 * Interview, with each result's block records and topics. defaultBlocks, fourBlocks, twoInterviews
 * and progressHistory are ready-made inputs. readTopics loads a written or rewritten file through
 * TeacherFile and returns one block record's topics as plain strings. Every value is a QString, so
 * a test can put empty or non-numeric hours, years and selections into a file.
 */
#pragma once

// Small teacher files for the results tests, built from a few lines of
// description so that each test shows what its file holds.

#include "data/TeacherFile.h"
#include "data/Xml.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace limentor::test::results {

// Fields go into the file as written; only name and comments are HTML-escaped, so the other fields
// must hold no markup characters.
struct Topic {
    QString id;
    QString name;
    QString hours;
    QString edu;      // selection text over the forms of education
    QString rez;      // selection text over the forms of result
    QString year;
    QString comments;
};

struct Record {
    QString id;               // the block record's id
    QStringList marked;       // ids of marked indicators
    // The level: "0", "1", "2", or the default "-1" for not assessed.
    QString index = "-1";     // result_index
    QList<Topic> topics;
};

struct Interview {
    QString date;
    QList<Record> records;
    // "1" marks a finished interview; "0" leaves it unfinished.
    QString endIs = "1";
};

// The methodology of every fixture: three blocks, the first two in one main block.
inline QString defaultBlocks()
{
    // Block ids 1 to 3 carry the numbers 1.1, 1.2 and 2.1. Question and topic ids restart at 1
    // within each block, and the topic hours are 36, 18, 24 and 72.
    return QStringLiteral(
        "<block id=\"1\" main_block=\"Общие компетенции\"><nomer_block>1.1</nomer_block>"
        "<name_block>Планирование</name_block><questions>"
        "<q id=\"1\" active=\"1\"><name_question>Ставит цели урока</name_question></q>"
        "<q id=\"2\" active=\"1\"><name_question>Планирует этапы</name_question></q></questions>"
        "<temas><t id=\"1\" active=\"1\"><hours_tema>36</hours_tema><name_tema>Целеполагание</name_tema></t>"
        "<t id=\"2\" active=\"1\"><hours_tema>18</hours_tema><name_tema>Проектирование урока</name_tema></t></temas></block>"
        "<block id=\"2\" main_block=\"Общие компетенции\"><nomer_block>1.2</nomer_block>"
        "<name_block>Оценивание</name_block><questions>"
        "<q id=\"1\" active=\"1\"><name_question>Использует критерии</name_question></q>"
        "<q id=\"2\" active=\"1\"><name_question>Даёт обратную связь</name_question></q></questions>"
        "<temas><t id=\"1\" active=\"1\"><hours_tema>24</hours_tema><name_tema>Формирующее оценивание</name_tema></t></temas></block>"
        "<block id=\"3\" main_block=\"Предметные компетенции\"><nomer_block>2.1</nomer_block>"
        "<name_block>Знание предмета</name_block><questions>"
        "<q id=\"1\" active=\"1\"><name_question>Владеет материалом</name_question></q></questions>"
        "<temas><t id=\"1\" active=\"1\"><hours_tema>72</hours_tema><name_tema>Трудные темы курса</name_tema></t></temas></block>");
}

inline const QStringList& educationForms()
{
    // Function-local statics, so the returned references stay valid. Each name's index plus one
    // becomes its f id in the file, and the digits of a selection text follow this order.
    static const QStringList forms = {QStringLiteral("Курсы"), QStringLiteral("Семинар"), QStringLiteral("Вебинар")};
    return forms;
}

inline const QStringList& resultForms()
{
    static const QStringList forms = {QStringLiteral("Удостоверение"), QStringLiteral("Открытый урок")};
    return forms;
}

struct Person {
    QString lastname = QStringLiteral("Петрова");
    QString firstname = QStringLiteral("Анна");
    QString fathername = QStringLiteral("Сергеевна");
    QString discipline = QStringLiteral("Математика");
    QString dateNow = QStringLiteral("01.09.2024");
    QString dateNext = QStringLiteral("01.09.2029");
};

// toHtmlEscaped turns <, >, & and the double quote into entities, which is also valid in XML text.
inline QString escaped(const QString& text) { return text.toHtmlEscaped(); }

inline QByteArray teacherXml(const QList<Interview>& interviews, const QString& blocks = defaultBlocks(),
                             const Person& person = {},
                             const QString& printTemplate = QStringLiteral("plan_template.docx"))
{
    QString x = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings><personal_info>");
    // The multi-argument arg substitutes everything in one pass, so a % sequence inside a name is
    // not replaced again. The dates are inserted unescaped, and school 12 and area Центральный are
    // the same in every file.
    x += QStringLiteral("<lastname>%1</lastname><firstname>%2</firstname><fathername>%3</fathername>"
                        "<discipline>%4</discipline><date_now>%5</date_now><date_next>%6</date_next>"
                        "<number_school>12</number_school><areaname>Центральный</areaname><telephone/><email/>"
                        "<personal_data>1</personal_data>")
             .arg(escaped(person.lastname), escaped(person.firstname), escaped(person.fathername),
                  escaped(person.discipline), person.dateNow, person.dateNext);
    x += QStringLiteral("</personal_info><system_info><print_template>%1</print_template></system_info><notes>")
             .arg(escaped(printTemplate));
    x += QStringLiteral("<education_forms>");
    for (int i = 0; i < educationForms().size(); ++i)
        x += QStringLiteral("<f id=\"%1\">%2</f>").arg(i + 1).arg(educationForms().at(i));
    x += QStringLiteral("</education_forms><result_forms>");
    for (int i = 0; i < resultForms().size(); ++i)
        x += QStringLiteral("<f id=\"%1\">%2</f>").arg(i + 1).arg(resultForms().at(i));
    x += QStringLiteral("</result_forms></notes><question_blocks>") + blocks + QStringLiteral("</question_blocks>");
    // max_id is the interview count, which equals the highest id written below, since ids are the
    // list position plus one.
    x += QStringLiteral("<results max_id=\"%1\">").arg(interviews.size());
    for (int i = 0; i < interviews.size(); ++i) {
        const Interview& in = interviews.at(i);
        // upload_is is always 0. arg(i + 1) fills %1 first, and then the date and endIs fill %2
        // and %3.
        x += QStringLiteral("<result id=\"%1\" date=\"%2\" upload_is=\"0\" end_is=\"%3\"><result_blocks>")
                 .arg(i + 1)
                 .arg(in.date, in.endIs);
        for (const Record& r : in.records) {
            x += QStringLiteral("<result_block id=\"%1\"><result_questions>").arg(r.id);
            // Each marked indicator becomes an empty result_question carrying its id.
            for (const QString& q : r.marked)
                x += QStringLiteral("<result_question id=\"%1\"/>").arg(q);
            x += QStringLiteral("</result_questions><result_index>%1</result_index><result_temas>").arg(r.index);
            // A topic's children are written in the order name, hours, edu_forms, rez_forms,
            // plan_year, comments, and readTopics reports that order back.
            for (const Topic& t : r.topics)
                x += QStringLiteral("<result_tema id=\"%1\"><name>%2</name><hours>%3</hours><edu_forms>%4</edu_forms>"
                                    "<rez_forms>%5</rez_forms><plan_year>%6</plan_year><comments>%7</comments>"
                                    "</result_tema>")
                         .arg(t.id, escaped(t.name), t.hours, t.edu, t.rez, t.year, escaped(t.comments));
            x += QStringLiteral("</result_temas></result_block>");
        }
        x += QStringLiteral("</result_blocks></result>");
    }
    x += QStringLiteral("</results></settings>\n");
    // Returned as UTF-8 bytes, matching the encoding named in the declaration.
    return x.toUtf8();
}

// Two interviews: the first with block 1 assessed "0" and one topic; the
// second with all three blocks and three topics.
inline QList<Interview> twoInterviews()
{
    // The first interview has only block 1, at level 0 with indicator 1 marked. Its one topic has
    // selections "100" (Курсы) and "10" (Удостоверение) for 2024.
    Interview first{QStringLiteral("01.09.2023"),
                    {Record{QStringLiteral("1"), {QStringLiteral("1")}, QStringLiteral("0"),
                            {Topic{"1", "Целеполагание", "36", "100", "10", "2024", "Первое"}}}}};
    // The second interview has three records. Block 1 is at level 1 with two topics, the first
    // having empty selections and comment. Block 2 is not assessed. Block 3 is at level 2 with
    // Вебинар and Открытый урок for 2026.
    Interview second{QStringLiteral("01.09.2024"),
                     {Record{QStringLiteral("1"), {QStringLiteral("1"), QStringLiteral("2")}, QStringLiteral("1"),
                             {Topic{"1", "Целеполагание", "36", "", "", "2025", ""},
                              Topic{"2", "Проектирование урока", "18", "011", "11", "2025", "Весной"}}},
                      Record{QStringLiteral("2"), {}, QStringLiteral("-1"), {}},
                      Record{QStringLiteral("3"), {QStringLiteral("1")}, QStringLiteral("2"),
                             {Topic{"1", "Трудные темы курса", "72", "001", "01", "2026", "Очно"}}}}};
    return {first, second};
}

// The fixture's three blocks and a fourth in the second main block.
inline QString fourBlocks()
{
    // Block 4 has empty questions and temas elements.
    return defaultBlocks()
         + QStringLiteral("<block id=\"4\" main_block=\"Предметные компетенции\"><nomer_block>2.2</nomer_block>"
                          "<name_block>Методика</name_block><questions/><temas/></block>");
}

// A block record with its level and nothing else.
inline Record assessed(const char* block, const char* level) { return Record{block, {}, level, {}}; }

// A teacher over four interviews, over fourBlocks(): three finished and,
// between the second and the third, one left unfinished. Levels per block
// (- not assessed, x no record):
//   block        1  2  (3 open)  4
//   1.1          1  0     2      1   rose, then fell
//   1.2          2  2     2      0   same, then rose
//   2.1          0  -     0      2   no data twice
//   2.2          x  1     1      1   no data, then the same
inline QList<Interview> progressHistory()
{
    // These are written as results 1 to 4 in this order, so the unfinished interview has id 3 and
    // is the only one with end_is 0. Block 4 has no record in result 1.
    return {
        {QStringLiteral("01.09.2022"), {assessed("1", "1"), assessed("2", "2"), assessed("3", "0")}},
        {QStringLiteral("01.09.2023"),
         {assessed("1", "0"), assessed("2", "2"), assessed("3", "-1"), assessed("4", "1")}},
        {QStringLiteral("15.09.2023"),
         {assessed("1", "2"), assessed("2", "2"), assessed("3", "0"), assessed("4", "1")},
         QStringLiteral("0")},
        {QStringLiteral("01.09.2024"),
         {assessed("1", "1"), assessed("2", "0"), assessed("3", "2"), assessed("4", "1")}},
    };
}

// One topic record of a file, read back.
struct TopicValues {
    QString id, name, hours, edu, rez, year, comments;
    QStringList childOrder;
};

// interviewId selects a result through TeacherFile::interviewAt, and blockPosition selects a block
// record in it through blockRecordAt. Each result_tema child then yields its attribute and child
// texts.
inline QList<TopicValues> readTopics(const QString& path, int interviewId, int blockPosition)
{
    const TeacherFile file = TeacherFile::load(path);
    const xml::Node record = TeacherFile::blockRecordAt(file.interviewAt(interviewId), blockPosition);
    QList<TopicValues> topics;
    for (const xml::Node& t : record.child("result_temas").children()) {
        TopicValues v{t.attr("id"),          t.childText("name"),      t.childText("hours"),
                      t.childText("edu_forms"), t.childText("rez_forms"), t.childText("plan_year"),
                      t.childText("comments"), {}};
        // Collects the child element names in file order, so a test can compare a topic's element
        // order after a rewrite.
        for (const xml::Node& c : t.children())
            v.childOrder.append(c.name());
        topics.append(v);
    }
    return topics;
}

} // namespace limentor::test::results
