#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QSortFilterProxyModel>
#include <QString>
#include <QStringList>

namespace limentor {

// One entry of the statistics page's check list: a finished interview of the
// current teacher (personal mode) or a registered teacher (common mode).
struct SelectionEntry {
    QString text;
    int number = 0; // interview id (personal) or register id (common)
    bool checked = false;
    // Common mode: the teacher's id as the register writes it, and how many
    // teachers before this one in the register have that same id text. A
    // hand-edited register may hold ids that read as one number ("07", "7"):
    // these two tell which teacher, and so which copy, the entry stands for.
    QString idText{};
    int idRepeat = 0;
    // Common mode: the teacher's school and subject, which the list is
    // searched and ordered by.
    QString school{};
    QString subject{};

    bool operator==(const SelectionEntry&) const = default;
};

// The check list's content as a model: text for display, a check box per
// entry and the focused entry (the one last clicked or moved to), which is
// independent of the checks.
class SelectionList : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int NumberRole = Qt::UserRole + 1;
    static constexpr int SchoolRole = Qt::UserRole + 2;
    static constexpr int SubjectRole = Qt::UserRole + 3;
    // The most characters of an entry's text the list shows, and its tooltip.
    static constexpr qsizetype kShownLength = 200;
    static constexpr qsizetype kTipLength = 1000;

    explicit SelectionList(QObject* parent = nullptr);

    const QList<SelectionEntry>& entries() const { return m_entries; }
    int count() const { return int(m_entries.size()); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    const SelectionEntry& at(int row) const { return m_entries.at(row); }
    bool hasChecked() const;
    int checkedCount() const;

    // Replaces every entry; the focus is lost.
    void setEntries(const QList<SelectionEntry>& entries);
    void clear() { setEntries({}); }
    void append(const SelectionEntry& entry);
    void setChecked(int row, bool checked);
    void setAllChecked(bool checked);
    // Sets the check of the given rows at once.
    void setRowsChecked(const QList<int>& rows, bool checked);

    // -1 when no entry is focused.
    int focused() const { return m_focused; }
    void setFocused(int row);
    // Removes the focused entry; afterwards nothing is focused.
    void removeFocused();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    void focusedChanged(int row);
    // A check changed, the user's or the program's.
    void checksChanged();

private:
    QList<SelectionEntry> m_entries;
    int m_focused = -1;
};

// What the check list shows of the entries: those that hold every word of
// the search (in the text, the school or the subject, whatever the case and
// "ё" or "е"), in register order, by name or by school. Only the showing
// changes: the entries, their checks and what is counted stay as they are.
class SelectionFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    enum class Order { Register, Name, School };

    explicit SelectionFilter(QObject* parent = nullptr);

    void setSearch(const QString& text);
    QString search() const { return m_search; }
    void setOrder(Order order);
    Order order() const { return m_order; }
    static QStringList orderCaptions(); // in the order of Order

    // The source rows shown, in their shown order.
    QList<int> shownRows() const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    QString m_search;
    QStringList m_words;
    Order m_order = Order::Register;
};

} // namespace limentor
