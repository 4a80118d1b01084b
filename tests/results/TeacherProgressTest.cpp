#include "fixtures/ResultsFixture.h"

#include "data/DataError.h"
#include "results/TeacherProgress.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace limentor;
using namespace limentor::results;
namespace fx = limentor::test::results;

namespace {

using fx::assessed;
using fx::fourBlocks;

TeacherFile fileOf(const QList<fx::Interview>& interviews, const QString& blocks = fourBlocks())
{
    return TeacherFile::fromDocument(xml::Document::parse(fx::teacherXml(interviews, blocks), "t"));
}

} // namespace

TEST(TeacherProgress, LevelsOfTheFinishedInterviewsAndHowTheyChanged)
{
    const TeacherProgress p = readTeacherProgress(fileOf(fx::progressHistory()));
    EXPECT_EQ(p.interviews, (QList<FinishedInterview>{{1, "01.09.2022"}, {2, "01.09.2023"}, {4, "01.09.2024"}}));
    ASSERT_EQ(p.blocks.size(), 4);
    EXPECT_EQ(p.blocks[0].number, QStringLiteral("1.1"));
    EXPECT_EQ(p.blocks[0].name, QStringLiteral("Планирование"));
    EXPECT_EQ(p.blocks[3].mainBlock, QStringLiteral("Предметные компетенции"));

    const QList<QList<Level>> levels = {
        {1, 0, 1}, {2, 2, 0}, {0, std::nullopt, 2}, {std::nullopt, 1, 1}};
    const QList<QList<Change>> changes = {
        {Change::NoData, Change::Rose, Change::Fell},
        {Change::NoData, Change::Same, Change::Rose},
        {Change::NoData, Change::NoData, Change::NoData},
        {Change::NoData, Change::NoData, Change::Same},
    };
    for (int b = 0; b < 4; ++b) {
        SCOPED_TRACE(b);
        EXPECT_EQ(p.blocks[b].levels, levels[b]);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(p.change(b, i), changes[b][i]) << i;
    }
    EXPECT_TRUE(p.comparable());
    EXPECT_EQ(p.latestChanges(), (ChangeCounts{1, 1, 1, 1}));
    EXPECT_EQ(progressSummary(p),
              QStringLiteral("С предыдущего собеседования (01.09.2023) до последнего (01.09.2024): улучшилось — 1, "
                             "без изменений — 1, ухудшилось — 1, нет данных — 1."));
}

TEST(TeacherProgress, LevelsCompareFromBestToWorst)
{
    struct Case {
        Level before, after;
        Change change;
    };
    const Case cases[] = {
        {2, 0, Change::Rose},   {2, 1, Change::Rose},   {1, 0, Change::Rose},           {0, 0, Change::Same},
        {2, 2, Change::Same},   {0, 2, Change::Fell},   {1, 2, Change::Fell},           {0, 1, Change::Fell},
        {std::nullopt, 0, Change::NoData}, {0, std::nullopt, Change::NoData}, {std::nullopt, std::nullopt, Change::NoData},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compareLevels(c.before, c.after), c.change)
            << levelShortCaption(c.before).toStdString() << " -> " << levelShortCaption(c.after).toStdString();
    EXPECT_EQ(levelShortCaption(0), QStringLiteral("Вполне"));
    EXPECT_EQ(levelShortCaption(1), QStringLiteral("Не вполне"));
    EXPECT_EQ(levelShortCaption(2), QStringLiteral("Не владеет"));
    EXPECT_EQ(levelShortCaption(std::nullopt), QString());
}

