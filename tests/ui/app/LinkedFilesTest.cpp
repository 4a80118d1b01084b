// Anyone who may write a shared program folder may plant a link at a name
// the program writes. Every page refuses to save through a link that leads
// out of the folder, names the link in the message it shows for any failed
// save, and writes nothing there; a teacher file that the user picks through
// a link in the open dialog keeps saving.
#include "fixtures/InfoPageFixture.h"
#include "fixtures/ResultsPageFixture.h"
#include "fixtures/StatisticsPageFixture.h"

#include "card/CardSession.h"
#include "data/AtomicFile.h"
#include "data/TeacherFile.h"
#include "data/TeacherRegister.h"
#include "results/PrintPlan.h"
#include "shell/Messages.h"
#include "statistics/StatisticsExport.h"
#include "ui/statistics/StatisticsPage.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace limentor;

namespace {

// Creates a symbolic link at `at` that leads to `target`, and the target need not exist. A failed
// call is recorded with the link's path. Because ASSERT_EQ returns only from this helper, the
// calling test still carries on.
void plant(const QString& target, const QString& at)
{
    // Both names go through QFile::encodeName so that Cyrillic file names reach the system call in
    // the file system's encoding.
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()), 0) << at.toStdString();
}

// Where a link to a file not made yet in an existing folder leads.
QString landing(const test::TempFolder& folder, const QString& name)
{
    // The file has not been made yet, so its own canonical path would be empty. The folder is
    // resolved instead and the name is appended. For example, a folder reached through a linked
    // parent gives its real path followed by "/taken.xml".
    return QFileInfo(folder.path()).canonicalFilePath() + u'/' + name;
}

// Hidden and system entries are counted too, so a stray temporary or half-written file in the
// folder also makes the list non-empty.
QStringList everything(const test::TempFolder& folder)
{
    return QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// The text ends in "\r\n", so a test can append the link text straight after it to build the full
// message it expects.
const QString kTeacherSaveFailed = QStringLiteral("Возникли ошибки при сохранении файла педагога!\r\n");

} // namespace

// The program folder set as start-up sets it, and a folder outside it.
template <class Fixture>
class Linked : public Fixture {
protected:
    // The fixture's own set-up runs first, so the folder exists before it is named as the one
    // place where writes are allowed.
    void SetUp() override
    {
        Fixture::SetUp();
        setProgramFolderForWrites(this->folder.path());
    }
    void TearDown() override
    {
        // The write folder is cleared before the fixture tears down, which undoes the steps in
        // reverse order so that no later test inherits this folder.
        setProgramFolderForWrites(QString());
        Fixture::TearDown();
    }
    // Every planted link leads into this second folder. The tests expect it to stay empty, or byte
    // for byte unchanged.
    test::TempFolder outside;
};

// ---------------------------------------------------------------- information page

using LinkedInfoPage = Linked<test::InfoPageFixture>;

TEST_F(LinkedInfoPage, ANewTeachersFileIsNotMadeThroughALinkAtItsName)
{
    // The link waits at the name that the typed teacher gets, and it leads to a file that does not
    // exist yet.
    const QString at = folder.file(QStringLiteral("Петрова_А_С.xml"));
    plant(outside.file(QStringLiteral("taken.xml")), at);
    typeTeacher();
    click(consent());
    click(button("BNext"));

    ASSERT_EQ(messages.count(), 1) << messages.texts().join('|').toStdString();
    EXPECT_TRUE(messages.texts().first().startsWith(
        CardText::CreateFailed + linkOutsideText(at, landing(outside, QStringLiteral("taken.xml")))))
        << messages.texts().first().toStdString();
    // The refused save keeps the user on the information page.
    EXPECT_EQ(form->currentPage(), Page::Info);
    EXPECT_TRUE(everything(outside).isEmpty());
}

TEST_F(LinkedInfoPage, ATeacherFilePickedThroughALinkKeepsSaving)
{
    outside.write(QStringLiteral("Сидоров.xml"),
                  test::teacherXml("<results max_id=\"1\"><result id=\"1\" date=\"02.03.2024\" upload_is=\"0\" "
                                   "end_is=\"1\"><result_blocks/></result></results>"));
    plant(outside.file(QStringLiteral("Сидоров.xml")), folder.file(QStringLiteral("Сидоров.xml")));
    // The open dialog answers with the link's path, not with the outside file.
    chosenFile = folder.file(QStringLiteral("Сидоров.xml"));
    click(button("BOpen"));
    ASSERT_EQ(edit("lastname")->text(), QStringLiteral("Сидоров"));
    edit("telephone")->clear();
    type("telephone", QStringLiteral("8-800"));
    click(button("BNext"));

    EXPECT_EQ(messages.count(), 0) << messages.texts().join('|').toStdString();
    EXPECT_EQ(form->currentPage(), Page::Questions);
    // The outside file is reloaded to show that the save reached it through the link and changed
    // the telephone.
    const TeacherFile saved = TeacherFile::load(outside.file(QStringLiteral("Сидоров.xml")));
    EXPECT_EQ(saved.personalValue(Personal::Telephone), QStringLiteral("8-800"));
    EXPECT_EQ(saved.interviewCount(), 2);
    // The save wrote through the link and did not replace it with a regular file.
    EXPECT_TRUE(QFileInfo(folder.file(QStringLiteral("Сидоров.xml"))).isSymLink());
}

// ---------------------------------------------------------------- results page

using LinkedResultsPage = Linked<test::ResultsPageFixture>;

