#include "fixtures/ResultsFixture.h"

#include "data/AtomicFile.h"
#include "data/DataError.h"
#include "results/ResultsSession.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace limentor;
using namespace limentor::test::results;
using limentor::test::ScriptedMessages;
using limentor::test::TempFolder;

namespace {

const QColor WindowText(10, 20, 30);

struct Line {
    QString text;
    bool bold = false;
    QColor colour; // invalid: no colour of its own
};

QList<Line> linesOf(const QTextDocument& doc)
{
    QList<Line> lines;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        QTextCharFormat f = b.charFormat();
        if (b.begin() != b.end())
            f = b.begin().fragment().charFormat();
        Line l{b.text(), f.fontWeight() >= QFont::Bold, {}};
        if (f.hasProperty(QTextFormat::ForegroundBrush))
            l.colour = f.foreground().color();
        lines.append(l);
    }
    return lines;
}

QStringList textsOf(const QList<Line>& lines)
{
    QStringList t;
    for (const Line& l : lines)
        t.append(l.text);
    return t;
}

struct Composed {
    QList<Line> lines;
    QList<PlanRecord> plan;
};

Composed compose(const QByteArray& xml, int id)
{
    const TeacherFile file = TeacherFile::fromDocument(xml::Document::parse(xml, QStringLiteral("test")));
    QTextDocument doc;
    PlanTable plan;
    results::composeInterview(file, id, doc, plan, WindowText);
    return {linesOf(doc), plan.records()};
}

QString block(const QString& id, const QString& mainBlock, const QString& nomer, const QString& name)
{
    return QStringLiteral("<b id=\"%1\" main_block=\"%2\"><nomer_block>%3</nomer_block><name_block>%4</name_block>"
                          "<questions><q id=\"1\"><name_question>П%1</name_question></q></questions></b>")
        .arg(id, mainBlock, nomer, name);
}

} // namespace

TEST(ResultsListing, ListsEveryInterviewByDateAndTheFormLists)
{
    QList<Interview> interviews = twoInterviews();
    interviews[1].endIs = "0"; // unfinished interviews are listed too
    const TeacherFile file = TeacherFile::fromDocument(xml::Document::parse(teacherXml(interviews), "t"));
    const results::InterviewListing listing = results::listInterviews(file);
    EXPECT_EQ(listing.dates, (QStringList{"01.09.2023", "01.09.2024"}));
    EXPECT_EQ(listing.educationForms, educationForms());
    EXPECT_EQ(listing.resultForms, resultForms());
}

TEST(ResultsListing, MissingFileShowsTheErrorAndGivesNothing)
{
    TempFolder folder;
    ScriptedMessages messages;
    EXPECT_FALSE(results::LoadRezList(folder.file("нет.xml")).has_value());
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.shown().at(0).text, QStringLiteral("Не удалось найти файл педагога!"));
    EXPECT_EQ(messages.shown().at(0).kind, MsgKind::Error);
}

TEST(ResultsText, ComposesHeadingsIndicatorsAndColouredAssessments)
{
    const Composed c = compose(teacherXml(twoInterviews()), 2);
    const QStringList expected = {
        "Общие компетенции",
        "1.1 Планирование:",
        " - Ставит цели урока",
        " - Планирует этапы",
        "Не вполне владеет компетенцией",
        // block 2: same main block, no marked indicator, no assessment
        "1.2 Оценивание:",
        "Предметные компетенции",
        "2.1 Знание предмета:",
        " - Владеет материалом",
        "Не владеет компетенцией",
    };
    ASSERT_EQ(textsOf(c.lines), expected);
    for (int i : {0, 1, 5, 6, 7}) {
        EXPECT_TRUE(c.lines[i].bold) << i;
        EXPECT_EQ(c.lines[i].colour, WindowText) << i;
    }
    for (int i : {2, 3, 8}) {
        EXPECT_FALSE(c.lines[i].bold) << i;
        EXPECT_FALSE(c.lines[i].colour.isValid()) << i;
    }
    EXPECT_FALSE(c.lines[4].bold);
    EXPECT_EQ(c.lines[4].colour, QColor(128, 128, 0));
    EXPECT_EQ(c.lines[9].colour, QColor(255, 0, 0));
}

