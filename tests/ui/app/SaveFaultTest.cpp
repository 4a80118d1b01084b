// Every place the program writes a file, made to fail once at each step of the
// save (creating the temporary file, writing, syncing, renaming): the old bytes
// stay, the user reads the system's reason in the message of that save, and
// the same action done again succeeds.
#include "fixtures/ResultsPageFixture.h"
#include "fixtures/StatisticsPageFixture.h"

#include "data/AtomicFile.h"
#include "data/ErrorText.h"
#include "data/TeacherRegister.h"
#include "statistics/StatisticsExport.h"
#include "ui/statistics/StatisticsPage.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>

using namespace limentor;
namespace fx = limentor::test::results;

namespace {

// The four steps of a save, in the order a save goes through them. Each test loops over all of
// them, so one test arms a failure at every step in turn.
const WriteStage kStages[] = {WriteStage::Open, WriteStage::Write, WriteStage::Sync, WriteStage::Rename};

// Labels the stage in SCOPED_TRACE output and in the edited text; "?" is returned only for a value
// outside the four cases.
const char* stageName(WriteStage stage)
{
    switch (stage) {
    case WriteStage::Open: return "open";
    case WriteStage::Write: return "write";
    case WriteStage::Sync: return "sync";
    case WriteStage::Rename: return "rename";
    }
    return "?";
}

// The system's text for ENOSPC, the error every armed fault here uses. Every expected failure
// message ends with it.
const QString kDiskFull = describeSystemError(ENOSPC);

// Lists only files, hidden and system ones included, so "." and ".." never appear. Keeps the names
// starting with a dot, which must be none after a failed save.
QStringList hiddenFiles(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System).filter(QRegularExpression("^\\."));
}

} // namespace

// ---------------------------------------------------------------- results page

class ResultsPageSaveFaults : public test::ResultsPageFixture {
protected:
    // Faults are cleared before the fixture's own teardown. A fault armed but never used, for
    // example when an ASSERT stops the test early, then cannot hit a later write.
    void TearDown() override
    {
        clearWriteFaultsForTests();
        test::ResultsPageFixture::TearDown();
    }
};

TEST_F(ResultsPageSaveFaults, TheTeacherFile)
{
    enter(path);
    for (const WriteStage stage : kStages) {
        SCOPED_TRACE(stageName(stage));
        messages.clear();
        // Read again each round, because the previous round's successful save changed the file.
        const QByteArray before = folder.read(QStringLiteral("Петрова_А_С.xml"));
        // The text includes the stage name, so each round's edit differs from what the previous
        // round saved and the save has real changes to write.
        editCell(2, PlanTable::ColComments, QStringLiteral("после сбоя %1").arg(stageName(stage)));

        // The fault is bound to the teacher file's path, so only that file's save fails at this
        // stage. The message must then be exactly the save error followed by the system's text for
        // ENOSPC.
        failNextWriteForTests(stage, ENOSPC, path);
        form->BOk->click();
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Возникли ошибки при сохранении файла педагога!\r\n") + kDiskFull});
        EXPECT_EQ(folder.read(QStringLiteral("Петрова_А_С.xml")), before);
        EXPECT_TRUE(hiddenFiles(folder.path()).isEmpty());
        EXPECT_TRUE(form->BOk->isEnabled()) << "the edits are still unsaved";

        // The same edit saved again.
        messages.clear();
        // The cell is set to the same text again, so the retry saves exactly the edit that failed.
        editCell(2, PlanTable::ColComments, QStringLiteral("после сбоя %1").arg(stageName(stage)));
        form->BOk->click();
        EXPECT_EQ(messages.count(), 0) << messages.texts().join('|').toStdString();
        EXPECT_EQ(fx::readTopics(path, 2, 3)[0].comments, QStringLiteral("после сбоя %1").arg(stageName(stage)));
    }
}

