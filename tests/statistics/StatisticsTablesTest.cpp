/*
 * Tests StatisticsTables and the models over it: AnalizLoad builds block and topic rows from the
 * template, AnalizCalc counts the assessment levels and chosen topics of the ticked teachers or
 * interviews, and AnalizFilter picks the rows each page shows. The fixture writes the sample
 * template in SetUp; each test writes teacher copies and a register, calls AnalizLoad before
 * AnalizCalc and then checks counts, shown rows, the summary, the details and the scripted
 * messages. Helpers turn the tables into maps keyed by block id or by "block/topic", so whole
 * results are compared at once. Later tests cover periods, personal mode, damaged files, counting
 * on several threads, the progress hook and cancellation.
 */
#include "fixtures/StatisticsFixtures.h"
#include "support/TestSupport.h"

#include "data/DataError.h"
#include "statistics/StatisticsModels.h"
#include "statistics/StatisticsTables.h"

#include <QAbstractItemModel>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <functional>
#include <ostream>

#include <gtest/gtest.h>

namespace limentor {
namespace {

using test::BlockResult;
using test::InterviewSpec;
using test::RegisteredSpec;
using test::TeacherSpec;

// Block id -> {rez_1, rez_2, rez_3}.
using BlockCounts = QMap<int, std::array<int, 3>>;
// "block/topic" -> rez, for the shown topic rows.
using TopicCounts = QMap<QString, int>;

// Takes every block row, shown or not, keyed by block id.
BlockCounts blockCounts(const StatisticsTables& t)
{
    BlockCounts out;
    for (const BlockRow& b : t.blocks())
        out.insert(b.id, {b.rez1, b.rez2, b.rez3});
    return out;
}

// Only the rows in shownTopics; the key holds both ids because a topic id repeats across blocks.
TopicCounts shownTopicCounts(const StatisticsTables& t)
{
    TopicCounts out;
    for (int row : t.shownTopics())
        out.insert(QStringLiteral("%1/%2").arg(t.topics().at(row).blockId).arg(t.topics().at(row).temaId),
                   t.topics().at(row).rez);
    return out;
}

// Each number becomes a ticked entry whose text is the number itself.
QList<SelectionEntry> checkedEntries(const QList<int>& numbers)
{
    QList<SelectionEntry> entries;
    for (int n : numbers)
        entries.append({QString::number(n), n, true});
    return entries;
}

class StatisticsTablesTest : public ::testing::Test {
protected:
    // Tests that need another template write it again before AnalizLoad.
    void SetUp() override { test::writeTemplate(folder, test::sampleBlocks()); }

    // A teacher with the default names, school and subject and the given interviews.
    TeacherSpec teacher(QList<InterviewSpec> interviews)
    {
        TeacherSpec t;
        t.interviews = interviews;
        return t;
    }

    // Registers teachers 1..n with their copies.
    void registerTeachers(const QList<TeacherSpec>& teachers)
    {
        // Copy i + 1 belongs to teachers[i], so common({1, 2}) ticks the first two teachers.
        QList<RegisteredSpec> reg;
        for (int i = 0; i < teachers.size(); ++i)
            reg.append(test::writeCopy(folder, test::sampleBlocks(), i + 1, teachers[i]));
        test::writeRegister(folder, reg);
    }

    StatisticsQuery common(const QList<int>& teachers, bool onlyCurrent = true)
    {
        StatisticsQuery r;
        r.mode = StatsMode::Common;
        r.entries = checkedEntries(teachers);
        r.onlyCurrent = onlyCurrent;
        return r;
    }

