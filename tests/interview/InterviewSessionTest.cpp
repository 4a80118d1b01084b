#include "fixtures/InterviewFixture.h"
#include "support/TestSupport.h"

#include "data/AtomicFile.h"
#include "data/DataError.h"
#include "data/TeacherFile.h"
#include "data/TextDecoding.h"
#include "interview/InterviewSession.h"
#include "shell/AppState.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace limentor;
using namespace limentor::test;

namespace {

const QString MissingFile = QStringLiteral("Не удалось найти файл педагога!");
const QString EarlyFinish = QStringLiteral("Вы ответили не на все блоки методики.\r\nУверены, что хотите закончить?");

class InterviewSessionTest : public ::testing::Test {
public:
    void open(int blocks = 5)
    {
        path = writeFixtureTeacherFile(dir.file(QStringLiteral("Иванова И.И..xml")), blocks);
        state.programFolder = dir.path();
        state.currentTeacherFile = path;
        state.currentResultId = 1;
        session = std::make_unique<InterviewSession>(state);
        session->setClock([] { return QDate(2030, 12, 31); });
    }

    IndicatorTableModel& table() { return *session->dt_table(); }
    TopicTableModel& tema() { return *session->dt_tema(); }

    // The user's edits, as the grids make them.
    void tick(int row, bool on = true)
    {
        table().setData(table().index(row, IndicatorTableModel::ColCb), on ? Qt::Checked : Qt::Unchecked,
                        Qt::CheckStateRole);
    }
    void choose(int row, bool on = true)
    {
        tema().setData(tema().index(row, TopicTableModel::ColCb), on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    }
    void reword(int row, const QString& text)
    {
        tema().setData(tema().index(row, TopicTableModel::ColTema), text, Qt::EditRole);
    }
    QList<bool> ticks() const
    {
        QList<bool> r;
        for (const auto& row : session->dt_table()->rows())
            r.append(row.cb);
        return r;
    }
    QList<bool> chosen() const
    {
        QList<bool> r;
        for (const auto& row : session->dt_tema()->rows())
            r.append(row.cb);
        return r;
    }
    QByteArray fileBytes() const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    TempFolder dir;
    AppState state;
    ScriptedMessages messages;
    std::unique_ptr<InterviewSession> session;
    QString path;
};

TEST_F(InterviewSessionTest, LoadsTheBlockWithItsRowsHeadingsAndNothingMarked)
{
    open();
    session->EnterInterview(3);

    EXPECT_EQ(session->currentBlockId(), 3);
    EXPECT_EQ(session->blockCount(), 5);
    EXPECT_EQ(session->mainBlockHeading(), fixtureMainBlock(3));
    EXPECT_EQ(session->blockHeading(), fixtureLabel(3));
    EXPECT_EQ(session->jumpIndex(), 2);

    ASSERT_EQ(table().rowCount(), 3);
    const auto& rows = table().rows();
    EXPECT_EQ(rows[0], (IndicatorTableModel::Row{5, false, fixtureIndicator(3, 5), 1}));
    EXPECT_EQ(rows[1], (IndicatorTableModel::Row{7, false, fixtureIndicator(3, 7), 1}));
    EXPECT_EQ(rows[2], (IndicatorTableModel::Row{9, false, fixtureIndicator(3, 9), 0}));
    ASSERT_EQ(tema().rowCount(), 2);
    // hours " 12 ч" is read leniently; a topic without "active" is inactive.
    EXPECT_EQ(tema().rows()[0], (TopicTableModel::Row{3, false, fixtureTopic(3, 3), 36, 1}));
    EXPECT_EQ(tema().rows()[1], (TopicTableModel::Row{4, false, fixtureTopic(3, 4), 12, 0}));

    EXPECT_EQ(session->assessment(), -1);
    EXPECT_FALSE(session->topicAreaShown());
    EXPECT_FALSE(session->blockChanged()) << "loading is not an edit";
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(InterviewSessionTest, UntouchedBlockAppendsAnEmptyRecordOnceAndLaterLeavesItAlone)
{
    open();
    session->EnterInterview(1);
    session->step(+1);

    const RecordSnapshot first = readRecord(path, 1, 1);
    ASSERT_TRUE(first.exists);
    EXPECT_EQ(first.position, 1);
    EXPECT_EQ(first.childOrder, (QStringList{"result_questions", "result_index", "result_temas"}));
    EXPECT_TRUE(first.questionIds.isEmpty());
    EXPECT_EQ(first.index, "-1");
    EXPECT_TRUE(first.topics.isEmpty());

    // A block with a record of its own, left again without a change.
    tick(1);
    session->chooseAssessment(1);
    choose(0);
    session->step(-1);
    const QByteArray before = fileBytes();
    session->step(+1);
    EXPECT_EQ(fileBytes(), before) << "an existing record is not rewritten without an edit";
    session->step(+1);
    EXPECT_EQ(readRecord(path, 1, 2).questionIds, QStringList{"7"});
    EXPECT_EQ(recordCount(path, 1), 2);
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(InterviewSessionTest, MarksAssessmentAndTopicMakeARecordInIndicatorOrder)
{
    open();
    session->EnterInterview(1);
    tick(2); // ticked out of order: the record follows the indicators' order
    tick(0);
    session->chooseAssessment(2);
    EXPECT_TRUE(session->topicAreaShown());
    choose(0);
    session->step(+1);

    const RecordSnapshot r = readRecord(path, 1, 1);
    EXPECT_EQ(r.childOrder, (QStringList{"result_index", "result_questions", "result_temas"}));
    EXPECT_EQ(r.questionIds, (QStringList{"5", "9"}));
    EXPECT_EQ(r.index, "2");
    ASSERT_EQ(r.topics.size(), 1);
    const TopicSnapshot& t = r.topics[0];
    EXPECT_EQ(t.id, "3");
    EXPECT_EQ(t.childOrder, (QStringList{"name", "hours", "edu_forms", "rez_forms", "plan_year", "comments"}));
    EXPECT_EQ(t.name, fixtureTopic(1, 3));
    EXPECT_EQ(t.hours, "36");
    EXPECT_EQ(t.planYear, "2031") << "the calendar year after the system date";
    EXPECT_EQ(t.eduForms, "");
    EXPECT_EQ(t.rezForms, "");
    EXPECT_EQ(t.comments, "");
    EXPECT_FALSE(session->blockChanged());

    // Shown again as saved.
    session->step(-1);
    EXPECT_EQ(ticks(), (QList<bool>{true, false, true}));
    EXPECT_EQ(session->assessment(), 2);
    EXPECT_EQ(chosen(), (QList<bool>{true, false}));
    EXPECT_FALSE(session->blockChanged());
}

TEST_F(InterviewSessionTest, BetterAssessmentHidesTheTopicsButKeepsThemChosen)
{
    open();
    session->EnterInterview(1);
    QList<int> changes;
    QObject::connect(session.get(), &InterviewSession::assessmentChanged, [&](int p) { changes.append(p); });
    session->chooseAssessment(2);
    choose(1);
    session->chooseAssessment(0);
    EXPECT_EQ(changes, (QList<int>{2, 0}));
    EXPECT_FALSE(session->topicAreaShown());
    EXPECT_EQ(chosen(), (QList<bool>{false, true}));

    session->step(+1);
    const RecordSnapshot r = readRecord(path, 1, 1);
    EXPECT_EQ(r.index, "0");
    ASSERT_EQ(r.topics.size(), 1);
    EXPECT_EQ(r.topics[0].id, "4");
    EXPECT_EQ(r.topics[0].hours, "12");
}

TEST_F(InterviewSessionTest, RewordedChosenTopicIsSavedAndShownAgain)
{
    open();
    session->EnterInterview(1);
    session->chooseAssessment(1);
    choose(0);
    reword(0, QStringLiteral("Тема для этого педагога"));
    reword(1, QStringLiteral("Не выбранная тема, изменённая"));
    reword(1, QString(1500, u'я')); // longer than a wording may be
    EXPECT_EQ(tema().rows()[1].tema.size(), MaxInterviewText);
    session->step(+1);

    const RecordSnapshot r = readRecord(path, 1, 1);
    ASSERT_EQ(r.topics.size(), 1);
    EXPECT_EQ(r.topics[0].name, QStringLiteral("Тема для этого педагога"));

    session->step(-1);
    EXPECT_EQ(tema().rows()[0].tema, QStringLiteral("Тема для этого педагога"));
    EXPECT_EQ(tema().rows()[1].tema, fixtureTopic(1, 4)) << "a topic not chosen keeps the template's wording";
}

TEST_F(InterviewSessionTest, EditingARecordResetsThePlanDetailsOfThatBlockOnly)
{
    open();
    session->EnterInterview(1);
    session->chooseAssessment(2);
    choose(0);
    session->step(+1);
    session->chooseAssessment(2);
    choose(0);
    session->step(+1);

    // The results page filled in the plan of both blocks.
    {
        TeacherFile f = TeacherFile::load(path);
        for (int block : {1, 2}) {
            xml::Node t = TeacherFile::topicRecord(TeacherFile::blockRecordAt(f.interviewAt(1), block), 3);
            t.setChildText("hours", "72");
            t.setChildText("edu_forms", "10");
            t.setChildText("comments", "план");
        }
        ASSERT_TRUE(f.save(path).isEmpty());
    }
    session->jump(0);
    tick(0);
    session->step(+1); // block 1 rewritten
    session->step(+1); // block 2 left untouched

    const TopicSnapshot reset = readRecord(path, 1, 1).topics.value(0);
    EXPECT_EQ(reset.hours, "36");
    EXPECT_EQ(reset.eduForms, "");
    EXPECT_EQ(reset.comments, "");
    const TopicSnapshot kept = readRecord(path, 1, 2).topics.value(0);
    EXPECT_EQ(kept.hours, "72");
    EXPECT_EQ(kept.eduForms, "10");
    EXPECT_EQ(kept.comments, "план");
}

TEST_F(InterviewSessionTest, ContinuingFillsTheJumpListUpToTheBlockAndEnteringAgainStartsAfresh)
{
    open(7);
    {
        TeacherFile f = TeacherFile::load(path);
        for (int k = 1; k <= 5; ++k)
            TeacherFile::appendBlockRecord(f.interviewAt(1), k);
        ASSERT_TRUE(f.save(path).isEmpty());
    }
    session->EnterInterview(5);
    QStringList expected;
    for (int k = 1; k <= 5; ++k)
        expected.append(fixtureLabel(k));
    EXPECT_EQ(session->jumpList(), expected);
    EXPECT_EQ(session->jumpIndex(), 4);

    session->EnterInterview(2);
    EXPECT_EQ(session->jumpList(), (QStringList{fixtureLabel(1), fixtureLabel(2)}));
    EXPECT_EQ(session->jumpIndex(), 1);
}

TEST_F(InterviewSessionTest, BackAndNextAreDisabledAtTheEnds)
{
    struct Case {
        int blocks, block;
        bool back, next;
    };
    for (const Case& c : {Case{5, 1, false, true}, Case{5, 3, true, true}, Case{5, 5, true, false},
                          Case{1, 1, false, false}}) {
        open(c.blocks);
        session->EnterInterview(c.block);
        EXPECT_EQ(session->backEnabled(), c.back) << c.blocks << " blocks, block " << c.block;
        EXPECT_EQ(session->nextEnabled(), c.next) << c.blocks << " blocks, block " << c.block;
    }
}

TEST_F(InterviewSessionTest, FinishingWithEveryBlockReachedMarksTheInterviewComplete)
{
    open(3);
    session->EnterInterview(1);
    for (int k = 1; k <= 3; ++k) {
        session->chooseAssessment(k % 3);
        if (k < 3)
            session->step(+1);
    }
    session->jump(0); // back to the start: every block was still reached
    EXPECT_EQ(session->finish(), InterviewSession::FinishOutcome::ToResults);
    EXPECT_EQ(endIs(path, 1), "1");
    EXPECT_EQ(messages.count(), 0);
    EXPECT_EQ(recordCount(path, 1), 3);
}

TEST_F(InterviewSessionTest, FinishingEarlyAsksAndOnlyYesLeaves)
{
    open(3);
    session->EnterInterview(1);
    session->chooseAssessment(0);
    session->step(+1);
    tick(0);
    session->chooseAssessment(1);

    messages.answer(Answer::No);
    EXPECT_EQ(session->finish(), InterviewSession::FinishOutcome::Stay);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.shown()[0].text, EarlyFinish);
    EXPECT_EQ(messages.shown()[0].kind, MsgKind::Confirmation);
    EXPECT_EQ(messages.shown()[0].buttons, Buttons::YesNo);
    EXPECT_EQ(session->currentBlockId(), 2);
    EXPECT_EQ(readRecord(path, 1, 2).questionIds, QStringList{"5"}) << "the block was saved before the question";
    EXPECT_EQ(endIs(path, 1), "0");

    messages.answer(Answer::Yes);
    EXPECT_EQ(session->finish(), InterviewSession::FinishOutcome::ToResults);
    EXPECT_EQ(messages.count(), 2);
    EXPECT_EQ(endIs(path, 1), "0");
}

TEST_F(InterviewSessionTest, FinishingAnInterviewThatIsNotInTheFileAsksNothing)
{
    open(3);
    session->EnterInterview(1);
    {
        TeacherFile f = TeacherFile::load(path);
        f.interviewAt(1).setAttr("id", "01"); // found by position, not by id text
        ASSERT_TRUE(f.save(path).isEmpty());
    }
    EXPECT_EQ(session->finish(), InterviewSession::FinishOutcome::ToResults);
    EXPECT_EQ(messages.count(), 0);
    EXPECT_EQ(endIs(path, 1), "0");
}

// The one question before an incomplete finish: the blocks left without an
// assessment one a line, a long label cut, a long list cut after ten.
TEST(FinishQuestion, NamesTheUnassessedBlocksOneALine)
{
    const QString longLabel = QStringLiteral("7. ") + QStringLiteral("Очень длинное название компетенции ").repeated(6);
    QStringList many;
    for (int k = 1; k <= 14; ++k)
        many.append(k == 2 ? longLabel : fixtureLabel(k));
    const QString text = finishQuestion(true, many);
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 13);
    EXPECT_EQ(lines.first(), QStringLiteral("Не выбрана оценка педагога в блоках:"));
    EXPECT_EQ(lines[1], QStringLiteral("– 1. Компетенция 1"));
    EXPECT_TRUE(lines[2].endsWith(QChar(0x2026)));
    EXPECT_LE(lines[2].size(), 82);
    EXPECT_EQ(lines[10], QStringLiteral("– 10. Компетенция 10"));
    EXPECT_EQ(lines[11], QStringLiteral("…и ещё 4"));
    EXPECT_EQ(lines.last(), QStringLiteral("Уверены, что хотите закончить?"));

    EXPECT_EQ(finishQuestion(false, {}), EarlyFinish);
    EXPECT_EQ(finishQuestion(false, {fixtureLabel(2)}),
              QStringLiteral("Вы ответили не на все блоки методики.\r\nНе выбрана оценка педагога в блоках:\r\n"
                             "– 2. Компетенция 2\r\nУверены, что хотите закончить?"));
}

// Finishing early saves the block, asks, and then writes the interview
// again. The disk fills up while the question is open: that second save
// fails, the warning is shown and the page stays; the next try finishes.
TEST_F(InterviewSessionTest, FinishingWhoseSecondSaveFailsStays)
{
    open(3);
    session->EnterInterview(1);
    tick(1);
    session->chooseAssessment(0);
    QStringList shown;
    bool diskFull = true;
    const MessageHandler previous = setMessageHandler([&](const Message& m) {
        shown.append(m.text);
        if (m.text == EarlyFinish && diskFull)
            setWriteFaultForTests(QStringLiteral("Диск переполнен"));
        return m.buttons == Buttons::YesNo ? Answer::Yes : Answer::Ok;
    });
    EXPECT_EQ(session->finish(), InterviewSession::FinishOutcome::Stay);
    setWriteFaultForTests(QString());
    diskFull = false;
    EXPECT_EQ(shown, (QStringList{EarlyFinish,
                                  QStringLiteral("Возникли ошибки при сохранении файла педагога!\r\nДиск переполнен")}));
    EXPECT_EQ(readRecord(path, 1, 1).questionIds, QStringList{"7"}) << "the first save went through";

    shown.clear();
    EXPECT_EQ(session->finish(), InterviewSession::FinishOutcome::ToResults);
    EXPECT_EQ(shown, QStringList{EarlyFinish});
    setMessageHandler(previous);
}

TEST_F(InterviewSessionTest, JumpBackThenNextShowsTheSavedMarks)
{
    open(6);
    session->EnterInterview(1);
    for (int k = 1; k < 5; ++k) {
        tick(k % 3);
        session->chooseAssessment(k % 3);
        session->step(+1);
    }
    ASSERT_EQ(session->currentBlockId(), 5);
    session->jump(1);
    EXPECT_EQ(session->currentBlockId(), 2);
    EXPECT_EQ(ticks(), (QList<bool>{false, false, true}));
    session->step(+1);
    EXPECT_EQ(session->currentBlockId(), 3);
    EXPECT_EQ(session->blockHeading(), fixtureLabel(3));
    EXPECT_EQ(ticks(), (QList<bool>{true, false, false}));
    EXPECT_EQ(session->assessment(), 0);
    EXPECT_EQ(session->jumpList().size(), 5);
    EXPECT_EQ(session->jumpIndex(), 2);
    EXPECT_EQ(recordCount(path, 1), 5);
}

TEST_F(InterviewSessionTest, InactiveRowsCanBeMarkedAndChosen)
{
    open();
    session->EnterInterview(1);
    EXPECT_TRUE(table().data(table().index(2, IndicatorTableModel::ColQues), InactiveRole).toBool());
    EXPECT_FALSE(table().data(table().index(0, IndicatorTableModel::ColQues), InactiveRole).toBool());
    EXPECT_TRUE(table().flags(table().index(2, IndicatorTableModel::ColCb)) & Qt::ItemIsUserCheckable);
    tick(2);
    session->chooseAssessment(1);
    choose(1);
    session->step(+1);
    const RecordSnapshot r = readRecord(path, 1, 1);
    EXPECT_EQ(r.questionIds, QStringList{"9"});
    ASSERT_EQ(r.topics.size(), 1);
    EXPECT_EQ(r.topics[0].id, "4");
}

TEST_F(InterviewSessionTest, EditsSetTheBlockChangedFlag)
{
    open();
    struct Case {
        const char* what;
        std::function<void(InterviewSessionTest&)> edit;
    };
    const Case cases[] = {
        {"ticking an indicator", [](InterviewSessionTest& t) { t.tick(0); }},
        {"clearing an indicator", [](InterviewSessionTest& t) { t.tick(0, false); }},
        {"choosing a topic", [](InterviewSessionTest& t) { t.choose(1); }},
        {"typing a wording", [](InterviewSessionTest& t) { t.reword(0, "x"); }},
        {"choosing an assessment", [](InterviewSessionTest& t) { t.session->chooseAssessment(0); }},
        {"opening an editor", [](InterviewSessionTest& t) { t.session->beginEdit(); }},
    };
    for (const Case& c : cases) {
        session->EnterInterview(1);
        session->SaveInfo2();
        ASSERT_FALSE(session->blockChanged());
        c.edit(*this);
        EXPECT_TRUE(session->blockChanged()) << c.what;
        session->SaveInfo2();
        EXPECT_FALSE(session->blockChanged()) << c.what;
    }
}

TEST_F(InterviewSessionTest, CommitHookRunsBeforeTheRecordIsWritten)
{
    open();
    session->EnterInterview(1);
    // The grid's editor still holds a wording that the user is typing.
    session->setCommitHook([this] { reword(0, QStringLiteral("Набранная тема")); });
    session->chooseAssessment(2);
    choose(0);
    session->step(+1);
    EXPECT_EQ(readRecord(path, 1, 1).topics.value(0).name, QStringLiteral("Набранная тема"));
}

TEST_F(InterviewSessionTest, MissingTeacherFileKeepsTheBlockOnDisplay)
{
    open();
    session->EnterInterview(1);
    session->step(+1);
    tick(0);
    QStringList hooks;
    session->setMoveHooks([&] { hooks << "begin"; }, [&] { hooks << "end"; });
    ASSERT_TRUE(QFile::rename(path, path + ".away"));

    session->step(+1);
    EXPECT_EQ(messages.texts(), (QStringList{MissingFile, MissingFile})) << "the save and the load both report it";
    EXPECT_EQ(messages.shown()[0].kind, MsgKind::Error);
    EXPECT_EQ(hooks, (QStringList{"begin", "end"}));
    EXPECT_EQ(session->blockHeading(), fixtureLabel(2));
    EXPECT_EQ(session->currentBlockId(), 2) << "the current block stays the one on display";
    EXPECT_EQ(session->jumpIndex(), 1);
    EXPECT_TRUE(session->blockChanged()) << "the unsaved edit is still pending";

    messages.clear();
    EXPECT_EQ(session->finish(), InterviewSession::FinishOutcome::Stay);
    EXPECT_EQ(messages.texts(), (QStringList{MissingFile, MissingFile}));

    // Once the file is back, the pending edit goes into block 2's record.
    ASSERT_TRUE(QFile::rename(path + ".away", path));
    session->step(+1);
    EXPECT_EQ(readRecord(path, 1, 2).questionIds, QStringList{"5"});
    EXPECT_EQ(recordCount(path, 1), 2);
    EXPECT_EQ(session->currentBlockId(), 3);
}

// A file damaged by an earlier failed save lacks the records of blocks that
// were left: saving fills them in at their places, so that the k-th record
// is block k's again, and the records present keep their data.
TEST_F(InterviewSessionTest, MissingEarlierRecordsAreFilledInAtTheirPlaces)
{
    struct Case {
        const char* name;
        QList<int> present; // ids of the records in the file, in order
        int saved;          // the block on display when saving
    };
    const Case cases[] = {
        {"a block left out in the middle", {1, 3}, 2},
        {"the block before the one on display", {1}, 3},
        {"several, and the one on display already there", {2, 4}, 4},
        {"all before the first", {}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        {
            TeacherFile f = TeacherFile::load(path);
            for (int id : c.present)
                TeacherFile::appendBlockRecord(f.interviewAt(1), id).setChildText("result_index", decimal(id % 3));
            ASSERT_TRUE(f.save(path).isEmpty());
        }
        session->EnterInterview(c.saved);
        tick(0);
        session->step(-1);
        EXPECT_EQ(messages.count(), 0) << messages.texts().join(u'|').toStdString();

        const int count = std::max<int>(c.saved, c.present.isEmpty() ? 0 : *std::max_element(c.present.begin(), c.present.end()));
        EXPECT_EQ(recordCount(path, 1), count);
        for (int k = 1; k <= count; ++k) {
            const RecordSnapshot r = readRecord(path, 1, k);
            EXPECT_EQ(r.position, k) << "block " << k;
            if (k == c.saved)
                EXPECT_EQ(r.questionIds, QStringList{"5"});
            else if (c.present.contains(k))
                EXPECT_EQ(r.index, decimal(k % 3)) << "block " << k << " keeps its data";
            else
                EXPECT_EQ(r.index, "-1") << "block " << k << " gets an empty record";
        }
        EXPECT_EQ(session->currentBlockId(), c.saved - 1);
    }
}

TEST_F(InterviewSessionTest, RecordOutOfPlaceIsNotOverwrittenWithAnotherBlocksData)
{
    open();
    {
        // Damaged beyond repair: the records of blocks 1 and 2 in swapped places.
        TeacherFile f = TeacherFile::load(path);
        TeacherFile::appendBlockRecord(f.interviewAt(1), 2).setChildText("result_index", "1");
        TeacherFile::appendBlockRecord(f.interviewAt(1), 1);
        ASSERT_TRUE(f.save(path).isEmpty());
    }
    const QByteArray before = fileBytes();
    session->EnterInterview(1);
    tick(0);
    EXPECT_THROW(session->SaveInfo2(), DataError);
    EXPECT_EQ(fileBytes(), before);
}

TEST_F(InterviewSessionTest, SaveBeforeAnyLoadReportsTheMissingFile)
{
    open();
    session->SaveInfo2();
    EXPECT_EQ(messages.texts(), QStringList{MissingFile});
    EXPECT_EQ(recordCount(path, 1), 0);

    messages.clear();
    state.currentBlockId = 0; // no block on display: nothing to do
    session->SaveInfo2();
    EXPECT_EQ(messages.count(), 0);
}

// A block whose save fails stays on display with its edits, whichever way
// the user tried to leave it; the next try writes it.
TEST_F(InterviewSessionTest, FailedSaveKeepsTheBlockAndItsEditsForAnotherTry)
{
    const QString warning = QStringLiteral("Возникли ошибки при сохранении файла педагога!\r\nДиск переполнен");
    enum class Leave { Next, Back, Jump, Finish };
    for (Leave leave : {Leave::Next, Leave::Back, Leave::Jump, Leave::Finish}) {
        SCOPED_TRACE(int(leave));
        open(3);
        session->EnterInterview(1);
        session->chooseAssessment(0);
        session->step(+1);
        session->step(+1);
        session->chooseAssessment(0);
        session->jump(1); // on block 2 with blocks 1 to 3 reached
        tick(0);
        session->chooseAssessment(2);
        choose(1);
        const QByteArray before = fileBytes();
        messages.clear();
        int moves = 0;
        session->setMoveHooks([&] { ++moves; }, [] {});

        const auto tryToLeave = [&](InterviewSession::FinishOutcome finishing) {
            switch (leave) {
            case Leave::Next: session->step(+1); return;
            case Leave::Back: session->step(-1); return;
            case Leave::Jump: session->jump(0); return;
            case Leave::Finish: EXPECT_EQ(session->finish(), finishing); return;
            }
        };
        setWriteFaultForTests(QStringLiteral("Диск переполнен"));
        tryToLeave(InterviewSession::FinishOutcome::Stay);
        setWriteFaultForTests(QString());

        EXPECT_EQ(messages.texts(), QStringList{warning});
        EXPECT_EQ(messages.shown()[0].kind, MsgKind::Warning);
        EXPECT_EQ(fileBytes(), before);
        EXPECT_EQ(moves, 0) << "no other block was loaded";
        EXPECT_EQ(session->currentBlockId(), 2);
        EXPECT_EQ(session->jumpIndex(), 1);
        EXPECT_EQ(session->blockHeading(), fixtureLabel(2));
        EXPECT_TRUE(session->blockChanged()) << "the edits are still to be saved";
        EXPECT_EQ(ticks(), (QList<bool>{true, false, false}));
        EXPECT_EQ(session->assessment(), 2);
        EXPECT_EQ(chosen(), (QList<bool>{false, true}));

        messages.clear();
        tryToLeave(InterviewSession::FinishOutcome::ToResults);
        EXPECT_EQ(messages.count(), 0) << messages.texts().join(u'|').toStdString();
        const RecordSnapshot r = readRecord(path, 1, 2);
        EXPECT_EQ(r.position, 2);
        EXPECT_EQ(r.questionIds, QStringList{"5"});
        EXPECT_EQ(r.index, "2");
        ASSERT_EQ(r.topics.size(), 1);
        EXPECT_EQ(r.topics[0].id, "4");
        EXPECT_EQ(recordCount(path, 1), 3);
        EXPECT_FALSE(session->blockChanged());
        EXPECT_EQ(endIs(path, 1), leave == Leave::Finish ? "1" : "0");
    }
}

TEST_F(InterviewSessionTest, DamagedAssessmentStopsTheLoadAndStillEndsTheMove)
{
    struct Case {
        const char* index;
        bool fails;
    };
    for (const Case& c : {Case{"x", true}, Case{"", true}, Case{"3", true}, Case{"-2", true}, Case{"1", false}}) {
        open();
        {
            TeacherFile f = TeacherFile::load(path);
            for (int k = 1; k <= 2; ++k) {
                xml::Node record = TeacherFile::appendBlockRecord(f.interviewAt(1), k);
                record.child("result_questions").appendChild("result_question").setAttr("id", "7");
                record.child("result_temas").appendChild("result_tema").setAttr("id", "3");
            }
            TeacherFile::blockRecordAt(f.interviewAt(1), 2).setChildText("result_index", c.index);
            ASSERT_TRUE(f.save(path).isEmpty());
        }
        session->EnterInterview(1);
        int ended = 0;
        session->setMoveHooks([] {}, [&] { ++ended; });
        if (c.fails) {
            EXPECT_THROW(session->step(+1), DataError) << c.index;
            EXPECT_EQ(session->currentBlockId(), 2) << "the new block is on display";
            EXPECT_EQ(ticks(), (QList<bool>{false, true, false})) << "marks before the failure stay";
            EXPECT_EQ(chosen(), (QList<bool>{false, false})) << "topics after the failure are not restored";
        } else {
            session->step(+1);
            EXPECT_EQ(chosen(), (QList<bool>{true, false}));
        }
        EXPECT_EQ(ended, 1) << c.index;
    }
}

TEST_F(InterviewSessionTest, BrokenCurrentResultFailsTheSaveAndTheBlockStays)
{
    open();
    session->EnterInterview(1);
    state.currentResultId = 2; // no such interview
    tick(0);
    EXPECT_THROW(session->step(+1), DataError);
    EXPECT_EQ(session->currentBlockId(), 1);
    EXPECT_TRUE(session->blockChanged());
}

} // namespace

// A block change writes only the interview's records anew and keeps the rest
// of the file's bytes from the save before; the file must still be exactly
// what a whole save of its content gives, in the file's own encoding and
// line ends, through appends, rewrites, moves back and jumps.
TEST_F(InterviewSessionTest, EverySaveWritesWhatAWholeSaveWould)
{
    struct Form {
        const char* what;
        QByteArray (*encode)(const QByteArray& utf8);
    };
    const Form forms[] = {
        {"UTF-8", [](const QByteArray& b) { return b; }},
        {"windows-1251, CR LF",
         [](const QByteArray& b) {
             QString text = QString::fromUtf8(b);
             text.replace(QStringLiteral("encoding=\"UTF-8\""), QStringLiteral("encoding=\"windows-1251\""));
             text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
             return encodeWindows1251(text);
         }},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.what);
        open();
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QByteArray converted = form.encode(f.readAll());
            f.close();
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(f.write(converted), converted.size());
        }
        const auto wholeSave = [&] { return TeacherFile::load(path).document().serialize(); };

