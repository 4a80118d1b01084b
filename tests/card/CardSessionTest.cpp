#include "card/CardSession.h"
#include "data/AtomicFile.h"
#include "data/DataError.h"
#include "fixtures/CardFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

using namespace limentor;
using limentor::test::ScriptedMessages;
using limentor::test::TempFolder;

namespace {

class CardSessionTest : public ::testing::Test {
protected:
    CardSessionTest()
    {
        state.programFolder = QDir::toNativeSeparators(folder.path());
        folder.write(QStringLiteral("Files/DefaultSettings.xml"), test::cardTemplateXml());
        session.setFormListsHandler([this](const QList<TeacherFile::FormEntry>& e, const QList<TeacherFile::FormEntry>& r) {
            education = e;
            result = r;
            ++formListCalls;
        });
    }
    ~CardSessionTest() override { setWriteFaultForTests({}); }

    void typeTeacher()
    {
        TeacherCard& c = session.card;
        c.lastname = QStringLiteral(" Петрова ");
        c.firstname = QStringLiteral("Анна");
        c.fathername = QStringLiteral("Сергеевна ");
        c.discipline = QStringLiteral("Математика");
        c.dtNow = QStringLiteral("01.09.2024");
        c.dtNext = QStringLiteral("01.09.2029");
        c.numberSchool = QStringLiteral("17");
        c.areaname = QStringLiteral("Центральный");
        c.telephone = QStringLiteral(" 8-800 ");
        c.email = QStringLiteral("anna@school.ru");
        c.personalData = true;
    }

    QString teacherPath() const { return QDir::toNativeSeparators(folder.file(QStringLiteral("Петрова_А_С.xml"))); }

    TempFolder folder;
    AppState state;
    CardSession session{state};
    ScriptedMessages messages;
    QList<TeacherFile::FormEntry> education, result;
    int formListCalls = 0;
};

QStringList childNames(const xml::Node& node)
{
    QStringList names;
    for (const xml::Node& n : node.children())
        names.append(n.name());
    return names;
}

} // namespace

TEST_F(CardSessionTest, FirstPressCreatesTheFileWithPersonalDataAndInterviewOne)
{
    typeTeacher();
    const std::optional<int> block = session.BNextClick();

    ASSERT_EQ(block, 1);
    EXPECT_EQ(messages.count(), 0) << messages.texts().join('|').toStdString();
    EXPECT_EQ(state.currentTeacherFile, teacherPath());
    EXPECT_EQ(state.currentResultId, 1);
    EXPECT_EQ(state.printTemplateName, QStringLiteral("plan.docx"));
    EXPECT_EQ(session.loadedFile(), teacherPath());
    EXPECT_EQ(session.next, NextState::resume(0));

    const TeacherFile file = TeacherFile::load(teacherPath());
    EXPECT_EQ(childNames(file.personalInfo()), TeacherFile::personalNames());
    EXPECT_EQ(file.root().firstChild().name(), QStringLiteral("personal_info"));
    const std::pair<const char*, const char*> expected[] = {
        {"lastname", "Петрова"},        {"firstname", "Анна"},    {"fathername", "Сергеевна"},
        {"discipline", "Математика"},   {"date_now", "01.09.2024"}, {"date_next", "01.09.2029"},
        {"number_school", "17"},        {"areaname", "Центральный"}, {"telephone", "8-800"},
        {"email", "anna@school.ru"},    {"personal_data", "1"},
    };
    for (const auto& [name, value] : expected)
        EXPECT_EQ(file.personalInfo().childText(name), QString::fromUtf8(value)) << name;

    EXPECT_EQ(file.results().attr("max_id"), QStringLiteral("1"));
    ASSERT_EQ(file.interviewCount(), 1);
    const xml::Node r = file.lastInterview();
    EXPECT_EQ(r.attr("id"), QStringLiteral("1"));
    EXPECT_EQ(r.attr("date"), QStringLiteral("01.09.2024"));
    EXPECT_EQ(r.attr("upload_is"), QStringLiteral("0"));
    EXPECT_EQ(r.attr("end_is"), QStringLiteral("0"));
    EXPECT_EQ(r.child("result_blocks").childCount(), 0);
    EXPECT_FALSE(r.child("result_blocks").isNull());

    // The choices of the results table came with the file.
    ASSERT_EQ(formListCalls, 1);
    ASSERT_EQ(education.size(), 2);
    EXPECT_EQ(education[1].id, 2);
    EXPECT_EQ(education[1].label, QStringLiteral("Семинар"));
    ASSERT_EQ(result.size(), 1);
    EXPECT_EQ(result[0].id, 7);
}

