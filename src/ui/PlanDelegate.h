#pragma once

#include <QPointer>
#include <QSpinBox>
#include <QStyledItemDelegate>

namespace limentor {

// A spin box that may be left empty: an empty field in the plan stays empty
// unless the user types or steps a number into it.
class OptionalSpinBox : public QSpinBox {
    Q_OBJECT
public:
    explicit OptionalSpinBox(QWidget* parent = nullptr);
    bool isEmpty() const;
    void setEmpty();
};

// The editors and the look of the plan grid (DBTable_rez): text editors cut
// at the field's length, the hours and year spin editors, the check-combo
// editors of the two form columns; cell texts wrap over at most three lines
// and end with an ellipsis beyond that, and a cut text shows whole as a hint.
class PlanDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int MaxLines = 3;

    explicit PlanDelegate(QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // Puts the text of an editor still open into the model and closes it.
    void commitOpenEditor();

    // The lines a cell shows for a text at a width; elided is set when the
    // text needs more than MaxLines lines (the last one then ends with "…").
    static QStringList cellLines(const QString& text, const QFont& font, int width, bool* elided = nullptr);

signals:
    // An editor was opened on a cell: the start of an edit.
    void editingStarted(const QModelIndex& index);

private:
    mutable QPointer<QWidget> m_openEditor;
    static QRect textRect(const QStyleOptionViewItem& option);
};

} // namespace limentor
