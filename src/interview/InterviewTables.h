#pragma once

#include "shell/RowListModel.h"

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

// A row of the indicator table.
struct IndicatorRow {
    int id = 0;
    bool cb = false;
    QString ques;
    int active = 0;
    bool operator==(const IndicatorRow&) const = default;
};

// The indicator table `dt_table`: one row per indicator of the block on
// display, in document order. The check column is `cb` ("Выбор"); the rows of
// inactive indicators answer Qt::FontRole and Qt::ForegroundRole with the
// inactive style, other rows leave both to the view. Loading (clear, append,
// setRows) cuts `ques` to MaxInterviewText and never counts as the user's edit.
class IndicatorTableModel : public RowListModel<IndicatorRow, 4> {
    Q_OBJECT
public:
    enum Column { ColId, ColCb, ColQues, ColActive, ColumnCount };
    using Row = IndicatorRow;

    using RowListModel::RowListModel;

    void setChecked(int row, bool checked);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The user's edit: ticking or clearing the check column.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    // A cell was changed through setData, that is by the user.
    void userEdited();

protected:
    void fit(Row& row) const override;
};

// A row of the topic table.
struct TopicTableRow {
    int id = 0;
    bool cb = false;
    QString tema;
    int hours = 0;
    int active = 0;
    bool operator==(const TopicTableRow&) const = default;
};

// The topic table `dt_tema`: one row per topic of the block on display. The
// check column is `cb` ("Выбор"), the editable wording `tema` ("Тема"),
// cut to MaxInterviewText.
class TopicTableModel : public RowListModel<TopicTableRow, 5> {
    Q_OBJECT
public:
    enum Column { ColId, ColCb, ColTema, ColHours, ColActive, ColumnCount };
    using Row = TopicTableRow;

    using RowListModel::RowListModel;

    void setChecked(int row, bool checked);
    void setTema(int row, const QString& tema); // cuts to MaxInterviewText

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The user's edits: the check column and the wording.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    void userEdited();

protected:
    void fit(Row& row) const override;
};

} // namespace limentor