TEST_F(CardSessionTest, EveryNewTeacherContinuesTheInterviewItStarted)
{
    // A print template name from an earlier teacher means no reload after the save.
    state.printTemplateName = QStringLiteral("earlier.docx");
    typeTeacher();
    ASSERT_EQ(session.BNextClick(), 1);
    EXPECT_EQ(formListCalls, 0);
    EXPECT_EQ(session.next, NextState::resume(0));

    // Further saves and presses keep to interview 1.
    EXPECT_EQ(session.SaveInfo1(state.currentTeacherFile), CardSession::SaveResult::Saved);
    EXPECT_EQ(session.BNextClick(), 1);
    EXPECT_EQ(session.saveOnClose(), CardSession::SaveResult::Saved);
    const TeacherFile file = TeacherFile::load(teacherPath());
    EXPECT_EQ(file.interviewCount(), 1);
    EXPECT_EQ(file.results().attr("max_id"), QStringLiteral("1"));
    EXPECT_EQ(state.currentResultId, 1);
}

TEST_F(CardSessionTest, ExistingFileQuestionsWithEveryAnswer)
{
    const QByteArray existing = test::teacherXml("<results max_id=\"1\"><result id=\"1\" date=\"02.03.2024\" "
                                                 "upload_is=\"0\" end_is=\"1\"><result_blocks/></result></results>");
    struct Case {
        const char* what;
        QList<Answer> answers;
        int questions;
        bool started;
        bool fileUnchanged;
        bool fileKept; // the current teacher file stays chosen
    };
    const Case cases[] = {
        {"open it", {Answer::Yes}, 1, false, true, true},
        {"overwrite it", {Answer::No, Answer::Yes}, 2, true, false, true},
        {"neither", {Answer::No, Answer::No}, 2, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        folder.write(QStringLiteral("Петрова_А_С.xml"), existing);
        session.clear();
        state.printTemplateName.clear();
        typeTeacher();
        ScriptedMessages answers;
        for (Answer a : c.answers)
            answers.answer(a);

        const std::optional<int> block = session.BNextClick();

        ASSERT_EQ(answers.count(), c.questions);
        EXPECT_EQ(answers.shown()[0].text, CardText::AskOpen);
        EXPECT_EQ(answers.shown()[0].kind, MsgKind::Confirmation);
        EXPECT_EQ(answers.shown()[0].buttons, Buttons::YesNo);
        if (c.questions > 1) {
            EXPECT_EQ(answers.shown()[1].text, CardText::AskOverwrite);
            EXPECT_EQ(answers.shown()[1].kind, MsgKind::Warning);
            EXPECT_EQ(answers.shown()[1].buttons, Buttons::YesNo);
        }
        EXPECT_EQ(block.has_value(), c.started);
        EXPECT_EQ(folder.read(QStringLiteral("Петрова_А_С.xml")) == existing, c.fileUnchanged);
        EXPECT_EQ(state.currentTeacherFile, c.fileKept ? teacherPath() : QString());
        if (c.started) {
            // The fresh copy holds this teacher and interview 1 only.
            const TeacherFile file = TeacherFile::load(teacherPath());
            EXPECT_EQ(file.personalValue(Personal::Lastname), QStringLiteral("Петрова"));
            EXPECT_EQ(file.interviewCount(), 1);
            EXPECT_EQ(*block, 1);
        }
    }
}

TEST_F(CardSessionTest, OpenAnswerLoadsTheStoredTeacherAndTheNextPressSavesWithoutAsking)
{
    folder.write(QStringLiteral("Петрова_А_С.xml"),
                 test::teacherXml("<results max_id=\"1\"><result id=\"1\" date=\"02.03.2024\" upload_is=\"0\" "
                                  "end_is=\"0\"><result_blocks><result_block id=\"1\"/></result_blocks></result>"
                                  "</results>"));
    typeTeacher();
    messages.answer(Answer::Yes);
    EXPECT_FALSE(session.BNextClick().has_value());
    EXPECT_EQ(session.card.lastname, QStringLiteral("Сидоров"));
    EXPECT_EQ(session.next, NextState::resume(1));

    messages.clear();
    EXPECT_EQ(session.BNextClick(), 1);
    EXPECT_EQ(messages.count(), 0);
    const TeacherFile file = TeacherFile::load(teacherPath());
    EXPECT_EQ(file.interviewCount(), 1);
    EXPECT_EQ(file.personalValue(Personal::Lastname), QStringLiteral("Сидоров"));
}

TEST_F(CardSessionTest, NoToBothQuestionsAsksAgainOnTheNextPress)
{
    const QByteArray existing = test::teacherXml("<results max_id=\"0\"/>");
    folder.write(QStringLiteral("Петрова_А_С.xml"), existing);
    typeTeacher();
    messages.answer(Answer::No);
    messages.answer(Answer::No);
    EXPECT_FALSE(session.BNextClick().has_value());
    EXPECT_TRUE(state.currentTeacherFile.isEmpty());

    messages.clear();
    EXPECT_FALSE(session.BNextClick().has_value()); // both unanswered: No, No
    EXPECT_EQ(messages.texts(), QStringList({CardText::AskOpen, CardText::AskOverwrite}));
    EXPECT_EQ(folder.read(QStringLiteral("Петрова_А_С.xml")), existing);
}

TEST_F(CardSessionTest, LoadSetsTheStateFromTheLastInterview)
{
    struct Case {
        const char* what;
        QByteArray results;
        NextState next;
        int resultId;
        int block;        // where BNext opens the interview
        int interviewsAfter;
    };
    const QByteArray finished = "<result id=\"1\" date=\"01.01.2023\" upload_is=\"0\" end_is=\"1\"><result_blocks>"
                                "<result_block id=\"1\"/><result_block id=\"2\"/></result_blocks></result>";
    const Case cases[] = {
        {"open with two block records", "<results max_id=\"1\"><result id=\"1\" date=\"01.01.2024\" upload_is=\"0\" "
         "end_is=\"0\"><result_blocks><result_block id=\"1\"/><result_block id=\"2\"/></result_blocks></result></results>",
         NextState::resume(2), 1, 2, 1},
        {"open without block records", "<results max_id=\"1\"><result id=\"1\" date=\"01.01.2024\" upload_is=\"0\" "
         "end_is=\"0\"><result_blocks/></result></results>", NextState::resume(0), 1, 1, 1},
        {"finished", "<results max_id=\"1\">" + finished + "</results>", NextState::start(), 1, 1, 2},
        {"end_is other than \"0\"", "<results max_id=\"1\"><result id=\"1\" date=\"01.01.2024\" upload_is=\"0\" "
         "end_is=\"00\"><result_blocks/></result></results>", NextState::start(), 1, 1, 2},
        {"finished then open", "<results max_id=\"2\">" + finished + "<result id=\"2\" date=\"01.01.2024\" "
         "upload_is=\"0\" end_is=\"0\"><result_blocks><result_block id=\"1\"/></result_blocks></result></results>",
         NextState::resume(1), 2, 1, 2},
        {"no interview yet", "<results max_id=\"0\"/>", NextState::start(), 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = folder.file(QStringLiteral("t.xml"));
        folder.write(QStringLiteral("t.xml"), test::teacherXml(c.results));
        session.clear();
        state.currentResultId = 99;
        state.currentTeacherFile = path;
        messages.clear();

        ASSERT_TRUE(session.LoadInfo1(path));
        EXPECT_EQ(messages.count(), 0);
        EXPECT_EQ(session.next, c.next);
        EXPECT_EQ(state.currentResultId, c.resultId);
        EXPECT_EQ(session.card.lastname, QStringLiteral("Сидоров"));

        const std::optional<int> block = session.BNextClick();
        ASSERT_EQ(block, c.block);
        const TeacherFile file = TeacherFile::load(path);
        EXPECT_EQ(file.interviewCount(), c.interviewsAfter);
        EXPECT_EQ(file.results().attr("max_id").toInt(), c.interviewsAfter);
        EXPECT_EQ(state.currentResultId, c.interviewsAfter);
        EXPECT_EQ(messages.count(), 0);
    }
}

TEST_F(CardSessionTest, LoadFillsTheCardAndConsentOnlyForOne)
{
    const QList<std::pair<QByteArray, bool>> cases = {
        {"1", true}, {"0", false}, {"", false}, {" 1", false}, {"01", false}, {"да", false},
    };
    for (const auto& [consent, ticked] : cases) {
        folder.write(QStringLiteral("t.xml"), test::teacherXml("<results max_id=\"0\"/>", consent));
        session.card.personalData = !ticked;
        ASSERT_TRUE(session.LoadInfo1(folder.file(QStringLiteral("t.xml"))));
        EXPECT_EQ(session.card.personalData, ticked) << consent.toStdString();
    }
    // No personal_data element at all.
    QByteArray noConsent = test::teacherXml("<results max_id=\"0\"/>");
    noConsent.replace("<personal_data>1</personal_data>", "");
    folder.write(QStringLiteral("t.xml"), noConsent);
    session.card.personalData = true;
    ASSERT_TRUE(session.LoadInfo1(folder.file(QStringLiteral("t.xml"))));
    EXPECT_FALSE(session.card.personalData);

    TeacherCard expected;
    expected.lastname = QStringLiteral("Сидоров");
    expected.firstname = QStringLiteral("Пётр");
    expected.fathername = QStringLiteral("Ильич");
    expected.discipline = QStringLiteral("Физика");
    expected.dtNow = QStringLiteral("02.03.2024");
    expected.dtNext = QStringLiteral("02.03.2029");
    expected.numberSchool = QStringLiteral("42");
    expected.areaname = QStringLiteral("Северный");
    expected.telephone = QStringLiteral("555-12-12");
    expected.email = QStringLiteral("p@school.ru");
    EXPECT_EQ(session.card, expected);
}

TEST_F(CardSessionTest, LoadCutsTextsToTheEditorLimits)
{
    QByteArray xml = test::teacherXml("<results max_id=\"0\"/>");
    xml.replace("<fathername>Ильич</fathername>", "<fathername>" + QByteArray(150, 'f') + "</fathername>");
    xml.replace("<number_school>42</number_school>", "<number_school>123456</number_school>");
    folder.write(QStringLiteral("t.xml"), xml);
    ASSERT_TRUE(session.LoadInfo1(folder.file(QStringLiteral("t.xml"))));
    EXPECT_EQ(session.card.fathername, QString(100, QLatin1Char('f')));
    EXPECT_EQ(session.card.numberSchool, QStringLiteral("1234"));
}

TEST_F(CardSessionTest, MissingTeacherFileOnLoadAndSave)
{
    typeTeacher();
    const TeacherCard before = session.card;
    const QString missing = folder.file(QStringLiteral("нет.xml"));
    EXPECT_FALSE(session.LoadInfo1(missing));
    EXPECT_EQ(session.SaveInfo1(missing), CardSession::SaveResult::Missing);
    ASSERT_EQ(messages.count(), 2);
    for (const Message& m : messages.shown()) {
        EXPECT_EQ(m.text, CardText::FileMissing);
        EXPECT_EQ(m.kind, MsgKind::Error);
        EXPECT_EQ(m.buttons, Buttons::Ok);
    }
    EXPECT_EQ(session.card, before);
    EXPECT_FALSE(QFileInfo::exists(missing));

    // A chosen file that has gone since: the interview does not start.
    state.currentTeacherFile = missing;
    messages.clear();
    EXPECT_FALSE(session.BNextClick().has_value());
    EXPECT_EQ(messages.texts(), QStringList{CardText::FileMissing});
}

TEST_F(CardSessionTest, BadResultIdStopsTheLoadAfterThePersonalData)
{
    folder.write(QStringLiteral("t.xml"),
                 test::teacherXml("<results max_id=\"1\"><result id=\"x\" date=\"\" upload_is=\"0\" end_is=\"0\">"
                                  "<result_blocks/></result></results>"));
    session.next = NextState::resume(5);
    EXPECT_THROW(session.LoadInfo1(folder.file(QStringLiteral("t.xml"))), DataError);
    EXPECT_EQ(session.card.lastname, QStringLiteral("Сидоров"));
    EXPECT_EQ(state.printTemplateName, QStringLiteral("plan.docx"));
    EXPECT_EQ(formListCalls, 1);
    EXPECT_EQ(session.next, NextState::start());
}

TEST_F(CardSessionTest, BadMaxIdStopsTheSaveWithTheFileUntouched)
{
    struct Case {
        const char* maxId;
        DataError::Kind kind;
    };
    for (const Case& c : {Case{"один", DataError::Kind::NotInteger}, Case{"-5", DataError::Kind::Format}}) {
        SCOPED_TRACE(c.maxId);
        const QByteArray xml = test::teacherXml("<results max_id=\"" + QByteArray(c.maxId) + "\"/>");
        folder.write(QStringLiteral("t.xml"), xml);
        typeTeacher();
        const QString path = QDir::toNativeSeparators(folder.file(QStringLiteral("t.xml")));
        state.currentResultId = 0;
        try {
            session.SaveInfo1(path);
            ADD_FAILURE() << "saved";
        } catch (const DataError& e) {
            EXPECT_EQ(e.kind(), c.kind);
            if (c.kind == DataError::Kind::Format) {
                // The same every time until the file is mended: it says which file and what value.
                EXPECT_EQ(e.message(), QStringLiteral("Недопустимое значение max_id в файле педагога %1: -5").arg(path));
            }
        }
        EXPECT_EQ(folder.read(QStringLiteral("t.xml")), xml);
        EXPECT_EQ(state.currentResultId, 0);
    }
}

TEST_F(CardSessionTest, MissingTemplateStopsAndTheNextPressTriesAgain)
{
    QFile::remove(folder.file(QStringLiteral("Files/DefaultSettings.xml")));
    typeTeacher();
    EXPECT_FALSE(session.BNextClick().has_value());
    EXPECT_EQ(messages.texts(), QStringList{CardText::TemplateMissing});
    EXPECT_EQ(messages.shown()[0].kind, MsgKind::Error);
    EXPECT_TRUE(state.currentTeacherFile.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(teacherPath()));

    folder.write(QStringLiteral("Files/DefaultSettings.xml"), test::cardTemplateXml());
    messages.clear();
    EXPECT_EQ(session.BNextClick(), 1);
    EXPECT_EQ(messages.count(), 0);
    EXPECT_TRUE(QFileInfo::exists(teacherPath()));
}

TEST_F(CardSessionTest, FailedTemplateCopyIsAnErrorWithTheSystemsText)
{
    struct Case {
        const char* what;
        std::function<void()> breakIt;
        QString systemText; // empty: any
    };
    const Case cases[] = {
        {"write refused", [] { setWriteFaultForTests(QStringLiteral("Отказано в доступе")); },
         QStringLiteral("Отказано в доступе")},
        {"a folder in the way", [this] { QDir().mkpath(teacherPath()); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        session.clear();
        typeTeacher();
        messages.clear();
        c.breakIt();

        EXPECT_FALSE(session.BNextClick().has_value());
        setWriteFaultForTests({});

        ASSERT_EQ(messages.count(), 1) << messages.texts().join('|').toStdString();
        const Message& m = messages.shown()[0];
        EXPECT_EQ(m.kind, MsgKind::Error);
        EXPECT_TRUE(m.text.startsWith(CardText::CreateFailed)) << m.text.toStdString();
        EXPECT_TRUE(m.text.contains(teacherPath()));
        const QString systemText = m.text.mid(CardText::CreateFailed.size()).section(QStringLiteral("\r\n"), 0, 0);
        EXPECT_FALSE(systemText.isEmpty());
        if (!c.systemText.isEmpty()) {
            EXPECT_EQ(systemText, c.systemText);
        }
        EXPECT_FALSE(QFileInfo(teacherPath()).isFile());
        EXPECT_TRUE(state.currentTeacherFile.isEmpty());
        EXPECT_EQ(state.currentResultId, 0);
    }
}

// A broken or hostile template is the template's fault: the message names it,
// and no teacher file is made from it.
TEST_F(CardSessionTest, ABrokenTemplateIsNamedAndLeavesNoTeacherFile)
{
    const QByteArray cases[] = {
        "<?xml version=\"1.0\"?>\n<settings>\n  <personal_info>\n</settings>\n",
        "<?xml version=\"1.0\"?>\n<!DOCTYPE s [<!ENTITY a \"aaaa\">]>\n<settings>&a;</settings>\n",
    };
    const QString templatePath = folder.file(QStringLiteral("Files/DefaultSettings.xml"));
    for (const QByteArray& broken : cases) {
        SCOPED_TRACE(broken.constData());
        folder.write(QStringLiteral("Files/DefaultSettings.xml"), broken);
        session.clear();
        typeTeacher();
        messages.clear();

        EXPECT_FALSE(session.BNextClick().has_value());
        ASSERT_EQ(messages.count(), 1);
        const Message& m = messages.shown()[0];
        EXPECT_TRUE(m.errorIcon);
        EXPECT_TRUE(m.text.contains(templatePath)) << m.text.toStdString();
        EXPECT_FALSE(m.text.contains(teacherPath())) << m.text.toStdString();
        EXPECT_FALSE(QFileInfo::exists(teacherPath()));
        EXPECT_TRUE(state.currentTeacherFile.isEmpty());
    }
    // Mended, the same press makes the teacher file.
    folder.write(QStringLiteral("Files/DefaultSettings.xml"), test::cardTemplateXml());
    messages.clear();
    EXPECT_EQ(session.BNextClick(), 1);
    EXPECT_EQ(messages.count(), 0) << messages.texts().join('|').toStdString();
}

// A surname as long as the editor allows makes a file name the file system
// refuses: the message says so in Russian, with the system's own text after it.
TEST_F(CardSessionTest, ANameTooLongIsToldInRussian)
{
    typeTeacher();
    session.card.lastname = QString(300, u'Щ');
    EXPECT_FALSE(session.BNextClick().has_value());
    ASSERT_EQ(messages.count(), 1);
    EXPECT_TRUE(messages.texts().first().startsWith(
        CardText::CreateFailed + QStringLiteral("Слишком длинное имя файла или путь к нему (File name too long)")))
        << messages.texts().first().toStdString();
    EXPECT_TRUE(state.currentTeacherFile.isEmpty());
}

// A surname of some 120 Cyrillic letters gives a name of 250 bytes, which the
// file system still takes: the teacher file is made and saved like any other.
// A name beyond the limit is refused before anything is made, and the message
// says why.
TEST_F(CardSessionTest, ANameNearTheFileSystemsLimitWorksAndOneBeyondItIsRefusedFirst)
{
    const auto everything = [this] {
        return QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    };
    typeTeacher();
    session.card.lastname = QString(120, u'Щ');
    ASSERT_EQ(session.BNextClick(), 1) << messages.texts().join('|').toStdString();
    EXPECT_EQ(messages.count(), 0) << messages.texts().join('|').toStdString();
    const QString made = state.currentTeacherFile;
    EXPECT_EQ(QFile::encodeName(QFileInfo(made).fileName()).size(), 250);
    EXPECT_EQ(TeacherFile::load(made).personalValue(Personal::Lastname), QString(120, u'Щ'));
    session.card.telephone = QStringLiteral("8-800-555");
    EXPECT_EQ(session.saveOnClose(), CardSession::SaveResult::Saved);
    EXPECT_EQ(TeacherFile::load(made).personalValue(Personal::Telephone), QStringLiteral("8-800-555"));
    const QStringList before = everything();
    EXPECT_EQ(before, (QStringList{QStringLiteral("Files"), QFileInfo(made).fileName()}));

    session.clear();
    typeTeacher();
    session.card.lastname = QString(125, u'Щ');
    messages.clear();
    EXPECT_FALSE(session.BNextClick().has_value());
    ASSERT_EQ(messages.count(), 1);
    const QString refused = folder.file(QString(125, u'Щ') + QStringLiteral("_А_С.xml"));
    EXPECT_EQ(messages.texts().first(),
              CardText::CreateFailed + fileNameProblem(refused) + QStringLiteral(".\r\n") + CardText::ShortenName);
    EXPECT_TRUE(messages.texts().first().contains(QStringLiteral("занимает 260 байт"))) << messages.texts().first().toStdString();
    EXPECT_EQ(messages.shown()[0].kind, MsgKind::Error);
    EXPECT_EQ(everything(), before);
    EXPECT_TRUE(state.currentTeacherFile.isEmpty());
}

TEST_F(CardSessionTest, FailedSaveWarnsKeepsTheFileAndDoesNotStart)
{
    const QByteArray xml = test::teacherXml("<results max_id=\"0\"/>");
    folder.write(QStringLiteral("t.xml"), xml);
    const QString path = folder.file(QStringLiteral("t.xml"));
    ASSERT_TRUE(session.LoadInfo1(path));
    state.currentTeacherFile = path;
    session.card.lastname = QStringLiteral("Другой");

    setWriteFaultForTests(QStringLiteral("Диск переполнен"));
    EXPECT_FALSE(session.BNextClick().has_value());
    setWriteFaultForTests({});

    EXPECT_EQ(messages.texts(), QStringList{CardText::SaveFailed + QStringLiteral("Диск переполнен")});
    EXPECT_EQ(messages.shown()[0].kind, MsgKind::Warning);
    EXPECT_EQ(folder.read(QStringLiteral("t.xml")), xml);
    EXPECT_EQ(session.card.lastname, QStringLiteral("Другой"));
    // Nothing was recorded, so the next press starts the interview afresh.
    EXPECT_EQ(session.next, NextState::start());
    messages.clear();
    EXPECT_EQ(session.BNextClick(), 1);
    EXPECT_EQ(TeacherFile::load(path).interviewCount(), 1);
}

TEST_F(CardSessionTest, CloseFlowSavesOnlyIntoTheLoadedFileAndNeverAppends)
{
    const QByteArray finished = test::teacherXml(
        "<results max_id=\"1\"><result id=\"1\" date=\"02.03.2024\" upload_is=\"0\" end_is=\"1\"><result_blocks/>"
        "</result></results>");
    folder.write(QStringLiteral("t.xml"), finished);
    folder.write(QStringLiteral("Files/results/1.xml"), finished);
    const QString path = folder.file(QStringLiteral("t.xml"));
    ASSERT_TRUE(session.LoadInfo1(path));
    session.card.telephone = QStringLiteral("999");
    ASSERT_TRUE(session.next.isStart());

    // Another file is current (a registered teacher's copy): not touched.
    state.currentTeacherFile = state.registerCopyPath(1);
    EXPECT_EQ(session.saveOnClose(), CardSession::SaveResult::Skipped);
    EXPECT_EQ(folder.read(QStringLiteral("Files/results/1.xml")), finished);

    // The loaded file, named another way: saved, without a new interview.
    state.currentTeacherFile = QDir::toNativeSeparators(folder.path() + QStringLiteral("/./t.xml"));
    EXPECT_EQ(session.saveOnClose(), CardSession::SaveResult::Saved);
    const TeacherFile file = TeacherFile::load(path);
    EXPECT_EQ(file.personalValue(Personal::Telephone), QStringLiteral("999"));
    EXPECT_EQ(file.interviewCount(), 1);
    EXPECT_EQ(messages.count(), 0);

    // After a new teacher nothing is current.
    session.clear();
    EXPECT_EQ(session.saveOnClose(), CardSession::SaveResult::Skipped);
}

TEST_F(CardSessionTest, ClearKeepsTheDistrictOnly)
{
    typeTeacher();
    state.currentTeacherFile = QStringLiteral("x.xml");
    state.currentBlockId = 4;
    state.currentResultId = 3;
    state.printTemplateName = QStringLiteral("plan.docx");
    session.next = NextState::resume(2);

    session.clear();

    TeacherCard expected;
    expected.areaname = QStringLiteral("Центральный");
    EXPECT_EQ(session.card, expected);
    EXPECT_EQ(session.next, NextState::start());
    EXPECT_TRUE(state.currentTeacherFile.isEmpty());
    EXPECT_EQ(state.currentBlockId, 1);
    EXPECT_EQ(state.currentResultId, 0);
    EXPECT_EQ(state.printTemplateName, QStringLiteral("plan.docx"));
    EXPECT_TRUE(session.loadedFile().isEmpty());
}

TEST_F(CardSessionTest, UnsafeNamesStayInTheProgramFolder)
{
    const QString names[] = {"../x", "a/b", "a\\c", "a:d", " .x. ", QStringLiteral("..")};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        session.clear();
        typeTeacher();
        session.card.lastname = name;
        messages.clear();
        ASSERT_EQ(session.BNextClick(), 1) << messages.texts().join('|').toStdString();
        const QFileInfo made(state.currentTeacherFile);
        EXPECT_TRUE(made.isFile());
        EXPECT_EQ(made.absolutePath(), QFileInfo(folder.path()).absoluteFilePath());
    }
    // Nothing was written outside the program folder.
    EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("../x_А_С.xml"))));
    EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("a/b_А_С.xml"))));
}

TEST_F(CardSessionTest, PastedControlCharactersNeverBreakTheFile)
{
    typeTeacher();
    session.card.lastname = QStringLiteral("Петрова") + QChar(0x0B); // a line break pasted from a word processor
    session.card.firstname = QStringLiteral("Ан") + QChar(0x01) + QStringLiteral("на");
    session.card.email = QStringLiteral("a@b") + QChar(0xFFFE) + QChar(0xD800);
    session.card.telephone = QStringLiteral("1\t2");
    ASSERT_EQ(session.BNextClick(), 1);

    const TeacherFile file = TeacherFile::load(teacherPath()); // loads again
    EXPECT_EQ(file.personalValue(Personal::Lastname), QStringLiteral("Петрова"));
    EXPECT_EQ(file.personalValue(Personal::Firstname), QStringLiteral("Анна"));
    EXPECT_EQ(file.personalValue(Personal::Email), QStringLiteral("a@b"));
    EXPECT_EQ(file.personalValue(Personal::Telephone), QStringLiteral("1\t2"));
}
