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
// Text that is not a whole real date when editing ends is cleared.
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

signals:
    // The date text changed: a date was typed, picked or cleared.
    void dateTextChanged(const QString& dateText);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void finishEditing();
    void checkChanged();
    void pick(const QDate& date);

    QString m_lastDateText;
    QPointer<QFrame> m_popup;
    QCalendarWidget* m_calendar = nullptr;
};

} // namespace limentor
