#include "InterviewFixture.h"

#include "data/TeacherFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace limentor::test {

QString fixtureLabel(int block) { return QStringLiteral("%1. Компетенция %1").arg(block); }
QString fixtureMainBlock(int block) { return QStringLiteral("Раздел %1").arg((block + 1) / 2); }
QString fixtureIndicator(int block, int id) { return QStringLiteral("Показатель %1.%2").arg(block).arg(id); }
QString fixtureTopic(int block, int id) { return QStringLiteral("Тема %1.%2").arg(block).arg(id); }

QByteArray fixtureMethodology(int blockCount)
{
    QString x = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<settings>\n"
        "  <personal_info/>\n"
        "  <system_info><print_template>plan.docx</print_template></system_info>\n"
        "  <notes>\n"
        "    <education_forms><f id=\"1\">Курсы</f><f id=\"2\">Семинар</f></education_forms>\n"
        "    <result_forms><f id=\"1\">Удостоверение</f><f id=\"2\">Открытый урок</f></result_forms>\n"
        "  </notes>\n"
        "  <question_blocks>\n");
    for (int k = 1; k <= blockCount; ++k) {
        x += QStringLiteral("    <block id=\"%1\" main_block=\"%2\">\n"
                            "      <nomer_block>%1.</nomer_block>\n"
                            "      <name_block>Компетенция %1</name_block>\n"
                            "      <questions>\n")
                 .arg(k)
                 .arg(fixtureMainBlock(k));
        for (int id : FixtureIndicators)
            x += QStringLiteral("        <q id=\"%1\" active=\"%2\"><name_question>%3</name_question></q>\n")
                     .arg(id)
                     .arg(id == 9 ? 0 : 1)
                     .arg(fixtureIndicator(k, id));
        x += QStringLiteral("      </questions>\n"
                            "      <temas>\n"
                            "        <t id=\"3\" active=\"1\"><hours_tema>36</hours_tema><name_tema>%1</name_tema></t>\n"
                            "        <t id=\"4\"><hours_tema> 12 ч</hours_tema><name_tema>%2</name_tema></t>\n"
                            "      </temas>\n"
                            "    </block>\n")
                 .arg(fixtureTopic(k, 3), fixtureTopic(k, 4));
    }
    x += QStringLiteral("  </question_blocks>\n"
                        "  <results max_id=\"0\"/>\n"
                        "</settings>\n");
    return x.toUtf8();
}

static void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write the fixture %s", qPrintable(path));
}

QString writeFixtureTemplate(const QString& programFolder, int blockCount)
{
    const QString path = QDir(programFolder).filePath(QStringLiteral("Files/DefaultSettings.xml"));
    writeBytes(path, fixtureMethodology(blockCount));
    return path;
}

QString writeFixtureTeacherFile(const QString& path, int blockCount)
{
    TeacherFile file = TeacherFile::fromDocument(xml::Document::parse(fixtureMethodology(blockCount), path));
    file.setPersonalValue("lastname", QStringLiteral("Иванова"));
    file.appendInterview(QStringLiteral("01.09.2024"));
    writeBytes(path, file.document().serialize());
    return path;
}

RecordSnapshot readRecord(const QString& teacherFile, int resultId, int blockId)
{
    RecordSnapshot s;
    const TeacherFile file = TeacherFile::load(teacherFile);
    const xml::Node record = TeacherFile::findBlockRecord(file.interviewAt(resultId), blockId);
    if (!record)
        return s;
    s.exists = true;
    s.position = int(record.parent().children().indexOf(record)) + 1;
    for (const xml::Node& c : record.children())
        s.childOrder.append(c.name());
    for (const xml::Node& q : record.child("result_questions").children())
        s.questionIds.append(q.attr("id"));
    s.index = record.childText("result_index");
    for (const xml::Node& t : record.child("result_temas").children()) {
        TopicSnapshot ts;
        ts.id = t.attr("id");
        for (const xml::Node& c : t.children())
            ts.childOrder.append(c.name());
        ts.name = t.childText("name");
        ts.hours = t.childText("hours");
        ts.eduForms = t.childText("edu_forms");
        ts.rezForms = t.childText("rez_forms");
        ts.planYear = t.childText("plan_year");
        ts.comments = t.childText("comments");
        s.topics.append(ts);
    }
    return s;
}

int recordCount(const QString& teacherFile, int resultId)
{
    return TeacherFile::load(teacherFile).interviewAt(resultId).child("result_blocks").childCount();
}

QString endIs(const QString& teacherFile, int resultId)
{
    return TeacherFile::load(teacherFile).interviewAt(resultId).attr("end_is");
}

} // namespace limentor::test
