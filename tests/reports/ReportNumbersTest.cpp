#include "fixtures/QtPrinters.h"
#include "fixtures/StatisticsFixtures.h"
#include "support/TestSupport.h"

#include "reports/ReportBuilder.h"
#include "reports/ReportNumbers.h"
#include "statistics/StatisticsTables.h"

#include "data/MethodologyOutline.h"

#include <gtest/gtest.h>

#include <ostream>

namespace limentor {

namespace {

using report::Document;
using report::Piece;
using report::ReportNumbers;
using test::TeacherSpec;

// The first table after the heading that starts with `heading`.
report::Table tableAfter(const Document& doc, const QString& heading)
{
    bool found = false;
    for (const Piece& p : doc.pieces) {
        if (p.kind == Piece::Kind::Heading)
            found = p.text.startsWith(heading);
        else if (found && p.kind == Piece::Kind::Table)
            return p.table;
    }
    ADD_FAILURE() << "no table after " << heading.toStdString();
    return {};
}

QStringList column(const report::Table& t, int c)
{
    QStringList out;
    for (const QStringList& row : t.rows)
        out.append(row.value(c));
    return out;
}

QString allText(const Document& doc)
{
    QStringList out{doc.title};
    out += doc.titleLines;
    for (const Piece& p : doc.pieces) {
        out.append(p.text);
        out += p.table.header;
        for (const QStringList& row : p.table.rows)
            out += row;
        out += p.chart.categories;
        out.append(p.chart.title);
    }
    return out.join(u'\n');
}

// A program folder with its register, counted with details as the report counts.
class ReportFolder {
public:
    explicit ReportFolder(const QList<TeacherSpec>& teachers, const QList<test::BlockSpec>& blocks = test::sampleBlocks())
    {
        test::writeTemplate(folder, blocks);
        QList<test::RegisteredSpec> reg;
        for (int i = 0; i < teachers.size(); ++i)
            reg.append(test::writeCopy(folder, blocks, i + 1, teachers[i]));
        test::writeRegister(folder, reg);
    }

    StatisticsTables& count(bool onlyCurrent, const Period& period = {})
    {
        EXPECT_TRUE(tables.AnalizLoad());
        StatisticsQuery r;
        r.mode = StatsMode::Common;
        r.onlyCurrent = onlyCurrent;
        r.period = period;
        for (int i = 1; i <= 10; ++i)
            r.entries.append({QString::number(i), i, true});
        EXPECT_TRUE(tables.AnalizCalc(r, CalcOptions{0, true}));
        return tables;
    }

    test::TempFolder folder;
    StatisticsTables tables{folder.path()};
};

TeacherSpec person(const char* lastname, const char* school, const char* subject, const char* area)
{
    TeacherSpec t;
    t.lastname = QString::fromUtf8(lastname);
    t.school = QString::fromUtf8(school);
    t.subject = QString::fromUtf8(subject);
    t.area = QString::fromUtf8(area);
    return t;
}

class ReportNumbersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TeacherSpec a = person("Смирнова", "12", "Физика", "Северный");
        a.educationForms = {QStringLiteral("Курсы"), QStringLiteral("Семинар")};
        a.interviews = {
            {1, "01.02.2023", true, {{1, "2", {1}, {{"36", "11", "2025"}}}, {2, "1", {}}}},
            {2, "05.03.2024", true, {{1, "1", {}}, {2, "1", {}}}},
            {3, "10.10.2024", true, {{1, "0", {3}, {{"18", "00", "2026"}}}, {2, "2", {1}, {{"x", "10", "год"}}}}},
        };
        TeacherSpec b = person("Кузнецов", "7", "Химия", "Южный");
        // The same forms in another order: matched by their text.
        b.educationForms = {QStringLiteral("Семинар"), QStringLiteral("Курсы")};
        b.interviews = {{1, "12.12.2024", true, {{1, "2", {1}, {{"24", "10", "2025"}}}, {3, "0", {}}}}};
        TeacherSpec c = person("Попова", "12", "Физика", "Северный");
        c.interviews = {{1, "20.01.2024", true, {{1, "1", {}}}}};
        folder = std::make_unique<ReportFolder>(QList<TeacherSpec>{a, b, c});
    }

    std::unique_ptr<ReportFolder> folder;
    test::ScriptedMessages messages;
};

