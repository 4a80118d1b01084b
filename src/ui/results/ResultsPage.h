#pragma once

#include "data/TeacherFile.h"
#include "results/PrintPlan.h"
#include "shell/PageSwitch.h"

#include <QObject>

#include <memory>
#include <optional>

class QFrame;
class QLabel;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QTableView;
class QTextDocument;
class QTextEdit;

namespace limentor {

class PageHost;
class PlanTable;
class PlanDelegate;
class ProgressView;
namespace results {
class ResultsSession;
}

// The results page (page 2) with its bar pnl_rez: the marked indicators with
// the assessments on the left, the editable training plan on the right; the
// bar chooses the interview, saves, copies the text and prints the plan.
class ResultsPage : public QObject {
    Q_OBJECT
public:
    explicit ResultsPage(PageHost& form);
    ~ResultsPage() override;

    // The results page entry: lists the current teacher file's interviews,
    // shows the last one and switches to the page. The plan's form lists are
    // taken from that file.
    void enterResults(PageOrigin origin = PageOrigin::Other);
    // Saves the plan into the interview on show, then disables BOk.
    // Saves the plan on show. A failed save keeps BOk enabled, so that the
    // edits still count as unsaved; returns whether they reached the file.
    bool BOkClick();
    // BOk is enabled: the plan has unsaved edits.
    bool hasUnsavedEdits() const;
    // The choices of the "Форма" and "Результат" columns.
    void setFormLists(const QList<TeacherFile::FormEntry>& education, const QList<TeacherFile::FormEntry>& result);

    // Handlers of the page's controls.
    void rez_comboPropertiesChange(int index);
    void DBTable_rezEditing();
    void BCopyClick();
    void BPrintClick();
    // The teacher's own report of the file on show, as Word or PDF; unsaved
    // plan edits are offered to be saved first.
    void BRez_reportClick();
    static QString unsavedBeforeReportText();
    // BProgress pressed in: reads the teacher file on show and puts its
    // progress in place of the text and the plan; pressed again, or another
    // interview chosen, brings them back.
    void BProgressClick();
    // Whether the progress is on show instead of the text and the plan.
    bool showsProgress() const;

    // The interview on show (0: none) and the file it belongs to.
    int shownResultId() const;
    QString shownFile() const;

    // Where printed plans are written: the program folder when it can be
    // written to, otherwise the system's temporary folder.
    QString printFolder() const;
    // The bookmark texts and the template name for the print: from the
    // information page when it holds the current teacher file, otherwise
    // from the current teacher file itself (nothing when that file is missing).
    struct PrintSource {
        results::PrintTexts texts;
        QString templateName;
    };
    std::optional<PrintSource> printSource() const;

    // The page is shown: the focus goes to the plan, on its first cell.
    void focusFirstField();
    // The width of the indicator text beside the plan (the splitter).
    int leftPanelWidth() const;
    void setLeftPanelWidth(int width);

    static QString copiedText(); // "Информация скопирована!"
    // The width of a window that shows the whole plan, every column at its
    // minimum width, beside the indicator text at its starting width.
    static int wholePlanWidth();

    // Controls of the page.
    QLabel* lab_3_teacher = nullptr;       // whose results these are
    QPushButton* BBackAnaliz = nullptr;    // back to the statistics, after their detailed view
    QWidget* pnl_rez_left = nullptr;
    QLabel* lab_3_1 = nullptr;
    QTextEdit* re_rez = nullptr;
    QSplitter* spl_rez = nullptr;
    QWidget* pnl_rez_right = nullptr;
    QLabel* lab_3_2 = nullptr;
    QFrame* grid_rez = nullptr;
    QTableView* DBTable_rez = nullptr;
    PlanTable* dt_rez = nullptr;
    // The two views of the page's area: the text and the plan, or the progress.
    QStackedWidget* pnl_rez_views = nullptr;
    ProgressView* pnl_progress = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPage();
    void showInterview(int index);
    bool saveShown();
    void fitColumns();
    // The width a column needs to show its longest word unbroken.
    int longestWord(int column) const;
    void setComboIndexQuietly(int index);
    void showPlan();

    PageHost& m_form;
    QTextDocument* m_text = nullptr;
    PlanDelegate* m_delegate = nullptr;
    QObject* m_gridViewport = nullptr;
    std::unique_ptr<results::ResultsSession> m_session;
    int m_comboIndex = -1; // the entry whose interview is on show
};

} // namespace limentor
