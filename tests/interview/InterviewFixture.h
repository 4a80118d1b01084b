#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace limentor::test {

// The small methodology the interview tests run on. Block k (from 1) has:
// main_block "Раздел m" with m = (k + 1) / 2, so blocks 1-2, 3-4, ... share a
// main block; nomer_block "k."; name_block "Компетенция k"; the indicators
// 5, 7 (active) and 9 (active "0"), worded "Показатель k.<id>"; the topics 3
// (active, 36 hours) and 4 (no active attribute, hours " 12 ч"), worded
// "Тема k.<id>".
QByteArray fixtureMethodology(int blockCount);

inline constexpr int FixtureIndicators[] = {5, 7, 9};
inline constexpr int FixtureTopics[] = {3, 4};
QString fixtureLabel(int block);      // "k. Компетенция k"
QString fixtureMainBlock(int block);  // "Раздел m"
QString fixtureIndicator(int block, int id);
QString fixtureTopic(int block, int id);

// Writes the methodology as program folder + Files/DefaultSettings.xml.
QString writeFixtureTemplate(const QString& programFolder, int blockCount);
// A teacher file made from the fixture methodology with one open interview
// (id 1, date "01.09.2024"); returns its path.
QString writeFixtureTeacherFile(const QString& path, int blockCount);

// What a block record holds, read back from a teacher file.
struct TopicSnapshot {
    QString id;
    QStringList childOrder;
    QString name, hours, eduForms, rezForms, planYear, comments;
};
struct RecordSnapshot {
    bool exists = false;
    int position = 0;           // among result_blocks, from 1
    QStringList childOrder;     // element names in document order
    QStringList questionIds;
    QString index;
    QList<TopicSnapshot> topics;
};
RecordSnapshot readRecord(const QString& teacherFile, int resultId, int blockId);
int recordCount(const QString& teacherFile, int resultId);
QString endIs(const QString& teacherFile, int resultId);

} // namespace limentor::test
