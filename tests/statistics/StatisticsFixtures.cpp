/*
 * Writes the XML files of a small program folder for the statistics tests and reads an .xls back
 * for the export tests. methodologyXml renders blocks and topics, and document wraps that markup
 * with the personal info, the forms of education and the results into one settings file;
 * templateXml and teacherXml are built from document. writeTemplate, writeCopy and writeRegister
 * place the files at their fixed paths under Files/. writeCopy also returns the register entry
 * matching the copy it wrote, so tests pass what it returns to writeRegister. readWorkbook runs a
 * Python xlrd script on the .xls file and parses its printed JSON.
 */
#include "StatisticsFixtures.h"

#include "support/TestSupport.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace limentor::test {

namespace {

// Every text put into an element or an attribute goes through esc, so names holding <, & or quotes
// still give well-formed XML.
QString esc(const QString& text) { return text.toHtmlEscaped(); }

QString methodologyXml(const QList<BlockSpec>& blocks)
{
    QString out = QStringLiteral("  <question_blocks>\n");
    for (const BlockSpec& b : blocks) {
        // The single-argument arg calls fill the lowest remaining placeholder in turn: the id goes
        // to %1, the main block to %2.
        out += QStringLiteral("    <block id=\"%1\" main_block=\"%2\">\n").arg(b.id).arg(esc(b.mainBlock));
        out += QStringLiteral("      <nomer_block>%1</nomer_block>\n      <name_block>%2</name_block>\n")
                   .arg(esc(b.number), esc(b.name));
        // Each block gets one active question and its topics with hours fixed at 36; only the
        // topics' ids, active flags and names vary.
        out += QStringLiteral("      <questions><question id=\"1\" active=\"1\"><name_question>Показатель</name_question>"
                              "</question></questions>\n      <temas>\n");
        for (const TopicSpec& t : b.topics)
            out += QStringLiteral("        <tema id=\"%1\" active=\"%2\"><hours_tema>36</hours_tema>"
                                  "<name_tema>%3</name_tema></tema>\n")
                       .arg(t.id)
                       .arg(t.active ? 1 : 0)
                       .arg(esc(t.name));
        out += QStringLiteral("      </temas>\n    </block>\n");
    }
    out += QStringLiteral("  </question_blocks>\n");
    return out;
}

// Forms of education are numbered from 1 in list order; by default there is one.
QString document(const QString& personal, const QList<BlockSpec>& blocks, const QString& results,
                 const QStringList& educationForms = {QStringLiteral("Курсы")})
{
    QString forms;
    for (int i = 0; i < educationForms.size(); ++i)
        forms += QStringLiteral("<form id=\"%1\">%2</form>").arg(i + 1).arg(esc(educationForms[i]));
    // The two-argument arg fills %1 and %2 in one pass, so a "%2" inside the personal text is not
    // replaced a second time.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings>\n  <personal_info>%1</personal_info>\n"
                          "  <system_info><print_template>plan.docx</print_template></system_info>\n"
                          "  <notes><education_forms>%2</education_forms>"
                          "<result_forms><form id=\"1\">Удостоверение</form></result_forms></notes>\n")
               .arg(personal, forms)
        + methodologyXml(blocks) + results + QStringLiteral("</settings>\n");
}

} // namespace

QByteArray templateXml(const QList<BlockSpec>& blocks)
{
    // A template has empty personal info and no results, with max_id 0.
    return document({}, blocks, QStringLiteral("  <results max_id=\"0\"/>\n")).toUtf8();
}

