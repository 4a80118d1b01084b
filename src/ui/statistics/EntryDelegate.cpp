/*
 * Draws list items with their text shortened to the width actually in sight, and shows a tooltip
 * only when it adds something. paint and helpEvent both measure the width through textWidth and
 * shorten through fitText, so the tooltip check compares against exactly what was drawn. A label
 * ending in a parenthesised part keeps that part whole and shortens only what stands before it.
 */
#include "EntryDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>

#include <algorithm>

namespace limentor {

QString EntryDelegate::fitText(const QString& text, const QFontMetrics& metrics, int width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    // A teacher label ends with its school, "Смирнова А. П.  (12)".
    const qsizetype open = text.lastIndexOf(QStringLiteral(" ("));
    // open > 0 requires text before " (". For "Смирнова А. П.  (12)" the tail is " (12)" and the
    // trimmed name "Смирнова А. П." is elided to the width left after the tail.
    if (open > 0 && text.endsWith(u')')) {
        const QString school = QStringLiteral(" ") + text.mid(open + 1);
        const int room = width - metrics.horizontalAdvance(school);
        const QString name = text.left(open).trimmed();
        // The name is shortened only if more than an ellipsis fits beside the tail; otherwise the
        // whole text is elided at the end, tail included.
        if (room > metrics.horizontalAdvance(QChar(0x2026)))
            return metrics.elidedText(name, Qt::ElideRight, room) + school;
    }
    return metrics.elidedText(text, Qt::ElideRight, width);
}

int EntryDelegate::textWidth(QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // initStyleOption fills the option's text and font metrics, which the callers read afterwards;
    // this is why the option is taken by non-const reference.
    initStyleOption(&option, index);
    const QWidget* widget = option.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &option, widget);
    // An item may stand wider than the list shows; only what is in sight counts.
    if (const auto* view = qobject_cast<const QAbstractItemView*>(widget))
        text.setRight(std::min(text.right(), view->viewport()->rect().right()));
    // The style keeps this margin on either side of an item's text.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    return text.width() - 2 * margin;
}

QString EntryDelegate::shownText(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // textWidth changes the option, so it works on a copy of the const one.
    QStyleOptionViewItem opt = option;
    const int width = textWidth(opt, index);
    return fitText(opt.text, opt.fontMetrics, width);
}

void EntryDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    const int width = textWidth(opt, index);
    opt.text = fitText(opt.text, opt.fontMetrics, width);
    const QWidget* widget = opt.widget;
    (widget ? widget->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
}

bool EntryDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                              const QModelIndex& index)
{
    if (!event || !view || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString text = index.data(Qt::DisplayRole).toString();
    const QString tip = index.data(Qt::ToolTipRole).toString();
    // The tooltip shows when the text was shortened or the tooltip differs from the text.
    // Otherwise any open tip is hidden; either way the event counts as handled.
    if (shownText(option, index) != text || tip != text)
        QToolTip::showText(event->globalPos(), tip, view->viewport(), option.rect);
    else
        QToolTip::hideText();
    return true;
}

} // namespace limentor
