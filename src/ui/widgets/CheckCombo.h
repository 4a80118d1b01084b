#pragma once

#include "ComboBox.h"

#include <QString>
#include <QStringList>

class QAbstractItemModel;

namespace limentor {

// A drop-down of check boxes over the first column of its model. It shows
// the checked items joined with "; ", or its empty caption when none is
// checked. In the open list a press and a release on the same item toggle
// it and keep the list open; Space toggles the current item; Escape closes
// the list and changes nothing. The release of the click that opened the
// list never toggles, wherever it lands.
class CheckCombo : public ComboBox {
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
    QString shownText() const override { return caption(); }

    void showPopup() override;

signals:
    void checkToggled(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString m_emptyCaption;
    int m_pressedRow = -1; // the item a press in the open list landed on
};

} // namespace limentor
