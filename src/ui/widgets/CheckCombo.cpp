/*
 * A drop-down whose list items carry check boxes in the first column of the model, with the closed
 * box showing the checked items' texts instead of a current item. Mouse events on the list's
 * viewport and Space on the list are filtered here, so clicks change checks instead of choosing an
 * item and closing the list. m_pressedRow pairs each press with its release, and showPopup clears
 * it. Every change of a check goes through setChecked, which writes the model, repaints and emits
 * checkToggled.
 */
#include "CheckCombo.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QStyledItemDelegate>

namespace limentor {

CheckCombo::CheckCombo(const QString& emptyCaption, QWidget* parent)
    : ComboBox(parent), m_emptyCaption(emptyCaption)
{
    setEditable(false);
    setView(new QListView(this));
    // The menu-style delegate of a plain combo box draws no check boxes.
    setItemDelegate(new QStyledItemDelegate(this));
    // Installed after the combo box's own filters, so these run first.
    view()->viewport()->installEventFilter(this);
    // The list itself is watched for the Space key; mouse events arrive at its viewport.
    view()->installEventFilter(this);
}

void CheckCombo::setModel(QAbstractItemModel* model)
{
    QComboBox::setModel(model);
    // The caption depends on the check states, so any data change or reset repaints the closed
    // box; qOverload<> picks update() with no arguments.
    connect(model, &QAbstractItemModel::dataChanged, this, qOverload<>(&QWidget::update));
    connect(model, &QAbstractItemModel::modelReset, this, qOverload<>(&QWidget::update));
}

bool CheckCombo::isChecked(int row) const
{
    const QAbstractItemModel* m = model();
    // The row is bounds-checked before index() is asked; a partially checked item counts as
    // unchecked.
    return m && row >= 0 && row < m->rowCount() && m->index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

void CheckCombo::setChecked(int row, bool checked)
{
    QAbstractItemModel* m = model();
    // Nothing happens when the state already matches, so checkToggled only marks real changes.
    if (!m || row < 0 || row >= m->rowCount() || isChecked(row) == checked)
        return;
    const QModelIndex index = m->index(row, 0);
    if (!(index.flags() & Qt::ItemIsUserCheckable))
        return;
    // The model is written first, so slots of checkToggled read the new state.
    m->setData(index, checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    update();
    emit checkToggled(row);
}

// For a row out of range isChecked gives false and setChecked then returns at its bounds check.
void CheckCombo::toggle(int row) { setChecked(row, !isChecked(row)); }

QStringList CheckCombo::checkedTexts() const
{
    QStringList texts;
    if (const QAbstractItemModel* m = model())
        for (int row = 0; row < m->rowCount(); ++row)
            if (isChecked(row))
                texts.append(m->index(row, 0).data(Qt::DisplayRole).toString());
    return texts;
}

QString CheckCombo::caption() const
{
    const QStringList texts = checkedTexts();
    // Checked "A" and "C" give "A; C"; with nothing checked the caption given to the constructor
    // is shown.
    return texts.isEmpty() ? m_emptyCaption : texts.join(QStringLiteral("; "));
}

void CheckCombo::showPopup()
{
    // The press that opens the list went to the box, not to an item: its
    // release, over whatever item the list puts under the pointer, toggles nothing.
    m_pressedRow = -1;
    ComboBox::showPopup();
}

bool CheckCombo::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view()->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // Other buttons are swallowed, so a right click neither selects nor closes.
            if (mouse->button() != Qt::LeftButton)
                return true;
            const QModelIndex index = view()->indexAt(mouse->position().toPoint());
            m_pressedRow = index.isValid() ? index.row() : -1;
            if (index.isValid())
                view()->setCurrentIndex(index);
            // Consumed so the combo box never sees the press as a choice.
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton)
                return true;
            const QModelIndex index = view()->indexAt(mouse->position().toPoint());
            const int pressed = m_pressedRow;
            // Cleared before toggling, so a release with no matching press in the list, such as
            // after a drag, toggles nothing.
            m_pressedRow = -1;
            // Press on row 2 and release on row 3 toggles neither.
            if (index.isValid() && index.row() == pressed)
                toggle(index.row());
            return true; // the list stays open
        }
        default:
            break;
        }
    } else if (watched == view() && event->type() == QEvent::KeyPress) {
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
            const QModelIndex index = view()->currentIndex();
            if (index.isValid())
                toggle(index.row());
            // Other keys, Escape and arrows among them, go on to the combo box.
            return true;
        }
    }
    return ComboBox::eventFilter(watched, event);
}

} // namespace limentor
