#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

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

    bool operator==(const SelectionEntry&) const = default;
};

// The check list's content as a model: text for display, a check box per
// entry and the focused entry (the one last clicked or moved to), which is
// independent of the checks.
class SelectionList : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int NumberRole = Qt::UserRole + 1;
    // The most characters of an entry's text the list shows, and its tooltip.
    static constexpr qsizetype kShownLength = 200;
    static constexpr qsizetype kTipLength = 1000;

    explicit SelectionList(QObject* parent = nullptr);

    const QList<SelectionEntry>& entries() const { return m_entries; }
    int count() const { return int(m_entries.size()); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    const SelectionEntry& at(int row) const { return m_entries.at(row); }
    bool hasChecked() const;

    // Replaces every entry; the focus is lost.
    void setEntries(const QList<SelectionEntry>& entries);
    void clear() { setEntries({}); }
    void append(const SelectionEntry& entry);
    void setChecked(int row, bool checked);
    void setAllChecked(bool checked);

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

private:
    QList<SelectionEntry> m_entries;
    int m_focused = -1;
};

} // namespace limentor
