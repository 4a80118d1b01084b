/*
 * Drives the information page on real widgets through the fixture, which gives a temporary folder,
 * the path the open dialog returns, recorded dialog requests and recorded message boxes. It covers
 * the empty start state, the rule that enables BNext, the editors' input limits, the BNew reset,
 * and BOpen loading a teacher file and choosing "НАЧАЛО" or "ПРОДОЛЖИТЬ" from the last interview.
 * It also covers starting or continuing an interview, which writes the teacher file and moves to
 * the questions page, the refusals that leave the file and the page as they were, the close-flow
 * save and the texts handed to printing.
 */
#include "fixtures/InfoPageFixture.h"

#include "data/TeacherFile.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QStackedWidget>

using namespace limentor;
using namespace limentor::test;

namespace {

// The id must be a string literal, because the macro joins it to the tags by literal
// concatenation; each block record is empty, with result_index -1.
#define BLOCK_RECORD(id) \
    "<result_block id=\"" id "\"><result_questions/><result_index>-1</result_index><result_temas/></result_block>"
// One unfinished interview (end_is 0) holding two block records; opening it gives "ПРОДОЛЖИТЬ"
// with tag 2, one per block.
const QByteArray OpenInterview =
    "<results max_id=\"1\"><result id=\"1\" date=\"02.03.2024\" upload_is=\"0\" end_is=\"0\"><result_blocks>"
    BLOCK_RECORD("1") BLOCK_RECORD("2") "</result_blocks></result></results>";
// The same interview marked finished (end_is 1), so the page offers a new interview under
// "НАЧАЛО".
const QByteArray FinishedInterview =
    "<results max_id=\"1\"><result id=\"1\" date=\"02.03.2024\" upload_is=\"0\" end_is=\"1\"><result_blocks>"
    BLOCK_RECORD("1") BLOCK_RECORD("2") "</result_blocks></result></results>";
#undef BLOCK_RECORD

} // namespace

TEST_F(InfoPageFixture, EmptyPageAtStart)
{
    for (const char* name : {"lastname", "firstname", "fathername", "number_school", "telephone", "email"})
        EXPECT_TRUE(edit(name)->text().isEmpty()) << name;
    EXPECT_TRUE(list("discipline")->currentText().isEmpty());
    // The district is the only field the page fills at start; other tests show BNew keeping the
    // district chosen before it.
    EXPECT_EQ(list("areaname")->currentText(), QStringLiteral("Центральный")); // from the site configuration
    EXPECT_TRUE(date("dt_now")->text().isEmpty());
    EXPECT_FALSE(consent()->isChecked());
    EXPECT_FALSE(button("BNext")->isEnabled());
    EXPECT_EQ(button("BNext")->text(), QStringLiteral("НАЧАЛО"));
    EXPECT_FALSE(button("BNext")->icon().isNull());
    EXPECT_TRUE(button("BResults")->isHidden());
    EXPECT_TRUE(button("BOpen")->isEnabled());
    EXPECT_TRUE(button("BAnaliz")->isEnabled());
    // The today button keeps a fixed 26×26 size.
    EXPECT_EQ(button("BNow_dt_now")->size(), QSize(26, 26));
    EXPECT_EQ(messages.count(), 0) << messages.texts().join('|').toStdString();
}

