#pragma once

// A main window over a temporary program folder holding one teacher file,
// for the results page tests.

#include "results/ResultsFixture.h"

#include "ui/InfoPage.h"
#include "ui/MainForm.h"
#include "ui/Platform.h"
#include "ui/ResultsPage.h"
#include "data/AtomicFile.h"
#include "results/PlanTable.h"
#include "support/TestSupport.h"

#include <QComboBox>
#include <QApplication>
#include <QCoreApplication>
#include <QFrame>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace limentor::test {

class ResultsPageFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = folder.file(QStringLiteral("Петрова_А_С.xml"));
        writeTeacher(results::teacherXml(results::twoInterviews()));
        m_previousShell = setShellOpenHandler([this](const QUrl& url) {
            opened.append(url);
            return shellAnswer;
        });
        form = std::make_unique<TMainForm>(folder.path());
    }

    void TearDown() override
    {
        form.reset();
        setShellOpenHandler(std::move(m_previousShell));
        setWriteFaultForTests(QString());
    }

    void writeTeacher(const QByteArray& xml, const QString& name = QStringLiteral("Петрова_А_С.xml"))
    {
        folder.write(name, xml);
    }

    // The results page entry for a teacher file, as the other pages perform it.
    void enter(const QString& file, PageOrigin origin = PageOrigin::Other)
    {
        form->state().currentTeacherFile = file;
        form->results()->enterResults(origin);
    }

    // Shows the window, active, at a size of its own.
    void showWindow(QSize size = {1600, 820})
    {
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        // After the window's first showing, which may apply a stored geometry.
        form->resize(size);
        QApplication::processEvents();
    }

    ResultsPage& page() { return *form->results(); }
    PlanTable& plan() { return *page().dt_rez; }
    QModelIndex cell(int row, int column) { return plan().index(row, column); }
    QString shownText() { return page().re_rez->toPlainText(); }
    QStringList comboItems()
    {
        QStringList items;
        for (int i = 0; i < form->rez_combo->count(); ++i)
            items.append(form->rez_combo->itemText(i));
        return items;
    }

    // An edit of a cell as the grid does it: the editor opens (which enables
    // BOk), then the value goes into the table.
    void editCell(int row, int column, const QVariant& value)
    {
        page().DBTable_rez->edit(cell(row, column));
        ASSERT_TRUE(plan().setData(cell(row, column), value));
    }

    // Opens the cell's editor as the grid does and returns it.
    template <class Editor>
    Editor* openEditor(int row, int column)
    {
        // Editors closed before are deleted later; drop them first.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        page().DBTable_rez->edit(cell(row, column));
        for (Editor* e : page().DBTable_rez->findChildren<Editor*>(QStringLiteral("planEditor")))
            if (!e->isHidden())
                return e;
        return nullptr;
    }

    ScriptedMessages messages;
    TempFolder folder;
    QString path;
    std::unique_ptr<TMainForm> form;
    QList<QUrl> opened;
    bool shellAnswer = true;

private:
    ShellOpenHandler m_previousShell;
};

} // namespace limentor::test
