#pragma once

#include "card/CardSession.h"

#include <QObject>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace limentor {

class DateEdit;
class PageHost;

// The information page (page 0): the teacher's personal data inside gb_info
// and the buttons that open a teacher file, start or continue the interview,
// and lead to the results and the statistics. The values and the file work
// live in the card session; the editors show it and every edit goes into it.
class InfoPage : public QObject {
    Q_OBJECT
public:
    explicit InfoPage(PageHost& form);

    // Start-up loading: replaces the item lists, and presets the district.
    void setReferenceLists(const QStringList& subjects, const QStringList& districts);
    void setDistrictText(const QString& district);

    // Handlers; they throw DataError for failures they do not report themselves.
    void BNewClick();
    void BOpenClick();
    void BNextClick();
    void BNow_dt_nowClick();
    void BResultsClick();
    void BAnalizClick();
    // Returns whether the file was loaded to the end.
    bool LoadInfo1(const QString& path);
    void SaveInfo1(const QString& path);
    // The close flow's save: the page goes into the current teacher file only
    // when that is the file the page was loaded from or saved to, and no
    // interview is ever appended by it.
    void saveOnClose();
    void nomerPropertiesChange();
    // The page is shown: the focus goes to the first field to fill in.
    void focusFirstField();

    // Whether BResults is shown (a teacher file was opened).
    bool resultsShown() const;
    // The teacher file the page was last loaded from or saved to; empty for none.
    QString loadedFile() const;

    struct PrintTexts {
        QString fio, discipline, dtNow, dtNext, school, area;
    };
    PrintTexts printTexts() const;

    CardSession& session() { return m_session; }
    const TeacherCard& card() const { return m_session.card; }
    const NextState& nextState() const { return m_session.next; }

    QLineEdit* lastname = nullptr;
    QLineEdit* firstname = nullptr;
    QLineEdit* fathername = nullptr;
    QComboBox* discipline = nullptr;
    DateEdit* dt_now = nullptr;
    QPushButton* BNow_dt_now = nullptr;
    DateEdit* dt_next = nullptr;
    QLineEdit* number_school = nullptr;
    QComboBox* areaname = nullptr;
    QLineEdit* telephone = nullptr;
    QLineEdit* email = nullptr;
    QCheckBox* personal_data = nullptr;

    QPushButton* BOpen = nullptr;
    QPushButton* BAnaliz = nullptr;
    QPushButton* BResults = nullptr;
    QPushButton* BNext = nullptr;

private:
    void buildControls();
    void buildLayout();
    void connectControls();
    // Puts the card and BNext's state into the controls.
    void showCard();
    void showNextState();

    PageHost& m_form;
    CardSession m_session;
    bool m_showingCard = false; // the editors change because the card is shown, not typed into
};

} // namespace limentor
