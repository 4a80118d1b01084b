#include "card/TeacherCard.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace limentor;

namespace {

TeacherCard filledCard()
{
    TeacherCard c;
    c.lastname = QStringLiteral("Петрова");
    c.firstname = QStringLiteral("Анна");
    c.fathername = QStringLiteral("Сергеевна");
    c.discipline = QStringLiteral("Математика");
    c.dtNow = QStringLiteral("01.09.2024");
    c.numberSchool = QStringLiteral("17");
    c.areaname = QStringLiteral("Центральный");
    c.personalData = true;
    return c;
}

} // namespace

TEST(NextEnabledRule, RequiredFieldsAndConsent)
{
    struct Case {
        const char* what;
        void (*change)(TeacherCard&);
        bool enabled;
    };
    const Case cases[] = {
        {"all required filled, optional empty", [](TeacherCard&) {}, true},
        {"optional filled too", [](TeacherCard& c) {
             c.telephone = "123"; c.email = "a@b"; c.dtNext = "01.06.2025"; }, true},
        {"blanks count as filled", [](TeacherCard& c) { c.fathername = "  "; c.numberSchool = " "; }, true},
        {"no consent", [](TeacherCard& c) { c.personalData = false; }, false},
        {"no surname", [](TeacherCard& c) { c.lastname.clear(); }, false},
        {"no first name", [](TeacherCard& c) { c.firstname.clear(); }, false},
        {"no patronymic", [](TeacherCard& c) { c.fathername.clear(); }, false},
        {"no subject", [](TeacherCard& c) { c.discipline.clear(); }, false},
        {"no filling date", [](TeacherCard& c) { c.dtNow.clear(); }, false},
        {"no school", [](TeacherCard& c) { c.numberSchool.clear(); }, false},
        {"no district", [](TeacherCard& c) { c.areaname.clear(); }, false},
    };
    for (const Case& c : cases) {
        TeacherCard card = filledCard();
        c.change(card);
        EXPECT_EQ(nextEnabled(card), c.enabled) << c.what;
    }
}

TEST(TeacherFileName, SurnameAndInitials)
{
    struct Case {
        QString last, first, father, name;
    };
    const Case cases[] = {
        {"Петрова", "Анна", "Сергеевна", "Петрова_А_С.xml"},
        {"  Петрова ", "Анна ", "Сергеевна", "Петрова_А_С.xml"},
        // the initial is the first character, trimmed: a leading blank leaves none
        {"Петрова", " Анна", "Сергеевна", "Петрова__С.xml"},
        {"Петрова", "Анна", "\tС", "Петрова_А_.xml"},
        // a character outside the basic plane is one character, never half of one
        {"Ли", QString::fromUtf8("\xF0\x9D\x90\x80x"), "Б", QString::fromUtf8("Ли_\xF0\x9D\x90\x80_Б.xml")},
    };
    for (const Case& c : cases) {
        TeacherCard card;
        card.lastname = c.last;
        card.firstname = c.first;
        card.fathername = c.father;
        EXPECT_EQ(teacherFileName(card), c.name) << c.last.toStdString() << "|" << c.first.toStdString();
    }
}

TEST(TeacherFileName, UnsafeCharactersBecomeUnderscores)
{
    struct Case {
        QString last, first, name;
    };
    const Case cases[] = {
        {"../x", "А", "___x_А_С.xml"},
        {"..", "А", "___А_С.xml"},
        {"a/b", "А", "a_b_А_С.xml"},
        {"a\\b", "А", "a_b_А_С.xml"},
        {"a:b", "А", "a_b_А_С.xml"},
        {"a*b?c\"d<e>f|g", "А", "a_b_c_d_e_f_g_А_С.xml"},
        {" .x. ", "А", "_x__А_С.xml"},
        {"x. .", "А", "x____А_С.xml"},
        {"a..b", "А", "a..b_А_С.xml"},
        {QString("a") + QChar(0x01) + "b" + QChar(0x7F) + "c", "А", "a_b_c_А_С.xml"},
        {QString("a\nb"), "А", "a_b_А_С.xml"},
        {"Иванов", "/", "Иванов___С.xml"},
        {"Иванов", ".", "Иванов___С.xml"},
        {"Иванов", ":", "Иванов___С.xml"},
        {"Иванов", QString(QChar(0x1B)), "Иванов___С.xml"},
    };
    const QString folder = QDir::tempPath() + QStringLiteral("/программа");
    for (const Case& c : cases) {
        TeacherCard card;
        card.lastname = c.last;
        card.firstname = c.first;
        card.fathername = QStringLiteral("Сергеевна");
        EXPECT_EQ(teacherFileName(card), c.name) << c.last.toStdString();

        // The file always lies directly in the program folder.
        const QFileInfo path(teacherFilePath(folder, card));
        EXPECT_EQ(QDir::cleanPath(path.absolutePath()), QDir::cleanPath(folder)) << c.last.toStdString();
        EXPECT_EQ(path.fileName(), c.name);
    }
}

TEST(DisplayDate, RealDatesOnly)
{
    const std::pair<QString, QString> cases[] = {
        {"01.09.2024", "01.09.2024"},
        {"1.9.2024", "01.09.2024"},
        {"29.02.2024", "29.02.2024"},
        {"29.02.2023", ""},
        {"31.04.2024", ""},
        {"2024-09-01", ""},
        {"01.09.202", ""},
        {"01.09.20245", ""},
        {"01.09.2024x", ""},
        {"", ""},
        {"abc", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(displayDate(in), out) << in.toStdString();
}

TEST(NextStateCaption, StartAndContinue)
{
    EXPECT_EQ(NextState::start().caption(), QStringLiteral("НАЧАЛО"));
    EXPECT_EQ(NextState::start().firstBlockId(), 1);
    EXPECT_EQ(NextState::resume(0).caption(), QStringLiteral("ПРОДОЛЖИТЬ"));
    EXPECT_EQ(NextState::resume(0).firstBlockId(), 1);
    EXPECT_EQ(NextState::resume(3).firstBlockId(), 3);
}
