#pragma once

#include "support/TestSupport.h"

#include <QByteArray>
#include <QString>

namespace limentor::test {

// A small methodology template: two blocks, two forms of education, one form
// of result, no interview.
inline QByteArray cardTemplateXml(const QByteArray& results = "<results max_id=\"0\"/>")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<settings>\n"
           "  <personal_info/>\n"
           "  <system_info><print_template>plan.docx</print_template></system_info>\n"
           "  <notes>\n"
           "    <education_forms><f id=\"1\">Курсы</f><f id=\"2\">Семинар</f></education_forms>\n"
           "    <result_forms><f id=\"7\">Удостоверение</f></result_forms>\n"
           "  </notes>\n"
           "  <question_blocks>\n"
           "    <b id=\"1\" main_block=\"М\"><nomer_block>1</nomer_block><name_block>Первый</name_block>"
           "<questions/><temas/></b>\n"
           "    <b id=\"2\" main_block=\"М\"><nomer_block>2</nomer_block><name_block>Второй</name_block>"
           "<questions/><temas/></b>\n"
           "  </question_blocks>\n"
           "  " + results + "\n"
           "</settings>\n";
}

// A teacher file with personal data and the given results element.
inline QByteArray teacherXml(const QByteArray& results, const QByteArray& consent = "1")
{
    QByteArray xml = cardTemplateXml(results);
    xml.replace("<personal_info/>",
                "<personal_info><lastname>Сидоров</lastname><firstname>Пётр</firstname>"
                "<fathername>Ильич</fathername><discipline>Физика</discipline>"
                "<date_now>02.03.2024</date_now><date_next>02.03.2029</date_next>"
                "<number_school>42</number_school><areaname>Северный</areaname>"
                "<telephone>555-12-12</telephone><email>p@school.ru</email>"
                "<personal_data>" + consent + "</personal_data></personal_info>");
    return xml;
}

} // namespace limentor::test
