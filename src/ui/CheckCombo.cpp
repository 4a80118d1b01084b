#include "CheckCombo.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QStylePainter>

namespace limentor {

CheckCombo::CheckCombo(const QString& emptyCaption, QWidget* parent)
    : QComboBox(parent), m_emptyCaption(emptyCaption)
{
    setEditable(false);
    setView(new QListView(this));
    // The menu-style delegate of a plain combo box draws no check boxes.
    setItemDelegate(new QStyledItemDelegate(this));
    view()->viewport()->installEventFilter(this);
    view()->installEventFilter(this);
}

void CheckCombo::setModel(QAbstractItemModel* model)
{
    QComboBox::setModel(model);
    connect(model, &QAbstractItemModel::dataChanged, this, qOverload<>(&QWidget::update));
    connect(model, &QAbstractItemModel::modelReset, this, qOverload<>(&QWidget::update));
}

bool CheckCombo::isChecked(int row) const
{
    const QAbstractItemModel* m = model();
    return m && row >= 0 && row < m->rowCount() && m->index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

void CheckCombo::setChecked(int row, bool checked)
{
    QAbstractItemModel* m = model();
    if (!m || row < 0 || row >= m->rowCount() || isChecked(row) == checked)
        return;
    const QModelIndex index = m->index(row, 0);
    if (!(index.flags() & Qt::ItemIsUserCheckable))
        return;
    m->setData(index, checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    update();
    emit checkToggled(row);
}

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
    return texts.isEmpty() ? m_emptyCaption : texts.join(QStringLiteral("; "));
}

void CheckCombo::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText = caption();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

bool CheckCombo::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view()->viewport()) {
        if (event->type() == QEvent::MouseButtonRelease) {
            const QModelIndex index = view()->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
            if (index.isValid())
                toggle(index.row());
            return true; // the list stays open
        }
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
            return true;
    } else if (watched == view() && event->type() == QEvent::KeyPress) {
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
            const QModelIndex index = view()->currentIndex();
            if (index.isValid())
                toggle(index.row());
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

} // namespace limentor
