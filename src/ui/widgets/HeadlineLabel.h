#pragma once

#include <QLabel>
#include <QList>
#include <QString>

namespace limentor {

// A headline of a fixed number of lines, each cut with "…" to the width and
// the whole text in its hint, so that the controls under it stay where they
// are whatever it says. text() holds the whole text as rich text.
class HeadlineLabel : public QLabel {
    Q_OBJECT
public:
    struct Line {
        QString strong;        // in bold, first
        QString text;          // after it
        bool warning = false;  // in red and bold
    };
    HeadlineLabel(int lines, QWidget* parent = nullptr);
    void setLines(const QList<Line>& lines);
    const QList<Line>& lines() const { return m_lines; }
    // The text of a line as it is drawn at the label's width.
    QString shownText(int line) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_lineCount;
    QList<Line> m_lines;
};

} // namespace limentor
