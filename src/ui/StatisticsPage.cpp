#include "StatisticsPage.h"

#include "MainForm.h"

#include <QComboBox>

namespace limentor {

StatisticsPage::StatisticsPage(TMainForm& form) : QObject(&form), m_form(form)
{
    combo_analiz_school = new QComboBox(form.workArea(Page::Analiz));
    combo_analiz_school->setObjectName(QStringLiteral("combo_analiz_school"));
}

void StatisticsPage::setSchoolList(const QStringList& schools)
{
    combo_analiz_school->clear();
    combo_analiz_school->addItem(QStringLiteral("Все"));
    combo_analiz_school->addItems(schools);
}

void StatisticsPage::setSchoolText(const QString& school)
{
    if (school.isEmpty()) {
        combo_analiz_school->setCurrentIndex(0);
        return;
    }
    combo_analiz_school->setCurrentIndex(combo_analiz_school->findText(school));
}

void StatisticsPage::BAnalizClick() {}

} // namespace limentor
