/*
 * Keeps the statistics page's check list as a list model, and a proxy that searches and orders it
 * without touching the entries. SelectionList holds the entries, their checks and one focused row.
 * Each change of checks emits checksChanged after the model's own signal, and replacing the
 * entries clears the focus. SelectionFilter reads the list only through its display, school and
 * subject roles, so a search and the order by name see the shortened display text of a long entry.
 * Ties in any order fall back to the source row, which is register order.
 */
#include "SelectionList.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

namespace limentor {

namespace {

// The middle of a long text gives way to "…", so that its end (a teacher's
// initials and school) stays in sight; a pair of surrogates is never split.
QString shortened(const QString& text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    // Three quarters of the room before the ellipsis and the rest after it. For a limit of 200:
    // head = 199 * 3 / 4 = 149 and tail = 50, so 149 + 1 + 50 = 200 characters. Dropping one
    // character at either edge keeps both halves of a surrogate pair on the same side.
    qsizetype head = (limit - 1) * 3 / 4;
    qsizetype tail = limit - 1 - head;
    if (head > 0 && text.at(head - 1).isHighSurrogate())
        --head;
    if (tail > 0 && text.at(text.size() - tail).isLowSurrogate())
        --tail;
    return text.left(head) + QChar(0x2026) + text.right(tail);
}

} // namespace

SelectionList::SelectionList(QObject* parent) : QAbstractListModel(parent) {}

bool SelectionList::hasChecked() const
{
    return std::any_of(m_entries.begin(), m_entries.end(), [](const SelectionEntry& e) { return e.checked; });
}

int SelectionList::checkedCount() const
{
    return int(std::count_if(m_entries.begin(), m_entries.end(), [](const SelectionEntry& e) { return e.checked; }));
}

void SelectionList::setEntries(const QList<SelectionEntry>& entries)
{
    beginResetModel();
    m_entries = entries;
    endResetModel();
    // After a reset the old focused row would name some other entry. setFocused emits
    // focusedChanged only when the focus really was set.
    setFocused(-1);
    emit checksChanged();
}

void SelectionList::append(const SelectionEntry& entry)
{
    // The count before the append is the new entry's row.
    const int row = count();
    beginInsertRows(QModelIndex(), row, row);
    m_entries.append(entry);
    endInsertRows();
    emit checksChanged();
}

void SelectionList::setChecked(int row, bool checked)
{
    // Out-of-range rows and unchanged checks return without a signal, so listeners hear only real
    // changes.
    if (row < 0 || row >= count() || m_entries[row].checked == checked)
        return;
    m_entries[row].checked = checked;
    const QModelIndex i = index(row);
    emit dataChanged(i, i, {Qt::CheckStateRole});
    emit checksChanged();
}

void SelectionList::setAllChecked(bool checked)
{
    // With no entries, index(count() - 1) would be invalid. Otherwise the signals go out even when
    // every check already had the wanted value.
    if (m_entries.isEmpty())
        return;
    for (SelectionEntry& e : m_entries)
        e.checked = checked;
    emit dataChanged(index(0), index(count() - 1), {Qt::CheckStateRole});
    emit checksChanged();
}

void SelectionList::setRowsChecked(const QList<int>& rows, bool checked)
{
    bool changed = false;
    for (int row : rows) {
        if (row < 0 || row >= count() || m_entries[row].checked == checked)
            continue;
        m_entries[row].checked = checked;
        changed = true;
    }
    if (!changed)
        return;
    // One dataChanged over all rows instead of one per row, and only if some row changed. Repeated
    // or out-of-range rows are skipped.
    emit dataChanged(index(0), index(count() - 1), {Qt::CheckStateRole});
    emit checksChanged();
}

void SelectionList::setFocused(int row)
{
    // Any out-of-range row becomes -1: focusing row 5 of a three-entry list clears the focus.
    if (row < 0 || row >= count())
        row = -1;
    if (row == m_focused)
        return;
    m_focused = row;
    emit focusedChanged(row);
}

void SelectionList::removeFocused()
{
    if (m_focused < 0)
        return;
    const int row = m_focused;
    // Cleared first: a view that moves its current item to a neighbour while
    // the row goes must not leave that neighbour focused for the next delete.
    setFocused(-1);
    beginRemoveRows(QModelIndex(), row, row);
    m_entries.removeAt(row);
    endRemoveRows();
    // Cleared again: a view reacting to the removal may have called setFocused meanwhile.
    setFocused(-1);
    emit checksChanged();
}

// A flat list: no index has children.
int SelectionList::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant SelectionList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const SelectionEntry& e = m_entries.at(index.row());
    switch (role) {
    // A name of millions of characters (a hand-edited register) would take
    // the list minutes to lay out.
    case Qt::DisplayRole:
        return shortened(e.text, kShownLength);
    case Qt::ToolTipRole:
        return shortened(e.text, kTipLength);
    case Qt::CheckStateRole:
        return e.checked ? Qt::Checked : Qt::Unchecked;
    case NumberRole:
        return e.number;
    case SchoolRole:
        return e.school;
    case SubjectRole:
        return e.subject;
    default:
        return {};
    }
}