    // Declaration order is construction order: the folder, then the tables on its path, then the
    // models over the tables.
    test::TempFolder folder;
    test::ScriptedMessages messages;
    StatisticsTables tables{folder.path()};
    StatisticsModels models{tables};
};

TEST_F(StatisticsTablesTest, LoadBuildsRowsFromTheTemplate)
{
    ASSERT_TRUE(tables.AnalizLoad());
    ASSERT_EQ(tables.blocks().size(), 3);
    EXPECT_EQ(tables.blocks().at(0).blockname, QStringLiteral("1.1"));
    EXPECT_EQ(tables.blocks().at(2).blockfullname, QStringLiteral("Классное руководство"));
    EXPECT_EQ(tables.blocks().at(2).mainblockname, QStringLiteral("Воспитание"));
    // The inactive topic 2 of block 1 has no row; topic id 1 has one row per block.
    QStringList keys;
    for (const TopicRow& t : tables.topics())
        keys.append(QStringLiteral("%1/%2").arg(t.blockId).arg(t.temaId));
    // Rows follow the template's order, and the inactive topic 1/2 has none.
    EXPECT_EQ(keys, (QStringList{"1/1", "1/3", "2/1", "3/1", "3/2"}));
    EXPECT_EQ(tables.shownTopics().size(), 5);
    EXPECT_EQ(tables.topNIndex(), 0);
    EXPECT_EQ(models.blocks()->rowCount(), 3);
    EXPECT_EQ(messages.count(), 0);
}

// The statistics count a topic only when its active flag equals the number 1,
// unlike the interview page, which reads "1x" leniently as 1.
TEST_F(StatisticsTablesTest, OnlyATopicWhoseActiveIsTheNumberOneGetsARow)
{
    // Each case is the attribute text written for one topic; an empty text drops the attribute
    // altogether.
    const std::pair<const char*, bool> cases[] = {
        {"active=\"1\"", true}, {"active=\"01\"", true}, {"active=\"2\"", false},
        {"active=\"1x\"", false}, {"active=\"\"", false}, {"active=\" 1\"", false}, {"", false},
    };
    QList<test::TopicSpec> topics;
    for (int i = 0; i < int(std::size(cases)); ++i)
        topics.append({i + 1, true, QStringLiteral("Тема %1").arg(i + 1)});
    test::writeTemplate(folder, {{1, QStringLiteral("Обучение"), QStringLiteral("1.1"), QStringLiteral("Блок"), topics}});
    QByteArray xml = folder.read(QStringLiteral("Files/DefaultSettings.xml"));
    // Every topic was written active="1", so the search text always matches once per topic id.
    for (int i = 0; i < int(std::size(cases)); ++i)
        xml.replace(QStringLiteral("<tema id=\"%1\" active=\"1\"").arg(i + 1).toUtf8(),
                    QStringLiteral("<tema id=\"%1\" %2").arg(i + 1).arg(QString::fromLatin1(cases[i].first)).toUtf8());
    folder.write(QStringLiteral("Files/DefaultSettings.xml"), xml);

    ASSERT_TRUE(tables.AnalizLoad());
    QList<int> expected;
    for (int i = 0; i < int(std::size(cases)); ++i)
        if (cases[i].second)
            expected.append(i + 1);
    QList<int> rows;
    for (const TopicRow& t : tables.topics())
        rows.append(t.temaId);
    EXPECT_EQ(rows, expected);
}

TEST_F(StatisticsTablesTest, LoadCutsLongTexts)
{
    // Texts longer than the limits: main block 1200, number 30, name 400 and topic 1100
    // characters.
    test::writeTemplate(folder, {{1, QString(1200, u'М'), QString(30, u'1'), QString(400, u'Н'),
                                  {{1, true, QString(1100, u'Т')}}}});
    ASSERT_TRUE(tables.AnalizLoad());
    EXPECT_EQ(tables.blocks().at(0).blockname.size(), 20);
    EXPECT_EQ(tables.blocks().at(0).blockfullname.size(), 300);
    EXPECT_EQ(tables.blocks().at(0).mainblockname.size(), 1000);
    EXPECT_EQ(tables.topics().at(0).temaname.size(), 1000);
    // The choice and the block still match, so the filter finds the block.
    tables.setMainBlockChecked(0, true);
    tables.AnalizFilter(0);
    EXPECT_EQ(tables.shownBlocks(), QList<int>{0});
}

TEST_F(StatisticsTablesTest, MissingTemplateIsReported)
{
    // Without the template AnalizLoad fails and shows an error message.
    QFile::remove(folder.file(QStringLiteral("Files/DefaultSettings.xml")));
    EXPECT_FALSE(tables.AnalizLoad());
    EXPECT_FALSE(tables.built());
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Не удалось найти файл стандартных настроек!")});
    EXPECT_EQ(messages.shown().at(0).kind, MsgKind::Error);
}

TEST_F(StatisticsTablesTest, CountsLevelsAndTopicsPerBlock)
{
    // Block 1: "0" and "2" give {1, 0, 1}; block 2: "1" twice gives {0, 2, 0}; block 3: "-1" is
    // not counted and "0" gives {1, 0, 0}. Topic 1/1 is chosen by both teachers, which gives 2,
    // and the six choices make topicSum 6.
    registerTeachers({
        teacher({{1, "01.02.2024", true,
                  {{1, "0", {1, 2, 3}}, // topic 2 is inactive: never listed
                   {2, "1", {1}},
                   {3, "-1", {1}}}}}), // not assessed: its topics count all the same
        teacher({{1, "02.02.2024", true, {{1, "2", {1}}, {2, "1", {}}, {3, "0", {2}}}}}),
    });
    ASSERT_TRUE(tables.AnalizLoad());
    ASSERT_TRUE(tables.AnalizCalc(common({1, 2})));

    EXPECT_EQ(blockCounts(tables), (BlockCounts{{1, {1, 0, 1}}, {2, {0, 2, 0}}, {3, {1, 0, 0}}}));
    // Topic 1 of block 1 and topic 1 of block 3 are counted apart.
    EXPECT_EQ(shownTopicCounts(tables), (TopicCounts{{"1/1", 2}, {"1/3", 1}, {"2/1", 1}, {"3/1", 1}, {"3/2", 1}}));
    // After a count the topic rows are ordered by count, highest first.
    EXPECT_EQ(tables.topics().first().rez, 2); // sorted by count
    EXPECT_EQ(tables.blockSums(), (std::array<int, 3>{2, 2, 1}));
    EXPECT_EQ(tables.topicSum(), 6);
    EXPECT_EQ(tables.summary().teachers, 2);
    EXPECT_EQ(tables.summary().interviews, 2);
    EXPECT_TRUE(tables.summary().complete);
    EXPECT_EQ(messages.count(), 0);
}

// Each level's share of a block's assessments (the three levels only, so an
// opened but unassessed block adds nothing), none for a block nobody
// assessed; a topic's share of the interviews counted.
TEST_F(StatisticsTablesTest, SharesOfBlocksAndTopics)
{
    // Block 1 is rated "0", "0", "2" and "1", so its counts are {2, 1, 1} and its shares 0.5, 0.25
    // and 0.25; blocks 2 and 3 only ever get "-1".
    registerTeachers({
        teacher({{1, "01.02.2024", true, {{1, "0", {1}}, {2, "-1", {1}}, {3, "-1", {}}}}}),
        teacher({{1, "02.02.2024", true, {{1, "0", {3}}, {2, "-1", {}}}}}),
        teacher({{1, "03.02.2024", true, {{1, "2", {}}, {2, "-1", {}}}}}),
        teacher({{1, "04.02.2024", true, {{1, "1", {1}}}}}),
    });
    ASSERT_TRUE(tables.AnalizLoad());
    ASSERT_TRUE(tables.AnalizCalc(common({1, 2, 3, 4})));
    ASSERT_EQ(tables.summary().interviews, 4);

    const BlockRow& first = tables.blocks().at(0);
    EXPECT_DOUBLE_EQ(levelShare(first, 0).value(), 0.5);
    EXPECT_DOUBLE_EQ(levelShare(first, 1).value(), 0.25);
    EXPECT_DOUBLE_EQ(levelShare(first, 2).value(), 0.25);
    EXPECT_FALSE(levelShare(tables.blocks().at(1), 0)); // opened, never assessed
    EXPECT_FALSE(levelShare(tables.blocks().at(2), 1));

    // In the table: the share beside each count, as text and as a number.
    const QAbstractItemModel* blocks = models.blocks();
    EXPECT_EQ(blocks->headerData(Share1Column, Qt::Horizontal).toString(), QStringLiteral("%"));
    // The page shows a share with a decimal comma, one decimal and a no-break space before "%".
    EXPECT_EQ(blocks->index(0, Share1Column).data().toString(), QStringLiteral("50,0\u00a0%"));
    EXPECT_EQ(blocks->index(0, Share2Column).data().toString(), QStringLiteral("25,0\u00a0%"));
    EXPECT_DOUBLE_EQ(blocks->index(0, Share3Column).data(ShareRole).toDouble(), 0.25);
    // A block without shares shows empty text and has no ShareRole value, while its count column
    // still shows 0.
    EXPECT_EQ(blocks->index(1, Share1Column).data().toString(), QString());
    EXPECT_FALSE(blocks->index(1, Share1Column).data(ShareRole).isValid());
    EXPECT_EQ(blocks->index(1, Rez1Column).data().toInt(), 0);

    // Topic 1 of block 1 in two of the four interviews: 50 %.
    const QAbstractItemModel* topics = models.topics();
    EXPECT_EQ(topics->headerData(TopicShareColumn, Qt::Horizontal).toString(), QStringLiteral("Доля, %"));
    EXPECT_EQ(topics->index(0, TopicCountColumn).data().toInt(), 2);
    EXPECT_EQ(topics->index(0, TopicShareColumn).data().toString(), QStringLiteral("50,0\u00a0%"));
    // 0.25 is one of the four interviews.
    EXPECT_DOUBLE_EQ(tables.topicShare(1).value(), 0.25);

    // Shares of the sums, as the totals row shows them.
    EXPECT_EQ(tables.blockSums(), (std::array<int, 3>{2, 1, 1}));
    EXPECT_DOUBLE_EQ(levelShare(tables.blockSums(), 0).value(), 0.5);
}

// What a count counted: an interview that its file does not hold, a copy
// that is missing, and a teacher with nothing found are not counted.
TEST_F(StatisticsTablesTest, SummarySaysWhatWasCounted)
{
    // Teacher 1 has two listed interviews; teacher 2's copy is deleted below and teacher 3's is
    // rewritten without interviews, so only teacher 1 is counted: one interview when only the
    // latest counts, two otherwise.
    registerTeachers({
        teacher({{1, "01.02.2024", true, {{1, "0", {}}}}, {2, "01.03.2024", true, {{1, "1", {}}}}}),
        teacher({{1, "02.02.2024", true, {{1, "1", {}}}}}),
        teacher({{1, "03.02.2024", true, {{1, "2", {}}}}}),
    });
    // Teacher 3's copy holds no interview 1 any more; teacher 2's is gone.
    folder.write(QStringLiteral("Files/results/3.xml"), test::teacherXml(test::sampleBlocks(), teacher({})));
    QFile::remove(folder.file(QStringLiteral("Files/results/2.xml")));
    ASSERT_TRUE(tables.AnalizLoad());
    // Loading alone leaves the summary not computed.
    EXPECT_FALSE(tables.summary().computed);

    struct Case {
        bool onlyCurrent;
        int teachers, interviews;
    } cases[] = {{true, 1, 1}, {false, 1, 2}};
    for (const Case& c : cases) {
        messages.clear();
        ASSERT_TRUE(tables.AnalizCalc(common({1, 2, 3}, c.onlyCurrent)));
        EXPECT_EQ(tables.summary().teachers, c.teachers) << c.onlyCurrent;
        EXPECT_EQ(tables.summary().interviews, c.interviews) << c.onlyCurrent;
        EXPECT_EQ(tables.summary().mode, StatsMode::Common);
        EXPECT_EQ(tables.summary().onlyCurrent, c.onlyCurrent);
        EXPECT_TRUE(tables.summary().computed && tables.summary().complete);
    }

    // A count stopped by a missing register is computed but not complete.
    QFile::remove(folder.file(QStringLiteral("Files/AnalysisData.xml")));
    // Without the register AnalizCalc returns false; the summary is marked computed but not
    // complete, with no interviews.
    EXPECT_FALSE(tables.AnalizCalc(common({1})));
    EXPECT_TRUE(tables.summary().computed);
    EXPECT_FALSE(tables.summary().complete);
    EXPECT_EQ(tables.summary().interviews, 0);
}

TEST_F(StatisticsTablesTest, EmptySelectionKeepsThePreviousCounts)
{
    // A first count to compare against after the empty selections.
    registerTeachers({teacher({{1, "01.02.2024", true, {{1, "0", {1}}}}})});
    ASSERT_TRUE(tables.AnalizLoad());
    ASSERT_TRUE(tables.AnalizCalc(common({1})));
    const BlockCounts before = blockCounts(tables);

    struct Case {
        StatsMode mode;
        QString text;
    } cases[] = {{StatsMode::Personal, QStringLiteral("Выберите хотя бы один результат!")},
                 {StatsMode::Common, QStringLiteral("Выберите хотя бы одного педагога!")}};
    for (const Case& c : cases) {
        messages.clear();
        StatisticsQuery r;
        r.mode = c.mode;
        // The only entry is unticked, so the selection is empty; the message depends on the mode,
        // and the earlier counts stay.
        r.entries = {{QStringLiteral("x"), 1, false}};
        EXPECT_FALSE(tables.AnalizCalc(r));
        EXPECT_EQ(messages.texts(), QStringList{c.text});
        EXPECT_EQ(messages.shown().at(0).kind, MsgKind::Information);
        EXPECT_EQ(blockCounts(tables), before);
        EXPECT_EQ(shownTopicCounts(tables), (TopicCounts{{"1/1", 1}}));
    }
}

TEST_F(StatisticsTablesTest, OnlyCurrentCountsTheLatestInterviewEvenWhenOpen)
{
    // Interview 2 was still open when the teacher was added: the register
    // lists interview 1 only, and its max_id is 2.
    registerTeachers({teacher({{1, "01.02.2024", true, {{1, "0", {1}}, {2, "0", {}}, {3, "0", {}}}},
                               {2, "03.04.2024", false, {{1, "2", {3}}}}})});
    ASSERT_TRUE(tables.AnalizLoad());

    ASSERT_TRUE(tables.AnalizCalc(common({1}, true)));
    EXPECT_EQ(blockCounts(tables), (BlockCounts{{1, {0, 0, 1}}, {2, {0, 0, 0}}, {3, {0, 0, 0}}}));
    EXPECT_EQ(shownTopicCounts(tables), (TopicCounts{{"1/3", 1}}));

    ASSERT_TRUE(tables.AnalizCalc(common({1}, false)));
    EXPECT_EQ(blockCounts(tables), (BlockCounts{{1, {1, 0, 0}}, {2, {1, 0, 0}}, {3, {1, 0, 0}}}));
    EXPECT_EQ(shownTopicCounts(tables), (TopicCounts{{"1/1", 1}}));
}

// A period counts the interviews the register dates within it, both ends
// included: with "Только актуальные" the latest of them (never an interview
// the register does not list), otherwise all of them. A date text that is
// no date lies outside any period and is told apart.
TEST_F(StatisticsTablesTest, PeriodCountsTheRegisteredInterviewsDatedWithinIt)
{
    // Teacher 1: interviews dated 2023 and 2024 are listed, and an open 2024 one is not. Teacher
    // 2: interview 1's date is not in day.month.year form, so it counts as undated whenever a
    // period is set.
    registerTeachers({teacher({{1, "15.03.2023", true, {{1, "0", {}}}},
                               {2, "10.02.2024", true, {{1, "1", {}}}},
                               {3, "05.05.2024", false, {{1, "2", {}}}}}),
                      teacher({{1, "2024-01-01", true, {{1, "0", {}}}}, {2, "31.12.2024", true, {{1, "2", {}}}}})});
    ASSERT_TRUE(tables.AnalizLoad());
    struct Case {
        const char* what;
        QDate from, to;
        bool onlyCurrent;
        QList<QList<int>> counted; // per teacher, the interview ids counted
        int undated;
        std::array<int, 3> block1;
    };
    // With no period nothing is undated, since dates are not read; "2023, latest" and "nothing
    // within" show that a teacher with nothing counted gets no entry in the details.
    const Case cases[] = {
        {"no period: the latest, open or not", {}, {}, true, {{3}, {2}}, 0, {0, 0, 2}},
        {"no period: every listed one", {}, {}, false, {{1, 2}, {1, 2}}, 0, {2, 1, 1}},
        {"2024, latest", QDate(2024, 1, 1), QDate(2024, 12, 31), true, {{2}, {2}}, 1, {0, 1, 1}},
        {"2024, all", QDate(2024, 1, 1), QDate(2024, 12, 31), false, {{2}, {2}}, 1, {0, 1, 1}},
        {"2023, latest", QDate(2023, 1, 1), QDate(2023, 12, 31), true, {{1}}, 1, {1, 0, 0}},
        // Two registered interviews of one teacher within: the later one.
        {"2023 and 2024, latest", QDate(2023, 1, 1), QDate(2024, 12, 31), true, {{2}, {2}}, 1, {0, 1, 1}},
        {"from a day that is an interview's", QDate(2024, 12, 31), {}, true, {{2}}, 1, {0, 0, 1}},
        {"up to a day that is an interview's", {}, QDate(2024, 2, 10), false, {{1, 2}}, 1, {1, 1, 0}},
        {"nothing within", QDate(2030, 1, 1), {}, true, {}, 1, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StatisticsQuery r = common({1, 2}, c.onlyCurrent);
        r.period = {c.from, c.to};
        // The true in CalcOptions makes the count gather details(), which a count without it
        // leaves empty (see the end of DetailsComeWithTheCount).
        ASSERT_TRUE(tables.AnalizCalc(r, CalcOptions{0, true}));
        QList<QList<int>> counted;
        for (const CountedTeacher& t : tables.details().teachers) {
            QList<int> ids;
            for (const CountedInterview& i : t.interviews)
                ids.append(i.id);
            counted.append(ids);
        }
        EXPECT_EQ(counted, c.counted);
        EXPECT_EQ(tables.details().undated, c.undated);
        EXPECT_EQ(blockCounts(tables).value(1), c.block1);
    }
    EXPECT_EQ(messages.count(), 0);
}

// Personal mode: the checked interviews whose date lies within the period.
TEST_F(StatisticsTablesTest, PeriodAppliesToPersonalMode)
{
    // A personal file outside Files; interview 3's date text "x" is no date.
    folder.write(QStringLiteral("t.xml"),
                 test::teacherXml(test::sampleBlocks(),
                                  teacher({{1, "15.03.2023", true, {{1, "0", {}}}}, {2, "10.02.2024", true, {{1, "2", {}}}},
                                           {3, "x", true, {{1, "1", {}}}}})));
    ASSERT_TRUE(tables.AnalizLoad());
    StatisticsQuery r;
    r.mode = StatsMode::Personal;
    r.currentTeacherFile = folder.file(QStringLiteral("t.xml"));
    r.entries = {{"15.03.2023", 1, true}, {"10.02.2024", 2, true}, {"x", 3, true}};
    // Only interview 2 (10.02.2024, level "2") lies after the start, so block 1 gets {0, 0, 1};
    // "x" is counted as undated.
    r.period = {QDate(2024, 1, 1), {}};
    ASSERT_TRUE(tables.AnalizCalc(r, CalcOptions{0, true}));
    EXPECT_EQ(blockCounts(tables).value(1), (std::array<int, 3>{0, 0, 1}));
    EXPECT_EQ(tables.details().undated, 1);
}

// What a report takes from each counted interview comes with the counts:
// its date, the file's district, and the plan with the forms by their labels.
TEST_F(StatisticsTablesTest, DetailsComeWithTheCount)
{
    // Teacher 1 chose topics 1 and 3 in block 1, with plans, and topic 2 in block 3, which is
    // opened but not assessed; a topic without a plan gets the PlanSpec defaults.
    TeacherSpec a = teacher({{1, "01.02.2024", true,
                              {{1, "0", {1, 3}, {{"36", "101", "2025"}, {"x", "1", "2026"}}}, {3, "-1", {2}, {}}}}});
    a.area = QStringLiteral("Северный");
    a.educationForms = {QStringLiteral("Курсы"), QStringLiteral("Семинар"), QStringLiteral("Вебинар")};
    registerTeachers({a, teacher({{1, "01.03.2024", true, {{2, "2", {}}}}})});
    // Teacher 2's copy is removed: it stays in the details, not present and with no interviews,
    // and gives one message.
    QFile::remove(folder.file(QStringLiteral("Files/results/2.xml")));
    ASSERT_TRUE(tables.AnalizLoad());
    const StatisticsQuery r = common({1, 2});
    // The details must come out the same on one thread and on two.
    for (int threads : {1, 2}) {
        SCOPED_TRACE(threads);
        tables.setThreadCount(threads);
        messages.clear();
        ASSERT_TRUE(tables.AnalizCalc(r, CalcOptions{0, true}));
        const QList<CountedTeacher>& t = tables.details().teachers;
        ASSERT_EQ(t.size(), 2);
        EXPECT_TRUE(t[0].present);
        EXPECT_EQ(t[0].entry.lastname, QStringLiteral("Смирнова"));
        EXPECT_EQ(t[0].area, QStringLiteral("Северный"));
        ASSERT_EQ(t[0].interviews.size(), 1);
        const CountedInterview& i = t[0].interviews[0];
        EXPECT_EQ(i.date, QStringLiteral("01.02.2024"));
        // Block 1 assessed at level 0; block 3 opened only.
        EXPECT_EQ(i.levels, (QList<QPair<int, int>>{{0, 0}}));
        ASSERT_EQ(i.plan.size(), 3);
        EXPECT_EQ(t[0].educationForms, (QStringList{"Курсы", "Семинар", "Вебинар"}));
        EXPECT_EQ(i.plan[0].hours, std::optional<int>(36));
        // The selection text "101" over the file's three forms comes back with length 3 and bits
        // 0b101.
        EXPECT_EQ(i.plan[0].forms, (SelectionSet{3, 0b101, {}}));
        EXPECT_EQ(i.plan[0].planYear, std::optional<int>(2025));
        // Hours that are no number; a selection of another length.
        EXPECT_FALSE(i.plan[1].hours.has_value());
        // The text "1" gives a selection of length 1 although the file lists three forms.
        EXPECT_EQ(i.plan[1].forms.length, 1);
        EXPECT_EQ(i.plan[2].blockId, 3);
        EXPECT_FALSE(t[1].present);
        EXPECT_TRUE(t[1].interviews.isEmpty());
        EXPECT_EQ(messages.count(), 1);
    }
    // Without details nothing is gathered.
    ASSERT_TRUE(tables.AnalizCalc(common({1})));
    EXPECT_TRUE(tables.details().teachers.isEmpty());
}

TEST_F(StatisticsTablesTest, MissingCopyIsReportedOncePerInterview)
{
    // Teacher 1 has two listed interviews and a deleted copy; teacher 2 has one interview with
    // block 1 at "1", which alone gives the counts {0, 1, 0}.
    registerTeachers({teacher({{1, "01.02.2024", true, {{1, "0", {}}}}, {2, "01.03.2024", true, {{1, "0", {}}}}}),
                      teacher({{1, "02.02.2024", true, {{1, "1", {1}}}}})});
    QFile::remove(folder.file(QStringLiteral("Files/results/1.xml")));
    ASSERT_TRUE(tables.AnalizLoad());

    struct Case {
        bool onlyCurrent;
        int messages;
    } cases[] = {{false, 2}, {true, 1}};
    for (const Case& c : cases) {
        messages.clear();
        EXPECT_TRUE(tables.AnalizCalc(common({1, 2}, c.onlyCurrent)));
        // One message per interview that could not be read: two when all are counted, one when
        // only the latest is.
        EXPECT_EQ(messages.texts(), QStringList(c.messages, QStringLiteral("Не удалось найти файл педагога!")));
        EXPECT_EQ(blockCounts(tables)[1], (std::array<int, 3>{0, 1, 0}));
    }
}

TEST_F(StatisticsTablesTest, MissingRegisterOrTeacherFileStopsWithZeroCounts)
{
    registerTeachers({teacher({{1, "01.02.2024", true, {{1, "0", {1}}}}})});
    ASSERT_TRUE(tables.AnalizLoad());
    ASSERT_TRUE(tables.AnalizCalc(common({1})));

    StatisticsQuery personal;
    personal.mode = StatsMode::Personal;
    personal.entries = checkedEntries({1});
    personal.currentTeacherFile = folder.file(QStringLiteral("nobody.xml"));
    // Unlike an empty selection, a missing file zeroes the counts instead of keeping the earlier
    // ones.
    EXPECT_FALSE(tables.AnalizCalc(personal));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Не удалось найти файл педагога!")});
    EXPECT_EQ(blockCounts(tables)[1], (std::array<int, 3>{0, 0, 0}));

    ASSERT_TRUE(tables.AnalizCalc(common({1})));
    QFile::remove(folder.file(QStringLiteral("Files/AnalysisData.xml")));
    messages.clear();
    // A missing register also stops the count and leaves zero counts.
    EXPECT_FALSE(tables.AnalizCalc(common({1})));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Не удалось найти файл банка данных педагогов!")});
    EXPECT_EQ(blockCounts(tables)[1], (std::array<int, 3>{0, 0, 0}));
}

TEST_F(StatisticsTablesTest, PersonalModeCountsEachCheckedInterviewOnce)
{
    // Two finished interviews and an open one, all on one day.
    TeacherSpec t = teacher({{1, "05.05.2024", true, {{1, "0", {1}}}},
                             {2, "05.05.2024", true, {{1, "1", {1}}}},
                             {3, "05.05.2024", false, {{1, "2", {3}}}}});
    folder.write(QStringLiteral("teacher.xml"), test::teacherXml(test::sampleBlocks(), t));
    ASSERT_TRUE(tables.AnalizLoad());

    SelectionList list;
    // The selection lists only the two finished interviews, even though all three share one date.
    refreshSelection(list, StatsMode::Personal, folder.path(), folder.file(QStringLiteral("teacher.xml")), {});
    ASSERT_EQ(list.count(), 2);
    StatisticsQuery r;
    r.mode = StatsMode::Personal;
    r.currentTeacherFile = folder.file(QStringLiteral("teacher.xml"));

    list.setAllChecked(true);
    r.entries = list.entries();
    ASSERT_TRUE(tables.AnalizCalc(r));
    // Interviews 1 ("0") and 2 ("1") each count once, and both chose topic 1/1.
    EXPECT_EQ(blockCounts(tables)[1], (std::array<int, 3>{1, 1, 0}));
    EXPECT_EQ(shownTopicCounts(tables), (TopicCounts{{"1/1", 2}}));

    // With entry 1 unticked, only interview 1 remains: {1, 0, 0}.
    list.setChecked(1, false);
    r.entries = list.entries();
    ASSERT_TRUE(tables.AnalizCalc(r));
    EXPECT_EQ(blockCounts(tables)[1], (std::array<int, 3>{1, 0, 0}));
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(StatisticsTablesTest, InterviewIdsMatchAsExactText)
{
    // The only interview's id is written "01": interview 1 does not exist.
    TeacherSpec t = teacher({{1, "01.02.2024", true, {{1, "0", {1}}}}});
    QByteArray xml = test::teacherXml(test::sampleBlocks(), t);
    // The copy now holds interview "01" while the register lists "1"; these do not match, so
    // nothing is counted and no message is shown.
    xml.replace("<result id=\"1\"", "<result id=\"01\"");
    folder.write(QStringLiteral("Files/results/1.xml"), xml);
    RegisteredSpec reg{QStringLiteral("1"), t, QStringLiteral("1"), {QStringLiteral("1")}};
    test::writeRegister(folder, {reg});
    ASSERT_TRUE(tables.AnalizLoad());
    EXPECT_TRUE(tables.AnalizCalc(common({1})));
    EXPECT_EQ(blockCounts(tables)[1], (std::array<int, 3>{0, 0, 0}));
    EXPECT_TRUE(tables.shownTopics().isEmpty());
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(StatisticsTablesTest, BadAssessmentEndsTheComputationKeepingWhatWasCounted)
{
    registerTeachers({teacher({{1, "01.02.2024", true, {{1, "0", {1}}}}}),
                      teacher({{1, "01.02.2024", true, {{1, "1", {}}, {2, "хорошо", {}}}}})});
    ASSERT_TRUE(tables.AnalizLoad());
    // "хорошо" is no level; the DataError ends the count after teacher 1 and after teacher 2's
    // block 1, which gives block 1 {1, 1, 0}.
    EXPECT_THROW(tables.AnalizCalc(common({1, 2})), DataError);
    EXPECT_EQ(blockCounts(tables)[1], (std::array<int, 3>{1, 1, 0}));
    // The models show the state the tables were left in.
    EXPECT_EQ(models.blocks()->index(0, Rez2Column).data().toInt(), 1);
}

TEST_F(StatisticsTablesTest, MainBlockChoicesAndTheirShownOrder)
{
    // Main blocks "", A, A, B, A: a run of equal neighbours makes one choice, so A appears twice
    // in the list.
    test::writeTemplate(folder, {{1, "", "0.1", "Вводный", {}},
                                 {2, "A", "1", "Первый", {}},
                                 {3, "A", "2", "Второй", {}},
                                 {4, "B", "3", "Третий", {}},
                                 {5, "A", "4", "Четвёртый", {}}});
    ASSERT_TRUE(tables.AnalizLoad());
    QStringList names;
    // The empty main block at the start gives no choice.
    for (const MainBlockChoice& c : tables.mainBlockChoices())
        names.append(c.name);
    // A leading empty main block gives no choice.
    EXPECT_EQ(names, (QStringList{"A", "B", "A"}));
    EXPECT_EQ(tables.mainBlockCaption(), QStringLiteral("Все"));

    struct Case {
        QList<bool> checked;
        // Nothing ticked shows every block; ticking a choice shows all blocks with its main block
        // name, grouped in the order of the ticked choices, so ticking A and B gives 2, 3, 5 and
        // then 4.
        QList<int> shownIds;
    } cases[] = {
        {{false, false, false}, {1, 2, 3, 4, 5}},
        {{true, true, false}, {2, 3, 5, 4}},
        {{true, false, true}, {2, 3, 5}},
        {{false, true, false}, {4}},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < c.checked.size(); ++i)
            tables.setMainBlockChecked(i, c.checked[i]);
        tables.AnalizFilter(0);
        QList<int> ids;
        for (int row : tables.shownBlocks())
            ids.append(tables.blocks().at(row).id);
        EXPECT_EQ(ids, c.shownIds);
        EXPECT_EQ(models.blocks()->rowCount(), c.shownIds.size());
    }
    // The caption names the one ticked main block; with nothing ticked it reads "Все".
    EXPECT_EQ(tables.mainBlockCaption(), QStringLiteral("B"));
}

TEST_F(StatisticsTablesTest, TopNShowsTheFirstTopicsWithACount)
{
    // Seven topics in one block, chosen 7, 6, ... 1 times.
    QList<test::TopicSpec> topics;
    // Teacher t chooses topics 1 to 8 - t, so topic k is chosen 8 - k times, 7 down to 1, and
    // topic 8 never.
    for (int i = 1; i <= 8; ++i)
        topics.append({i, true, QStringLiteral("Тема %1").arg(i)});
    const QList<test::BlockSpec> blocks{{1, "A", "1", "Блок", topics}};
    test::writeTemplate(folder, blocks);
    QList<RegisteredSpec> reg;
    for (int teacherId = 1; teacherId <= 7; ++teacherId) {
        QList<int> chosen;
        for (int topic = 1; topic <= 8 - teacherId; ++topic)
            chosen.append(topic);
        reg.append(test::writeCopy(folder, blocks, teacherId, teacher({{1, "01.02.2024", true, {{1, "0", chosen}}}})));
    }
    test::writeRegister(folder, reg);
    ASSERT_TRUE(tables.AnalizLoad());
    StatisticsQuery r = common({1, 2, 3, 4, 5, 6, 7});
    ASSERT_TRUE(tables.AnalizCalc(r, CalcOptions{1}));

    struct Case {
        int index;
        QList<int> counts;
    } cases[] = {{0, {7, 6, 5, 4, 3}}, {1, {7, 6, 5, 4, 3, 2, 1}}, {4, {7, 6, 5, 4, 3, 2, 1}}};
    for (const Case& c : cases) {
        tables.setTopNIndex(c.index);
        tables.AnalizFilter(1);
        QList<int> counts;
        for (int row : tables.shownTopics())
            counts.append(tables.topics().at(row).rez);
        // Index 0 shows five topics; indexes 1 and 4 show all seven that have a count.
        EXPECT_EQ(counts, c.counts) << c.index;
    }
    // Topic 8, never chosen, is never shown.
    for (int row : tables.shownTopics())
        EXPECT_NE(tables.topics().at(row).temaId, 8);
}

// Topics whose count ties with the N-th are shown with the first N: which of
// equals falls inside the cut would otherwise be chance. Five topics chosen
// 16 to 12 times and six chosen 11 times each: "Первые 10" shows all eleven.
TEST_F(StatisticsTablesTest, TopNShowsTheTopicsTiedAtTheCut)
{
    // Teacher t takes topic k when t <= chosenBy[k - 1], so each topic is chosen exactly its
    // number of times; twelve topics have a count and topic 13 has none.
    const int chosenBy[] = {16, 15, 14, 13, 12, 11, 11, 11, 11, 11, 11, 3, 0};
    QList<test::TopicSpec> topics;
    for (int i = 1; i <= 13; ++i)
        topics.append({i, true, QStringLiteral("Тема %1").arg(i)});
    const QList<test::BlockSpec> blocks{{1, "A", "1", "Блок", topics}};
    test::writeTemplate(folder, blocks);
    QList<RegisteredSpec> reg;
    for (int teacherId = 1; teacherId <= 16; ++teacherId) {
        QList<int> chosen;
        for (int topic = 1; topic <= 13; ++topic)
            if (teacherId <= chosenBy[topic - 1])
                chosen.append(topic);
        reg.append(test::writeCopy(folder, blocks, teacherId, teacher({{1, "01.02.2024", true, {{1, "0", chosen}}}})));
    }
    test::writeRegister(folder, reg);
    ASSERT_TRUE(tables.AnalizLoad());
    QList<int> everyone;
    for (int id = 1; id <= 16; ++id)
        everyone.append(id);
    StatisticsQuery r = common(everyone);
    ASSERT_TRUE(tables.AnalizCalc(r, CalcOptions{1}));
    // topicsChosen counts the topics with a count above zero.
    ASSERT_EQ(tables.topicsChosen(), 12);

    struct Case {
        int index;
        int shown;
    } cases[] = {{0, 5}, {1, 11}, {2, 12}, {3, 12}, {4, 12}};
    for (const Case& c : cases) {
        tables.setTopNIndex(c.index);
        tables.AnalizFilter(1);
        EXPECT_EQ(tables.shownTopics().size(), c.shown) << c.index;
        EXPECT_EQ(models.topics()->rowCount(), c.shown) << c.index;
    }
    tables.setTopNIndex(1);
    tables.AnalizFilter(1);
    QList<int> counts;
    for (int row : tables.shownTopics())
        counts.append(tables.topics().at(row).rez);
    EXPECT_EQ(counts, (QList<int>{16, 15, 14, 13, 12, 11, 11, 11, 11, 11, 11}));
}

TEST_F(StatisticsTablesTest, TopNWithFewerTopicsThanN)
{
    // Three topics chosen: 1/1, 1/3 and 3/2.
    registerTeachers({teacher({{1, "01.02.2024", true, {{1, "0", {1, 3}}, {3, "0", {2}}}}})});
    ASSERT_TRUE(tables.AnalizLoad());
    StatisticsQuery r = common({1});
    ASSERT_TRUE(tables.AnalizCalc(r, CalcOptions{1}));
    EXPECT_EQ(tables.shownTopics().size(), 3); // "Первые 5"
    EXPECT_EQ(models.topics()->rowCount(), 3);
}


// What a computation leaves: every row's counts in table order, the shown
// topics, the messages in order, and how it ended.
struct CalcOutcome {
    QList<std::array<int, 4>> blocks; // id, rez_1, rez_2, rez_3
    QList<std::array<int, 3>> topics; // block_id, tema_id, rez, in table order
    QList<int> shownTopics;
    QStringList messages;
    QString ended; // "completed", "not completed" or the failure's text

    // The defaulted comparison compares every member in order.
    bool operator==(const CalcOutcome&) const = default;
};

// Found by gtest by argument-dependent lookup, so a failed comparison prints the outcome readably.
void PrintTo(const CalcOutcome& o, std::ostream* os)
{
    *os << o.ended.toStdString() << "; messages: " << o.messages.join(u'|').toStdString() << "; blocks:";
    for (const auto& b : o.blocks)
        *os << ' ' << b[0] << '=' << b[1] << '/' << b[2] << '/' << b[3];
    *os << "; topics:";
    for (const auto& t : o.topics)
        *os << ' ' << t[0] << '/' << t[1] << '=' << t[2];
}

// The files are read on several threads, yet counts, messages and the point
// where a broken file stops the count are those of reading them one by one.
TEST_F(StatisticsTablesTest, CountOnSeveralThreadsEndsAsOneByOne)
{
    // Twelve teachers, several interviews each, with a spread of choices.
    QList<RegisteredSpec> reg;
    // Teacher id has 1 + id % 3 interviews, and interview 3 is open; level (id + i) % 4 - 1 spans
    // -1 to 2, and block 1's topic runs over 1 to 3, its inactive topic 2 included.
    for (int id = 1; id <= 12; ++id) {
        QList<InterviewSpec> interviews;
        for (int i = 1; i <= 1 + id % 3; ++i)
            interviews.append({i, QStringLiteral("0%1.02.2024").arg(i), i != 3,
                               {{1, QString::number((id + i) % 4 - 1), {1 + (id + i) % 3}},
                                {2, QString::number((id * i) % 3), {1}},
                                {3, QString::number((id + 2 * i) % 3), {id % 2 ? 1 : 2}}}});
        reg.append(test::writeCopy(folder, test::sampleBlocks(), id, teacher(interviews)));
    }

    struct Case {
        const char* what;
        std::function<void(QList<RegisteredSpec>&)> damage;
        QList<int> checked;
    };
    const auto copy = [this](int id) { return QStringLiteral("Files/results/%1.xml").arg(id); };
    // The ticked ids differ per case, including out-of-order and duplicate ticks.
    const Case cases[] = {
        {"intact", [](QList<RegisteredSpec>&) {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"copies missing",
         [&](QList<RegisteredSpec>&) {
             QFile::remove(folder.file(copy(3)));
             QFile::remove(folder.file(copy(10)));
         },
         {12, 3, 1, 10, 5, 7}},
        {"a malformed copy mid-way, and missing ones before and after it",
         [&](QList<RegisteredSpec>&) {
             QFile::remove(folder.file(copy(2)));
             // The copy is cut off mid-element, so it is not well-formed XML.
             folder.write(copy(6), "<settings><results><result id=\"1\">");
             QFile::remove(folder.file(copy(9)));
         },
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"a bad assessment in the middle of an interview",
         [&](QList<RegisteredSpec>& r) {
             r[7] = test::writeCopy(folder, test::sampleBlocks(), 8,
                                    teacher({{1, "01.02.2024", true, {{1, "0", {1}}, {2, "1", {1}}}},
                                             {2, "02.02.2024", true, {{1, "2", {3}}, {2, "плохо", {1}}, {3, "0", {1}}}}}));
         },
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"a bad id in the register",
         [&](QList<RegisteredSpec>& r) { r[4].id = QStringLiteral("5а"); },
         {1, 2, 3, 4, 5, 6, 7, 8}},
        {"a bad interview number in the register",
         [&](QList<RegisteredSpec>& r) {
             r[5].resultIds.append(QStringLiteral("два"));
             r[5].maxId = QStringLiteral("три");
         },
         {1, 2, 3, 4, 5, 6, 7, 8}},
        {"the same teacher checked twice", [](QList<RegisteredSpec>&) {}, {4, 4, 2}},
        {"a teacher with no finished interview listed, and no copy",
         [&](QList<RegisteredSpec>& r) {
             r[2].resultIds.clear();
             QFile::remove(folder.file(copy(3)));
         },
         {2, 3, 4}},
    };
    // A fresh StatisticsTables for each run, so nothing carries over between thread counts; a
    // DataError's message stands in place of the result as the way the count ended.
    const auto compute = [&](int threads, bool onlyCurrent, const QList<int>& checked) {
        StatisticsTables t(folder.path());
        t.setThreadCount(threads);
        EXPECT_TRUE(t.AnalizLoad());
        messages.clear();
        CalcOutcome o;
        try {
            o.ended = t.AnalizCalc(common(checked, onlyCurrent)) ? QStringLiteral("completed")
                                                                 : QStringLiteral("not completed");
        } catch (const DataError& e) {
            o.ended = e.message();
        }
        for (const BlockRow& b : t.blocks())
            o.blocks.append({b.id, b.rez1, b.rez2, b.rez3});
        for (const TopicRow& r : t.topics())
            o.topics.append({r.blockId, r.temaId, r.rez});
        o.shownTopics = t.shownTopics();
        o.messages = messages.texts();
        return o;
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every copy is written anew, since the previous case may have removed or damaged some.
        for (int id = 1; id <= 12; ++id)
            folder.write(copy(id), test::teacherXml(test::sampleBlocks(), reg[id - 1].teacher));
        QList<RegisteredSpec> damaged = reg;
        c.damage(damaged);
        // The register's max_id is given as "12" rather than derived from the entries.
        test::writeRegister(folder, damaged, QStringLiteral("12"));
        for (const bool onlyCurrent : {true, false}) {
            SCOPED_TRACE(onlyCurrent ? "only current" : "every interview");
            const CalcOutcome oneByOne = compute(1, onlyCurrent, c.checked);
            // Block 1 must have got some count, so the runs are not compared on empty results
            // alone.
            EXPECT_NE(oneByOne.blocks.at(0), (std::array<int, 4>{1, 0, 0, 0})) << "something was counted";
            for (const int threads : {2, 4})
                EXPECT_EQ(compute(threads, onlyCurrent, c.checked), oneByOne) << threads << " threads";
        }
    }
}

// A window repaints while the count runs: the hook is called on the calling
// thread, at the start and on the way.
TEST_F(StatisticsTablesTest, ProgressHookRunsOnTheCallingThreadWhileCounting)
{
    QList<TeacherSpec> teachers;
    for (int i = 0; i < 6; ++i)
        teachers.append(teacher({{1, "01.02.2024", true, {{1, "0", {1}}}}}));
    registerTeachers(teachers);
    ASSERT_TRUE(tables.AnalizLoad());
    tables.setThreadCount(3);
    int calls = 0;
    bool onCallingThread = true;
    const QThread* caller = QThread::currentThread();
    QList<int> done;
    // The hook returns true to let the count go on.
    tables.setProgressHook(
        [&](int merged, int total) {
            ++calls;
            onCallingThread = onCallingThread && QThread::currentThread() == caller;
            EXPECT_EQ(total, 6);
            done.append(merged);
            return true;
        },
        0);
    ASSERT_TRUE(tables.AnalizCalc(common({1, 2, 3, 4, 5, 6})));
    // Called at least once per teacher; the merged numbers run from 0 to 6 and never go down.
    EXPECT_GE(calls, 6);
    EXPECT_TRUE(onCallingThread);
    EXPECT_EQ(done.first(), 0);
    EXPECT_EQ(done.last(), 6);
    EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
    EXPECT_EQ(blockCounts(tables)[1], (std::array<int, 3>{6, 0, 0}));
}

// "Отмена" during a count: the numbers, the shown rows and what was counted
// are those of before it, without a message; a count that goes through
// afterwards counts anew.
TEST_F(StatisticsTablesTest, CancelledCountLeavesThePreviousNumbers)
{
    QList<TeacherSpec> teachers;
    for (int i = 0; i < 6; ++i)
        teachers.append(teacher({{1, "01.02.2024", true, {{1, i < 2 ? "0" : "2", {1}}, {2, "1", {}}}}}));
    registerTeachers(teachers);
    ASSERT_TRUE(tables.AnalizLoad());
    StatisticsQuery first = common({1, 2});
    ASSERT_TRUE(tables.AnalizCalc(first, CalcOptions{1}));
    const BlockCounts before = blockCounts(tables);
    const TopicCounts topicsBefore = shownTopicCounts(tables);
    ASSERT_EQ(tables.summary().teachers, 2);

    for (const int threads : {1, 3}) {
        SCOPED_TRACE(threads);
        tables.setThreadCount(threads);
        int calls = 0;
        // The hook returns false from its third call on, or once four files are merged, whichever
        // comes first, and that cancels the count.
        tables.setProgressHook([&](int merged, int) { return ++calls < 3 && merged < 4; }, 0);
        EXPECT_FALSE(tables.AnalizCalc(common({1, 2, 3, 4, 5, 6})));
        EXPECT_TRUE(tables.cancelled());
        EXPECT_EQ(blockCounts(tables), before);
        EXPECT_EQ(shownTopicCounts(tables), topicsBefore);
        EXPECT_EQ(tables.summary().teachers, 2);
        EXPECT_EQ(tables.summary().interviews, 2);
        EXPECT_EQ(models.blocks()->index(0, Rez1Column).data().toInt(), 2);
        EXPECT_EQ(messages.count(), 0);
    }
    // An empty hook removes it, so the next count runs to the end: {2, 0, 4} over six interviews.
    tables.setProgressHook({});
    ASSERT_TRUE(tables.AnalizCalc(common({1, 2, 3, 4, 5, 6})));
    EXPECT_FALSE(tables.cancelled());
    EXPECT_EQ(blockCounts(tables)[1], (std::array<int, 3>{2, 0, 4}));
    EXPECT_EQ(tables.summary().interviews, 6);
}

} // namespace
} // namespace limentor
