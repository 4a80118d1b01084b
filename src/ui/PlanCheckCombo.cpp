#include "PlanCheckCombo.h"

#include "data/TeacherFile.h"
#include "results/PlanTable.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QStylePainter>

namespace limentor {

PlanCheckCombo::PlanCheckCombo(QWidget* parent) : QComboBox(parent), m_model(new QStandardItemModel(this))
{
    setModel(m_model);
    // The menu-style delegate of a plain combo box draws no check boxes.
    setItemDelegate(new QStyledItemDelegate(this));
    setEditable(false);
    view()->viewport()->installEventFilter(this);
    view()->installEventFilter(this);
}

void PlanCheckCombo::setItems(const QStringList& labels)
{
    m_model->clear();
    for (const QString& label : labels) {
        auto* item = new QStandardItem(label);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setData(Qt::Unchecked, Qt::CheckStateRole);
        m_model->appendRow(item);
    }
    m_modified = false;
    update();
}

QStringList PlanCheckCombo::items() const
{
    QStringList labels;
    for (int i = 0; i < m_model->rowCount(); ++i)
        labels.append(m_model->item(i)->text());
    return labels;
}

void PlanCheckCombo::setSelection(const QString& selection)
{
    const QList<bool> chosen = decodeSelection(selection, m_model->rowCount());
    for (int i = 0; i < chosen.size(); ++i)
        m_model->item(i)->setData(chosen.at(i) ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    m_modified = false;
    update();
}

QString PlanCheckCombo::selection() const
{
    QList<bool> chosen;
    for (int i = 0; i < m_model->rowCount(); ++i)
        chosen.append(isChecked(i));
    return encodeSelection(chosen);
}

bool PlanCheckCombo::isChecked(int item) const
{
    const QStandardItem* it = m_model->item(item);
    return it && it->data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

void PlanCheckCombo::setChecked(int item, bool checked)
{
    QStandardItem* it = m_model->item(item);
    if (!it || isChecked(item) == checked)
        return;
    it->setData(checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    m_modified = true;
    update();
    emit selectionChanged();
}

void PlanCheckCombo::toggle(int item) { setChecked(item, !isChecked(item)); }

QString PlanCheckCombo::displayText() const
{
    QStringList chosen;
    for (int i = 0; i < m_model->rowCount(); ++i)
        if (isChecked(i))
            chosen.append(m_model->item(i)->text());
    return chosen.isEmpty() ? PlanTable::nothingChosenText() : chosen.join(QStringLiteral("; "));
}

void PlanCheckCombo::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText = displayText();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

bool PlanCheckCombo::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view()->viewport()) {
        // A click toggles the item under the mouse; the list stays open.
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QModelIndex index = view()->indexAt(mouse->position().toPoint());
            if (index.isValid())
                toggle(index.row());
            return true;
        }
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
            return true;
    } else if (watched == view() && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Space) {
            const QModelIndex index = view()->currentIndex();
            if (index.isValid())
                toggle(index.row());
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

} // namespace limentor
