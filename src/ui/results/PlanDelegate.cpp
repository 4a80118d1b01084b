/*
 * Provides the plan grid's editors and its drawing. OptionalSpinBox adds an empty state to
 * QSpinBox: while empty it shows no text but still holds its last number behind it. PlanDelegate
 * makes an editor per column in createEditor, fills it in setEditorData and writes it back in
 * setModelData, remembering the last one made so commitOpenEditor can close it from outside.
 * paint, sizeHint and helpEvent all lay the text out through cellLines, so the drawn lines, the
 * row height and the choice to show a tooltip agree.
 */
#include "PlanDelegate.h"

#include "PlanCheckCombo.h"
#include "shell/Messages.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDate>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTextLayout>
#include <QToolTip>

namespace limentor {

OptionalSpinBox::OptionalSpinBox(QWidget* parent) : QSpinBox(parent)
{
    // Whatever leaves the text empty (the user clearing it included) empties
    // the field; a spin box alone would put its last number back.
    connect(lineEdit(), &QLineEdit::textChanged, this, [this] { m_empty = cleanText().trimmed().isEmpty(); });
}

// Clearing the line edit also fires textChanged, which sets the flag again; value() keeps the last
// number.
void OptionalSpinBox::setEmpty()
{
    m_empty = true;
    lineEdit()->clear();
}

// The flag is cleared first, so textFromValue returns digits instead of an empty text.
void OptionalSpinBox::setNumber(int value)
{
    m_empty = false;
    setValue(value);
    showValue(); // also when the value was already the one held behind an empty text
}

void OptionalSpinBox::setAcceptedRange(int first, int last)
{
    m_acceptedFirst = first;
    m_acceptedLast = last;
}

// Compares the raw text with the snapshot that markUnchanged takes once setEditorData has loaded
// the editor, so only the user's edits count.
bool OptionalSpinBox::isChanged() const { return lineEdit()->text() != m_openedText; }

void OptionalSpinBox::markUnchanged() { m_openedText = lineEdit()->text(); }

void OptionalSpinBox::showValue() { lineEdit()->setText(textFromValue(value())); }

// An empty or blank text is allowed so the user can clear the field; any other text is checked
// against setRange as usual.
QValidator::State OptionalSpinBox::validate(QString& text, int& pos) const
{
    if (text.trimmed().isEmpty())
        return QValidator::Acceptable;
    return QSpinBox::validate(text, pos);
}

// Blank input is left as it is; only text with content goes through the base correction.
void OptionalSpinBox::fixup(QString& input) const
{
    if (!input.trimmed().isEmpty())
        QSpinBox::fixup(input);
}

// A blank text keeps the current value, so value() goes on holding the last number while m_empty
// says the field is empty.
int OptionalSpinBox::valueFromText(const QString& text) const
{
    return text.trimmed().isEmpty() ? value() : QSpinBox::valueFromText(text);
}

// While empty, the box shows no text whatever number it holds.
QString OptionalSpinBox::textFromValue(int value) const
{
    return m_empty ? QString() : QSpinBox::textFromValue(value);
}

// With an accepted range, a step is clamped into it: with 2025..2027, a stored 2019 stepped up
// gives 2020, bounded to 2025, and 2027 stepped up stays 2027. Without one the base step runs.
// From an empty field the step lands on the start value, clamped to the range set with setRange.
// The text is selected after a step so typing replaces it.
void OptionalSpinBox::stepBy(int steps)
{
    if (!m_empty && hasAcceptedRange()) {
        setNumber(qBound(m_acceptedFirst, value() + steps * singleStep(), m_acceptedLast));
        selectAll();
        return;
    }
    if (!m_empty) {
        QSpinBox::stepBy(steps);
        return;
    }
    setNumber(qBound(minimum(), m_start, maximum()));
    selectAll();
}

QAbstractSpinBox::StepEnabled OptionalSpinBox::stepEnabled() const
{
    // An empty field enables both arrows, so either one reaches the start value; a read-only box
    // keeps the base answer.
    if (m_empty && !isReadOnly())
        return StepUpEnabled | StepDownEnabled;
    return QSpinBox::stepEnabled();
}

void OptionalSpinBox::focusInEvent(QFocusEvent* event)
{
    // The base handling runs first and the selection comes after it, so the whole text is selected
    // when the editor takes the focus.
    QSpinBox::focusInEvent(event);
    selectAll();
}

PlanDelegate::PlanDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

// Columns with no case here get no editor and stay read-only. The editor made is remembered for
// commitOpenEditor, and editingStarted goes out before the view receives it; const_cast is needed
// because createEditor is const.
QWidget* PlanDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    QWidget* editor = nullptr;
    switch (index.column()) {
    case PlanTable::ColName:
    case PlanTable::ColComments: {
        auto* line = new QLineEdit(parent);
        // The name and comment columns each get their own length limit.
        line->setMaxLength(index.column() == PlanTable::ColName ? PlanTable::NameLimit : PlanTable::CommentLimit);
        line->setFrame(false);
        editor = line;
        break;
    }
    case PlanTable::ColHours: {
        auto* spin = new OptionalSpinBox(parent);
        spin->setRange(PlanTable::HoursMin, PlanTable::HoursMax);
        spin->setSingleStep(PlanTable::HoursStep);
        editor = spin;
        break;
    }
    case PlanTable::ColPlan: {
        auto* spin = new OptionalSpinBox(parent);
        // Any stored year shows as it is; a typed one is checked when the edit ends.
        spin->setRange(PlanTable::YearMin, PlanTable::YearMax);
        // Typed years are checked against the years of the plan when the edit ends, in
        // setModelData.
        spin->setAcceptedRange(m_years.first, m_years.last);
        // Training is planned for the coming years.
        spin->setStartValue(qBound(m_years.first, QDate::currentDate().year() + 1, m_years.last));
        editor = spin;
        break;
    }
    case PlanTable::ColEduForm:
    case PlanTable::ColRezForm: {
        auto* combo = new PlanCheckCombo(parent);
        // The choices to tick come with the cell, through FormListRole.
        combo->setItems(index.data(PlanTable::FormListRole).toStringList());
        editor = combo;
        break;
    }
    default:
        return nullptr;
    }
    editor->setObjectName(QStringLiteral("planEditor"));
    m_openEditor = editor;
    emit const_cast<PlanDelegate*>(this)->editingStarted(index);
    return editor;
}

