/*
 * Serves the training plan table's cells: data answers the display, edit, alignment and form-list
 * roles from the row records, setData parses and cuts what the user types back into a record and
 * reports the change, and flags leave every column but the id editable. The form columns store
 * selection texts that become labels only when shown, through joinForms over the lists given to
 * setFormLists. Text limits are kept in two places, through fit for whole records and through
 * setData for single cells, both by way of cut.
 */
#include "PlanTable.h"

#include "data/TeacherFile.h"

namespace limentor {

namespace {

// An absent value becomes an invalid QVariant, so editors and views can tell it apart from a
// stored 0.
QVariant optionalInt(const std::optional<int>& value)
{
    return value ? QVariant(*value) : QVariant();
}

// An empty value leaves a numeric field empty; anything else must be a number.
bool toOptionalInt(const QVariant& value, std::optional<int>& out)
{
    // A null or invalid value clears the field and counts as success.
    if (!value.isValid() || value.isNull()) {
        out.reset();
        return true;
    }
    // Text is trimmed first, so " 12 " stores 12 and "   " clears the field; "12a" fails and
    // leaves `out` as it was.
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        if (text.isEmpty()) {
            out.reset();
            return true;
        }
        bool ok = false;
        const int n = text.toInt(&ok);
        if (!ok)
            return false;
        out = n;
        return true;
    }
    // Other types, such as the int of a spin box editor, go through QVariant::toInt; one that does
    // not convert fails with `out` untouched.
    bool ok = false;
    const int n = value.toInt(&ok);
    if (!ok)
        return false;
    out = n;
    return true;
}

} // namespace

PlanTable::PlanTable(QObject* parent) : RowListModel(parent) {}

// Tries the zero-padded pattern, then the loose one; "5.3.2021" fails the first, reads as 5 March
// 2021 and gives the range 2020 to 2031.
PlanTable::YearRange PlanTable::plausibleYears(const QString& interviewDate, const QDate& today)
{
    // Stored dates are the short Russian date, day and month with or without
    // their leading zeros.
    QDate date = QDate::fromString(interviewDate.trimmed(), QStringLiteral("dd.MM.yyyy"));
    if (!date.isValid())
        date = QDate::fromString(interviewDate.trimmed(), QStringLiteral("d.M.yyyy"));
    // A date neither pattern reads falls back to the year of `today`.
    const int year = date.isValid() ? date.year() : today.year();
    return {year - 1, year + 10};
}

QString PlanTable::nothingChosenText() { return QStringLiteral("Не выбрано"); }

// If the last kept unit would be a high surrogate, its low half would be lost, so one unit less is
// kept: limit 3 on "ab😀c" (a, b, high, low, c) gives "ab".
QString PlanTable::cut(const QString& text, int limit)
{
    if (text.size() <= limit)
        return text;
    int n = limit;
    if (n > 0 && text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n);
}

// The base class's hook for whole records; only the four texts are cut, while id, hours, plan and
// blockId stay as given.
void PlanTable::fit(PlanRecord& r) const
{
    r.name = cut(r.name, NameLimit);
    r.eduForm = cut(r.eduForm, FormLimit);
    r.rezForm = cut(r.rezForm, FormLimit);
    r.comments = cut(r.comments, CommentLimit);
}

// New lists change what the form cells show, so every row's columns from ColEduForm to ColRezForm
// are reported changed; with no rows there is no valid range to report.
void PlanTable::setFormLists(const QStringList& education, const QStringList& result)
{
    m_education = education;
    m_result = result;
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, ColEduForm), index(rowCount() - 1, ColRezForm));
}

// The selection is decoded to one flag per list item and the labels of set flags are joined in
// list order: list {A, B, C} with flags true, false, true gives "A; C".
QString results::joinForms(const QString& selection, const QStringList& list)
{
    const QList<bool> chosen = decodeSelection(selection, int(list.size()));
    QStringList labels;
    for (int i = 0; i < chosen.size(); ++i)
        if (chosen.at(i))
            labels.append(list.at(i));
    return labels.join(QStringLiteral("; "));
}

// An empty join shows as "Не выбрано" rather than a blank cell.
QString PlanTable::formsText(const QString& selection, const QStringList& list)
{
    const QString joined = results::joinForms(selection, list);
    return joined.isEmpty() ? nothingChosenText() : joined;
}

const QStringList& PlanTable::listOf(int column) const
{
    return column == ColEduForm ? m_education : m_result;
}

// Edit role hands editors the stored values (selection texts, optional ints); Display role turns
// them into readable text; FormListRole hands a form editor its item list.
QVariant PlanTable::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const PlanRecord& r = m_rows.at(index.row());
    const int column = index.column();

    // Guarded because listOf returns the result list for any column that is not ColEduForm.
    if (role == FormListRole) {
        if (column == ColEduForm || column == ColRezForm)
            return listOf(column);
        return {};
    }
    if (role == Qt::EditRole) {
        switch (column) {
        case ColId: return r.id;
        case ColName: return r.name;
        case ColHours: return optionalInt(r.hours);
        case ColEduForm: return r.eduForm;
        case ColRezForm: return r.rezForm;
        case ColPlan: return optionalInt(r.plan);
        case ColComments: return r.comments;
        default: return {};
        }
    }
    if (role == Qt::DisplayRole) {
        switch (column) {
        case ColId: return QString::number(r.id);
        case ColName: return r.name;
        case ColHours: return r.hours ? QString::number(*r.hours) : QString();
        case ColEduForm: return formsText(r.eduForm, m_education);
        case ColRezForm: return formsText(r.rezForm, m_result);
        case ColPlan: return r.plan ? QString::number(*r.plan) : QString();
        case ColComments: return r.comments;
        default: return {};
        }
    }
    if (role == Qt::TextAlignmentRole) {
        if (column == ColHours || column == ColPlan)
            return int(Qt::AlignRight | Qt::AlignTop);
        return int(Qt::AlignLeft | Qt::AlignTop);
    }
    return {};
}

// On a failed number the record stays unchanged and false is returned, with no dataChanged, so the
// view keeps the old value; texts are cut to their column's limit before they are stored.
bool PlanTable::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() >= m_rows.size())
        return false;
    PlanRecord& r = m_rows[index.row()];
    switch (index.column()) {
    case ColName: r.name = cut(value.toString(), NameLimit); break;
    case ColHours:
        if (!toOptionalInt(value, r.hours))
            return false;
        break;
    case ColEduForm: r.eduForm = cut(value.toString(), FormLimit); break;
    case ColRezForm: r.rezForm = cut(value.toString(), FormLimit); break;
    case ColPlan:
        if (!toOptionalInt(value, r.plan))
            return false;
        break;
    case ColComments: r.comments = cut(value.toString(), CommentLimit); break;
    default: return false; // the topic id is not the user's to change
    }
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

// The id column is not editable, matching setData's refusal of it.
Qt::ItemFlags PlanTable::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() != ColId)
        f |= Qt::ItemIsEditable;
    return f;
}

// Only horizontal display captions are answered here; any other request goes to the default
// implementation.
QVariant PlanTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case ColId: return idCaption();
    case ColName: return QStringLiteral("Тема");
    case ColHours: return QStringLiteral("Часы");
    case ColEduForm: return QStringLiteral("Форма");
    case ColRezForm: return QStringLiteral("Результат");
    case ColPlan: return QStringLiteral("Год");
    case ColComments: return QStringLiteral("Комментарии");
    default: return {};
    }
}

} // namespace limentor