TEST(ResultsText, AssessmentLevelsHaveTheirCaptionAndColour)
{
    struct Case {
        const char* index;
        const char* caption;
        QColor colour;
    };
    const Case cases[] = {
        {"0", "Вполне владеет компетенцией", QColor(0, 128, 0)},
        {"1", "Не вполне владеет компетенцией", QColor(128, 128, 0)},
        {"2", "Не владеет компетенцией", QColor(255, 0, 0)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.index);
        const Composed c = compose(teacherXml({Interview{"d", {Record{"1", {}, k.index, {}}}}}), 1);
        ASSERT_EQ(c.lines.size(), 3);
        EXPECT_EQ(c.lines[2].text, QString::fromUtf8(k.caption));
        EXPECT_EQ(c.lines[2].colour, k.colour);
        EXPECT_FALSE(c.lines[2].bold);
    }
}

TEST(ResultsText, MainBlockLineIsAddedOnlyWhenItsNameIsNotInTheTextYet)
{
    struct Case {
        const char* name;
        QString blocks;
        QStringList expected;
    };
    const Case cases[] = {
        {"same main block on two blocks: once, before the first",
         block("1", "Раздел А", "1", "Первый") + block("2", "Раздел А", "2", "Второй"),
         {"Раздел А", "1 Первый:", "2 Второй:"}},
        {"name already inside an earlier block name",
         block("1", "Раздел А", "1", "Учёт: Итоги") + block("2", "Итоги", "2", "Второй"),
         {"Раздел А", "1 Учёт: Итоги:", "2 Второй:"}},
        {"the substring test is case-sensitive",
         block("1", "Раздел А", "1", "итоги") + block("2", "Итоги", "2", "Второй"),
         {"Раздел А", "1 итоги:", "Итоги", "2 Второй:"}},
        {"trimmed for the test, added untrimmed",
         block("1", "  Раздел А ", "1", "Первый") + block("2", " Раздел А", "2", "Второй"),
         {"  Раздел А ", "1 Первый:", "2 Второй:"}},
        {"an empty main block always counts as missing",
         block("1", "", "1", "Первый") + block("2", " ", "2", "Второй"),
         {"", "1 Первый:", " ", "2 Второй:"}},
        {"not consecutive but already shown",
         block("1", "А", "1", "Б") + block("2", "Б", "2", "В") + block("3", "А", "3", "Г"),
         {"А", "1 Б:", "2 В:", "3 Г:"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        QList<Record> records;
        for (int i = 1; i <= k.blocks.count(QStringLiteral("<b ")); ++i)
            records.append(Record{QString::number(i), {}, "-1", {}});
        const Composed c = compose(teacherXml({Interview{"d", records}}, k.blocks), 1);
        EXPECT_EQ(textsOf(c.lines), k.expected);
        EXPECT_TRUE(c.lines[0].bold);
    }
}

TEST(ResultsText, RecordWithoutMatchingBlockAddsOnlyItsAssessmentAndTopics)
{
    const Interview in{"d",
                       {Record{"7", {"1"}, "0", {Topic{"5", "Своя тема", "8", "", "", "", ""}}},
                        // "01" is not the text of block 1's id
                        Record{"01", {"1"}, "-1", {Topic{"6", "Ещё", "", "", "", "", ""}}}}};
    const Composed c = compose(teacherXml({in}), 1);
    EXPECT_EQ(textsOf(c.lines), QStringList{"Вполне владеет компетенцией"});
    ASSERT_EQ(c.plan.size(), 2);
    EXPECT_EQ(c.plan[0].blockId, 7);
    EXPECT_EQ(c.plan[0].id, 5);
    EXPECT_EQ(c.plan[1].blockId, 1);
    EXPECT_EQ(c.plan[1].name, QStringLiteral("Ещё"));
}

TEST(ResultsText, MarkedIndicatorWithoutMatchingQuestionAddsNothing)
{
    const Composed c = compose(teacherXml({Interview{"d", {Record{"3", {"9", "1"}, "-1", {}}}}}), 1);
    EXPECT_EQ(textsOf(c.lines), (QStringList{"Предметные компетенции", "2.1 Знание предмета:", " - Владеет материалом"}));
}

TEST(ResultsText, FillsThePlanInFileOrderWithEveryField)
{
    const Composed c = compose(teacherXml(twoInterviews()), 2);
    ASSERT_EQ(c.plan.size(), 3);
    PlanRecord second;
    second.id = 2;
    second.name = QStringLiteral("Проектирование урока");
    second.hours = 18;
    second.eduForm = QStringLiteral("011");
    second.rezForm = QStringLiteral("11");
    second.plan = 2025;
    second.comments = QStringLiteral("Весной");
    second.blockId = 1;
    EXPECT_EQ(c.plan[1], second);
    EXPECT_EQ(c.plan[0].eduForm, QString());
    EXPECT_EQ(c.plan[2].blockId, 3);
    EXPECT_EQ(c.plan[2].hours, 72);

    // Empty numbers stay empty.
    const Composed e = compose(teacherXml({Interview{"d", {Record{"1", {}, "-1", {Topic{"1", "Т", "", "", "", "", ""}}}}}}), 1);
    ASSERT_EQ(e.plan.size(), 1);
    EXPECT_FALSE(e.plan[0].hours.has_value());
    EXPECT_FALSE(e.plan[0].plan.has_value());
}

TEST(ResultsText, UnreadableValuesStopWithAnErrorKeepingWhatCameBefore)
{
    struct Case {
        const char* name;
        Record bad;
    };
    const Case cases[] = {
        {"assessment out of range", Record{"2", {}, "3", {}}},
        {"assessment not a number", Record{"2", {}, "abc", {}}},
        {"assessment missing", Record{"2", {}, "", {}}},
        {"hours not a number", Record{"2", {}, "-1", {Topic{"1", "Т", "много", "", "", "", ""}}}},
        {"topic id not a number", Record{"2", {}, "-1", {Topic{"x", "Т", "", "", "", "", ""}}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const QByteArray xml = teacherXml(
            {Interview{"d", {Record{"1", {}, "0", {Topic{"1", "Первая", "4", "", "", "", ""}}}, k.bad}}});
        const TeacherFile file = TeacherFile::fromDocument(xml::Document::parse(xml, "t"));
        QTextDocument doc;
        PlanTable plan;
        EXPECT_THROW(results::composeInterview(file, 1, doc, plan, WindowText), DataError);
        EXPECT_TRUE(doc.toPlainText().startsWith(QStringLiteral("Общие компетенции\n1.1 Планирование:")));
        ASSERT_GE(plan.rowCount(), 1);
        EXPECT_EQ(plan.record(0).name, QStringLiteral("Первая"));
    }
}

TEST(ResultsText, InterviewBeyondTheLastFailsAfterEmptyingTheView)
{
    const TeacherFile file = TeacherFile::fromDocument(xml::Document::parse(teacherXml(twoInterviews()), "t"));
    QTextDocument doc(QStringLiteral("старый текст"));
    PlanTable plan;
    plan.append(PlanRecord{});
    EXPECT_THROW(results::composeInterview(file, 3, doc, plan, WindowText), DataError);
    EXPECT_TRUE(doc.isEmpty());
    EXPECT_EQ(plan.rowCount(), 0);
}

class ResultsSave : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = folder.file(QStringLiteral("Петрова_А_С.xml"));
        folder.write(QStringLiteral("Петрова_А_С.xml"), teacherXml(twoInterviews()));
    }
    void TearDown() override { setWriteFaultForTests(QString()); }

    TempFolder folder;
    QString path;
    QTextDocument doc;
    PlanTable plan;
    results::ResultsSession session{doc, plan};
};

TEST_F(ResultsSave, WritesEditsBackIntoTheShownInterviewOnly)
{
    ASSERT_TRUE(session.LoadInfo3(path, 2));
    EXPECT_EQ(session.shownId(), 2);
    EXPECT_EQ(session.shownFile(), path);
    plan.setData(plan.index(1, PlanTable::ColHours), 40);
    plan.setData(plan.index(1, PlanTable::ColEduForm), QStringLiteral("100"));
    plan.setData(plan.index(1, PlanTable::ColComments), QString(150, u'к'));
    plan.setData(plan.index(2, PlanTable::ColPlan), QVariant());
    plan.setData(plan.index(0, PlanTable::ColName), QStringLiteral("Целеполагание <и> & задачи"));
    const QList<TopicValues> firstBefore = readTopics(path, 1, 1);

    ASSERT_TRUE(session.SaveInfo3());

    const QList<TopicValues> block1 = readTopics(path, 2, 1);
    ASSERT_EQ(block1.size(), 2);
    EXPECT_EQ(block1[0].name, QStringLiteral("Целеполагание <и> & задачи"));
    EXPECT_EQ(block1[1].hours, QStringLiteral("40"));
    EXPECT_EQ(block1[1].edu, QStringLiteral("100"));
    EXPECT_EQ(block1[1].comments, QString(100, u'к'));
    EXPECT_EQ(block1[1].rez, QStringLiteral("11"));
    const QList<TopicValues> block3 = readTopics(path, 2, 3);
    EXPECT_EQ(block3[0].year, QString());
    EXPECT_EQ(block3[0].hours, QStringLiteral("72"));

    const QList<TopicValues> firstAfter = readTopics(path, 1, 1);
    ASSERT_EQ(firstAfter.size(), 1);
    EXPECT_EQ(firstAfter[0].name, firstBefore[0].name);
    EXPECT_EQ(firstAfter[0].comments, QStringLiteral("Первое"));

    // What was saved reads back the same.
    ASSERT_TRUE(session.LoadInfo3(path, 2));
    EXPECT_EQ(plan.record(1).comments, QString(100, u'к'));
    EXPECT_EQ(plan.record(1).hours, 40);
}

TEST_F(ResultsSave, TopicsSharingAnIdAllTakeTheValuesOfTheLaterRecord)
{
    folder.write(QStringLiteral("Петрова_А_С.xml"),
                 teacherXml({Interview{"d",
                                       {Record{"1", {}, "-1",
                                               {Topic{"4", "Первая", "8", "", "", "2025", "a"},
                                                Topic{"4", "Вторая", "12", "", "", "2026", "b"}}}}}}));
    ASSERT_TRUE(session.LoadInfo3(path, 1));
    ASSERT_EQ(plan.rowCount(), 2);
    plan.setData(plan.index(0, PlanTable::ColComments), QStringLiteral("первая правка"));
    ASSERT_TRUE(session.SaveInfo3());
    const QList<TopicValues> topics = readTopics(path, 1, 1);
    ASSERT_EQ(topics.size(), 2);
    for (const TopicValues& t : topics) {
        EXPECT_EQ(t.name, QStringLiteral("Вторая"));
        EXPECT_EQ(t.hours, QStringLiteral("12"));
        EXPECT_EQ(t.comments, QStringLiteral("b"));
    }
}

TEST_F(ResultsSave, MissingChildrenOfATopicAreCreatedAtItsEnd)
{
    QByteArray xml = teacherXml({Interview{"d", {Record{"1", {}, "-1", {Topic{"1", "Т", "4", "", "", "", ""}}}}}});
    xml.replace("<hours>4</hours>", "");
    xml.replace("<comments></comments>", "");
    folder.write(QStringLiteral("Петрова_А_С.xml"), xml);
    ASSERT_TRUE(session.LoadInfo3(path, 1));
    plan.setData(plan.index(0, PlanTable::ColHours), 8);
    ASSERT_TRUE(session.SaveInfo3());
    const QList<TopicValues> topics = readTopics(path, 1, 1);
    EXPECT_EQ(topics[0].childOrder,
              (QStringList{"name", "edu_forms", "rez_forms", "plan_year", "hours", "comments"}));
    EXPECT_EQ(topics[0].hours, QStringLiteral("8"));
}

TEST_F(ResultsSave, MissingFileAndFailedWriteAreReported)
{
    ASSERT_TRUE(session.LoadInfo3(path, 2));
    plan.setData(plan.index(0, PlanTable::ColHours), 4);
    const QByteArray before = folder.read(QStringLiteral("Петрова_А_С.xml"));
    {
        ScriptedMessages messages;
        setWriteFaultForTests(QStringLiteral("Диск переполнен"));
        EXPECT_FALSE(session.SaveInfo3());
        setWriteFaultForTests(QString());
        ASSERT_EQ(messages.count(), 1);
        EXPECT_EQ(messages.shown()[0].kind, MsgKind::Warning);
        EXPECT_EQ(messages.shown()[0].text,
                  QStringLiteral("Возникли ошибки при сохранении файла педагога!\r\nДиск переполнен"));
        EXPECT_EQ(folder.read(QStringLiteral("Петрова_А_С.xml")), before);
        EXPECT_EQ(plan.record(0).hours, 4); // the table keeps the edits
    }
    {
        ScriptedMessages messages;
        QFile::remove(path);
        EXPECT_FALSE(session.SaveInfo3());
        EXPECT_EQ(messages.texts(), QStringList{"Не удалось найти файл педагога!"});
        EXPECT_FALSE(QFile::exists(path));
    }
}

TEST_F(ResultsSave, LoadingNothingOrAMissingFileKeepsTheShownInterview)
{
    ASSERT_TRUE(session.LoadInfo3(path, 2));
    ScriptedMessages messages;
    EXPECT_FALSE(session.LoadInfo3(path, 0));
    EXPECT_EQ(messages.count(), 0);
    EXPECT_FALSE(session.LoadInfo3(folder.file(QStringLiteral("нет.xml")), 1));
    EXPECT_EQ(messages.texts(), QStringList{"Не удалось найти файл педагога!"});
    EXPECT_EQ(session.shownId(), 2);
    EXPECT_EQ(session.shownFile(), path);
    EXPECT_EQ(plan.rowCount(), 3);

    session.clear();
    EXPECT_EQ(session.shownId(), 0);
    EXPECT_TRUE(doc.isEmpty());
    EXPECT_FALSE(session.SaveInfo3()); // nothing shown, nothing written
    EXPECT_EQ(messages.count(), 1);
}