TEST_F(LinkedResultsPage, ThePlanIsNotSavedIntoATeacherFileLinkedOut)
{
    // The teacher file replaced by a link to a copy of it elsewhere.
    outside.write(QStringLiteral("copy.xml"), folder.read(QStringLiteral("Петрова_А_С.xml")));
    // The teacher file is swapped for a link to an outside copy of itself.
    ASSERT_TRUE(QFile::remove(path));
    plant(outside.file(QStringLiteral("copy.xml")), path);
    // The copy is taken before entering, so any write through the link would show as a difference.
    const QByteArray before = outside.read(QStringLiteral("copy.xml"));
    enter(path);
    editCell(2, PlanTable::ColComments, QStringLiteral("не туда"));
    form->BOk->click();

    EXPECT_EQ(messages.texts(),
              QStringList{kTeacherSaveFailed + linkOutsideText(path, landing(outside, QStringLiteral("copy.xml")))});
    EXPECT_EQ(outside.read(QStringLiteral("copy.xml")), before);
    // The failed save leaves the page with unsaved edits, so OK can still be pressed.
    EXPECT_TRUE(form->BOk->isEnabled()) << "the edits are still unsaved";
}

TEST_F(LinkedResultsPage, APrintedPlanIsNotWrittenThroughALinkAtItsName)
{
    const QString sample = QStringLiteral(LIMENTOR_SOURCE_DIR "/program/Files/plan_template.docx");
    QDir().mkpath(folder.file(QStringLiteral("Files")));
    ASSERT_TRUE(QFile::copy(sample, folder.file(QStringLiteral("Files/plan_template.docx"))));
    enter(path);
    // The document is named after the teacher and the second of the click:
    // links wait at the names of the next two minutes.
    const QString fio = results::printTextsOf(TeacherFile::load(path)).fio;
    const QDateTime now = QDateTime::currentDateTime();
    // The document name carries the second of the click, so links are planted at each of the next
    // 120 seconds. The click is then covered even on a slow run.
    for (int second = 0; second < 120; ++second)
        plant(outside.file(QStringLiteral("plan%1.docx").arg(second)),
              folder.file(results::printFileName(fio, now.addSecs(second))));

    guarded([&] { page().BPrintClick(); });
    ASSERT_EQ(messages.count(), 1);
    const QString text = messages.texts().first();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Error: \r\nНе удалось записать документ "))) << text.toStdString();
    // Placeholders are filled in and only the part after "TARGET" is kept. That fixed tail must
    // appear whichever of the 120 links was hit. For a template "A LINK B TARGET C", the kept part
    // is " C".
    EXPECT_TRUE(text.contains(linkOutsideText(QStringLiteral("LINK"), QStringLiteral("TARGET"))
                                  .section(QStringLiteral("TARGET"), 1)))
        << text.toStdString();
    EXPECT_TRUE(everything(outside).isEmpty());
    // No document was handed on to be opened.
    EXPECT_TRUE(opened.isEmpty());
}

// ---------------------------------------------------------------- statistics page

using LinkedStatisticsPage = Linked<test::StatisticsPageFixture>;

TEST_F(LinkedStatisticsPage, TheRegisterLinkedOutGetsNoTeacher)
{
    // Writing an empty register first gives a file that can be copied out before it is replaced by
    // a link.
    test::writeRegister(folder, {});
    outside.write(QStringLiteral("register.xml"), folder.read(QStringLiteral("Files/AnalysisData.xml")));
    ASSERT_TRUE(QFile::remove(registerPath()));
    plant(outside.file(QStringLiteral("register.xml")), registerPath());
    const QByteArray before = outside.read(QStringLiteral("register.xml"));
    folder.write(QStringLiteral("Смирнова.xml"), test::teacherXml(test::sampleBlocks(), finishedTeacher()));
    chosen = QStringList{folder.file(QStringLiteral("Смирнова.xml"))};
    openPage();

    QTest::mouseClick(page->BAnaliz_add, Qt::LeftButton);
    // Adding the teacher fails at the register save, and the warning names the link and where it
    // leads.
    EXPECT_EQ(messages.texts(), QStringList{registerSaveWarningPrefix()
                                            + linkOutsideText(registerPath(), landing(outside, QStringLiteral("register.xml")))});
    EXPECT_EQ(outside.read(QStringLiteral("register.xml")), before);
}

TEST_F(LinkedStatisticsPage, ExportsAreNotWrittenThroughALinkAtTheirName)
{
    test::writeRegister(folder, {test::writeCopy(folder, test::sampleBlocks(), 1, finishedTeacher())});
    openPage();
    // The fixed clock makes the export names predictable. 01032024090507 matches 1 March 2024 at
    // 09:05:07.
    page->setClockForTests([] { return QDateTime(QDate(2024, 3, 1), QTime(9, 5, 7)); });
    QTest::mouseClick(page->BAnaliz_run, Qt::LeftButton);
    ASSERT_TRUE(page->tb_analiz->isVisible());

    // The table view exports to .xls and the graph view to .bmp, and each gets its own link at its
    // own name.
    for (QRadioButton* view : {page->rb_table, page->rb_graph}) {
        const QString file = view == page->rb_table ? QStringLiteral("print_01032024090507.xls")
                                                    : QStringLiteral("print_01032024090507.bmp");
        SCOPED_TRACE(file.toStdString());
        QTest::mouseClick(view, Qt::LeftButton);
        // This stands for the name the user would pick in the save dialog.
        saveAs = file; // chosen in the save dialog
        plant(outside.file(file), folder.file(file));
        // Clearing the messages lets each view's check see only its own message.
        messages.clear();
        QTest::mouseClick(form->BExport, Qt::LeftButton);
        EXPECT_EQ(messages.texts(),
                  QStringList{exportFailedText(file, linkOutsideText(folder.file(file), landing(outside, file)))});
        EXPECT_TRUE(everything(outside).isEmpty());
    }
}
