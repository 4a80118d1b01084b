/*
 * A line editor for dates as dd.MM.yyyy with an empty state. A validator puts in the dots while
 * the user types. Enter or loss of focus runs finishEditing, which either accepts the text or
 * restores m_kept and queues a warning. m_kept is set by the setters, by accepted edits and on
 * focus-in; m_lastDateText keeps dateTextChanged to real changes of the date. The calendar popup
 * is built on first use, and pick hands the focus back with PopupFocusReason, which the focus
 * handlers skip.
 */
#include "DateEdit.h"

#include "card/TeacherCard.h"
#include "shell/Messages.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QFrame>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QValidator>
#include <QVBoxLayout>

namespace limentor {

namespace {

// The one format for parsing, storing and showing dates.
const QString DateFormat = QStringLiteral("dd.MM.yyyy");

// Digits and dots in the shape d.M.yyyy; a digit that overfills the day or
// the month starts the next part, so "12032024" reads "12.03.2024".
class DateValidator : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int& pos) const override
    {
        // out is the rebuilt text, part counts day 0, month 1 and year 2, and length counts the
        // digits typed in the current part.
        QString out;
        int cursor = pos;
        int part = 0;
        int length = 0;
        for (int i = 0; i < input.size(); ++i) {
            const QChar c = input.at(i);
            if (c == QLatin1Char('.')) {
                // A dot with no digits before it, as in ".5" or "1..", or a dot after the year is
                // refused.
                if (length == 0 || part == 2)
                    return Invalid;
                ++part;
                length = 0;
                out += c;
                continue;
            }
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return Invalid;
            // The day and the month hold 2 digits and the year 4. In "12032024" the third digit
            // starts the month: "12.0", then "12.03", then "12.03.2", up to "12.03.2024". A fifth
            // year digit is refused.
            if (length == (part == 2 ? 4 : 2)) {
                if (part == 2)
                    return Invalid;
                out += QLatin1Char('.');
                ++part;
                length = 0;
                // Each dot put in before the caret moves it on one, so typing "120" with the caret
                // at 3 gives "12.0" with the caret at 4.
                if (i < pos)
                    ++cursor;
            }
            out += c;
            ++length;
        }
        input = out;
        pos = qMin(cursor, int(out.size()));
        // Partial text stays Intermediate so typing can go on; only text that displayDate turns
        // into a date is Acceptable.
        return displayDate(out).isEmpty() ? Intermediate : Acceptable;
    }
};

QIcon dropDownIcon()
{
    // A dark downward triangle drawn on a transparent 16 by 16 pixmap.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 70, 70));
    const QPointF arrow[] = {{3.5, 6}, {12.5, 6}, {8, 11}};
    p.drawPolygon(arrow, 3);
    return QIcon(pixmap);
}

} // namespace

DateEdit::DateEdit(QWidget* parent) : QLineEdit(parent)
{
    setValidator(new DateValidator(this));
    // Ten characters is the length of dd.MM.yyyy.
    setMaxLength(10);
    QAction* drop = addAction(dropDownIcon(), QLineEdit::TrailingPosition);
    drop->setObjectName(QStringLiteral("dropDown"));
    drop->setToolTip(QStringLiteral("Календарь"));
    connect(drop, &QAction::triggered, this, &DateEdit::showCalendar);
    connect(this, &QLineEdit::textChanged, this, &DateEdit::checkChanged);
}

QString DateEdit::dateText() const { return displayDate(text()); }

void DateEdit::setDateText(const QString& text)
{
    // m_kept follows, so a later refused edit falls back to this date and not an older one.
    m_kept = displayDate(text);
    setText(m_kept);
}

QDate DateEdit::date() const { return QDate::fromString(dateText(), DateFormat); }

void DateEdit::setDate(const QDate& date)
{
    // An invalid date clears both the text and the fallback.
    m_kept = date.isValid() ? date.toString(DateFormat) : QString();
    setText(m_kept);
}

QString DateEdit::impossibleDateText(const QString& typed)
{
    // %1 is the typed text, %2 the current year, used in the example date.
    return QStringLiteral("Дата «%1» не существует или введена не полностью.\r\n"
                          "Введите дату в виде ДД.ММ.ГГГГ, например 01.09.%2.")
        .arg(typed)
        .arg(QDate::currentDate().year());
}

QString DateEdit::dateOutOfRangeText(const QString& typed)
{
    return QStringLiteral("Дата «%1» вне допустимых пределов: введите дату с %2 по %3 год.")
        .arg(typed)
        .arg(FirstYear)
        .arg(LastYear);
}

void DateEdit::checkChanged()
{
    const QString now = dateText();
    // Keystrokes that leave the date text unchanged, such as typing "12.03.20" to "12.03.202",
    // emit nothing; completing "12.03.2024" emits once.
    if (now == m_lastDateText)
        return;
    m_lastDateText = now;
    emit dateTextChanged(now);
}

