#pragma once

#include "TeacherCard.h"
#include "data/TeacherFile.h"
#include "shell/AppState.h"

#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace limentor {

// Messages of the teacher card.
namespace CardText {
inline const QString FileMissing = QStringLiteral("Не удалось найти файл педагога!");
inline const QString AskOpen = QStringLiteral("Файл этого педагога уже существует!\r\nОткрыть его для дальнейшей работы?");
inline const QString AskOverwrite =
    QStringLiteral("Файл этого педагога уже существует!\r\nПерезаписать его для дальнейшей работы?");
inline const QString TemplateMissing =
    QStringLiteral("Не найден файл с основными настройками! Дальнейшая работы программы невозможна!");
inline const QString SaveFailed = QStringLiteral("Возникли ошибки при сохранении файла педагога!\r\n");
inline const QString CreateFailed = QStringLiteral("Не удалось создать файл педагога!\r\n");
inline const QString ShortenName = QStringLiteral("Сократите фамилию педагога.");
} // namespace CardText

// The life of a teacher file up to the interview, without widgets: the card
// the information page shows, BNext's state, and loading and saving the
// personal data. Messages go through showMessage; failures that the
// operations do not handle (bad XML, a bad number) are thrown as DataError.
class CardSession {
public:
    explicit CardSession(AppState& state);

    TeacherCard card;
    NextState next;

    // Called by LoadInfo1 with the choice lists of the results table.
    using FormListsHandler =
        std::function<void(const QList<TeacherFile::FormEntry>& education, const QList<TeacherFile::FormEntry>& result)>;
    void setFormListsHandler(FormListsHandler handler) { m_formLists = std::move(handler); }

    AppState& state() { return m_state; }

    // The teacher file the card was last loaded from or saved to; empty for none.
    const QString& loadedFile() const { return m_loadedFile; }

    // Clears the card for a new teacher (the district stays) and forgets the file.
    void clear();

    // The user typed or picked the date of filling in (dt_now). A date that
    // merely came with an opened file is not the user's choice: a new
    // interview started on it takes today's date when it is the date of an
    // earlier interview of that file.
    void dateChosen() { m_dateChosen = true; }
    // The system date, replaceable for tests.
    void setClock(std::function<QDate()> today) { m_today = std::move(today); }

    // Loads the card, the print template name, the choice lists and BNext's
    // state. Returns false when the file is missing (reported). Throws
    // DataError for a file that cannot be read; what was loaded before stays.
    bool LoadInfo1(const QString& path);

    enum class SaveResult { Saved, Missing, WriteFailed, Skipped };
    // Writes the card into the file; in the start state also appends a new
    // interview, which becomes the current one and is then continued.
    SaveResult SaveInfo1(const QString& path);

    // The close flow's save: only into the file the card was loaded from or
    // saved to, and never a new interview. Skipped for any other file.
    SaveResult saveOnClose();

    // BNext: names, creates or reuses the teacher file and saves the card.
    // Returns the block the interview opens at, or nothing when it does not start.
    std::optional<int> BNextClick();

private:
    SaveResult save(const QString& path, bool mayAppend);
    bool createFromTemplate(const QString& path);

    AppState& m_state;
    QString m_loadedFile;
    FormListsHandler m_formLists;
    bool m_dateChosen = false;
    std::function<QDate()> m_today;
};

} // namespace limentor