TEST_F(InfoPageFixture, RequiredFieldsAndConsentEnableNext)
{
    QPushButton* next = button("BNext");
    // typeTeacher fills every required field; the print test shows its values, including
    // discipline "Математика" and dt_now "01.09.2024".
    typeTeacher();
    EXPECT_FALSE(next->isEnabled()) << "no consent yet";
    click(consent());
    EXPECT_TRUE(next->isEnabled());
    // Telephone and dt_next are still empty while BNext is enabled, so neither is required.
    EXPECT_TRUE(edit("telephone")->text().isEmpty());
    EXPECT_TRUE(date("dt_next")->text().isEmpty());

    click(consent());
    EXPECT_FALSE(next->isEnabled()) << "consent taken back";
    click(consent());

    // Emptying any required editor disables BNext; refilling enables it again.
    for (const char* name : {"lastname", "firstname", "fathername", "number_school"}) {
        // Select-all and Delete empty the editor through real key events, then the kept text is
        // typed back, so each required editor is checked on its own.
        QLineEdit* e = edit(name);
        const QString kept = e->text();
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        EXPECT_FALSE(next->isEnabled()) << name;
        keys(e, kept);
        EXPECT_TRUE(next->isEnabled()) << name;
    }
    DateEdit* now = date("dt_now");
    now->setFocus();
    // One backspace removes the last digit of "01.09.2024", leaving the date incomplete; typing 4
    // completes it again.
    QTest::keyClick(now, Qt::Key_Backspace);
    EXPECT_FALSE(next->isEnabled()) << "dt_now incomplete";
    QTest::keyClick(now, Qt::Key_4);
    EXPECT_TRUE(next->isEnabled());
    // Index -1 leaves the discipline combo with no item, which counts as empty.
    list("discipline")->setCurrentIndex(-1);
    EXPECT_FALSE(next->isEnabled()) << "discipline";
    pick("discipline", QStringLiteral("Физика"));
    EXPECT_TRUE(next->isEnabled());

    // A patronymic of blanks counts as filled, as typed.
    edit("fathername")->clear();
    type("fathername", QStringLiteral("  "));
    EXPECT_TRUE(next->isEnabled());
}

TEST_F(InfoPageFixture, SchoolNumberTakesDigitsOnlyAndEditorsTheirLengths)
{
    // Non-digits, the Cyrillic letter included, are dropped; the expected "1234" also shows that a
    // fifth digit is not kept.
    type("number_school", QStringLiteral("1a2-b 3с45"));
    EXPECT_EQ(edit("number_school")->text(), QStringLiteral("1234"));

    struct Case {
        const char* name;
        int limit;
    };
    const Case cases[] = {{"lastname", 300}, {"firstname", 300}, {"fathername", 100}, {"telephone", 300}, {"email", 300}};
    for (const Case& c : cases) {
        // Five characters past the limit are typed, and the text must stop at the limit; for
        // fathername, 105 typed leave 100.
        type(c.name, QString(c.limit + 5, QChar(0x436)));
        EXPECT_EQ(edit(c.name)->text().size(), c.limit) << c.name;
    }
}

TEST_F(InfoPageFixture, NewTeacherClearsThePageButKeepsTheDistrict)
{
    typeTeacher();
    type("telephone", QStringLiteral("123"));
    click(date("dt_next"));
    keys(date("dt_next"), QStringLiteral("01.09.2029"));
    click(consent());
    // The state is set as though a teacher file with an interview under way were open, so the
    // reset of each field can be seen.
    form->state().currentTeacherFile = folder.file(QStringLiteral("x.xml"));
    form->state().currentResultId = 2;
    form->state().currentBlockId = 3;
    button("BResults")->show();

    click(form->BNew);

    for (const char* name : {"lastname", "firstname", "fathername", "number_school", "telephone", "email"})
        EXPECT_TRUE(edit(name)->text().isEmpty()) << name;
    EXPECT_EQ(list("discipline")->currentIndex(), -1);
    EXPECT_TRUE(date("dt_now")->text().isEmpty());
    EXPECT_TRUE(date("dt_next")->text().isEmpty());
    EXPECT_FALSE(consent()->isChecked());
    // Северный was chosen by typeTeacher; BNew keeps it instead of going back to the configured
    // Центральный.
    EXPECT_EQ(list("areaname")->currentText(), QStringLiteral("Северный"));
    EXPECT_FALSE(button("BNext")->isEnabled());
    EXPECT_TRUE(button("BResults")->isHidden());
    // BNew resets the state to no file, result 0 and block 1, the values a new teacher starts
    // from.
    EXPECT_TRUE(form->state().currentTeacherFile.isEmpty());
    EXPECT_EQ(form->state().currentResultId, 0);
    EXPECT_EQ(form->state().currentBlockId, 1);
    // The page's card is cleared as well as its widgets.
    EXPECT_TRUE(page().card().lastname.isEmpty());
}

