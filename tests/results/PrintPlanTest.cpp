/*
 * Tests the helpers behind printing a plan. joinForms turns a selection text into form names, and
 * buildPrintRequest packs a PlanTable and the teacher's texts into a docx::FillRequest of
 * bookmarks and rows. printTextsOf reads those texts from a TeacherFile. The remaining helpers
 * name the output file, find a free path, check a template name and word the messages. Only the
 * freePrintPath test touches the disk, to create the files it must step around.
 */
#include "fixtures/ResultsFixture.h"

#include "results/PrintPlan.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace limentor;
using namespace limentor::results;

TEST(PrintPlan, FormsAreJoinedInListOrderOrEmpty)
{
    const QStringList abc = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    struct Case {
        const char* selection;
        const char* joined;
    };
    // Unlike PlanTable's display text, a selection of the wrong length or one with no 1 joins to
    // an empty string here; for example, "1011" is four digits against three forms.
    const Case cases[] = {
        {"101", "A; C"}, {"111", "A; B; C"}, {"010", "B"}, {"000", ""}, {"", ""}, {"10", ""}, {"1011", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(joinForms(QString::fromUtf8(c.selection), abc), QString::fromUtf8(c.joined)) << c.selection;
}

TEST(PrintPlan, RequestCarriesTheBookmarksInOrderAndOneRowPerRecord)
{
    PlanTable plan;
    // Three education forms and two result forms, so eduForm needs three digits and rezForm two.
    plan.setFormLists({"Курсы", "Семинар", "Вебинар"}, {"Удостоверение", "Открытый урок"});
    PlanRecord full;
    full.name = QStringLiteral("Проектирование урока");
    full.hours = 18;
    full.eduForm = QStringLiteral("011");
    full.rezForm = QStringLiteral("10");
    full.plan = 2025;
    full.comments = QStringLiteral("Весной");
    plan.append(full);
    PlanRecord empty;
    empty.name = QStringLiteral("Без деталей");
    empty.eduForm = QStringLiteral("0110"); // wrong length: nothing
    plan.append(empty);

    // A third topic that matters only for its hours.
    PlanRecord more;
    more.name = QStringLiteral("Ещё тема");
    more.hours = 250;
    plan.append(more);

    // The fields in order are full name, discipline, current date, next date, school and area.
    const PrintTexts texts{"Петрова Анна Сергеевна", "Математика", "01.09.2024", "01.09.2029", "12", "Центральный"};
    const docx::FillRequest r = buildPrintRequest("/t/plan.docx", "/o/out.docx", texts, plan);
    EXPECT_EQ(r.templatePath, QStringLiteral("/t/plan.docx"));
    EXPECT_EQ(r.outputPath, QStringLiteral("/o/out.docx"));
    // The total counts the topics without hours as none.
    const QList<QPair<QString, QString>> bookmarks = {
        {"FIO", texts.fio},        {"DISC", texts.discipline}, {"DT_NOW", texts.dtNow}, {"DT_NEXT", texts.dtNext},
        {"HOURS", "268"},          {"SCHOOL", "12"},           {"AREA", "Центральный"}};
    // HOURS is 18 + 0 + 250 = 268, and the list is compared in order, so the bookmarks must come
    // out in exactly this sequence.
    EXPECT_EQ(r.bookmarks, bookmarks);
    ASSERT_EQ(r.rows.size(), 3);
    // Forms of education stand before the hours.
    EXPECT_EQ(r.rows[0], (QStringList{"Проектирование урока", "Семинар; Вебинар", "18", "Удостоверение", "2025", "Весной"}));
    // Every empty or unset field prints as an empty cell: no hours, no year, and "0110" has four
    // digits against three forms.
    EXPECT_EQ(r.rows[1], (QStringList{"Без деталей", "", "", "", "", ""}));
    // Every row, the unchecked third one included, has docx::kPlanColumns cells.
    for (const QStringList& row : r.rows)
        EXPECT_EQ(row.size(), docx::kPlanColumns);
}

TEST(PrintPlan, TextsOfTheTeacherFile)
{
    test::results::Person p;
    // An empty next date passes through as an empty dtNext text.
    p.dateNext.clear();
    const TeacherFile file =
        TeacherFile::fromDocument(xml::Document::parse(test::results::teacherXml({}, test::results::defaultBlocks(), p), "t"));
    EXPECT_EQ(printTextsOf(file),
              (PrintTexts{"Петрова Анна Сергеевна", "Математика", "01.09.2024", "", "12", "Центральный"}));
}

TEST(PrintPlan, OutputFileIsNamedAfterTheTeacherAndTheTime)
{
    const QDateTime when(QDate(2024, 9, 1), QTime(14, 5, 9));
    struct Case {
        const char* fio;
        const char* name;
    };
    // A full name gives the surname and initials, followed by the time stamp yyyyMMdd_HHmmss.
    // Spaces around a name are dropped, and an empty name leaves only the stamp. In the last case
    // "/", "*", ":" and "?" become "_": "Ива/нов*" gives "Ива_нов_", "Пётр:" gives "П" and "?"
    // gives "_". Joined by "_", that makes "Ива_нов__П__", and then "_20240901_140509" follows.
    const Case cases[] = {
        {"Петрова Анна Сергеевна", "print_plan_Петрова_А_С_20240901_140509.docx"},
        {"  Петрова  ", "print_plan_Петрова_20240901_140509.docx"},
        {"", "print_plan_20240901_140509.docx"},
        {"Ива/нов* Пётр: ?", "print_plan_Ива_нов__П___20240901_140509.docx"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(printFileName(QString::fromUtf8(c.fio), when), QString::fromUtf8(c.name)) << c.fio;
}

TEST(PrintPlan, OutputPathNeverNamesAnExistingFile)
{
    test::TempFolder folder;
    const QString name = QStringLiteral("print_plan_X_20240901_140509.docx");
    // A free name comes back inside the folder unchanged. Each taken name moves the suffix on,
    // first _2 and then _3, placed before .docx.
    EXPECT_EQ(freePrintPath(folder.path(), name), folder.file(name));
    folder.write(name, "x");
    EXPECT_EQ(freePrintPath(folder.path(), name), folder.file("print_plan_X_20240901_140509_2.docx"));
    folder.write("print_plan_X_20240901_140509_2.docx", "x");
    EXPECT_EQ(freePrintPath(folder.path(), name), folder.file("print_plan_X_20240901_140509_3.docx"));
}

TEST(PrintPlan, TemplateNameMustStayInsideTheFilesFolder)
{
    struct Case {
        const char* name;
        bool safe;
        const char* relative;
    };
    // Accepted names stay relative; backslashes become slashes, a "." segment stays, and ".."
    // passes only inside a longer segment. Refused: a segment that is "..", "..." or ".. ",
    // absolute paths, UNC paths, and drive letters with or without a slash.
    const Case cases[] = {
        {"plan_template.docx", true, "plan_template.docx"},
        {"план..docx", true, "план..docx"},
        {"шаблоны/план.docx", true, "шаблоны/план.docx"},
        {"шаблоны\\2024\\план.docx", true, "шаблоны/2024/план.docx"},
        {"./plan.docx", true, "./plan.docx"},
        {"..plan.docx", true, "..plan.docx"},
        {"../../../home/u/x.docx", false, nullptr},
        {"..\\..\\x.odt", false, nullptr},
        {"шаблоны/../../x.doc", false, nullptr},
        {"шаблоны\\..", false, nullptr},
        {"шаблоны/.. /x.docx", false, nullptr},
        {"шаблоны/.../x.docx", false, nullptr},
        {"/home/u/x.docx", false, nullptr},
        {"\\\\server\\share\\x.docx", false, nullptr},
        {"C:\\Users\\u\\x.docx", false, nullptr},
        {"d:x.docx", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(isSafeTemplateName(name), c.safe);
        if (c.safe) {
            EXPECT_EQ(templateRelativePath(name), QString::fromUtf8(c.relative));
        }
    }
    // The refusal message quotes the rejected name in guillemets.
    EXPECT_TRUE(templateNameRefusedText(QStringLiteral("../x.docx")).contains(QStringLiteral("«../x.docx»")));
}

TEST(PrintPlan, MessagesOfThePrint)
{
    // The messages break lines with \r\n; noViewerText shows its path with the platform's native
    // separators.
    EXPECT_EQ(templateMissingText("/p/Files/plan.docx"),
              QStringLiteral("Файл шаблона печати не найден!\r\n (/p/Files/plan.docx)"));
    EXPECT_EQ(fillFailedText("нет закладки"), QStringLiteral("Error: \r\nнет закладки"));
    EXPECT_TRUE(noViewerText("/p/print_plan_X.docx").contains(QDir::toNativeSeparators("/p/print_plan_X.docx")));
}