// Closing the window or going back to the first page saves pending plan
// edits; when that save fails the user stays with the edits instead of
// losing them, and the next try saves them.
TEST_F(ResultsPageSaveFaults, ClosingOrGoingBackKeepsEditsThatCouldNotBeSaved)
{
    // Runs once leaving by closing the window and once by the Back button. The same pending edit
    // is expected to survive a failed save either way.
    for (const bool viaClose : {true, false}) {
        SCOPED_TRACE(viaClose ? "close" : "back");
        // Shown again each round because the successful close in the previous round hid the
        // window.
        form->show();
        enter(path);
        editCell(2, PlanTable::ColComments, QStringLiteral("не потерять"));
        messages.clear();
        failNextWriteForTests(WriteStage::Write, ENOSPC, path);
        if (viaClose) {
            // Queues Yes for the question close asks, so close tries to save. The failed save must
            // make close() refuse, returning false.
            messages.answer(Answer::Yes); // save the edits?
            EXPECT_FALSE(form->close());
        } else {
            QTest::mouseClick(form->BBack, Qt::LeftButton);
        }
        // The user stays on the results page with OK still enabled, meaning the edits are still
        // pending.
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->currentPage(), Page::Results);
        EXPECT_TRUE(form->BOk->isEnabled());
        EXPECT_EQ(messages.texts().last(), QStringLiteral("Возникли ошибки при сохранении файла педагога!\r\n") + kDiskFull);

        // Without a fault the same action succeeds: close returns true, or Back reaches the info
        // page. The comment is on disk and OK is disabled again.
        messages.clear();
        if (viaClose) {
            messages.answer(Answer::Yes);
            EXPECT_TRUE(form->close());
        } else {
            QTest::mouseClick(form->BBack, Qt::LeftButton);
            EXPECT_EQ(form->currentPage(), Page::Info);
        }
        EXPECT_EQ(fx::readTopics(path, 2, 3)[0].comments, QStringLiteral("не потерять"));
        EXPECT_FALSE(form->BOk->isEnabled());
    }
}

// The print template is copied from the source tree into the folder's Files directory before the
// page is entered.
TEST_F(ResultsPageSaveFaults, ThePrintedPlan)
{
    const QString sample = QStringLiteral(LIMENTOR_SOURCE_DIR "/program/Files/plan_template.docx");
    ASSERT_TRUE(QFile::exists(sample));
    QDir().mkpath(folder.file(QStringLiteral("Files")));
    ASSERT_TRUE(QFile::copy(sample, folder.file(QStringLiteral("Files/plan_template.docx"))));
    enter(path);
    const auto printed = [this] {
        return QDir(folder.path()).entryList({QStringLiteral("print_plan_*")}, QDir::Files | QDir::Hidden);
    };
    for (const WriteStage stage : kStages) {
        SCOPED_TRACE(stageName(stage));
        messages.clear();
        opened.clear();
        // Removes the previous round's document, so printed() counts only what this round writes.
        for (const QString& f : printed())
            QFile::remove(folder.file(f));

        // The document's name is made at the click: the fault takes whatever is written.
        failNextWriteForTests(stage, ENOSPC);
        guarded([&] { page().BPrintClick(); });
        ASSERT_EQ(messages.count(), 1);
        const QString text = messages.texts().first();
        // Only prefix and suffix are checked, because the file name in the middle differs per
        // click.
        EXPECT_TRUE(text.startsWith(QStringLiteral("Error: \r\nНе удалось записать документ "))) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral(": ") + kDiskFull)) << text.toStdString();
        EXPECT_TRUE(printed().isEmpty()) << printed().join(", ").toStdString();
        EXPECT_TRUE(hiddenFiles(folder.path()).isEmpty());
        // A failed print opens nothing; the successful retry must open exactly one document.
        EXPECT_TRUE(opened.isEmpty());

        messages.clear();
        guarded([&] { page().BPrintClick(); });
        EXPECT_EQ(messages.count(), 0) << messages.texts().join('|').toStdString();
        ASSERT_EQ(printed().size(), 1);
        // The written document must start the way a zip archive does, as .docx files do.
        EXPECT_TRUE(folder.read(printed().first()).startsWith("PK\x03\x04"));
        EXPECT_EQ(opened.size(), 1);
    }
}

// ---------------------------------------------------------------- statistics page

class StatisticsSaveFaults : public test::StatisticsPageFixture {
protected:
    // Same cleanup as on the results page: an unused fault must not outlive its test.
    void TearDown() override
    {
        clearWriteFaultsForTests();
        test::StatisticsPageFixture::TearDown();
    }
};

