#pragma once

#include "data/TeacherFile.h"
#include "shell/PageSwitch.h"

#include <QObject>

namespace limentor {

class TMainForm;

// The results page (page 2) with its bar pnl_rez.
class ResultsPage : public QObject {
    Q_OBJECT
public:
    explicit ResultsPage(TMainForm& form);

    // The results page entry: lists the current teacher file's interviews,
    // shows the last one and switches to the page.
    void enterResults(PageOrigin origin = PageOrigin::Other);
    void BOkClick();
    // BOk is enabled: the plan has unsaved edits.
    bool hasUnsavedEdits() const;
    // The choices of the "Форма" and "Результат" columns.
    void setFormLists(const QList<TeacherFile::FormEntry>& education, const QList<TeacherFile::FormEntry>& result);

private:
    TMainForm& m_form;
};

} // namespace limentor
