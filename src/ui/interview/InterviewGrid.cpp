/*
 * Item-view helpers for the interview tables. CheckColumnDelegate draws a check column's box alone
 * and centred, and toggles it by click or key. RowChecks filters the events of a view and its
 * viewport, so that Space, Select and, if asked, a click anywhere in a row toggle that row's check
 * through the same model call. TextColumnDelegate draws text wrapped to at most m_maxLines lines,
 * eliding the last shown line. It caches layouts and base sizes, shows the full text and the
 * InactiveNoteRole note in a tooltip, and edits in a frameless QLineEdit capped at
 * MaxInterviewText.
 */
#include "InterviewGrid.h"

#include "interview/InterviewTables.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <QToolTip>

namespace limentor {

namespace {

// The style of the view the item belongs to, or the application's when the option carries no
// widget.
QStyle* styleOf(const QStyleOptionViewItem& option)
{
    return option.widget ? option.widget->style() : QApplication::style();
}

// Disabled items take the disabled colours; otherwise an active window gives Normal and an
// inactive one Inactive.
QPalette::ColorGroup colorGroup(const QStyleOptionViewItem& option)
{
    if (!(option.state & QStyle::State_Enabled))
        return QPalette::Disabled;
    return (option.state & QStyle::State_Active) ? QPalette::Normal : QPalette::Inactive;
}

} // namespace

// ---------------------------------------------------------------- check column

void CheckColumnDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // The check state is read before the indicator feature is cleared, since only the box drawn
    // below shows it.
    const Qt::CheckState checked = opt.checkState;
    QStyle* style = styleOf(opt);

    // Without its indicator and text, the base item draws only background, selection and focus,
    // and the box is then drawn by itself in the middle of the cell.
    opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    opt.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

    QStyleOptionViewItem box = opt;
    const QSize size(style->pixelMetric(QStyle::PM_IndicatorWidth, &opt, opt.widget),
                     style->pixelMetric(QStyle::PM_IndicatorHeight, &opt, opt.widget));
    box.rect = QStyle::alignedRect(opt.direction, Qt::AlignCenter, size, opt.rect);
    // Only the model's state decides the box: a partially checked cell is drawn as off, and the
    // box never shows focus.
    box.state &= ~(QStyle::State_HasFocus | QStyle::State_On | QStyle::State_Off);
    box.state |= checked == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, opt.widget);
}

bool CheckColumnDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                      const QModelIndex& index)
{
    // Only checkable, enabled cells react; returning false leaves the event to the view's own
    // handling.
    const Qt::ItemFlags flags = model->flags(index);
    if (!(flags & Qt::ItemIsUserCheckable) || !(flags & Qt::ItemIsEnabled))
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonDblClick:
        // The second click of a double click toggles again on its release.
        return static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A release outside the cell, as after a press dragged away, toggles nothing.
        if (mouse->button() != Qt::LeftButton || !option.rect.contains(mouse->position().toPoint()))
            return false;
        break;
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Space && key != Qt::Key_Select)
            return false;
        break;
    }
    default:
        return false;
    }
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    // Unchecked and partially checked both become Checked; the result is whatever the model's
    // setData reports.
    return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

// ---------------------------------------------------------------- row checks

RowChecks::RowChecks(QAbstractItemView* view, int checkColumn, bool clickAnywhere)
    : QObject(view), m_view(view), m_viewport(view->viewport()), m_checkColumn(checkColumn),
      m_clickAnywhere(clickAnywhere)
{
    // Keys reach the view and mouse events reach the viewport, so both are filtered.
    view->installEventFilter(this);
    m_viewport->installEventFilter(this);
}