void PlanDelegate::commitOpenEditor()
{
    // QPointer reads null once the editor has been deleted.
    QWidget* editor = m_openEditor.data();
    // The view hides an editor it has closed itself (and deletes it later).
    if (!editor || editor->isHidden())
        return;
    // The pointer is dropped before the signals, so a second call does nothing; commitData makes
    // the view call setModelData with this editor.
    m_openEditor.clear();
    emit commitData(editor);
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void PlanDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // A null EditRole value opens the spin box empty. markUnchanged runs after the value has been
    // loaded, so loading is not taken for an edit.
    const QVariant value = index.data(Qt::EditRole);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        line->setText(value.toString());
    } else if (auto* spin = qobject_cast<OptionalSpinBox*>(editor)) {
        if (value.isNull())
            spin->setEmpty();
        else
            spin->setNumber(value.toInt());
        spin->markUnchanged();
    } else if (auto* combo = qobject_cast<PlanCheckCombo*>(editor)) {
        // setSelection clears the combo's modified flag, so setModelData stores nothing unless the
        // user ticks something.
        combo->setSelection(value.toString());
    }
}

void PlanDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        model->setData(index, line->text());
    } else if (auto* spin = qobject_cast<OptionalSpinBox*>(editor)) {
        if (spin->hasAcceptedRange() && !spin->isChanged())
            return; // a stored value outside the range stays as it was
        if (spin->isEmpty()) {
            // An empty field stores a null value, the same one that setEditorData opens empty.
            model->setData(index, QVariant());
        } else if (spin->hasAcceptedRange() && !spin->accepts(spin->cleanText().trimmed().toInt())) {
            // Refused: the cell keeps its value, and the user is told why once
            // the editor has closed.
            const QString text = yearRefusedText(spin->cleanText().trimmed(), m_years);
            QMetaObject::invokeMethod(
                qApp, [text] { showMessage(text, MsgKind::Warning); }, Qt::QueuedConnection);
        } else {
            // Turns the typed text into value() before it is stored.
            spin->interpretText();
            model->setData(index, spin->value());
        }
    } else if (auto* combo = qobject_cast<PlanCheckCombo*>(editor)) {
        // Opening and closing the list without a change keeps the stored text,
        // also one of the wrong length.
        if (combo->isModified())
            model->setData(index, combo->selection());
    }
}

QString PlanDelegate::yearRefusedText(const QString& typed, PlanTable::YearRange years)
{
    // Shows the year as the user typed it, with the bounds of the range.
    return QStringLiteral("Год %1 не подходит для плана обучения: укажите год от %2 до %3.")
        .arg(typed)
        .arg(years.first)
        .arg(years.last);
}

void PlanDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // The editor covers the whole cell.
    editor->setGeometry(option.rect);
}

