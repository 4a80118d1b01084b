#pragma once

#include <QWidget>

#include <functional>

class QTableView;

namespace limentor {

// The totals row under a table view: one text per column, kept under its
// column as columns resize or hide, in bold and ruled off from the table.
class TableFooter : public QWidget {
    Q_OBJECT
public:
    using TextOf = std::function<QString(int column)>;
    // textColumn: the column whose text ("Итого") stands at its left.
    TableFooter(QTableView* view, TextOf textOf, int textColumn, QWidget* parent = nullptr);
    QString text(int column) const { return m_textOf ? m_textOf(column) : QString(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTableView* m_view;
    TextOf m_textOf;
    int m_textColumn;
};

} // namespace limentor