// The order is that of the ids, never of the dates nor of the file: here the
// file lists the interviews backwards and two share a date.
TEST(TeacherProgress, InterviewsStandInIdOrderAndSharedDatesAreTold)
{
    TeacherFile file = fileOf({
        {QStringLiteral("01.09.2024"), {assessed("1", "2")}},
        {QStringLiteral("01.09.2024"), {assessed("1", "1")}},
        {QStringLiteral(""), {assessed("1", "0")}},
    });
    QList<xml::Node> results = file.results().children();
    results[0].setAttr("id", QStringLiteral("3"));
    results[2].setAttr("id", QStringLiteral("1"));
    const TeacherProgress p = readTeacherProgress(file);
    EXPECT_EQ(p.interviews, (QList<FinishedInterview>{{1, ""}, {2, "01.09.2024"}, {3, "01.09.2024"}}));
    EXPECT_EQ(p.blocks[0].levels, (QList<Level>{0, 1, 2}));
    EXPECT_EQ(p.labels(), (QStringList{"№1", "01.09.2024 (№2)", "01.09.2024 (№3)"}));
    EXPECT_EQ(p.change(0, 2), Change::Fell);
}

TEST(TeacherProgress, WithFewerThanTwoFinishedThereIsNothingToCompare)
{
    const TeacherProgress none = readTeacherProgress(fileOf({{"01.09.2024", {assessed("1", "0")}, "0"}}));
    EXPECT_TRUE(none.interviews.isEmpty());
    EXPECT_FALSE(none.comparable());
    EXPECT_EQ(none.latestChanges(), (ChangeCounts{0, 0, 0, 4}));
    EXPECT_EQ(progressSummary(none), QStringLiteral("У педагога нет завершённых собеседований: сравнивать пока нечего."));

    const TeacherProgress one =
        readTeacherProgress(fileOf({{"01.09.2023", {assessed("1", "0")}}, {"01.09.2024", {assessed("1", "2")}, "0"}}));
    EXPECT_EQ(one.interviews, (QList<FinishedInterview>{{1, "01.09.2023"}}));
    EXPECT_FALSE(one.comparable());
    EXPECT_EQ(one.change(0, 0), Change::NoData);
    EXPECT_EQ(progressSummary(one),
              QStringLiteral("Сравнивать пока не с чем: у педагога одно завершённое собеседование (01.09.2023)."));
}

// The share at "Вполне владеет" counts the blocks each interview assessed.
TEST(TeacherProgress, SharesAtTheBestLevelPerMainBlock)
{
    const QString blocks = fourBlocks()
                         + QStringLiteral("<block id=\"5\" main_block=\" \"><nomer_block>3</nomer_block>"
                                          "<name_block>Без раздела</name_block><questions/><temas/></block>");
    const TeacherProgress p = readTeacherProgress(fileOf(fx::progressHistory(), blocks));
    const QList<LevelShares> shares = p.fullShares();
    ASSERT_EQ(shares.size(), 4);
    EXPECT_EQ(shares[0], (LevelShares{allBlocksName(), {100.0 / 3, 100.0 / 3, 100.0 / 4}}));
    EXPECT_EQ(shares[1], (LevelShares{"Общие компетенции", {0.0, 50.0, 50.0}}));
    EXPECT_EQ(shares[2], (LevelShares{"Предметные компетенции", {100.0, 0.0, 0.0}}));
    EXPECT_EQ(shares[3], (LevelShares{noMainBlockName(), {std::nullopt, std::nullopt, std::nullopt}}));
}

TEST(TeacherProgress, BrokenRecordsAreReportedWithTheInterview)
{
    struct Case {
        const char* name;
        QList<fx::Interview> interviews;
        const char* said;
    };
    const Case cases[] = {
        {"a level that is not a number", {{"01.09.2024", {assessed("2", "хорошо")}}}, "№2 в собеседовании №1"},
        {"a level out of range", {{"01.09.2024", {assessed("1", "0")}}, {"01.09.2025", {assessed("3", "3")}}},
         "№3 в собеседовании №2"},
        {"no level at all", {{"01.09.2024", {assessed("1", "")}}}, "№1 в собеседовании №1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            readTeacherProgress(fileOf(c.interviews));
            ADD_FAILURE() << "no error";
        } catch (const DataError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.said))) << e.message().toStdString();
        }
    }
    // An unfinished interview is not read at all.
    EXPECT_NO_THROW(readTeacherProgress(fileOf({{"01.09.2024", {assessed("1", "хорошо")}, "0"}})));
}
