#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QList>
#include <QString>

namespace limentor {

// Longest indicator, topic or topic wording the interview holds; longer text
// is cut when it is loaded or typed.
inline constexpr int MaxInterviewText = 1000;

// The look of the rows of inactive indicators and topics (`style_non_active`).
struct InactiveStyle {
    static QFont font();   // Arial, 16 px, italic
    static QColor color(); // grey, 93/93/93
};

// Roles the interview grids read besides Qt's own.
enum InterviewRole {
    // bool: the row's indicator or topic is inactive (its `active` is 0).
    InactiveRole = Qt::UserRole + 1,
    // QString: what it means that the row is inactive; empty for active rows.
    InactiveNoteRole,
};

// What an inactive indicator or topic means for the user, shown as the hint
// of its row.
QString inactiveIndicatorNote();
QString inactiveTopicNote();

// The indicator table `dt_table`: one row per indicator of the block on
// display, in document order. The check column is `cb` ("Выбор"); the rows of
// inactive indicators answer Qt::FontRole and Qt::ForegroundRole with the
// inactive style, other rows leave both to the view.
class IndicatorTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColId, ColCb, ColQues, ColActive, ColumnCount };
    struct Row {
        int id = 0;
        bool cb = false;
        QString ques;
        int active = 0;
        bool operator==(const Row&) const = default;
    };

    using QAbstractTableModel::QAbstractTableModel;

    // Loading: these never count as the user's edits.
    void clear();
    void append(Row row); // cuts `ques` to MaxInterviewText
    // All rows at once (cutting `ques`): as many rows as before are changed
    // in place, so that the views keep their layout and only redraw.
    void setRows(QList<Row> rows);
    void setChecked(int row, bool checked);

    const QList<Row>& rows() const { return m_rows; }
    const Row& row(int r) const { return m_rows.at(r); }
    // The first row with that indicator id, or -1.
    int findRow(int id) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The user's edit: ticking or clearing the check column.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    // A cell was changed through setData, that is by the user.
    void userEdited();

private:
    QList<Row> m_rows;
};

// The topic table `dt_tema`: one row per topic of the block on display. The
// check column is `cb` ("Выбор"), the editable wording `tema` ("Тема").
class TopicTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColId, ColCb, ColTema, ColHours, ColActive, ColumnCount };
    struct Row {
        int id = 0;
        bool cb = false;
        QString tema;
        int hours = 0;
        int active = 0;
        bool operator==(const Row&) const = default;
    };

    using QAbstractTableModel::QAbstractTableModel;

    void clear();
    void append(Row row); // cuts `tema` to MaxInterviewText
    void setRows(QList<Row> rows); // as IndicatorTableModel::setRows
    void setChecked(int row, bool checked);
    void setTema(int row, const QString& tema); // cuts to MaxInterviewText

    const QList<Row>& rows() const { return m_rows; }
    const Row& row(int r) const { return m_rows.at(r); }
    int findRow(int id) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The user's edits: the check column and the wording.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    void userEdited();

private:
    QList<Row> m_rows;
};

} // namespace limentor
