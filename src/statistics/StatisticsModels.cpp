#include "StatisticsModels.h"

namespace limentor {

QAbstractItemModel* StatisticsTables::blockModel() const { return m_blockModel.get(); }
QAbstractItemModel* StatisticsTables::topicModel() const { return m_topicModel.get(); }
QAbstractItemModel* StatisticsTables::mainBlockModel() const { return m_choiceModel.get(); }

} // namespace limentor
