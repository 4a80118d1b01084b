#pragma once

#include <QString>

namespace limentor {

// dt_analiz: one row per block of the methodology template, in template order.
struct BlockRow {
    int rez1 = 0; // "Вполне владеет" (level 0)
    int rez2 = 0; // "Не вполне владеет" (level 1)
    int rez3 = 0; // "Не владеет" (level 2)
    QString blockname;     // nomer_block, at most 20 characters
    QString blockfullname; // name_block, at most 300 characters
    int id = 0;
    QString mainblockname; // main_block, at most 1000 characters
};

// dt_analiz_tema: one row per active topic of each block; the key is the
// pair (temaId, blockId).
struct TopicRow {
    int rez = 0;
    QString temaname; // name_tema, at most 1000 characters
    int temaId = 0;
    int blockId = 0;
};

// The key of a topic row.
inline quint64 topicKey(int temaId, int blockId) { return (quint64(quint32(blockId)) << 32) | quint32(temaId); }

} // namespace limentor
