#pragma once

#include <QHash>
#include <QStyledItemDelegate>

#include <functional>

class QAbstractItemView;

namespace limentor {

// The "Выбор" column of the interview grids: a check box in the middle of the
// cell, toggled by a click anywhere in the cell or by the space bar.
class CheckColumnDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
};

// Ticks the rows of an interview grid from the keyboard and, where asked,
// by a click anywhere on the row: Space ticks the current row whatever its
// current cell (and never starts an edit), and with clickAnywhere a click on
// any cell of a row ticks it as a click on its check box does. A press and
// its release must land on the same row.
class RowChecks : public QObject {
    Q_OBJECT
public:
    RowChecks(QAbstractItemView* view, int checkColumn, bool clickAnywhere);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void toggle(int row);

    QAbstractItemView* m_view;
    QObject* m_viewport;
    int m_checkColumn;
    bool m_clickAnywhere;
    int m_pressedRow = -1;
};

// A text column of the interview grids: the text wraps over at most maxLines
// lines (one line: no wrapping), cut text ends with an ellipsis, and the hint
// shows the full text only when it is cut. An editable column edits in a
// one-line editor holding at most 1000 characters.
class TextColumnDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TextColumnDelegate(int maxLines, QObject* parent = nullptr);

    // Called when an editor opens: the start of an edit.
    void setEditStartedHandler(std::function<void()> handler) { m_editStarted = std::move(handler); }
    // Writes what an editor still open in a column of the view holds into the model.
    void commitOpenEditor(QAbstractItemView* view, int column);

    // The lines the text takes in a cell of that size, and whether it is cut.
    struct Layout {
        QStringList lines;
        bool cut = false;
    };
    Layout layoutText(const QString& text, const QFont& font, int width) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QRect textRect(const QStyleOptionViewItem& option) const;
    // layoutText and the style's own size of a cell, remembered: a view asks
    // for them for every row on every layout pass and every repaint, and the
    // text layout is the costly part of changing block.
    const Layout& cachedLayout(const QString& text, const QFont& font, int width) const;
    QSize cachedBaseSize(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    int m_maxLines;
    mutable QHash<QString, Layout> m_layouts;
    mutable QHash<QString, QSize> m_baseSizes;
    std::function<void()> m_editStarted;
};

} // namespace limentor
