#pragma once

#include <QObject>

namespace limentor {

class TMainForm;

// The interview page (page 1) with its bar pnl_ques.
class InterviewPage : public QObject {
    Q_OBJECT
public:
    explicit InterviewPage(TMainForm& form);

    void EnterInterview(int firstBlockId);
    // The window is closing while this page is shown: keep the block on display.
    void saveOnClose();

private:
    TMainForm& m_form;
};

} // namespace limentor
