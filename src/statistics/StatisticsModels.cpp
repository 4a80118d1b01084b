/*
 * Wires each item model to its StatisticsTables so the views follow every change. The two table
 * models keep the indices of the shown rows in m_rows and refresh them inside a model reset:
 * aboutToChange begins the reset and changed ends it. The main-block list resets when the choices
 * change and reports only the check state of a row that was checked. StatisticsModels creates all
 * three models as its QObject children.
 */
#include "StatisticsModels.h"

namespace limentor {

BlockCountsModel::BlockCountsModel(const StatisticsTables& t, QObject* parent) : QAbstractTableModel(parent), m_t(t)
{
    // Fills the rows once at construction; from then on, only the changed signal refreshes them.
    m_rows = t.shownBlocks();
    connect(&t, &StatisticsTables::aboutToChange, this, [this] { beginResetModel(); });
    connect(&t, &StatisticsTables::changed, this, [this] {
        // The new rows must be in place before endResetModel, because views re-read rowCount and
        // data as soon as the reset ends.
        m_rows = m_t.shownBlocks();
        endResetModel();
    });
}

TopicCountsModel::TopicCountsModel(const StatisticsTables& t, QObject* parent) : QAbstractTableModel(parent), m_t(t)
{
    m_rows = t.shownTopics();
    connect(&t, &StatisticsTables::aboutToChange, this, [this] { beginResetModel(); });
    connect(&t, &StatisticsTables::changed, this, [this] {
        m_rows = m_t.shownTopics();
        endResetModel();
    });
}

MainBlockModel::MainBlockModel(StatisticsTables& t, QObject* parent) : QAbstractListModel(parent), m_t(t)
{
    connect(&t, &StatisticsTables::choicesAboutToChange, this, [this] { beginResetModel(); });
    connect(&t, &StatisticsTables::choicesChanged, this, [this] { endResetModel(); });
    // Only the check state of that one row is reported, so the view repaints a single item instead
    // of resetting.
    connect(&t, &StatisticsTables::choiceChecked, this,
            [this](int row) { emit dataChanged(index(row), index(row), {Qt::CheckStateRole}); });
}

StatisticsModels::StatisticsModels(StatisticsTables& tables, QObject* parent)
    : QObject(parent), m_blocks(new BlockCountsModel(tables, this)), m_topics(new TopicCountsModel(tables, this)),
      m_mainBlocks(new MainBlockModel(tables, this))
{
}

} // namespace limentor