void RowChecks::toggle(int row)
{
    QAbstractItemModel* model = m_view->model();
    const QModelIndex index = model->index(row, m_checkColumn);
    const Qt::ItemFlags flags = model->flags(index);
    // Same rule as the delegate: the row's cell in the check column must be checkable and enabled.
    if (!(flags & Qt::ItemIsUserCheckable) || !(flags & Qt::ItemIsEnabled))
        return;
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

bool RowChecks::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Space or Select with any modifier is left to the view.
        if ((key->key() != Qt::Key_Space && key->key() != Qt::Key_Select) || key->modifiers() != Qt::NoModifier)
            return false;
        const QModelIndex current = m_view->currentIndex();
        if (current.isValid() && !key->isAutoRepeat())
            toggle(current.row());
        // The key is consumed even when nothing toggles, so the view never acts on it; a held key
        // toggles once, not on every repeat.
        return true;
    }
    // Compared with the stored viewport: the view may be half destroyed when
    // its last events arrive.
    if (watched != m_viewport || !m_clickAnywhere)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // The check column's own cell is the delegate's.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex at = m_view->indexAt(mouse->position().toPoint());
        // Only a left press on another column remembers its row; any other press sets -1, so a
        // following release toggles nothing.
        m_pressedRow = mouse->button() == Qt::LeftButton && at.isValid() && at.column() != m_checkColumn ? at.row() : -1;
        break;
    }
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex at = m_view->indexAt(mouse->position().toPoint());
        const int pressed = m_pressedRow;
        m_pressedRow = -1;
        // A click toggles only when released on the row it was pressed on, so a drag across rows
        // changes no check.
        if (mouse->button() == Qt::LeftButton && at.isValid() && at.column() != m_checkColumn && at.row() == pressed)
            toggle(at.row());
        break;
    }
    default:
        break;
    }
    // Mouse events always pass on, so selection and the current index still follow the click.
    return false;
}

// ---------------------------------------------------------------- text column

TextColumnDelegate::TextColumnDelegate(int maxLines, QObject* parent)
    : QStyledItemDelegate(parent), m_maxLines(qMax(1, maxLines))
{
}

QRect TextColumnDelegate::textRect(const QStyleOptionViewItem& option) const
{
    // Paint, sizeHint and the tooltip all wrap at this width, so the height asked for matches the
    // lines drawn.
    const int margin = styleOf(option)->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
    return option.rect.adjusted(margin, 1, -margin, -1);
}

TextColumnDelegate::Layout TextColumnDelegate::layoutText(const QString& text, const QFont& font, int width) const
{
    Layout result;
    const QFontMetrics fm(font);
    // A width of zero or less shows one empty line, counted as cut whenever there is any text to
    // hide.
    if (width <= 0) {
        result.lines.append(QString());
        result.cut = !text.isEmpty();
        return result;
    }
    // One-line cells turn line breaks into spaces; they are cut when too wide or when a break was
    // flattened, so "a\nb" gives a tooltip even when "a b" fits.
    if (m_maxLines == 1) {
        QString flat = text;
        flat.replace(u'\n', u' ').replace(u'\r', u' ');
        result.cut = fm.horizontalAdvance(flat) > width || flat != text;
        result.lines.append(result.cut ? fm.elidedText(flat, Qt::ElideRight, width) : text);
        return result;
    }

    QString prepared = text;
    // "\r\n" goes first so it becomes one line separator, not two; QTextLayout breaks a line at
    // each separator inside one paragraph.
    prepared.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator)).replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(prepared, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        const int end = line.textStart() + line.textLength();
        // With m_maxLines 3, once two lines are kept and the third does not reach the end, the
        // whole remaining text is joined on one line and elided.
        if (result.lines.size() == m_maxLines - 1 && end < prepared.size()) {
            // The last line the cell shows takes the rest of the text, cut.
            QString rest = prepared.mid(line.textStart());
            rest.replace(QChar::LineSeparator, u' ');
            result.lines.append(fm.elidedText(rest, Qt::ElideRight, width));
            result.cut = true;
            break;
        }
        QString part = prepared.mid(line.textStart(), line.textLength());
        // The separator ending a forced break is dropped so that it is not drawn.
        part.remove(QChar::LineSeparator);
        result.lines.append(part);
    }
    layout.endLayout();
    // The result always has at least one line.
    if (result.lines.isEmpty())
        result.lines.append(QString());
    return result;
}

namespace {

// Enough for the rows of several blocks; beyond it the memory starts afresh.
constexpr int RememberedTexts = 512;

QString cacheKey(const QString& text, const QFont& font, int width)
{
    return font.key() + QLatin1Char('|') + QString::number(width) + QLatin1Char('|') + text;
}

} // namespace

// The returned reference points into the hash, so it holds only until the next call, which may
// clear or grow it.
const TextColumnDelegate::Layout& TextColumnDelegate::cachedLayout(const QString& text, const QFont& font,
                                                                   int width) const
{
    const QString key = cacheKey(text, font, width);
    auto found = m_layouts.constFind(key);
    if (found != m_layouts.constEnd())
        return *found;
    // At 512 entries the whole memory is emptied instead of dropping single entries.
    if (m_layouts.size() >= RememberedTexts)
        m_layouts.clear();
    return *m_layouts.insert(key, layoutText(text, font, width));
}

