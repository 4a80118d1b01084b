#include "ClickableLabel.h"

#include <QMouseEvent>

namespace limentor {

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    PictureBox::mouseReleaseEvent(event);
}

void PictureBox::setPicture(const QPixmap& picture)
{
    m_picture = picture;
    m_scaledFor = QSize();
    rescale();
}

void PictureBox::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    rescale();
}

void PictureBox::rescale()
{
    if (m_picture.isNull()) {
        clear();
        return;
    }
    // Smooth scaling is slow; the window's first show resizes the box to the
    // size it already has.
    if (size() == m_scaledFor)
        return;
    m_scaledFor = size();
    setPixmap(m_picture.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

} // namespace limentor
