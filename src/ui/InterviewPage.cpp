#include "InterviewPage.h"

#include "MainForm.h"

namespace limentor {

InterviewPage::InterviewPage(TMainForm& form) : QObject(&form), m_form(form) {}
void InterviewPage::EnterInterview(int) {}
void InterviewPage::saveOnClose() {}

} // namespace limentor
