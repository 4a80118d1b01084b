#pragma once

// A main window over a temporary program folder with a small methodology
// template, opened on the statistics page, for the tests of its saves.

#include "../statistics/StatisticsFixtures.h"

#include "support/TestSupport.h"
#include "ui/MainForm.h"
#include "ui/Platform.h"
#include "ui/StatisticsPage.h"

#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace limentor::test {

class StatisticsPageFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeTemplate(folder, sampleBlocks());
        previousShell = setShellOpenHandler([](const QUrl&) { return true; });
        previousOpen = setOpenFileHandler([this](const OpenFileRequest&) { return chosen; });
        // The save dialog: the file the test names, replacing one that is
        // there (the dialog asked about that), with the first filter.
        previousSave = setSaveFileHandler([this](const SaveFileRequest& r) {
            return SaveFileChoice{folder.file(saveAs), r.selectedFilter};
        });
    }
    void TearDown() override
    {
        form.reset();
        setShellOpenHandler(previousShell);
        setOpenFileHandler(previousOpen);
        setSaveFileHandler(previousSave);
    }

    void openPage()
    {
        form = std::make_unique<TMainForm>(folder.path());
        form->resize(1100, 800);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        page = form->statistics();
        page->BAnalizClick();
        messages.clear();
    }

    static TeacherSpec finishedTeacher()
    {
        TeacherSpec t;
        t.interviews = {{1, "01.02.2024", true, {{1, "0", {1, 3}}, {2, "1", {1}}, {3, "2", {1}}}}};
        return t;
    }

    QString registerPath() const { return folder.file(QStringLiteral("Files/AnalysisData.xml")); }

    TempFolder folder;
    ScriptedMessages messages;
    std::unique_ptr<TMainForm> form;
    StatisticsPage* page = nullptr;
    QString chosen; // what the open-file dialog answers
    QString saveAs; // what the save-file dialog answers, under the program folder
    ShellOpenHandler previousShell;
    OpenFileHandler previousOpen;
    SaveFileHandler previousSave;
};

} // namespace limentor::test
