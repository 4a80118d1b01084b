#pragma once

#include <QDate>
#include <QLineEdit>
#include <QPointer>

class QCalendarWidget;
class QFrame;

namespace limentor {

// A date-only editor with an empty state: it shows either nothing or a date
// as "dd.MM.yyyy". Dates are typed (the dots are put in by themselves) or
// picked from a calendar that drops down from the arrow, Alt+Down or F4.
// Text that is not a whole real date within the accepted years when editing
// ends is refused with a message, and the date shown before comes back.
class DateEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DateEdit(QWidget* parent = nullptr);

    // "dd.MM.yyyy" while the editor holds a real date, otherwise empty.
    QString dateText() const;
    // Shows a stored date text; anything that is not a real date clears the editor.
    void setDateText(const QString& text);
    QDate date() const;
    void setDate(const QDate& date);

    // The drop-down calendar (created on first use).
    void showCalendar();
    QCalendarWidget* calendar() const { return m_calendar; }
    bool calendarVisible() const;

    QSize sizeHint() const override;

    // The years a typed date may fall in.
    static constexpr int FirstYear = 1900;
    static constexpr int LastYear = 2099;
    // The messages of a refused date.
    static QString impossibleDateText(const QString& typed);
    static QString dateOutOfRangeText(const QString& typed);

signals:
    // The date text changed: a date was typed, picked or cleared.
    void dateTextChanged(const QString& dateText);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void finishEditing();
    void checkChanged();
    void pick(const QDate& date);

    QString m_lastDateText;
    QString m_kept; // the last date accepted: what a refused one gives way to
    QPointer<QFrame> m_popup;
    QCalendarWidget* m_calendar = nullptr;
};

} // namespace limentor