void DateEdit::finishEditing()
{
    // What is shown is what is kept: a whole date in its one form, or nothing.
    const QString typed = text().trimmed();
    const QString date = dateText();
    QString refused;
    // Empty text is accepted and clears the date; text that is not a date, or a date outside
    // FirstYear to LastYear, is refused.
    if (!typed.isEmpty() && date.isEmpty())
        refused = impossibleDateText(typed);
    else if (!date.isEmpty()) {
        const int year = QDate::fromString(date, DateFormat).year();
        if (year < FirstYear || year > LastYear)
            refused = dateOutOfRangeText(typed);
    }
    if (refused.isEmpty()) {
        m_kept = date;
        // The text is rewritten to the date form only when the two differ.
        if (text() != date)
            setText(date);
        return;
    }
    // The date shown before comes back; the message follows once the focus
    // has settled where the user sent it.
    setText(m_kept);
    // Queued on the application so the message box opens after the focus change under way has
    // finished; refused is captured by value.
    QMetaObject::invokeMethod(
        qApp, [refused] { showMessage(refused, MsgKind::Warning); }, Qt::QueuedConnection);
}

QSize DateEdit::sizeHint() const
{
    // The line editor's own hint, with room for one date instead of its
    // seventeen "x": frame, margins and the arrow stay as the style has them.
    QSize hint = QLineEdit::sizeHint();
    const QFontMetrics fm = fontMetrics();
    // Takes away the width of seventeen "x" and adds the width of "00.00.0000" plus 2 pixels,
    // leaving frame, margins and the arrow's room as they were.
    hint.setWidth(hint.width() - 17 * fm.horizontalAdvance(QLatin1Char('x'))
                  + fm.horizontalAdvance(QStringLiteral("00.00.0000")) + 2);
    return hint;
}

void DateEdit::keyPressEvent(QKeyEvent* event)
{
    const bool altDown = event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier);
    // Alt+Down and F4 open the calendar and go no further.
    if (altDown || event->key() == Qt::Key_F4) {
        showCalendar();
        return;
    }
    // The line editor reports Enter only for text its validator accepts
    // whole; an impossible date must be answered too.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        finishEditing();
    // Enter still reaches the line editor after finishEditing, so its own handling of Enter goes
    // on as usual.
    QLineEdit::keyPressEvent(event);
}

void DateEdit::focusInEvent(QFocusEvent* event)
{
    // What a refused date gives way to: the date as the edit begins.
    if (event->reason() != Qt::PopupFocusReason && (text().isEmpty() || !dateText().isEmpty()))
        m_kept = dateText();
    QLineEdit::focusInEvent(event);
}

void DateEdit::focusOutEvent(QFocusEvent* event)
{
    // Moving into the calendar popup is not the end of the edit.
    if (event->reason() != Qt::PopupFocusReason)
        finishEditing();
    QLineEdit::focusOutEvent(event);
}

bool DateEdit::calendarVisible() const { return m_popup && m_popup->isVisible(); }

void DateEdit::showCalendar()
{
    if (isReadOnly() || !isEnabled())
        return;
    if (!m_popup) {
        // The popup is a child of the editor and the calendar a child of the popup; m_popup is a
        // QPointer, so it reads null if the frame is destroyed.
        m_popup = new QFrame(this, Qt::Popup);
        m_popup->setObjectName(QStringLiteral("calendarPopup"));
        m_popup->setFrameShape(QFrame::Box);
        auto* layout = new QVBoxLayout(m_popup);
        layout->setContentsMargins(1, 1, 1, 1);
        m_calendar = new QCalendarWidget(m_popup);
        m_calendar->setObjectName(QStringLiteral("calendar"));
        m_calendar->setGridVisible(true);
        m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        // Only the dates that typing accepts can be picked.
        m_calendar->setDateRange(QDate(FirstYear, 1, 1), QDate(LastYear, 12, 31));
        layout->addWidget(m_calendar);
        connect(m_calendar, &QCalendarWidget::clicked, this, &DateEdit::pick);
        // A single click and activation, such as Enter or a double click, both pick the date.
        connect(m_calendar, &QCalendarWidget::activated, this, &DateEdit::pick);
    }
    const QDate shown = date();
    // The calendar opens on the shown date or, with none, on today.
    m_calendar->setSelectedDate(shown.isValid() ? shown : QDate::currentDate());

    // The size is settled before it is used for placement.
    m_popup->adjustSize();
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (const QScreen* s = screen()) {
        const QRect area = s->availableGeometry();
        // The popup opens above the editor when it would pass the bottom of the screen.
        if (at.y() + m_popup->height() > area.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - m_popup->height());
        // Keeps the right edge on screen; when the popup is wider than the screen, the left edge
        // wins.
        at.setX(qBound(area.left(), at.x(), qMax(area.left(), area.right() - m_popup->width())));
    }
    m_popup->move(at);
    m_popup->show();
    m_calendar->setFocus(Qt::PopupFocusReason);
}

void DateEdit::pick(const QDate& date)
{
    setDate(date);
    if (m_popup)
        m_popup->hide();
    // PopupFocusReason makes focusInEvent leave m_kept as setDate just set it.
    setFocus(Qt::PopupFocusReason);
}

} // namespace limentor
