#pragma once

#include "shell/RowListModel.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace limentor {

namespace results {
// The chosen items of a selection text joined in list order with "; "; empty
// when the text is empty or its length differs from the list.
QString joinForms(const QString& selection, const QStringList& list);
} // namespace results

// One chosen topic of the shown interview, with its plan details.
struct PlanRecord {
    int id = 0;                // the topic record's id
    QString name;              // the topic as worded for this teacher
    std::optional<int> hours;  // empty when the file holds no value
    QString eduForm;           // selection text over the forms of education
    QString rezForm;           // selection text over the forms of result
    QString comments;
    std::optional<int> plan;   // the year the training is planned for
    int blockId = 0;           // id of the block record that holds the topic

    bool operator==(const PlanRecord&) const = default;
};

// dt_rez: the training plan of the shown interview as an in-memory table,
// one row per chosen topic, in file order. Texts are cut to their field's
// length when stored, so a longer text loses its tail at the next save.
// Rows are only ever replaced as a whole (load); the user edits cells.
class PlanTable : public RowListModel<PlanRecord, 7> {
    Q_OBJECT
public:
    enum Column { ColId, ColName, ColHours, ColEduForm, ColRezForm, ColPlan, ColComments, ColumnCount };

    static constexpr int NameLimit = 1000;
    static constexpr int FormLimit = 100;
    static constexpr int CommentLimit = 100;

    // The hours editor's range and step.
    static constexpr int HoursMin = 0;
    static constexpr int HoursMax = 250;
    static constexpr int HoursStep = 4;
    // The year editor's range: what a stored year may hold.
    static constexpr int YearMin = 0;
    static constexpr int YearMax = 9999;

    // The years a newly typed plan year may name: from the year before the
    // interview to ten years after it. An interview date that does not read
    // as a date counts as today's.
    struct YearRange {
        int first = 0;
        int last = 0;
        bool contains(int year) const { return year >= first && year <= last; }
    };
    static YearRange plausibleYears(const QString& interviewDate, const QDate& today);

    // Extra roles: the item list behind a form column (QStringList).
    static constexpr int FormListRole = Qt::UserRole + 1;

    explicit PlanTable(QObject* parent = nullptr);

    static QString nothingChosenText(); // "Не выбрано"
    // Cuts a text to at most limit UTF-16 units without splitting a character.
    static QString cut(const QString& text, int limit);

    // append and setRows cut the texts to their limits.
    const QList<PlanRecord>& records() const { return rows(); }
    const PlanRecord& record(int row) const { return this->row(row); }

    // The choices of the "Форма" and "Результат" columns.
    void setFormLists(const QStringList& education, const QStringList& result);
    const QStringList& educationForms() const { return m_education; }
    const QStringList& resultForms() const { return m_result; }
    // What a form cell shows: the chosen labels joined with "; ", or
    // "Не выбрано" when nothing is chosen (empty or wrong-length selection).
    static QString formsText(const QString& selection, const QStringList& list);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

protected:
    void fit(PlanRecord& record) const override;

private:
    const QStringList& listOf(int column) const;

    QStringList m_education;
    QStringList m_result;
};

} // namespace limentor
