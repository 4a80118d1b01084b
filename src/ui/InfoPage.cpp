#include "InfoPage.h"

#include "MainForm.h"

#include <QComboBox>
#include <QGroupBox>

namespace limentor {

InfoPage::InfoPage(TMainForm& form) : QObject(&form), m_form(form)
{
    discipline = new QComboBox(form.gb_info);
    discipline->setObjectName(QStringLiteral("discipline"));
    areaname = new QComboBox(form.gb_info);
    areaname->setObjectName(QStringLiteral("areaname"));
}

void InfoPage::setReferenceLists(const QStringList& subjects, const QStringList& districts)
{
    discipline->clear();
    areaname->clear();
    discipline->addItems(subjects);
    areaname->addItems(districts);
    discipline->setCurrentIndex(-1);
    areaname->setCurrentIndex(-1);
}

void InfoPage::setDistrictText(const QString& district)
{
    const int i = areaname->findText(district);
    areaname->setCurrentIndex(i);
}

void InfoPage::BNewClick() { m_form.state().currentTeacherFile.clear(); }
void InfoPage::SaveInfo1(const QString&) {}
void InfoPage::saveOnClose() {}
void InfoPage::nomerPropertiesChange() {}
bool InfoPage::resultsShown() const { return false; }
QString InfoPage::loadedFile() const { return {}; }
InfoPage::PrintTexts InfoPage::printTexts() const { return {}; }

} // namespace limentor