QByteArray teacherXml(const QList<BlockSpec>& blocks, const TeacherSpec& t)
{
    // The placeholders stand out of order in the text, but the multi-argument arg fills them by
    // number: %4 gets the school, %5 the subject and %6 the area.
    const QString personal = QStringLiteral("<lastname>%1</lastname><firstname>%2</firstname><fathername>%3</fathername>"
                                            "<discipline>%5</discipline><number_school>%4</number_school>"
                                            "<areaname>%6</areaname>")
                                 .arg(esc(t.lastname), esc(t.firstname), esc(t.fathername), esc(t.school),
                                      esc(t.subject), esc(t.area));
    // max_id takes every interview into account, open ones included.
    int maxId = 0;
    QString results;
    for (const InterviewSpec& i : t.interviews) {
        maxId = qMax(maxId, i.id);
        // upload_is is always 0; end_is is 1 only for a finished interview.
        results += QStringLiteral("    <result id=\"%1\" date=\"%2\" upload_is=\"0\" end_is=\"%3\"><result_blocks>")
                       .arg(i.id)
                       .arg(esc(i.date))
                       .arg(i.finished ? 1 : 0);
        for (const BlockResult& b : i.blocks) {
            results += QStringLiteral("<result_block id=\"%1\"><result_questions/><result_index>%2</result_index>"
                                      "<result_temas>")
                           .arg(b.blockId)
                           .arg(esc(b.index));
            // One result_tema per chosen topic id; plans.value(k) gives a default PlanSpec (36
            // hours, 2025, "Тема") where no plan was given.
            for (int k = 0; k < b.topics.size(); ++k) {
                const PlanSpec plan = b.plans.value(k);
                // After %1 is filled with the topic id, the multi-argument arg gives %2 to %6 to
                // hours, forms, year, name and comments in that order.
                results += QStringLiteral("<result_tema id=\"%1\"><name>%5</name><hours>%2</hours><edu_forms>%3"
                                          "</edu_forms><rez_forms/><plan_year>%4</plan_year><comments>%6</comments>"
                                          "</result_tema>")
                               .arg(b.topics[k])
                               .arg(esc(plan.hours), esc(plan.eduForms), esc(plan.planYear), esc(plan.name),
                                    esc(plan.comments));
            }
            results += QStringLiteral("</result_temas></result_block>");
        }
        results += QStringLiteral("</result_blocks></result>\n");
    }
    return document(personal, blocks, QStringLiteral("  <results max_id=\"%1\">\n%2  </results>\n").arg(maxId).arg(results),
                    t.educationForms)
        .toUtf8();
}

// The register's max_id comes from the caller, not from the entries.
QByteArray registerXml(const QList<RegisteredSpec>& teachers, const QString& maxId)
{
    QString out = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<analysis>\n  <teachers max_id=\"%1\">\n")
                      .arg(maxId);
    for (const RegisteredSpec& r : teachers) {
        // The seven values fill %1 to %7 by number, so the discipline goes to %7 although it is
        // written before the school.
        out += QStringLiteral("    <teacher id=\"%1\"><lastname>%2</lastname><firstname>%3</firstname>"
                              "<fathername>%4</fathername><discipline>%7</discipline>"
                              "<number_school>%5</number_school><results max_id=\"%6\">")
                   .arg(esc(r.id), esc(r.teacher.lastname), esc(r.teacher.firstname), esc(r.teacher.fathername),
                        esc(r.teacher.school), esc(r.maxId), esc(r.teacher.subject));
        for (int i = 0; i < r.resultIds.size(); ++i)
            out += QStringLiteral("<result_date id=\"%1\">%2</result_date>")
                       .arg(esc(r.resultIds[i]), esc(r.resultDates.value(i, QStringLiteral("01.01.2024"))));
        out += QStringLiteral("</results></teacher>\n");
    }
    out += QStringLiteral("  </teachers>\n</analysis>\n");
    return out.toUtf8();
}