TEST_F(ReportNumbersTest, EveryInterviewCounted)
{
    ReportNumbers n;
    report::addFolder(n, folder->count(false));
    report::finish(n);

    EXPECT_EQ(n.teachers, 3);
    EXPECT_EQ(n.interviews, 5);
    ASSERT_EQ(n.bySchool.size(), 2);
    // Schools in their numeric order.
    EXPECT_EQ(n.bySchool[0].name, QStringLiteral("7"));
    EXPECT_EQ(n.bySchool[1].name, QStringLiteral("12"));
    EXPECT_EQ(n.bySchool[1].teachers, 2);
    EXPECT_EQ(n.bySchool[1].interviews, 4);
    EXPECT_EQ(n.districtsNamed, 2);

    // Block 1: levels 2, 1, 0 (a), 2 (b), 1 (c).
    EXPECT_EQ(n.blocks[0].counts, (std::array<int, 3>{1, 2, 2}));
    // Topics: 1/1 chosen twice, 1/3 and 2/1 once.
    ASSERT_GE(n.topics.size(), 3);
    EXPECT_EQ(n.topics[0].temaId, 1);
    EXPECT_EQ(n.topics[0].blockId, 1);
    EXPECT_EQ(n.topics[0].count, 2);
    EXPECT_EQ(n.topics[0].blockNumber, QStringLiteral("1.1"));

    // A teacher once a year, with the highest id of that year: a's 1 in 2023;
    // a's 3 (not 2), b's 1 and c's 1 in 2024.
    ASSERT_EQ(n.byYear.keys(), (QList<int>{2023, 2024}));
    EXPECT_EQ(n.byYear[2023][0], (std::array<int, 3>{0, 0, 1}));
    EXPECT_EQ(n.byYear[2024][0], (std::array<int, 3>{1, 1, 1}));
    EXPECT_EQ(n.byYear[2024][1], (std::array<int, 3>{0, 0, 1}));

    // Plans: a and b have topics; 36 + 18 + "x" (0) + 24 hours.
    EXPECT_EQ(n.teachersWithPlan, 2);
    EXPECT_EQ(n.planTopics, 4);
    EXPECT_EQ(n.planHours, 78);
    EXPECT_EQ(n.topicsWithoutHours, 1);
    // 36 under both of a's forms; a's "10" is Курсы, b's "10" Семинар; "00" chooses none.
    EXPECT_EQ(n.hoursByForm, (QList<QPair<QString, qint64>>{
                                 {"Курсы", 36}, {"Семинар", 60}, {"Не выбрано", 18}}));
    EXPECT_EQ(n.hoursByYear, (QList<QPair<QString, qint64>>{{"2025", 60}, {"2026", 18}, {"Год не указан", 0}}));

    const Document doc = report::buildDistrictReport({}, n);
    // More than one district: a table by district.
    EXPECT_EQ(column(tableAfter(doc, QStringLiteral("По районам")), 0),
              (QStringList{"Северный", "Южный", "Всего"}));
    const report::Table blocks = tableAfter(doc, QStringLiteral("2. Оценка"));
    EXPECT_EQ(blocks.rows[0], (QStringList{"1.1", "Планирование", "1", "2", "2", "20,0\u00a0%", "40,0\u00a0%", "40,0\u00a0%"}));
    EXPECT_EQ(blocks.rows.last().mid(1, 4), (QStringList{"Всего", "2", "4", "3"}));
    EXPECT_TRUE(allText(doc).contains(QStringLiteral("Смирнова Анна Павловна")));
    EXPECT_EQ(messages.count(), 0);
}

// A form's label listed twice in a teacher file (by hand, or " Курсы" beside
// "Курсы") is one form: a topic that chooses both entries counts its hours
// under it once.
TEST(ReportPlanHours, ALabelListedTwiceCountsOnce)
{
    ReportNumbers n;
    PlanTopic both;
    both.hours = 10;
    both.forms = SelectionSet::of(QStringLiteral("101"));
    both.planYear = 2025;
    PlanTopic second;
    second.hours = 4;
    second.forms = SelectionSet::of(QStringLiteral("001"));
    second.planYear = 2025;
    report::addPlan(n, {QStringLiteral("Курсы"), QStringLiteral("Семинар"), QStringLiteral(" Курсы ")}, {both, second});
    report::finish(n);
    EXPECT_EQ(n.planHours, 14);
    EXPECT_EQ(n.hoursByForm, (QList<QPair<QString, qint64>>{{"Курсы", 14}}));
}

