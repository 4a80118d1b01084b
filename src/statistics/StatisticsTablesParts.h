#pragma once

// What the parts of StatisticsTables (the tables, the count and the models)
// share. Internal to the statistics library.

#include "StatisticsModels.h"

namespace limentor {

inline quint64 topicKey(int temaId, int blockId) { return (quint64(quint32(blockId)) << 32) | quint32(temaId); }

// One batch of changes to the tables: the views are told once, at the end,
// also when the batch ends with an exception.
class StatisticsTables::Change {
public:
    explicit Change(StatisticsTables& t) : m_t(t)
    {
        if (m_t.m_changeDepth++ == 0) {
            m_t.m_blockModel->begin();
            m_t.m_topicModel->begin();
        }
    }
    ~Change()
    {
        if (--m_t.m_changeDepth == 0) {
            m_t.m_blockModel->end();
            m_t.m_topicModel->end();
            emit m_t.changed();
        }
    }
    Change(const Change&) = delete;
    Change& operator=(const Change&) = delete;

private:
    StatisticsTables& m_t;
};

} // namespace limentor
