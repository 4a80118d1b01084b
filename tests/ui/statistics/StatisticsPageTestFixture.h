#pragma once

// A main window over a temporary program folder with a methodology and, when
// a test asks, a register of teachers, for the statistics page tests; the
// open, save and shell dialogs answer from the test.

#include "fixtures/StatisticsFixtures.h"
#include "support/Input.h"
#include "support/TestSupport.h"

#include "shell/WinRegistryUnit.h"
#include "statistics/SelectionList.h"
#include "statistics/StatisticsTables.h"
#include "ui/app/MainForm.h"
#include "ui/widgets/Platform.h"
#include "ui/statistics/StatisticsPage.h"
#include "ui/statistics/StatisticsCharts.h"

#include <QAbstractButton>
#include <QChartView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTableView>
#include <QApplication>
#include <QCursor>
#include <QListView>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace limentor {

using test::TeacherSpec;

// The state of the busy cursor and the frozen views when a message appears.
struct BusyState {
    bool busy = false;
    bool frozen = false;
};

class StatisticsPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::writeTemplate(folder, test::sampleBlocks());
        previousShell = setShellOpenHandler([this](const QUrl& url) {
            opened.append(url);
            return true;
        });
        previousOpen = setOpenFileHandler([this](const OpenFileRequest& r) {
            requests.append(r);
            return chosen.isEmpty() ? QString() : chosen.takeFirst();
        });
        // The save dialog takes the file it offers, unless the test says otherwise.
        previousSave = setSaveFileHandler([this](const SaveFileRequest& r) {
            saveRequests.append(r);
            return saveAnswer ? saveAnswer(r) : SaveFileChoice{r.path, r.selectedFilter};
        });
        // The list's width of an earlier test's window is not this one's.
        WriteSetting(1, QStringLiteral("Norvelle"), QStringLiteral("AnalizListWidth"), QStringLiteral("0"));
    }
    void TearDown() override
    {
        setShellOpenHandler(previousShell);
        setOpenFileHandler(previousOpen);
        setSaveFileHandler(previousSave);
    }

    void registerTwo()
    {
        TeacherSpec a;
        a.lastname = QStringLiteral("Смирнова");
        a.interviews = {{1, "01.02.2024", true, {{1, "0", {1, 3}}, {2, "1", {1}}, {3, "2", {1}}}}};
        TeacherSpec b;
        b.lastname = QStringLiteral("Иванов");
        b.firstname = QStringLiteral("Пётр");
        b.fathername = QStringLiteral("Ильич");
        b.school = QStringLiteral("7");
        b.interviews = {{1, "02.02.2024", true, {{1, "0", {3}}, {2, "2", {}}, {3, "1", {2}}}}};
        test::writeRegister(folder, {test::writeCopy(folder, test::sampleBlocks(), 1, a),
                                     test::writeCopy(folder, test::sampleBlocks(), 2, b)});
    }

    std::unique_ptr<TMainForm> makeForm()
    {
        auto form = std::make_unique<TMainForm>(folder.path());
        form->resize(1100, 800);
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        messages.clear();
        return form;
    }

    static void click(QAbstractButton* b)
    {
        ASSERT_TRUE(b->isVisible()) << b->objectName().toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
    }

    static void clickEntry(StatisticsPage* page, int row)
    {
        const QRect r = page->chl_rezults->visualRect(page->listFilter().mapFromSource(page->selection().index(row)));
        QTest::mouseClick(page->chl_rezults->viewport(), Qt::LeftButton, {}, r.center());
    }

    // Opens a drop-down with the mouse and clicks one of its items.
    static void chooseItem(QComboBox* combo, int row)
    {
        ASSERT_TRUE(combo->isVisible()) << combo->objectName().toStdString();
        test::clickWhere(combo, combo->rect().center());
        ASSERT_TRUE(combo->view()->isVisible()) << combo->objectName().toStdString();
        // The list takes no click that follows its opening as fast as a double click.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        test::clickItem(combo->view(), row);
        QApplication::processEvents();
    }

    BusyState busyState(StatisticsPage* page) const
    {
        BusyState s;
        s.busy = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        s.frozen = !page->DBTable_analiz->updatesEnabled() && !page->DBChart_analiz->updatesEnabled()
                   && !page->DBTable_analiztema->updatesEnabled() && !page->DBChart_analiztema->updatesEnabled();
        return s;
    }

    test::TempFolder folder;
    test::ScriptedMessages messages;
    QList<QUrl> opened;
    QList<OpenFileRequest> requests;
    QStringList chosen;
    QList<SaveFileRequest> saveRequests;
    std::function<SaveFileChoice(const SaveFileRequest&)> saveAnswer;
    ShellOpenHandler previousShell;
    OpenFileHandler previousOpen;
    SaveFileHandler previousSave;
};

} // namespace limentor
