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
    setPixmap(m_picture.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

} // namespace limentor
