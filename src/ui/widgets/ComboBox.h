#pragma once

#include <QComboBox>
#include <QString>

namespace limentor {

// The program's drop-down. The wheel acts on it only while it has the focus:
// a wheel turned over it on the way elsewhere goes on to what is around it
// instead of changing the choice. A text too long for the box ends with an
// ellipsis and shows whole as a hint.
class ComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit ComboBox(QWidget* parent = nullptr);

    // The text the box stands for (the current item's text here).
    virtual QString shownText() const;
    // What the box draws: shownText cut to the room it has, ending with "…".
    QString drawnText() const;
    bool isTextCut() const { return drawnText() != shownText(); }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QRect textRect() const;
};

} // namespace limentor
