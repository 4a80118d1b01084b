#pragma once

#include "shell/Startup.h"
#include "ui/widgets/PageHost.h"

#include <QMainWindow>
#include <QPixmap>
#include <QStringList>

#include <memory>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTextDocument;
class QTextEdit;
class QToolButton;

namespace limentor {

class InfoPage;
class InterviewPage;
class ResultsPage;
class StatisticsPage;
class ClickableLabel;
class PictureBox;

// The one main window: four pages with hidden tabs, the bottom bar of each
// page, the application state, start-up loading, geometry and the close flow.
// The pages' own controls and logic live in the page classes, which reach
// each other through this window as their PageHost.
class TMainForm : public QMainWindow, public PageHost {
    Q_OBJECT
public:
    // programFolder: where the data files are; the program passes the folder
    // of its executable.
    explicit TMainForm(const QString& programFolder, QWidget* parent = nullptr);
    ~TMainForm() override;

    QWidget* hostWidget() override { return this; }
    AppState& state() override { return m_state; }
    const AppState& state() const override { return m_state; }

    // The information page is built with the window, so that the window
    // shows sooner; the other pages when they are first needed.
    InfoPage* info() const { return m_info; }
    InterviewPage* interview();
    ResultsPage* results();
    StatisticsPage* statistics();
    // Whether a page's controls have been built yet.
    bool pageBuilt(Page page) const;

    // Shows a page with its bottom bar (the only way pages change).
    void switchPage(Page page, PageOrigin origin = PageOrigin::Other) override;
    Page currentPage() const;
    // The area of a page below its logo and instruction text, for the page's
    // controls; the page's frame is built if it was not yet.
    QWidget* workArea(Page page) override;

    // What the pages ask of one another.
    QString cardFile() const override;
    results::PrintTexts cardPrintTexts() const override;
    bool cardHasResults() const override;
    void cardRulesChanged() override;
    void enterInterview(int firstBlockId) override;
    void enterResults(PageOrigin origin = PageOrigin::Other) override;
    void enterStatistics() override;
    void returnToStatistics() override;
    bool saveResultsEdits() override;
    void setResultsFormLists(const QList<TeacherFile::FormEntry>& education,
                             const QList<TeacherFile::FormEntry>& result) override;

    // Handlers of the frame.
    void FormCreate(StartupFiles files);
    void FormShow();
    void FormResize();
    bool FormCloseQuery();
    void SaveClose();
    void BBackClick(QObject* sender);
    void BCancelClick();
    void img_devClick();

    // The instructions at the top of every page, folded away to a thin strip
    // with the button that brings them back, or shown. One state for all
    // pages, kept between runs.
    bool helpFolded() const { return m_layout.helpFolded; }
    void setHelpFolded(bool folded);
    // The button that folds and unfolds a page's instructions (F1 does too).
    QToolButton* helpButton(Page page) const { return m_helpButtons[int(page)]; }
    // The stored sizes of the pages' splitters, for the pages built later.
    const StoredLayout& storedLayout() const override { return m_layout; }

    // The size the window opens at on first start, where the screen allows:
    // wide enough for the whole training plan.
    static QSize preferredSize();

    // Asked when the block on display could not be saved as the window closes.
    static QString closeWithoutSavingQuestion();

    // Address of the developer's web site opened by img_dev.
    static QString developerSite();

    // Page control and pages. The logos and instruction texts of pages 1 to
    // 3 are there once their page has been built.
    QStackedWidget* pc = nullptr;
    QWidget* tab_0_info = nullptr;
    QWidget* tab_1_questions = nullptr;
    QWidget* tab_2_results = nullptr;
    QWidget* tab_3_analiz = nullptr;
    PictureBox* img_back_1 = nullptr;
    PictureBox* img_back_2 = nullptr;
    PictureBox* img_back_3 = nullptr;
    PictureBox* img_back_4 = nullptr;
    QTextEdit* re_instr_1 = nullptr;
    QTextEdit* re_instr_2 = nullptr;
    QTextEdit* re_instr_3 = nullptr;
    QTextEdit* re_instr_4 = nullptr;

    // Page 0 frame; the bottom bars are the PageHost's.
    ClickableLabel* img_dev = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildFrame();
    QWidget* buildPage(int index);
    // The logo, the instruction text and the work area of a page, with what
    // start-up loading read for them.
    void buildPageFrame(int index);
    void buildBars(QWidget* central);
    void applyStoredGeometry();
    // Moves the window, and shrinks it where it must, into the available
    // area of its screen, frame and title bar included.
    void fitIntoScreen();
    QMargins windowFrame() const;
    void showHelpState(int index);
    int infoBoxTop() const;
    // Puts the focus on the first thing to fill in on a page.
    void focusFirstField(Page page);
    // Whether the results page has unsaved edits.
    bool resultsUnsaved();

    AppState m_state;
    bool m_shownOnce = false;
    // What start-up loading read for the pages that are built later, and the
    // first page's instructions until the window is shown.
    struct LaterPages {
        QPixmap background;  // back_text_2.bmp, behind pages 1 to 3's instructions
        QPixmap logo;        // logo.png
        std::unique_ptr<QTextDocument> instructions[4]; // instr_1.rtf .. instr_4.rtf
        QStringList schools; // the statistics page's school list
        QString school;
    } m_later;
    bool m_frameBuilt[4] = {};
    InfoPage* m_info = nullptr;
    InterviewPage* m_interview = nullptr;
    ResultsPage* m_results = nullptr;
    StatisticsPage* m_statistics = nullptr;
    QWidget* m_work[4] = {};
    QToolButton* m_helpButtons[4] = {};
    StoredLayout m_layout;
};

} // namespace limentor
