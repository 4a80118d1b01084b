#pragma once

#include <QComboBox>
#include <QString>
#include <QStringList>

class QAbstractItemModel;

namespace limentor {

// A drop-down of check boxes over the first column of its model. It shows
// the checked items joined with "; ", or its empty caption when none is
// checked. Clicking an item or pressing Space toggles it and keeps the list
// open for more choices.
class CheckCombo : public QComboBox {
    Q_OBJECT
public:
    explicit CheckCombo(const QString& emptyCaption, QWidget* parent = nullptr);

    // Replaces the model and repaints whenever its checks change.
    void setModel(QAbstractItemModel* model);

    bool isChecked(int row) const;
    void setChecked(int row, bool checked); // emits checkToggled when it changes
    void toggle(int row);
    QStringList checkedTexts() const;
    QString caption() const;

signals:
    void checkToggled(int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString m_emptyCaption;
};

} // namespace limentor