QSize TextColumnDelegate::cachedBaseSize(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // What the style's size depends on besides the text: the font, the
    // width text wraps at, the decorations and the widget's style.
    const QString key = cacheKey(opt.text, opt.font, opt.rect.width()) + QLatin1Char('|')
                        + QString::number(int(opt.features)) + QLatin1Char('|')
                        + QString::number(quintptr(opt.widget ? opt.widget->style() : nullptr), 16);
    auto found = m_baseSizes.constFind(key);
    if (found != m_baseSizes.constEnd())
        return *found;
    if (m_baseSizes.size() >= RememberedTexts)
        m_baseSizes.clear();
    // The key is built from the filled option, but the size comes from the base class with the
    // original option and index.
    return *m_baseSizes.insert(key, QStyledItemDelegate::sizeHint(option, index));
}

void TextColumnDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    opt.text.clear();
    // The style draws the cell with its text cleared; the wrapped lines are then drawn by hand,
    // clipped to the text rectangle.
    styleOf(opt)->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

    const QRect r = textRect(opt);
    const Layout& layout = cachedLayout(text, opt.font, r.width());
    const QFontMetrics fm(opt.font);
    const int height = int(layout.lines.size()) * fm.lineSpacing();
    // Lines are centred vertically: a 40-pixel rectangle with two lines of 15-pixel spacing starts
    // at top + 5; taller text starts at the top.
    int y = r.top() + qMax(0, (r.height() - height) / 2);

    painter->save();
    painter->setClipRect(r);
    painter->setFont(opt.font);
    const bool selected = opt.state & QStyle::State_Selected;
    // Selected rows use the highlighted text colour of the same colour group the style uses.
    painter->setPen(opt.palette.color(colorGroup(opt), selected ? QPalette::HighlightedText : QPalette::Text));
    for (const QString& line : layout.lines) {
        painter->drawText(QRect(r.left(), y, r.width(), fm.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += fm.lineSpacing();
    }
    painter->restore();
}

QSize TextColumnDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QSize base = cachedBaseSize(option, index);
    // One-line cells keep the style's size unchanged.
    if (m_maxLines == 1)
        return base;
    // As high as the lines the cell shows, never the whole wrapped text.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const Layout& layout = cachedLayout(opt.text, opt.font, textRect(opt).width());
    const QFontMetrics fm(opt.font);
    const int height = int(layout.lines.size()) * fm.lineSpacing() + 6;
    // Three lines at 16-pixel spacing ask for 54 pixels; never less than one font height plus 6.
    return QSize(base.width(), qMax(fm.height() + 6, height));
}

bool TextColumnDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                   const QModelIndex& index)
{
    // Anything but a tooltip goes to the base class.
    if (!event || !view || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // The whole text when the cell cuts it, and what an inactive row means.
    QStringList parts;
    if (cachedLayout(opt.text, opt.font, textRect(opt).width()).cut) {
        const QString hint = index.data(Qt::ToolTipRole).toString();
        // A ToolTipRole text, when set, stands in for the cut cell text.
        parts.append(hint.isEmpty() ? opt.text : hint);
    }
    const QString note = index.data(InactiveNoteRole).toString();
    if (!note.isEmpty())
        parts.append(note);
    if (parts.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPos(), parts.join(QStringLiteral("\n\n")), view->viewport(), option.rect);
    // Returning true after hiding keeps the view from showing its own tooltip for the cell.
    return true;
}

QWidget* TextColumnDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    // Every editor is one line, even in columns that wrap their text.
    auto* editor = new QLineEdit(parent);
    editor->setMaxLength(MaxInterviewText);
    editor->setFrame(false);
    if (m_editStarted)
        m_editStarted();
    return editor;
}

void TextColumnDelegate::commitOpenEditor(QAbstractItemView* view, int column)
{
    // An open editor is the index widget of its cell until the view closes it.
    const QAbstractItemModel* model = view->model();
    // Every row of the column is visited, and only the model's top-level rows are counted.
    for (int row = 0; model && row < model->rowCount(); ++row)
        if (QWidget* editor = view->indexWidget(model->index(row, column)))
            emit commitData(editor);
}

} // namespace limentor
