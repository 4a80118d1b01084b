/*
 * Keeps the labels as checkable rows of its own item model and converts their check states to and
 * from a selection text through encodeSelection and decodeSelection. A toggle from the base combo
 * sets the modified flag and emits selectionChanged. Loading items or a selection clears that
 * flag, so isModified tells a change made through the list apart from values put in by code.
 */
#include "PlanCheckCombo.h"

#include "data/TeacherFile.h"
#include "results/PlanTable.h"

#include <QStandardItemModel>

namespace limentor {

PlanCheckCombo::PlanCheckCombo(QWidget* parent)
    : CheckCombo(PlanTable::nothingChosenText(), parent), m_model(new QStandardItemModel(this))
{
    setModel(m_model);
    // Each checkToggled from the base combo marks the value as changed before anyone hears of it,
    // so a listener already sees isModified true.
    connect(this, &CheckCombo::checkToggled, this, [this] {
        m_modified = true;
        emit selectionChanged();
    });
}

void PlanCheckCombo::setItems(const QStringList& labels)
{
    // Old rows and their checks go, and every new row starts unchecked, so a previous selection
    // never carries over to a new list.
    m_model->clear();
    for (const QString& label : labels) {
        auto* item = new QStandardItem(label);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setData(Qt::Unchecked, Qt::CheckStateRole);
        m_model->appendRow(item);
    }
    m_modified = false;
    // Repaints so the caption matches the new checks.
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
    // Each returned flag checks or unchecks the row at the same position.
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

} // namespace limentor
