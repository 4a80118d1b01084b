#pragma once

#include "ui/widgets/CheckCombo.h"

#include <QList>
#include <QString>
#include <QStringList>

class QStandardItemModel;

namespace limentor {

// The editor of the plan's form columns. Its value is a selection text ("1"
// per checked item, "0" per other, in list order); it reads "Не выбрано"
// when none is checked.
class PlanCheckCombo : public CheckCombo {
    Q_OBJECT
public:
    explicit PlanCheckCombo(QWidget* parent = nullptr);

    void setItems(const QStringList& labels);
    QStringList items() const;

    // A text of the wrong length, or an empty one, checks nothing.
    void setSelection(const QString& selection);
    QString selection() const;

    QString displayText() const { return caption(); }
    // Whether the user changed a check since the last setSelection.
    bool isModified() const { return m_modified; }

signals:
    void selectionChanged();

private:
    QStandardItemModel* m_model = nullptr;
    bool m_modified = false;
};

} // namespace limentor
