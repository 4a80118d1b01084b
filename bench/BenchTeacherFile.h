#pragma once
// The large teacher file the interview benchmarks run on: 30 interviews over
// a 40-block methodology (about 1.45 MB), every interview having reached
// every block with marks, an assessment and two topics with their plan.

#include "data/TeacherFile.h"

#include <QDir>
#include <QString>

namespace limentor::bench {

constexpr int Blocks = 40;
constexpr int Interviews = 30;
constexpr int Indicators = 8;
constexpr int Topics = 5;

inline QString words(const char* what, int block, int item)
{
    return QStringLiteral("%1 %2.%3: владеет современными образовательными технологиями и применяет их "
                          "на уроке с учётом возрастных особенностей обучающихся")
        .arg(QString::fromUtf8(what))
        .arg(block)
        .arg(item);
}

inline QByteArray methodology()
{
    QString x = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings>\n  <personal_info/>\n"
                               "  <system_info><print_template>plan.docx</print_template></system_info>\n"
                               "  <notes><education_forms><f id=\"1\">Курсы</f><f id=\"2\">Семинар</f>"
                               "</education_forms><result_forms><f id=\"1\">Удостоверение</f></result_forms></notes>\n"
                               "  <question_blocks>\n");
    for (int k = 1; k <= Blocks; ++k) {
        x += QStringLiteral("    <block id=\"%1\" main_block=\"Раздел %2\">\n      <nomer_block>%1.</nomer_block>\n"
                            "      <name_block>Компетенция %1</name_block>\n      <questions>\n")
                 .arg(k)
                 .arg((k + 3) / 4);
        for (int q = 1; q <= Indicators; ++q)
            x += QStringLiteral("        <question id=\"%1\" active=\"1\"><name_question>%2</name_question></question>\n")
                     .arg(q)
                     .arg(words("Показатель", k, q));
        x += QStringLiteral("      </questions>\n      <temas>\n");
        for (int t = 1; t <= Topics; ++t)
            x += QStringLiteral("        <tema id=\"%1\" active=\"1\"><hours_tema>36</hours_tema>"
                                "<name_tema>%2</name_tema></tema>\n")
                     .arg(t)
                     .arg(words("Тема", k, t));
        x += QStringLiteral("      </temas>\n    </block>\n");
    }
    x += QStringLiteral("  </question_blocks>\n  <results max_id=\"0\"/>\n</settings>\n");
    return x.toUtf8();
}

// The teacher file: every interview reached every block, with marks, an
// assessment and two topics with their plan.
inline QString writeTeacherFile(const QString& folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("Петрова А.В..xml"));
    TeacherFile file = TeacherFile::fromDocument(xml::Document::parse(methodology(), path));
    for (int i = 1; i <= Interviews; ++i) {
        const int id = file.appendInterview(QStringLiteral("01.09.2024"));
        const xml::Node interview = file.interviewAt(id);
        for (int k = 1; k <= Blocks; ++k) {
            xml::Node record = TeacherFile::appendBlockRecord(interview, k);
            for (int q = 1; q <= Indicators; q += 2)
                record.child("result_questions").appendChild("result_question").setAttr("id", decimal(q));
            record.setChildText("result_index", decimal(k % 3));
            for (int t = 1; t <= 2; ++t) {
                xml::Node tema = record.child("result_temas").appendChild("result_tema");
                tema.setAttr("id", decimal(t));
                tema.appendChild("name").setText(words("Тема", k, t));
                tema.appendChild("hours").setText(QStringLiteral("36"));
                tema.appendChild("edu_forms").setText(QStringLiteral("10"));
                tema.appendChild("rez_forms").setText(QStringLiteral("1"));
                tema.appendChild("plan_year").setText(QStringLiteral("2025"));
                tema.appendChild("comments").setText(QStringLiteral("по плану школы"));
            }
        }
    }
    if (!file.save(path).isEmpty())
        qFatal("cannot write the teacher file");
    return path;
}

} // namespace limentor::bench
