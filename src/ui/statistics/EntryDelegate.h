#pragma once

#include <QStyledItemDelegate>

namespace limentor {

// The entries of the statistics page's check list. A teacher label too long
// for the list keeps its school number, "(12)", whole and cuts the name
// before it; a cut entry shows its whole text as a hint.
class EntryDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The text an entry shows in a width, for the given font.
    static QString fitText(const QString& text, const QFontMetrics& metrics, int width);
    // The text drawn for an entry in a cell of the view.
    QString shownText(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    int textWidth(QStyleOptionViewItem& option, const QModelIndex& index) const;
};

} // namespace limentor