TEST_F(ReportNumbersTest, OnlyCurrentAndAPeriod)
{
    ReportNumbers n;
    report::addFolder(n, folder->count(true, {QDate(2024, 1, 1), QDate(2024, 6, 30)}));
    report::finish(n);
    // a: the latest registered interview within the period is 2; b none; c 1.
    EXPECT_EQ(n.teachers, 2);
    EXPECT_EQ(n.interviews, 2);
    EXPECT_EQ(n.blocks[0].counts, (std::array<int, 3>{0, 2, 0}));
    ASSERT_EQ(n.appendix.size(), 2);
    // By school, then by name.
    EXPECT_TRUE(n.appendix[0].name.startsWith(QStringLiteral("Попова")));
    EXPECT_EQ(n.appendix[1].dates, QStringList{"05.03.2024"});
    // One year only: no comparison.
    EXPECT_EQ(n.byYear.size(), 1);
    EXPECT_EQ(n.districtsNamed, 1);
    const Document doc = report::buildDistrictReport({}, n);
    const QString text = allText(doc);
    EXPECT_TRUE(text.contains(QStringLiteral("сравнивать по годам не с чем")));
    EXPECT_FALSE(text.contains(QStringLiteral("По районам")));
}

// Two folders: each counted alone, the numbers summed.
TEST_F(ReportNumbersTest, FoldersAreSummed)
{
    TeacherSpec d = person("Смирнова", "3", "Физика", "Северный");
    d.interviews = {{1, "01.09.2024", true, {{1, "2", {1}}, {3, "2", {}}}}};
    ReportFolder second({d});
    ReportNumbers n;
    report::addFolder(n, folder->count(true));
    report::addFolder(n, second.count(true));
    report::finish(n);
    // A teacher of the same name in the other folder counts again.
    EXPECT_EQ(n.teachers, 4);
    EXPECT_EQ(n.blocks[0].counts, (std::array<int, 3>{1, 1, 2}));
    EXPECT_EQ(n.blocks[2].counts, (std::array<int, 3>{1, 0, 1}));
    EXPECT_EQ(n.topics[0].count, 2); // 1/1: b and d
}

