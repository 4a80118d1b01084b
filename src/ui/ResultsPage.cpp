#include "ResultsPage.h"

#include "MainForm.h"

#include <QPushButton>

namespace limentor {

ResultsPage::ResultsPage(TMainForm& form) : QObject(&form), m_form(form) {}
void ResultsPage::enterResults(PageOrigin origin) { m_form.switchPage(Page::Results, origin); }
void ResultsPage::BOkClick() { m_form.BOk->setEnabled(false); }
bool ResultsPage::hasUnsavedEdits() const { return m_form.BOk->isEnabled(); }
void ResultsPage::setFormLists(const QList<TeacherFile::FormEntry>&, const QList<TeacherFile::FormEntry>&) {}

} // namespace limentor
