#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>

#include <utility>

namespace limentor {

// An in-memory table of the original program (dt_table, dt_tema, dt_rez)
// as a model: a list of rows of one type under a fixed number of columns.
// Loading rows never counts as the user's edit; a subclass answers data,
// flags and setData, and fits each row stored to the table (cuts its texts).
template <typename Row, int Columns>
class RowListModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    const QList<Row>& rows() const { return m_rows; }
    const Row& row(int r) const { return m_rows.at(r); }
    // The first row with that id, or -1.
    int findRow(int id) const
    {
        for (int r = 0; r < m_rows.size(); ++r)
            if (m_rows[r].id == id)
                return r;
        return -1;
    }

    void clear()
    {
        if (m_rows.isEmpty())
            return;
        beginResetModel();
        m_rows.clear();
        endResetModel();
    }

    void append(Row row)
    {
        fit(row);
        const int r = int(m_rows.size());
        beginInsertRows({}, r, r);
        m_rows.append(std::move(row));
        endInsertRows();
    }

    // All rows at once: as many rows as before are changed in place, so that
    // the views keep their layout and only redraw the rows that differ.
    void setRows(QList<Row> rows)
    {
        for (Row& row : rows)
            fit(row);
        if (rows.size() != m_rows.size()) {
            beginResetModel();
            m_rows = std::move(rows);
            endResetModel();
            return;
        }
        int first = -1, last = -1;
        for (int r = 0; r < rows.size(); ++r) {
            if (rows[r] == m_rows[r])
                continue;
            if (first < 0)
                first = r;
            last = r;
        }
        m_rows = std::move(rows);
        if (first >= 0)
            emit dataChanged(index(first, 0), index(last, Columns - 1));
    }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : Columns; }

protected:
    // Makes a row fit the table before it is stored.
    virtual void fit(Row&) const {}

    // The captions of the columns that hold a row's id and its "active"
    // flag: the field names of the original tables, which the views hide.
    static QString idCaption() { return QStringLiteral("id"); }
    static QString activeCaption() { return QStringLiteral("active"); }

    QList<Row> m_rows;
};

} // namespace limentor
