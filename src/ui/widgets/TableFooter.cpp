#include "TableFooter.h"

#include <QHeaderView>
#include <QPainter>
#include <QPen>
#include <QTableView>

namespace limentor {

TableFooter::TableFooter(QTableView* view, TextOf textOf, int textColumn, QWidget* parent)
    : QWidget(parent), m_view(view), m_textOf(std::move(textOf)), m_textColumn(textColumn)
{
    QHeaderView* header = view->horizontalHeader();
    connect(header, &QHeaderView::sectionResized, this, qOverload<>(&QWidget::update));
    connect(header, &QHeaderView::geometriesChanged, this, qOverload<>(&QWidget::update));
    connect(header, &QHeaderView::sectionCountChanged, this, qOverload<>(&QWidget::update));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize TableFooter::sizeHint() const { return {100, fontMetrics().height() + 10}; }

void TableFooter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    // Ruled off from the rows above it, as a totals row is on paper.
    painter.setPen(QPen(palette().color(QPalette::WindowText), 2));
    painter.drawLine(0, 1, width(), 1);
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(palette().color(QPalette::WindowText));
    QHeaderView* header = m_view->horizontalHeader();
    const int offset = m_view->viewport()->geometry().x() + m_view->geometry().x() - geometry().x();
    for (int c = 0; c < header->count(); ++c) {
        if (header->isSectionHidden(c))
            continue;
        const QString text = this->text(c);
        if (text.isEmpty())
            continue;
        const QRect cell(offset + header->sectionViewportPosition(c), 0, header->sectionSize(c), height());
        const Qt::Alignment align = c == m_textColumn ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter;
        painter.drawText(cell.adjusted(4, 0, -2, 0), align, QFontMetrics(bold).elidedText(text, Qt::ElideRight, cell.width() - 6));
    }
}

} // namespace limentor
