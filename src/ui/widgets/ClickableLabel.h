#pragma once

#include <QLabel>

namespace limentor {

// A picture box that shows its picture centred and scaled to fit, keeping
// the picture's proportions.
class PictureBox : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    void setPicture(const QPixmap& picture);
    bool hasPicture() const { return !m_picture.isNull(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rescale();
    QPixmap m_picture;
    QSize m_scaledFor; // the box size the shown pixmap was scaled for
};

// A picture that reacts to a click, like a linked logo.
class ClickableLabel : public PictureBox {
    Q_OBJECT
public:
    using PictureBox::PictureBox;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

} // namespace limentor
