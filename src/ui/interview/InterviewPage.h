#pragma once

#include <QObject>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QRadioButton;
class QSplitter;
class QTableView;

namespace limentor {

class PageHost;
class InterviewSession;
class TextColumnDelegate;

// The interview page (page 1) with its bar pnl_ques: one block of the
// methodology at a time, its indicators, the assessment and the topics.
// The logic is the InterviewSession; the page shows it and feeds it the
// user's actions.
class InterviewPage : public QObject {
    Q_OBJECT
public:
    explicit InterviewPage(PageHost& form);
    ~InterviewPage() override;

    // Starts or continues the interview of the current teacher file and
    // result at a block (the caller then shows the page).
    void EnterInterview(int firstBlockId);
    // The window is closing while this page is shown: keep the block on
    // display. Returns false when it could not be kept (reported).
    bool saveOnClose();

    // Handlers of the bar.
    void BQues_backClick(QObject* sender); // both BQues_back and BQues_next
    void combo_quesPropertiesChange();
    void BQues_stopClick();

    InterviewSession& session() { return *m_session; }

    // The page is shown: the focus goes to the indicators, on the first row.
    void focusFirstField();
    // The height of the topic area (also while it is hidden), and setting it
    // for its next showing.
    int topicAreaHeight() const;
    void setTopicAreaHeight(int height);

    // The page's controls.
    QLabel* lab_main_block = nullptr;
    QLabel* lab_block = nullptr;
    QWidget* pnl_ques_main = nullptr;
    QTableView* grid_ques = nullptr;
    QGroupBox* rg_rez = nullptr;
    QButtonGroup* rg_rez_items = nullptr; // ids 0, 1, 2
    QSplitter* spl_ques = nullptr;
    QWidget* pnl_ques_bottom = nullptr;
    QLabel* lab_tema = nullptr;
    QTableView* grid_tema = nullptr;

private:
    void buildPage();
    void bindBar();
    void showAssessment(int position);
    void showJumpList();
    void showJumpIndex(int index);
    void showBlock();
    // Marks the jump list's entries: assessed or not, and the block on show.
    void showJumpMarks();
    void startAtFirstIndicator();

    PageHost& m_form;
    InterviewSession* m_session = nullptr;
    TextColumnDelegate* m_temaText = nullptr;
    bool m_jumpSuspended = false;
    int m_topicHeight = 0; // the topic area's height the user left it at
};

} // namespace limentor
