#pragma once

#include <QComboBox>
#include <QList>
#include <QString>
#include <QStringList>

class QStandardItemModel;

namespace limentor {

// A drop-down of check boxes: the editor of the plan's form columns. Its
// value is a selection text ("1" per checked item, "0" per other, in list
// order); it shows the checked items joined with "; ", or "Не выбрано" when
// none is checked. Clicking an item or pressing Space toggles it and keeps
// the list open.
class PlanCheckCombo : public QComboBox {
    Q_OBJECT
public:
    explicit PlanCheckCombo(QWidget* parent = nullptr);

    void setItems(const QStringList& labels);
    QStringList items() const;

    // A text of the wrong length, or an empty one, checks nothing.
    void setSelection(const QString& selection);
    QString selection() const;

    bool isChecked(int item) const;
    void setChecked(int item, bool checked);
    void toggle(int item);

    QString displayText() const;
    // Whether the user changed a check since the last setSelection.
    bool isModified() const { return m_modified; }

signals:
    void selectionChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QStandardItemModel* m_model = nullptr;
    bool m_modified = false;
};

} // namespace limentor
