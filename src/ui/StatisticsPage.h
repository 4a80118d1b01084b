#pragma once

#include <QObject>
#include <QStringList>

class QComboBox;

namespace limentor {

class TMainForm;

// The statistics page (page 3) with its bar pnl_analiz.
class StatisticsPage : public QObject {
    Q_OBJECT
public:
    explicit StatisticsPage(TMainForm& form);

    // Start-up loading: "Все" first, then the school numbers of the lists file.
    void setSchoolList(const QStringList& schools);
    // The configured school; an empty text selects "Все".
    void setSchoolText(const QString& school);

    void BAnalizClick();

    QComboBox* combo_analiz_school = nullptr;

private:
    TMainForm& m_form;
};

} // namespace limentor