TEST_F(InfoPageFixture, TodayButtonFillsTheFillingDate)
{
    click(button("BNow_dt_now"));
    EXPECT_EQ(date("dt_now")->text(), QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    // The card's dtNow follows the editor, so the today button updates both.
    EXPECT_EQ(page().card().dtNow, date("dt_now")->text());
}

TEST_F(InfoPageFixture, OpenShowsTheTeacherAndTheStateOfTheLastInterview)
{
    struct Case {
        const char* what;
        QByteArray results;
        QString caption;
        int tag;
    };
    // The tag is the number of block records in an unfinished interview, and 0 when the last
    // interview is finished or there is none.
    const Case cases[] = {
        {"unfinished with two blocks", OpenInterview, QStringLiteral("ПРОДОЛЖИТЬ"), 2},
        {"finished", FinishedInterview, QStringLiteral("НАЧАЛО"), 0},
        {"no interview yet", "<results max_id=\"0\"/>", QStringLiteral("НАЧАЛО"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // BNew first, so each case opens the file onto an empty page and nothing is left from the
        // case before.
        click(form->BNew);
        folder.write(QStringLiteral("teacher.xml"), teacherXml(c.results));
        chosenFile = folder.file(QStringLiteral("teacher.xml"));
        // Clearing messages and requests makes the counts below belong to this case alone.
        messages.clear();
        requests.clear();

        click(button("BOpen"));

        // Exactly one open-file dialog is asked for per click; its title, start folder and filter
        // are checked.
        ASSERT_EQ(requests.size(), 1);
        EXPECT_EQ(requests[0].title, QStringLiteral("Открыть файл с текстом документа"));
        EXPECT_EQ(QDir(requests[0].folder), QDir(folder.path()));
        EXPECT_EQ(requests[0].filter, teacherFileFilter());
        EXPECT_EQ(messages.count(), 0) << messages.texts().join('|').toStdString();
        EXPECT_EQ(edit("lastname")->text(), QStringLiteral("Сидоров"));
        EXPECT_EQ(edit("firstname")->text(), QStringLiteral("Пётр"));
        EXPECT_EQ(edit("fathername")->text(), QStringLiteral("Ильич"));
        EXPECT_EQ(list("discipline")->currentText(), QStringLiteral("Физика"));
        EXPECT_EQ(date("dt_now")->text(), QStringLiteral("02.03.2024"));
        EXPECT_EQ(date("dt_next")->text(), QStringLiteral("02.03.2029"));
        EXPECT_EQ(edit("number_school")->text(), QStringLiteral("42"));
        EXPECT_EQ(list("areaname")->currentText(), QStringLiteral("Северный"));
        EXPECT_EQ(edit("telephone")->text(), QStringLiteral("555-12-12"));
        EXPECT_EQ(edit("email")->text(), QStringLiteral("p@school.ru"));
        EXPECT_TRUE(consent()->isChecked());
        EXPECT_TRUE(button("BNext")->isEnabled());
        EXPECT_EQ(button("BNext")->text(), c.caption);
        EXPECT_EQ(page().nextState().tag, c.tag);
        EXPECT_TRUE(page().resultsShown());
        EXPECT_EQ(QFileInfo(form->state().currentTeacherFile), QFileInfo(chosenFile));
        // The print template name is taken from the opened file.
        EXPECT_EQ(form->state().printTemplateName, QStringLiteral("plan.docx"));
    }

    // Cancelling the dialog changes nothing.
    chosenFile.clear();
    const QString current = form->state().currentTeacherFile;
    click(button("BOpen"));
    EXPECT_EQ(form->state().currentTeacherFile, current);
    EXPECT_EQ(edit("lastname")->text(), QStringLiteral("Сидоров"));
}

TEST_F(InfoPageFixture, ConsentIsTickedOnlyForOne)
{
    // Only the exact value "1" ticks the consent; "1 " with a trailing space, "0" and an empty
    // value leave it unticked.
    const QList<std::pair<QByteArray, bool>> cases = {{"1", true}, {"0", false}, {"", false}, {"1 ", false}};
    for (const auto& [stored, ticked] : cases) {
        folder.write(QStringLiteral("teacher.xml"), teacherXml(FinishedInterview, stored));
        chosenFile = folder.file(QStringLiteral("teacher.xml"));
        // The box is set to the opposite of the expected state first, so the open itself must set
        // it.
        consent()->setChecked(!ticked);
        click(button("BOpen"));
        EXPECT_EQ(consent()->isChecked(), ticked) << stored.toStdString();
        EXPECT_EQ(button("BNext")->isEnabled(), ticked) << stored.toStdString();
    }
}

TEST_F(InfoPageFixture, BrokenResultIdIsReportedAfterThePersonalData)
{
    folder.write(QStringLiteral("teacher.xml"),
                 teacherXml("<results max_id=\"1\"><result id=\"\" date=\"02.03.2024\" upload_is=\"0\" end_is=\"0\">"
                            "<result_blocks/></result></results>"));
    chosenFile = folder.file(QStringLiteral("teacher.xml"));
    click(button("BOpen"));

    // An empty result id gives one error message, yet the personal data is still shown, the
    // caption stays "НАЧАЛО" and the results button is not shown.
    ASSERT_EQ(messages.count(), 1);
    EXPECT_TRUE(messages.shown()[0].errorIcon);
    EXPECT_EQ(edit("lastname")->text(), QStringLiteral("Сидоров"));
    EXPECT_EQ(button("BNext")->text(), QStringLiteral("НАЧАЛО"));
    EXPECT_FALSE(page().resultsShown());
}

TEST_F(InfoPageFixture, StoredTextsOutsideTheListsAreKept)
{
    QByteArray xml = teacherXml(FinishedInterview);
    xml.replace("<discipline>Физика</discipline>", "<discipline>Астрономия</discipline>");
    xml.replace("<areaname>Северный</areaname>", "<areaname>Южный</areaname>");
    folder.write(QStringLiteral("teacher.xml"), xml);
    chosenFile = folder.file(QStringLiteral("teacher.xml"));
    click(button("BOpen"));
    // A discipline or district missing from the combo lists is still shown as stored.
    EXPECT_EQ(list("discipline")->currentText(), QStringLiteral("Астрономия"));
    EXPECT_EQ(list("areaname")->currentText(), QStringLiteral("Южный"));

    // saveOnClose writes the shown texts back, so values outside the lists survive a save.
    page().saveOnClose();
    const TeacherFile file = TeacherFile::load(chosenFile);
    EXPECT_EQ(file.personalValue(Personal::Discipline), QStringLiteral("Астрономия"));
    EXPECT_EQ(file.personalValue(Personal::Areaname), QStringLiteral("Южный"));
}

TEST_F(InfoPageFixture, ContinueResumesAtTheBlockCount)
{
    folder.write(QStringLiteral("teacher.xml"), teacherXml(OpenInterview));
    chosenFile = folder.file(QStringLiteral("teacher.xml"));
    click(button("BOpen"));
    ASSERT_EQ(button("BNext")->text(), QStringLiteral("ПРОДОЛЖИТЬ"));

    click(button("BNext"));

    EXPECT_EQ(messages.count(), 0) << messages.texts().join('|').toStdString();
    EXPECT_EQ(form->currentPage(), Page::Questions);
    EXPECT_TRUE(form->pnl_ques->isVisible());
    // Continuing resumes at block 2, the number of stored block records, in result 1, and no
    // interview is added to the file.
    EXPECT_EQ(form->state().currentBlockId, 2);
    EXPECT_EQ(form->state().currentResultId, 1);
    EXPECT_EQ(TeacherFile::load(chosenFile).interviewCount(), 1);
}

TEST_F(InfoPageFixture, AfterAFinishedInterviewANewOneStartsAtBlockOne)
{
    folder.write(QStringLiteral("teacher.xml"), teacherXml(FinishedInterview));
    chosenFile = folder.file(QStringLiteral("teacher.xml"));
    click(button("BOpen"));
    click(button("BNext"));

    EXPECT_EQ(messages.count(), 0) << messages.texts().join('|').toStdString();
    EXPECT_EQ(form->currentPage(), Page::Questions);
    EXPECT_EQ(form->state().currentBlockId, 1);
    // After a finished interview the new one takes id max_id + 1 = 2, max_id becomes 2 and the new
    // record has end_is 0.
    EXPECT_EQ(form->state().currentResultId, 2);
    const TeacherFile file = TeacherFile::load(chosenFile);
    ASSERT_EQ(file.interviewCount(), 2);
    EXPECT_EQ(file.results().attr("max_id"), QStringLiteral("2"));
    EXPECT_EQ(file.lastInterview().attr("id"), QStringLiteral("2"));
    EXPECT_EQ(file.lastInterview().attr("end_is"), QStringLiteral("0"));
    // With an unfinished interview now in the file, the caption turns to "ПРОДОЛЖИТЬ".
    EXPECT_EQ(button("BNext")->text(), QStringLiteral("ПРОДОЛЖИТЬ"));
}

// A teacher file opened a year later still shows the last interview's date
// in "Дата заполнения". Left as it is, a repeat interview takes today's date,
// and the field shows it; a date the user types stands, even the old one.
TEST_F(InfoPageFixture, ARepeatInterviewTakesTodayUnlessTheUserChoseTheDate)
{
    struct Case {
        const char* what;
        QString typedBefore; // typed before the file is opened, which brings its own date
        QString typed; // keys typed into the emptied field; none: left as opened
        QString expected; // empty: today
    };
    const Case cases[] = {
        {"left as opened", {}, {}, {}},
        {"the old date typed again", {}, QStringLiteral("02032024"), QStringLiteral("02.03.2024")},
        {"another date typed", {}, QStringLiteral("15012024"), QStringLiteral("15.01.2024")},
        {"a date typed, then a file opened", QStringLiteral("15012024"), {}, {}},
    };
    // Ctrl+A selects the whole date and Backspace clears it, so the digits are typed into an empty
    // field; "02032024" shows as "02.03.2024". This lambda hides the fixture's type within the
    // test.
    const auto type = [&](const QString& text) {
        DateEdit* now = date("dt_now");
        now->setFocus();
        QTest::keyClick(now, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(now, Qt::Key_Backspace);
        keys(now, text);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case that succeeds ends on the questions page, so the next one returns to the info
        // page first.
        form->switchPage(Page::Info);
        click(form->BNew);
        if (!c.typedBefore.isEmpty())
            type(c.typedBefore);
        folder.write(QStringLiteral("teacher.xml"), teacherXml(FinishedInterview));
        chosenFile = folder.file(QStringLiteral("teacher.xml"));
        click(button("BOpen"));
        // Opening the file always shows the last interview's date, even over a date typed before.
        ASSERT_EQ(date("dt_now")->text(), QStringLiteral("02.03.2024"));
        if (!c.typed.isEmpty())
            type(c.typed);
        click(button("BNext"));

        const QString expected =
            c.expected.isEmpty() ? QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")) : c.expected;
        EXPECT_EQ(messages.count(), 0) << messages.texts().join('|').toStdString();
        EXPECT_EQ(form->currentPage(), Page::Questions);
        const TeacherFile file = TeacherFile::load(chosenFile);
        ASSERT_EQ(file.interviewCount(), 2);
        // The new interview's date and the stored date_now both get the expected value, while
        // interview 1 keeps its own date.
        EXPECT_EQ(file.lastInterview().attr("date"), expected);
        EXPECT_EQ(file.interviewAt(1).attr("date"), QStringLiteral("02.03.2024"));
        EXPECT_EQ(file.personalValue(Personal::DateNow), expected);
        EXPECT_EQ(date("dt_now")->text(), expected);
    }
}

// A hand-edited negative max_id would have numbered the interview -4 and then
// failed to find it at every try: "НАЧАЛО" refuses it, naming the file and
// the value, and writes nothing.
TEST_F(InfoPageFixture, NegativeMaxIdIsRefusedNamingTheFileAndTheValue)
{
    // A max_id of -5 would number the new interview -4.
    const QByteArray xml = teacherXml("<results max_id=\"-5\"/>");
    folder.write(QStringLiteral("teacher.xml"), xml);
    chosenFile = folder.file(QStringLiteral("teacher.xml"));
    click(button("BOpen"));
    ASSERT_EQ(button("BNext")->text(), QStringLiteral("НАЧАЛО"));
    messages.clear();

    click(button("BNext"));
    ASSERT_EQ(messages.count(), 1);
    EXPECT_TRUE(messages.shown()[0].errorIcon);
    EXPECT_EQ(messages.texts()[0], QStringLiteral("Недопустимое значение max_id в файле педагога %1: -5.")
                                       .arg(QDir::toNativeSeparators(chosenFile)));
    // The file must stay byte for byte as written, and the page stays on Info.
    EXPECT_EQ(folder.read(QStringLiteral("teacher.xml")), xml);
    EXPECT_EQ(form->currentPage(), Page::Info);
}

TEST_F(InfoPageFixture, OpenAnswerShowsTheStoredTeacherAndStaysOnThePage)
{
    // The file name is built from the last name and both initials, so typing Петрова Анна
    // Сергеевна meets this existing file.
    folder.write(QStringLiteral("Петрова_А_С.xml"), teacherXml(OpenInterview));
    typeTeacher();
    click(consent());
    // The fixture answers Yes to the question about opening the existing file.
    messages.answer(Answer::Yes);

    click(button("BNext"));

    EXPECT_EQ(messages.texts(), QStringList{CardText::AskOpen});
    EXPECT_EQ(form->currentPage(), Page::Info);
    // Сидоров is the stored teacher from teacherXml; the existing file is shown instead of the
    // typed teacher, and no interview is started.
    EXPECT_EQ(edit("lastname")->text(), QStringLiteral("Сидоров"));
    EXPECT_EQ(button("BNext")->text(), QStringLiteral("ПРОДОЛЖИТЬ"));
    EXPECT_FALSE(page().resultsShown());
}

TEST_F(InfoPageFixture, CloseFlowSaveGoesOnlyIntoTheLoadedFile)
{
    folder.write(QStringLiteral("teacher.xml"), teacherXml(FinishedInterview));
    folder.write(QStringLiteral("Files/results/1.xml"), teacherXml(FinishedInterview));
    chosenFile = folder.file(QStringLiteral("teacher.xml"));
    click(button("BOpen"));
    edit("telephone")->clear();
    // The spaces round the number are trimmed on save, as the stored "8-900" shows.
    type("telephone", QStringLiteral(" 8-900 "));

    // A registered teacher's copy is on show: neither file is written.
    const QByteArray copy = folder.read(QStringLiteral("Files/results/1.xml"));
    const QByteArray teacher = folder.read(QStringLiteral("teacher.xml"));
    // With the current file pointing at the register copy for id 1, saveOnClose writes neither
    // that copy nor the teacher file.
    form->state().currentTeacherFile = form->state().registerCopyPath(1);
    page().saveOnClose();
    EXPECT_EQ(folder.read(QStringLiteral("Files/results/1.xml")), copy);
    EXPECT_EQ(folder.read(QStringLiteral("teacher.xml")), teacher);

    form->state().currentTeacherFile = chosenFile;
    page().saveOnClose();
    const TeacherFile file = TeacherFile::load(chosenFile);
    EXPECT_EQ(file.personalValue(Personal::Telephone), QStringLiteral("8-900"));
    EXPECT_EQ(file.interviewCount(), 1) << "the close flow never starts an interview";
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(InfoPageFixture, PrintTextsComeFromTheEditors)
{
    typeTeacher();
    click(date("dt_next"));
    keys(date("dt_next"), QStringLiteral("15.05.2029"));
    // fio joins last name, first name and patronymic with single spaces.
    const InfoPage::PrintTexts texts = page().printTexts();
    EXPECT_EQ(texts.fio, QStringLiteral("Петрова Анна Сергеевна"));
    EXPECT_EQ(texts.discipline, QStringLiteral("Математика"));
    EXPECT_EQ(texts.dtNow, QStringLiteral("01.09.2024"));
    EXPECT_EQ(texts.dtNext, QStringLiteral("15.05.2029"));
}

// The whole road on real widgets: type a teacher, tick the consent, press
// "НАЧАЛО", and the teacher file is on disk with the data and interview 1.
TEST_F(InfoPageFixture, StartingANewTeacherWritesTheTeacherFile)
{
    typeTeacher();
    type("telephone", QStringLiteral("8-800-100-20-30"));
    type("email", QStringLiteral("anna@school.ru"));
    click(consent());
    QPushButton* next = button("BNext");
    ASSERT_TRUE(next->isEnabled());
    ASSERT_EQ(next->text(), QStringLiteral("НАЧАЛО"));

    click(next);

    const QString path = folder.file(QStringLiteral("Петрова_А_С.xml"));
    ASSERT_TRUE(QFileInfo(path).isFile());
    EXPECT_EQ(QFileInfo(form->state().currentTeacherFile), QFileInfo(path));
    const TeacherFile file = TeacherFile::load(path);
    // Every personal_info child is written, the optional date_next as an empty text and the
    // consent as "1".
    const std::pair<const char*, const char*> expected[] = {
        {"lastname", "Петрова"},    {"firstname", "Анна"},       {"fathername", "Сергеевна"},
        {"discipline", "Математика"}, {"date_now", "01.09.2024"}, {"date_next", ""},
        {"number_school", "17"},    {"areaname", "Северный"},    {"telephone", "8-800-100-20-30"},
        {"email", "anna@school.ru"}, {"personal_data", "1"},
    };
    for (const auto& [name, value] : expected)
        EXPECT_EQ(file.personalInfo().childText(name), QString::fromUtf8(value)) << name;
    ASSERT_EQ(file.interviewCount(), 1);
    EXPECT_EQ(file.lastInterview().attr("id"), QStringLiteral("1"));
    // The first interview takes id 1 and the filling date from dt_now.
    EXPECT_EQ(file.lastInterview().attr("date"), QStringLiteral("01.09.2024"));
    EXPECT_EQ(file.lastInterview().attr("end_is"), QStringLiteral("0"));
    EXPECT_EQ(form->state().currentResultId, 1);
    EXPECT_EQ(form->state().currentBlockId, 1);
    EXPECT_EQ(form->currentPage(), Page::Questions);
    EXPECT_TRUE(form->pnl_ques->isVisible());
    EXPECT_EQ(messages.count(), 0) << messages.texts().join('|').toStdString();
}

TEST_F(InfoPageFixture, FailedCopyReportsAndStaysOnThePage)
{
    typeTeacher();
    click(consent());
    // Writes fail with the given error text until the fault is cleared, which happens right after
    // the click so later steps write normally.
    setWriteFaultForTests(QStringLiteral("Отказано в доступе"));
    click(button("BNext"));
    setWriteFaultForTests(QString());

    ASSERT_EQ(messages.count(), 1);
    // The message begins with CreateFailed followed by the system's error text, and no teacher
    // file is left behind.
    EXPECT_TRUE(messages.texts()[0].startsWith(CardText::CreateFailed + QStringLiteral("Отказано в доступе")));
    EXPECT_EQ(form->currentPage(), Page::Info);
    EXPECT_FALSE(form->pnl_ques->isVisible());
    EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("Петрова_А_С.xml"))));
}