        session->EnterInterview(1);
        tick(1);
        session->chooseAssessment(1);
        choose(0);
        reword(0, QStringLiteral("Тема & <урок> \"в кавычках\", Zoë 😀"));
        session->step(+1);
        EXPECT_EQ(fileBytes(), wholeSave());
        session->step(+1);
        EXPECT_EQ(fileBytes(), wholeSave());
        session->step(-1);
        tick(0);
        session->chooseAssessment(2);
        session->step(+1);
        EXPECT_EQ(fileBytes(), wholeSave());
        session->chooseAssessment(0);
        session->jump(0);
        EXPECT_EQ(fileBytes(), wholeSave());
        EXPECT_EQ(tema().row(0).tema, QStringLiteral("Тема & <урок> \"в кавычках\", Zoë 😀"));
        EXPECT_EQ(session->finish(), InterviewSession::FinishOutcome::Stay) << "asked, and not answered Yes";
        EXPECT_EQ(fileBytes(), wholeSave());
        EXPECT_EQ(messages.texts(), QStringList{EarlyFinish});
        messages.clear();
        EXPECT_EQ(recordCount(path, 1), 3);
        if (QByteArray(form.what).contains("CR LF")) {
            EXPECT_TRUE(fileBytes().contains("\r\n"));
        }
    }
}