// Three blocks (1.1, 1.2, 2.1); the first two share one main block, and block 1's topic 2 is
// inactive.
QList<BlockSpec> sampleBlocks()
{
    return {
        {1, QStringLiteral("Обучение"), QStringLiteral("1.1"), QStringLiteral("Планирование"),
         {{1, true, QStringLiteral("Проектирование урока")}, {2, false, QStringLiteral("Старая тема")},
          {3, true, QStringLiteral("Цифровые ресурсы")}}},
        {2, QStringLiteral("Обучение"), QStringLiteral("1.2"), QStringLiteral("Оценивание"),
         {{1, true, QStringLiteral("Формирующее оценивание")}}},
        {3, QStringLiteral("Воспитание"), QStringLiteral("2.1"), QStringLiteral("Классное руководство"),
         {{1, true, QStringLiteral("Работа с родителями")}, {2, true, QStringLiteral("Профилактика")}}},
    };
}

void writeTemplate(const TempFolder& folder, const QList<BlockSpec>& blocks)
{
    folder.write(QStringLiteral("Files/DefaultSettings.xml"), templateXml(blocks));
}

// Finished interviews are listed with their dates in interview order; max_id counts open ones too.
// Interviews 1 (finished) and 2 (open) give resultIds {"1"} and max_id "2".
RegisteredSpec writeCopy(const TempFolder& folder, const QList<BlockSpec>& blocks, int id, const TeacherSpec& teacher)
{
    folder.write(QStringLiteral("Files/results/%1.xml").arg(id), teacherXml(blocks, teacher));
    RegisteredSpec r;
    r.id = QString::number(id);
    r.teacher = teacher;
    int maxId = 0;
    for (const InterviewSpec& i : teacher.interviews) {
        maxId = qMax(maxId, i.id);
        if (i.finished) {
            r.resultIds.append(QString::number(i.id));
            r.resultDates.append(i.date);
        }
    }
    r.maxId = QString::number(maxId);
    return r;
}

void writeRegister(const TempFolder& folder, const QList<RegisteredSpec>& teachers, const QString& maxId)
{
    // A non-numeric id gives 0 from toInt and so never raises the highest id.
    int highest = 0;
    for (const RegisteredSpec& r : teachers)
        highest = qMax(highest, r.id.toInt());
    // An empty maxId is replaced by the highest numeric entry id.
    folder.write(QStringLiteral("Files/AnalysisData.xml"),
                 registerXml(teachers, maxId.isEmpty() ? QString::number(highest) : maxId));
}

QJsonObject readWorkbook(const QString& path)
{
    // formatting_info=True makes xlrd load fonts, formats and fills; the format lists only take
    // cells that are not empty.
    const QString script = QStringLiteral(
        "import json, sys, xlrd\n"
        "book = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
        "sheet = book.sheet_by_index(0)\n"
        "rows = [[[c.ctype, c.value] for c in sheet.row(r)] for r in range(sheet.nrows)]\n"
        "def xf(r, c): return book.xf_list[sheet.cell_xf_index(r, c)]\n"
        "cells = [(r, c) for r in range(sheet.nrows) for c in range(sheet.ncols) if sheet.cell_type(r, c) != 0]\n"
        "formats = [[r, c, book.format_map[xf(r, c).format_key].format_str] for r, c in cells\n"
        "           if book.format_map[xf(r, c).format_key].format_str != 'General']\n"
        "bold = [[r, c] for r, c in cells if book.font_list[xf(r, c).font_index].bold]\n"
        "large = [[r, c] for r, c in cells if book.font_list[xf(r, c).font_index].height > 200]\n"
        "shaded = [[r, c] for r, c in cells if xf(r, c).background.fill_pattern == 1]\n"
        "print(json.dumps({'name': sheet.name, 'rows': rows, 'formats': formats, 'bold': bold, 'large': large,\n"
        "                  'shaded': shaded}))\n");
    QString out, err;
    // EXPECT rather than ASSERT, because the function returns a value; after a failed run the
    // result is an empty object when the output is not valid JSON.
    EXPECT_EQ(runPython(script, {path}, &out, &err), 0) << err.toStdString();
    return QJsonDocument::fromJson(out.toUtf8()).object();
}

} // namespace limentor::test
