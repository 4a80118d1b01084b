#pragma once

#include "data/TeacherFile.h"
#include "results/PrintPlan.h"
#include "shell/AppState.h"
#include "shell/PageSwitch.h"
#include "shell/WindowRules.h"

#include <QList>
#include <QString>

class QComboBox;
class QFrame;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QWidget;

namespace limentor {

// What a page may use of the window that holds it: the application state,
// the controls of the bottom bars, the page switch, and the few things one
// page asks of another. The window answers them; a page never sees another
// page or the window itself, so the pages can be built and read one by one.
class PageHost {
public:
    // The window, as the parent of a page's objects and dialogs.
    virtual QWidget* hostWidget() = 0;
    virtual AppState& state() = 0;
    virtual const AppState& state() const = 0;
    // The stored sizes of the pages' splitters, for the pages built later.
    virtual const StoredLayout& storedLayout() const = 0;
    // Shows a page with its bottom bar (the only way pages change).
    virtual void switchPage(Page page, PageOrigin origin = PageOrigin::Other) = 0;
    // The area of a page below its logo and instruction text.
    virtual QWidget* workArea(Page page) = 0;

    // The information page's teacher: the file it holds, what a printed
    // plan says of the teacher, whether the teacher has finished interviews,
    // and its rule for the next button, which the statistics choices change.
    virtual QString cardFile() const = 0;
    virtual results::PrintTexts cardPrintTexts() const = 0;
    virtual bool cardHasResults() const = 0;
    virtual void cardRulesChanged() = 0;

    // Entering the other pages.
    virtual void enterInterview(int firstBlockId) = 0;
    virtual void enterResults(PageOrigin origin = PageOrigin::Other) = 0;
    virtual void enterStatistics() = 0;
    // From the detailed view of a registered teacher back to the statistics.
    virtual void returnToStatistics() = 0;
    // Saves the plan edits of the results page, if any; false when that
    // failed and the user stays with them.
    virtual bool saveResultsEdits() = 0;
    // The forms of education the information page read, for the plan's lists.
    virtual void setResultsFormLists(const QList<TeacherFile::FormEntry>& education,
                                     const QList<TeacherFile::FormEntry>& result) = 0;

    // A button of a bottom bar: 150 pixels wide where the bar has room, down
    // to the width of its caption where it has not.
    static QPushButton* barButton(QWidget* parent, const char* name, const QString& caption,
                                  const QString& hint = {});

    // Page 0 frame.
    QGroupBox* gb_info = nullptr;
    QPushButton* BNew = nullptr;
    QPushButton* BCancel2 = nullptr;

    // Bottom bars and their buttons.
    QFrame* pnl_ques = nullptr;
    QPushButton* BQues_back = nullptr;
    QComboBox* combo_ques = nullptr;
    QPushButton* BQues_stop = nullptr;
    QPushButton* BQues_next = nullptr;

    QFrame* pnl_rez = nullptr;
    QPushButton* BBack = nullptr;
    QPushButton* BCopy = nullptr;
    QComboBox* rez_combo = nullptr;
    QPushButton* BProgress = nullptr;
    QPushButton* BOk = nullptr;
    QPushButton* BRez_report = nullptr;
    QPushButton* BPrint = nullptr;
    QPushButton* BCancel = nullptr;

    QFrame* pnl_analiz = nullptr;
    QPushButton* BBack1 = nullptr;
    QRadioButton* rb_personal = nullptr;
    QRadioButton* rb_common = nullptr;
    QPushButton* BExport = nullptr;
    QPushButton* BCancel3 = nullptr;

protected:
    PageHost() = default;
    ~PageHost() = default;
    PageHost(const PageHost&) = delete;
    PageHost& operator=(const PageHost&) = delete;
};

} // namespace limentor
