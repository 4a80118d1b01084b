#pragma once

// Small program folders for the statistics tests: a methodology template,
// teacher files with interviews and a register, written as XML text.

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace limentor::test {

class TempFolder;

struct TopicSpec {
    int id = 1;
    bool active = true;
    QString name;
};

struct BlockSpec {
    int id = 1;
    QString mainBlock;
    QString number;
    QString name;
    QList<TopicSpec> topics;
};

// The plan of a chosen topic, as its topic record writes it.
struct PlanSpec {
    QString hours = QStringLiteral("36");
    QString eduForms; // selection text
    QString planYear = QStringLiteral("2025");
    QString name = QStringLiteral("Тема"); // the topic as worded for the teacher
    QString comments;
};

// What one interview holds for one block.
struct BlockResult {
    int blockId = 1;
    QString index = QStringLiteral("0"); // result_index text
    QList<int> topics;                   // chosen topic ids
    QList<PlanSpec> plans;               // per chosen topic; missing ones as PlanSpec{}
};

struct InterviewSpec {
    int id = 1;
    QString date;
    bool finished = true;
    QList<BlockResult> blocks;
};

struct TeacherSpec {
    QString lastname = QStringLiteral("Смирнова");
    QString firstname = QStringLiteral("Анна");
    QString fathername = QStringLiteral("Павловна");
    QString school = QStringLiteral("12");
    QString subject = QStringLiteral("Физика");
    QString area;                                            // personal_info/areaname
    QStringList educationForms{QStringLiteral("Курсы")};     // the file's forms of education
    QList<InterviewSpec> interviews;
};

// A register entry as the register stores it.
struct RegisteredSpec {
    QString id;
    TeacherSpec teacher;
    QString maxId;           // results/max_id
    QList<QString> resultIds; // result_date ids
    QList<QString> resultDates; // their texts (01.01.2024 where missing)
};

QByteArray templateXml(const QList<BlockSpec>& blocks);
QByteArray teacherXml(const QList<BlockSpec>& blocks, const TeacherSpec& teacher);
QByteArray registerXml(const QList<RegisteredSpec>& teachers, const QString& maxId);

// Two main blocks over three blocks, with an inactive topic and topic id 1
// in two blocks.
QList<BlockSpec> sampleBlocks();

// Writes Files/DefaultSettings.xml.
void writeTemplate(const TempFolder& folder, const QList<BlockSpec>& blocks);
// Writes a teacher's copy Files/results/<id>.xml and returns its register entry
// (max_id the last interview, one result_date per finished interview).
RegisteredSpec writeCopy(const TempFolder& folder, const QList<BlockSpec>& blocks, int id, const TeacherSpec& teacher);
void writeRegister(const TempFolder& folder, const QList<RegisteredSpec>& teachers, const QString& maxId = {});

// Reads the first sheet of an .xls file back with xlrd: {"name": sheet name,
// "rows": [[[ctype, value], ...], ...]} with ctype 1 for text, 2 for numbers,
// and the cells ([row, column]) with a number format other than General
// ("formats": [row, column, format]), in bold, in a font larger than 10 pt
// ("large") and on a solid ground ("shaded").
QJsonObject readWorkbook(const QString& path);

} // namespace limentor::test