// Adding a teacher writes two files: the copy first, then the register.
TEST_F(StatisticsSaveFaults, TheRegisterAndItsCopy)
{
    folder.write(QStringLiteral("Смирнова.xml"), test::teacherXml(test::sampleBlocks(), finishedTeacher()));
    chosen = QStringList{folder.file(QStringLiteral("Смирнова.xml"))};
    const QByteArray teacherBytes = folder.read(QStringLiteral("Смирнова.xml"));
    const QString results = folder.file(QStringLiteral("Files/results"));
    // Each stage runs twice: once failing the teacher's copy at results/1.xml, once failing the
    // register itself. Both failures must give the same single warning and leave the register's
    // bytes unchanged.
    for (const bool failCopy : {false, true}) {
        for (const WriteStage stage : kStages) {
            SCOPED_TRACE(testing::Message() << (failCopy ? "copy, " : "register, ") << stageName(stage));
            // Each round starts from an empty register with no results folder, so the retry's
            // entry is the only one and its copy is expected at results/1.xml.
            test::writeRegister(folder, {});
            QDir(results).removeRecursively();
            const QByteArray registerBefore = folder.read(QStringLiteral("Files/AnalysisData.xml"));
            // The page is opened anew so it reads the register just reset.
            openPage();

            failNextWriteForTests(stage, ENOSPC, failCopy ? folder.file(QStringLiteral("Files/results/1.xml")) : registerPath());
            QTest::mouseClick(page->BAnaliz_add, Qt::LeftButton);
            EXPECT_EQ(messages.texts(), QStringList{registerSaveWarningPrefix() + kDiskFull});
            EXPECT_EQ(messages.shown().value(0).kind, MsgKind::Warning);
            EXPECT_EQ(folder.read(QStringLiteral("Files/AnalysisData.xml")), registerBefore);
            if (failCopy) {
                // When the copy fails, not even a partly written copy may stay in the results
                // folder.
                EXPECT_TRUE(QDir(results).entryList(QDir::Files | QDir::Hidden).isEmpty()) << "no copy, not even a part of one";
            }
            EXPECT_TRUE(hiddenFiles(folder.file(QStringLiteral("Files"))).isEmpty());
            EXPECT_TRUE(hiddenFiles(results).isEmpty());

            messages.clear();
            QTest::mouseClick(page->BAnaliz_add, Qt::LeftButton);
            EXPECT_EQ(messages.count(), 0) << messages.texts().join('|').toStdString();
            // The register is read back from disk, and its single entry's copy must match the
            // teacher file byte for byte.
            const TeacherRegister reg(folder.path());
            const QList<RegisterEntry> entries = reg.entries();
            ASSERT_EQ(entries.size(), 1);
            QFile copy(reg.copyPath(entries[0]));
            ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
            EXPECT_EQ(copy.readAll(), teacherBytes);
        }
    }
}

// The exports of a table (.xls) and of a chart (.png, .bmp) over a file of
// the same name: that file keeps its bytes when the export fails.
TEST_F(StatisticsSaveFaults, TheExports)
{
    test::writeRegister(folder, {test::writeCopy(folder, test::sampleBlocks(), 1, finishedTeacher())});
    openPage();
    // The page's clock is fixed, so every export sees the same time.
    page->setClockForTests([] { return QDateTime(QDate(2024, 3, 1), QTime(9, 5, 7)); });
    // The analysis is run first so there is a table and a chart to export.
    QTest::mouseClick(page->BAnaliz_run, Qt::LeftButton);
    ASSERT_TRUE(page->tb_analiz->isVisible());

    struct Kind {
        QRadioButton* view;
        QString file;
        QByteArray magic; // how the file written starts
    };
    const Kind kinds[] = {
        {page->rb_table, QStringLiteral("Оценки.xls"), QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")},
        {page->rb_graph, QStringLiteral("Оценки.png"), QByteArray("\x89PNG")},
        {page->rb_graph, QStringLiteral("Оценки.bmp"), QByteArray("BM")},
    };
    for (const Kind& k : kinds) {
        QTest::mouseClick(k.view, Qt::LeftButton);
        saveAs = k.file;
        for (const WriteStage stage : kStages) {
            SCOPED_TRACE(testing::Message() << k.file.toStdString() << ", " << stageName(stage));
            // Rewritten before each round, since the previous round's successful export replaced
            // it. A failed export must leave exactly these bytes.
            folder.write(k.file, "earlier export");
            messages.clear();

            failNextWriteForTests(stage, ENOSPC, folder.file(k.file));
            QTest::mouseClick(form->BExport, Qt::LeftButton);
            EXPECT_EQ(messages.texts(), QStringList{exportFailedText(k.file, kDiskFull)});
            EXPECT_EQ(messages.shown().value(0).kind, MsgKind::Error);
            EXPECT_EQ(folder.read(k.file), QByteArray("earlier export"));
            EXPECT_TRUE(hiddenFiles(folder.path()).isEmpty());

            messages.clear();
            // The question shown after a successful export is answered No; its text names the file
            // and the folder.
            messages.answer(Answer::No);
            QTest::mouseClick(form->BExport, Qt::LeftButton);
            EXPECT_EQ(messages.texts(), QStringList{exportDoneQuestion(folder.file(k.file), folder.path())});
            EXPECT_TRUE(folder.read(k.file).startsWith(k.magic));
        }
    }
    // The chart at twice its size, its blocks' key under it.
    const QImage picture(folder.file(QStringLiteral("Оценки.bmp")), "BMP");
    EXPECT_EQ(picture.width(), page->DBChart_analiz->width() * 2);
    // Only the height is checked as larger than twice the chart, because the blocks' key is added
    // under the chart.
    EXPECT_GT(picture.height(), page->DBChart_analiz->height() * 2);
}
