/*
 * A label of a fixed number of lines that paints its lines itself, each cut with an ellipsis to
 * the width. setLines keeps the lines for painting and also sets rich text and a plain tooltip.
 * shownText decides what fits, and paintEvent draws it in two parts. The height is fixed from the
 * bold line spacing and the line count.
 */
#include "HeadlineLabel.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace limentor {

HeadlineLabel::HeadlineLabel(int lines, QWidget* parent) : QLabel(parent), m_lineCount(lines)
{
    setTextFormat(Qt::RichText);
    // Ignored width keeps long text from widening the layout; the height is fixed once, from
    // sizeHint.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
}

void HeadlineLabel::setLines(const QList<Line>& lines)
{
    m_lines = lines;
    QStringList html, plain;
    for (const Line& l : lines) {
        QString h;
        if (!l.strong.isEmpty())
            h += QStringLiteral("<b>%1</b>").arg(l.strong.toHtmlEscaped());
        h += l.text.toHtmlEscaped();
        if (l.warning)
            h = QStringLiteral("<span style=\"color:#b3261e; font-weight:bold;\">%1</span>").arg(h);
        html.append(h);
        plain.append(l.strong + l.text);
    }
    setText(html.join(QStringLiteral("<br>")));
    setToolTip(plain.join(u'\n'));
    update();
}

QString HeadlineLabel::shownText(int line) const
{
    if (line < 0 || line >= m_lines.size())
        return {};
    const Line& l = m_lines.at(line);
    QFont bold = font();
    bold.setBold(true);
    const int width = contentsRect().width();
    // The bold part is cut first at the full width; if it is cut, the rest is dropped.
    const QString strong = QFontMetrics(bold).elidedText(l.strong, Qt::ElideRight, width);
    const int rest = width - QFontMetrics(bold).horizontalAdvance(strong);
    const QString text = strong != l.strong || l.text.isEmpty()
                             ? QString()
                             : QFontMetrics(l.warning ? bold : font()).elidedText(l.text, Qt::ElideRight, rest);
    return strong + text;
}

QSize HeadlineLabel::sizeHint() const
{
    QFont bold = font();
    bold.setBold(true);
    const int line = QFontMetrics(bold).lineSpacing();
    const QMargins m = contentsMargins();
    // With 2 lines, a bold line spacing of 16 and no margins the height is 34; the width of 100 is
    // nominal.
    return {100, m_lineCount * line + m.top() + m.bottom() + 2};
}

QSize HeadlineLabel::minimumSizeHint() const { return {20, sizeHint().height()}; }

void HeadlineLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QFont bold = font();
    bold.setBold(true);
    const QRect area = contentsRect();
    const int lineHeight = QFontMetrics(bold).lineSpacing();
    // Lines beyond the fixed count are not drawn.
    for (int i = 0; i < m_lines.size() && i < m_lineCount; ++i) {
        const Line& l = m_lines.at(i);
        const QRect row(area.left(), area.top() + i * lineHeight, area.width(), lineHeight);
        p.setPen(l.warning ? QColor(0xb3, 0x26, 0x1e) : palette().color(QPalette::WindowText));
        const QString shown = shownText(i);
        // The strong part in bold, then the rest.
        const qsizetype strongLength = std::min(shown.size(), l.strong.size());
        const QString strong = shown.left(strongLength);
        p.setFont(bold);
        p.drawText(row, Qt::AlignLeft | Qt::AlignVCenter, strong);
        p.setFont(l.warning ? bold : font());
        p.drawText(row.adjusted(QFontMetrics(bold).horizontalAdvance(strong), 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   shown.mid(strongLength));
    }
}

} // namespace limentor