// Two methodologies are one for the counts when their blocks and active
// topics agree; blanks around or inside a text do not part them, a letter
// that only looks the same does, and the message shows where and which.
TEST(ReportMethodology, FirstDifferenceIsNamed)
{
    const auto difference = [](const std::function<void(QList<test::BlockSpec>&)>& change) {
        ReportFolder a({});
        QList<test::BlockSpec> blocks = test::sampleBlocks();
        change(blocks);
        ReportFolder b({}, blocks);
        return methodologyDifference(readMethodologyOutline(a.folder.file(QStringLiteral("Files/DefaultSettings.xml"))),
                                     readMethodologyOutline(b.folder.file(QStringLiteral("Files/DefaultSettings.xml"))));
    };
    struct Case {
        const char* what;
        std::function<void(QList<test::BlockSpec>&)> change;
        QString expected;
    };
    const Case cases[] = {
        {"the same", [](auto&) {}, QString()},
        {"a trailing blank", [](auto& b) { b[2].topics[1].name += u' '; }, QString()},
        {"blanks around", [](auto& b) { b[0].name = QStringLiteral("  Планирование \t "); }, QString()},
        {"a non-breaking space for a blank", [](auto& b) { b[2].name = QStringLiteral("Классное\u00A0 \tруководство"); },
         QString()},
        {"another name", [](auto& b) { b[1].name = QStringLiteral("Контроль"); },
         QStringLiteral("у блока 1.2 название «Контроль», а не «Оценивание» (первое различие в знаке 1: «К» (код U+041A), "
                        "а не «О» (код U+041E))")},
        {"a Latin letter that looks Cyrillic", [](auto& b) { b[2].topics[1].name = QStringLiteral("Прoфилактика"); },
         QStringLiteral("у темы 2 блока 3 текст «Прoфилактика», а не «Профилактика» (первое различие в знаке 3: «o» "
                        "(код U+006F), а не «о» (код U+043E))")},
        {"a longer text", [](auto& b) { b[2].topics[1].name = QStringLiteral("Профилактика!"); },
         QStringLiteral("у темы 2 блока 3 текст «Профилактика!», а не «Профилактика» (с знака 13 идёт лишнее: «!» "
                        "(код U+0021))")},
        {"another number", [](auto& b) { b[2].number = QStringLiteral("3.1"); },
         QStringLiteral("у блока 3 номер «3.1», а не «2.1» (первое различие в знаке 1: «3» (код U+0033), а не «2» "
                        "(код U+0032))")},
        {"a topic switched on in one", [](auto& b) { b[0].topics[1].active = true; },
         QStringLiteral("тема 2 блока 1 («Старая тема») есть в обеих методиках, но в первой папке она отключена "
                        "(active не 1)")},
        {"a topic switched off in one", [](auto& b) { b[2].topics[0].active = false; },
         QStringLiteral("тема 1 блока 3 («Работа с родителями») есть в обеих методиках, но в этой папке она "
                        "отключена (active не 1)")},
        {"a topic only in one", [](auto& b) { b[1].topics.append({4, true, QStringLiteral("Новая")}); },
         QStringLiteral("тема 4 блока 2 («Новая») есть только в этой папке")},
        {"a topic inactive in one and absent in the other", [](auto& b) { b[0].topics.removeAt(1); }, QString()},
        {"a block fewer", [](auto& b) { b.removeLast(); }, QStringLiteral("в методике блоков: 2, а не 3")},
        // Only the main block differs: the same methodology for the counts.
        {"another main block", [](auto& b) { b[0].mainBlock = QStringLiteral("Другое"); }, QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(difference(c.change), c.expected) << c.what;
}

// The rankings keep the ties at their cut; unassessed blocks are listed
// after the ranking, never ranked.
TEST(ReportBuilder, RankingsKeepTiesAndListUnassessedBlocks)
{
    ReportNumbers n;
    n.interviews = 40;
    // Deficit shares 13/20 .. 4/20 for blocks 1..10, then 4/20 again (an
    // equal share from other counts), 2/20, and one block nobody assessed.
    for (int i = 1; i <= 13; ++i) {
        report::BlockLine b{i, QString::number(i), QStringLiteral("Блок %1").arg(i), {0, 0, 0}};
        if (i <= 10)
            b.counts = {7 + i - 1, 13 - i + 1 - 3, 3}; // deficit 14 - i of 20
        else if (i == 11)
            b.counts = {8, 1, 1}; // 2 of 10: the same share as block 10's 4 of 20
        else if (i == 12)
            b.counts = {18, 1, 1};
        n.blocks.append(b);
    }
    for (int i = 1; i <= 23; ++i)
        n.topics.append({1, i, QStringLiteral("1"), QStringLiteral("Тема %1").arg(i), i <= 19 ? 30 - i : (i <= 21 ? 5 : 0)});
    const Document doc = report::buildDistrictReport({}, n);

    const report::Table deficits = tableAfter(doc, QStringLiteral("3. Дефициты"));
    EXPECT_EQ(column(deficits, 1),
              (QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "13"}));
    EXPECT_EQ(deficits.rows[9][0], QStringLiteral("10"));
    EXPECT_EQ(deficits.rows[10][0], QStringLiteral("10")); // the tie shares the place
    EXPECT_EQ(deficits.rows[11][6], QStringLiteral("нет оценок"));

    const report::Table topics = tableAfter(doc, QStringLiteral("4. Востребованные"));
    ASSERT_EQ(topics.rows.size(), 21); // 19, and both of the two that tie at the 20th place
    EXPECT_EQ(topics.rows[19][0], QStringLiteral("20"));
    EXPECT_EQ(topics.rows[20][0], QStringLiteral("20"));
    EXPECT_EQ(topics.rows[0], (QStringList{"1", "Тема 1", "1", "29", "72,5\u00a0%"}));
    EXPECT_EQ(report::shareText(1, 3), QStringLiteral("33,3\u00a0%"));
    EXPECT_EQ(report::shareText(0, 0), QStringLiteral("—"));
}

// "без фамилий": no name of a teacher anywhere, the appendix as counts.
TEST_F(ReportNumbersTest, AnonymousReportNamesNobody)
{
    ReportNumbers n;
    report::addFolder(n, folder->count(false));
    report::finish(n);
    report::ReportSetup setup;
    setup.anonymous = true;
    const QString text = allText(report::buildDistrictReport(setup, n));
    for (const char* name : {"Смирнова", "Кузнецов", "Попова", "Анна", "Павловна"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(name))) << name;
    EXPECT_TRUE(text.contains(QStringLiteral("без фамилий")));
}

} // namespace
} // namespace limentor
