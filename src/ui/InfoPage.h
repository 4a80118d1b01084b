#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QComboBox;

namespace limentor {

class TMainForm;

// The information page (page 0): the teacher's personal data inside gb_info.
class InfoPage : public QObject {
    Q_OBJECT
public:
    explicit InfoPage(TMainForm& form);

    // Start-up loading: replaces the item lists, and presets the district.
    void setReferenceLists(const QStringList& subjects, const QStringList& districts);
    void setDistrictText(const QString& district);

    void BNewClick();
    void SaveInfo1(const QString& path);
    // The close flow's save: the page goes into the current teacher file only
    // when that is the file the page was loaded from or saved to, and no
    // interview is ever appended by it.
    void saveOnClose();
    void nomerPropertiesChange();

    // Whether BResults is shown (a teacher file was opened).
    bool resultsShown() const;
    // The teacher file the page was last loaded from or saved to; empty for none.
    QString loadedFile() const;

    struct PrintTexts {
        QString fio, discipline, dtNow, dtNext;
    };
    PrintTexts printTexts() const;

    QComboBox* discipline = nullptr;
    QComboBox* areaname = nullptr;

private:
    TMainForm& m_form;
};

} // namespace limentor