QRect PlanDelegate::textRect(const QStyleOptionViewItem& option)
{
    // The text area is the cell with 4 pixels taken off each side and 2 off the top and bottom.
    return option.rect.adjusted(4, 2, -4, -2);
}

QStringList PlanDelegate::cellLines(const QString& text, const QFont& font, int width, bool* elided)
{
    if (elided)
        *elided = false;
    // A zero or negative width is treated as one pixel.
    width = qMax(width, 1);
    QString flat = text;
    // CRLF and lone CR become LF first; after that the copy for layout swaps each LF for a line
    // separator, one character for one, so the positions the layout gives index flat directly.
    flat.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    flat.replace(u'\r', u'\n');
    QString laid = flat;
    laid.replace(u'\n', QChar::LineSeparator);

    QTextLayout layout(laid, font);
    QTextOption wrap;
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(wrap);
    QList<QPair<int, int>> ranges;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        ranges.append({line.textStart(), line.textLength()});
    }
    layout.endLayout();

    const QFontMetrics metrics(font);
    QStringList lines;
    for (int i = 0; i < ranges.size() && i < MaxLines; ++i) {
        QString line = flat.mid(ranges[i].first, ranges[i].second);
        // A line ended by a line break includes that break in its range, so it is dropped here.
        while (line.endsWith(u'\n'))
            line.chop(1);
        // On the last allowed line, when more lines follow, the rest of the text is joined with
        // spaces and cut to the width. If the rest fits, the breaks came from line ends:
        // "a\nb\nc\nd" gives rest "c d", so "c…" is drawn instead.
        if (i == MaxLines - 1 && ranges.size() > MaxLines) {
            QString rest = flat.mid(ranges[i].first);
            rest.replace(u'\n', u' ');
            QString shown = metrics.elidedText(rest, Qt::ElideRight, width);
            if (shown == rest) // the line breaks came from line ends, not from width
                shown = metrics.elidedText(line + QChar(0x2026), Qt::ElideRight, width);
            // Makes sure the last line ends with an ellipsis even when the cut text fit without
            // one.
            if (!shown.endsWith(QChar(0x2026)))
                shown += QChar(0x2026);
            line = shown;
            if (elided)
                *elided = true;
        }
        lines.append(line);
    }
    return lines;
}

void PlanDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The style draws the background, selection and focus with the text emptied; the text is then
    // drawn line by line below.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    opt.text.clear();
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    const QRect area = textRect(option);
    const QStringList lines = cellLines(text, opt.font, area.width());
    const QPalette::ColorGroup group = (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    const QPalette::ColorRole role = (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text;
    // Only the model's horizontal alignment is used; each line is centred vertically in its own
    // band.
    const Qt::Alignment horizontal = opt.displayAlignment & Qt::AlignHorizontal_Mask;

    painter->save();
    // Clipped to the cell, so lines that do not fit never paint over the next row.
    painter->setClipRect(option.rect);
    painter->setFont(opt.font);
    painter->setPen(opt.palette.color(group, role));
    const int lineHeight = QFontMetrics(opt.font).lineSpacing();
    int y = area.top();
    for (const QString& line : lines) {
        painter->drawText(QRect(area.left(), y, area.width(), lineHeight), int(horizontal | Qt::AlignVCenter), line);
        y += lineHeight;
    }
    painter->restore();
}

// The width is the base one. The height is one line spacing per line plus six pixels, at least one
// line: two lines at spacing 16 give 38. Before the cell has a width, 10000 pixels is used, so
// only line ends break lines.
QSize PlanDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const int width = option.rect.width() > 0 ? textRect(option).width() : 10000;
    const int count = qMax(1, int(cellLines(opt.text, opt.font, width).size()));
    const QSize base = QStyledItemDelegate::sizeHint(option, index);
    return {base.width(), count * QFontMetrics(opt.font).lineSpacing() + 4 + 2};
}

bool PlanDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                             const QModelIndex& index)
{
    // Other help events and missing arguments go to the base delegate.
    if (!event || !view || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString text = index.data(Qt::DisplayRole).toString();
    bool elided = false;
    // The same layout as paint decides whether the text was cut.
    cellLines(text, option.font, textRect(option).width(), &elided);
    if (elided) {
        QToolTip::showText(event->globalPos(), text, view, option.rect);
    } else {
        // An uncut text shows no tooltip, and any shown one is hidden. true is returned either
        // way, so the base tooltip handling does not run.
        QToolTip::hideText();
        event->ignore();
    }
    return true;
}

} // namespace limentor