bool SelectionList::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() >= count() || role != Qt::CheckStateRole)
        return false;
    // Only Qt::Checked checks the entry; a partial state unchecks it. True is returned even when
    // the check did not change.
    setChecked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags SelectionList::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

// ---------------------------------------------------------------- SelectionFilter

namespace {

// Text as a search compares it: lower case, "ё" as "е".
QString folded(const QString& text)
{
    QString t = text.toLower();
    // Lower-casing comes first, so "Ё" also becomes "е".
    t.replace(QChar(u'ё'), QChar(u'е'));
    return t;
}

const QCollator& collator()
{
    // Built once, on the first call, and shared by every comparison.
    static const QCollator c = [] {
        QCollator c{QLocale(QLocale::Russian, QLocale::Russia)};
        c.setCaseSensitivity(Qt::CaseInsensitive);
        c.setNumericMode(true); // school 7 before school 12
        return c;
    }();
    return c;
}

} // namespace

SelectionFilter::SelectionFilter(QObject* parent) : QSortFilterProxyModel(parent)
{
    // Sorting on column 0 makes lessThan decide the order. With the dynamic setting, changes in
    // the list are filtered and sorted again by themselves.
    setDynamicSortFilter(true);
    sort(0);
}

QStringList SelectionFilter::orderCaptions()
{
    return {QStringLiteral("По добавлению"), QStringLiteral("По фамилии"), QStringLiteral("По школе")};
}

void SelectionFilter::setSearch(const QString& text)
{
    if (text == m_search)
        return;
    m_search = text;
    // A text of spaces only gives no words, and then every row is shown.
    m_words = folded(text).split(u' ', Qt::SkipEmptyParts);
    // Only the filter is redone, the order stays. setOrder below uses invalidate to sort again.
    invalidateRowsFilter();
}

void SelectionFilter::setOrder(Order order)
{
    if (order == m_order)
        return;
    m_order = order;
    invalidate();
}

QList<int> SelectionFilter::shownRows() const
{
    QList<int> rows;
    rows.reserve(rowCount());
    for (int r = 0; r < rowCount(); ++r)
        rows.append(mapToSource(index(r, 0)).row());
    return rows;
}

bool SelectionFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (m_words.isEmpty())
        return true;
    const QModelIndex i = sourceModel()->index(sourceRow, 0, sourceParent);
    // Words never hold a space, so no word can match across two of the joined fields.
    const QString haystack = folded(i.data(Qt::DisplayRole).toString() + u' ' + i.data(SelectionList::SchoolRole).toString()
                                    + u' ' + i.data(SelectionList::SubjectRole).toString());
    return std::all_of(m_words.cbegin(), m_words.cend(), [&](const QString& w) { return haystack.contains(w); });
}

bool SelectionFilter::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    // Register order compares rows only. School order compares the school, then the name. For
    // schools "7" and "12", numeric mode puts 7 first.
    if (m_order != Order::Register) {
        if (m_order == Order::School) {
            const int bySchool = collator().compare(left.data(SelectionList::SchoolRole).toString(),
                                                    right.data(SelectionList::SchoolRole).toString());
            if (bySchool != 0)
                return bySchool < 0;
        }
        const int byName = collator().compare(left.data(Qt::DisplayRole).toString(), right.data(Qt::DisplayRole).toString());
        if (byName != 0)
            return byName < 0;
    }
    // Equal keys keep register order, so the sort is stable.
    return left.row() < right.row();
}

} // namespace limentor
