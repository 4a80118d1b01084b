#pragma once

// The item models over the statistics tables, for the page's views and the
// exports: the shown blocks and topics with their shares, and the main-block
// choices as a checkable list.

#include "Levels.h"
#include "StatisticsTables.h"
#include "StatisticsText.h"

#include <QAbstractListModel>
#include <QAbstractTableModel>

namespace limentor {

// Column numbers of the two table models: each count is followed by its share.
enum BlockColumn {
    BlockNumberColumn,
    BlockNameColumn,
    Rez1Column,
    Share1Column,
    Rez2Column,
    Share2Column,
    Rez3Column,
    Share3Column,
    BlockColumnCount
};
enum TopicColumn { TopicIdColumn, TopicNameColumn, TopicCountColumn, TopicShareColumn, TopicColumnCount };
// The count and share columns of a level (0 "Вполне владеет" .. 2 "Не владеет").
constexpr int countColumn(int level) { return Rez1Column + 2 * level; }
constexpr int shareColumn(int level) { return Share1Column + 2 * level; }

// Model roles besides the display: a share cell's share as a fraction (0..1;
// none where there is no share), and the value a view sorts by.
constexpr int ShareRole = Qt::UserRole + 2;
constexpr int SortRole = Qt::UserRole + 3;
// A column's caption in full where the table's own is short (header data).
constexpr int FullCaptionRole = Qt::UserRole + 4;

// The shown rows of the block table; reset whenever the tables change.
class BlockCountsModel : public QAbstractTableModel {
public:
    explicit BlockCountsModel(const StatisticsTables& t, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : BlockColumnCount; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_rows.size())
            return {};
        const BlockRow& r = m_t.blocks().at(m_rows.at(index.row()));
        const int c = index.column();
        const int level = c >= Rez1Column ? (c - Rez1Column) / 2 : -1;
        const bool share = level >= 0 && (c - Rez1Column) % 2 == 1;
        const int counts[3] = {r.rez1, r.rez2, r.rez3};
        switch (role) {
        case Qt::DisplayRole:
            if (c == BlockNumberColumn)
                return r.blockname;
            if (c == BlockNameColumn)
                return r.blockfullname;
            if (!share)
                return counts[level];
            if (const auto s = levelShare(r, level))
                return shareText(*s);
            return QString();
        case ShareRole:
            if (share)
                if (const auto s = levelShare(r, level))
                    return *s;
            return {};
        case SortRole:
            if (c == BlockNumberColumn)
                return r.blockname;
            if (c == BlockNameColumn)
                return r.blockfullname;
            return share ? QVariant(levelShare(r, level).value_or(-1.0)) : QVariant(counts[level]);
        case Qt::ToolTipRole:
            if (c == BlockNameColumn)
                return r.blockfullname;
            return {};
        case Qt::TextAlignmentRole:
            if (level >= 0)
                return int(Qt::AlignCenter);
            return {};
        }
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // The columns' short captions stand for the levels' full names, which
        // the pointer shows and an exported sheet heads its columns with.
        if (orientation == Qt::Horizontal && (role == Qt::ToolTipRole || role == FullCaptionRole)
            && section >= Rez1Column && section < BlockColumnCount) {
            const int level = (section - Rez1Column) / 2;
            return (section - Rez1Column) % 2 == 0 ? levelName(level) : levelName(level) + QStringLiteral(", доля");
        }
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return QAbstractTableModel::headerData(section, orientation, role);
        switch (section) {
        case BlockNumberColumn: return QStringLiteral("#");
        case BlockNameColumn: return QStringLiteral("Название блока");
        case Rez1Column: return QStringLiteral("Владеет");
        case Rez2Column: return QStringLiteral("Частично");
        case Rez3Column: return QStringLiteral("Не владеет");
        case Share1Column:
        case Share2Column:
        case Share3Column: return QStringLiteral("%");
        }
        return {};
    }

private:
    const StatisticsTables& m_t;
    QList<int> m_rows;
};

// The shown rows of the topic table; reset whenever the tables change.
class TopicCountsModel : public QAbstractTableModel {
public:
    explicit TopicCountsModel(const StatisticsTables& t, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : TopicColumnCount; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_rows.size())
            return {};
        const TopicRow& r = m_t.topics().at(m_rows.at(index.row()));
        switch (role) {
        case Qt::DisplayRole:
            switch (index.column()) {
            case TopicIdColumn: return r.temaId;
            case TopicNameColumn: return r.temaname;
            case TopicCountColumn: return r.rez;
            case TopicShareColumn:
                if (const auto s = m_t.topicShare(r.rez))
                    return shareText(*s);
                return QString();
            }
            return {};
        case ShareRole:
            if (index.column() == TopicShareColumn)
                if (const auto s = m_t.topicShare(r.rez))
                    return *s;
            return {};
        case SortRole:
            switch (index.column()) {
            case TopicIdColumn: return r.temaId;
            case TopicNameColumn: return r.temaname;
            case TopicCountColumn: return r.rez;
            case TopicShareColumn: return m_t.topicShare(r.rez).value_or(-1.0);
            }
            return {};
        case Qt::ToolTipRole:
            if (index.column() == TopicNameColumn)
                return r.temaname;
            return {};
        case Qt::TextAlignmentRole:
            if (index.column() >= TopicCountColumn)
                return int(Qt::AlignCenter);
            return {};
        }
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return QAbstractTableModel::headerData(section, orientation, role);
        switch (section) {
        case TopicIdColumn: return QStringLiteral("tema_id");
        case TopicNameColumn: return QStringLiteral("Тема");
        case TopicCountColumn: return QStringLiteral("Кол-во");
        case TopicShareColumn: return QStringLiteral("Доля, %");
        }
        return {};
    }

private:
    const StatisticsTables& m_t;
    QList<int> m_rows;
};

// The main-block choices; checking one checks it in the tables.
class MainBlockModel : public QAbstractListModel {
public:
    explicit MainBlockModel(StatisticsTables& t, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(m_t.mainBlockChoices().size()); }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_t.mainBlockChoices().size())
            return {};
        const MainBlockChoice& c = m_t.mainBlockChoices().at(index.row());
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return c.name;
        if (role == Qt::CheckStateRole)
            return c.checked ? Qt::Checked : Qt::Unchecked;
        return {};
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!index.isValid() || role != Qt::CheckStateRole)
            return false;
        m_t.setMainBlockChecked(index.row(), value.toInt() == Qt::Checked);
        return true;
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable : Qt::NoItemFlags;
    }

private:
    StatisticsTables& m_t;
};

// The three models over one StatisticsTables, which must outlive them.
class StatisticsModels : public QObject {
    Q_OBJECT
public:
    explicit StatisticsModels(StatisticsTables& tables, QObject* parent = nullptr);

    QAbstractItemModel* blocks() const { return m_blocks; }
    QAbstractItemModel* topics() const { return m_topics; }
    QAbstractItemModel* mainBlocks() const { return m_mainBlocks; }

private:
    BlockCountsModel* m_blocks;
    TopicCountsModel* m_topics;
    MainBlockModel* m_mainBlocks;
};

} // namespace limentor
