#include "StatisticsTables.h"

#include "RankedCut.h"
#include "Shares.h"
#include "StatisticsText.h"
#include "data/TeacherFile.h"
#include "shell/Messages.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>

namespace limentor {

namespace {

constexpr int BlockNameWidth = 20;
constexpr int BlockFullNameWidth = 300;
constexpr int MainBlockWidth = 1000;
constexpr int TopicNameWidth = 1000;

bool numberIs(const QString& text, int expected)
{
    int value = 0;
    return xml::tryStrictInt(text, value) && value == expected;
}

QList<int> allRows(qsizetype count)
{
    QList<int> rows(count);
    for (int i = 0; i < count; ++i)
        rows[i] = i;
    return rows;
}

} // namespace

// One batch of changes to the tables: the views are told once, at the end,
// also when the batch ends with an exception.
class StatisticsTables::Change {
public:
    explicit Change(StatisticsTables& t) : m_t(t)
    {
        if (m_t.m_changeDepth++ == 0)
            emit m_t.aboutToChange();
    }
    ~Change()
    {
        if (--m_t.m_changeDepth == 0)
            emit m_t.changed();
    }
    Change(const Change&) = delete;
    Change& operator=(const Change&) = delete;

private:
    StatisticsTables& m_t;
};

struct StatisticsTables::Snapshot {
    QList<BlockRow> blocks;
    QList<TopicRow> topics;
    std::optional<QList<int>> shownBlocks;
    std::optional<QList<int>> shownTopics;
    int topicsTiedLeft = 0;
    CalcSummary summary;
};

// ---------------------------------------------------------------- tables

StatisticsTables::StatisticsTables(const QString& programFolder, QObject* parent)
    : QObject(parent), m_programFolder(programFolder), m_count(programFolder)
{
}

StatisticsTables::~StatisticsTables() = default;

QString StatisticsTables::templatePath() const
{
    return QDir::toNativeSeparators(QDir(m_programFolder).filePath(QStringLiteral("Files/DefaultSettings.xml")));
}

QList<int> StatisticsTables::shownBlocks() const
{
    return m_shownBlocks ? *m_shownBlocks : allRows(m_blocks.size());
}

QList<int> StatisticsTables::shownTopics() const
{
    return m_shownTopics ? *m_shownTopics : allRows(m_topics.size());
}

std::array<int, 3> StatisticsTables::blockSums() const
{
    std::array<int, 3> sums{0, 0, 0};
    for (int row : shownBlocks()) {
        const BlockRow& r = m_blocks.at(row);
        sums[0] += r.rez1;
        sums[1] += r.rez2;
        sums[2] += r.rez3;
    }
    return sums;
}

int StatisticsTables::topicSum() const
{
    int sum = 0;
    for (int row : shownTopics())
        sum += m_topics.at(row).rez;
    return sum;
}

std::optional<double> levelShare(const std::array<int, 3>& counts, int level)
{
    const int total = counts[0] + counts[1] + counts[2];
    if (total <= 0 || level < 0 || level > 2)
        return std::nullopt;
    // The three shares of a block add up to 100 %, as written.
    return roundedShares({counts[0], counts[1], counts[2]}).at(level);
}

std::optional<double> levelShare(const BlockRow& row, int level)
{
    return levelShare(std::array<int, 3>{row.rez1, row.rez2, row.rez3}, level);
}

std::optional<double> StatisticsTables::topicShare(int rez) const
{
    if (m_summary.interviews <= 0)
        return std::nullopt;
    return double(rez) / m_summary.interviews;
}

int StatisticsTables::topicsChosen() const
{
    return int(std::count_if(m_topics.cbegin(), m_topics.cend(), [](const TopicRow& t) { return t.rez != 0; }));
}

void StatisticsTables::setMainBlockChecked(int index, bool checked)
{
    if (index < 0 || index >= m_choices.size() || m_choices[index].checked == checked)
        return;
    m_choices[index].checked = checked;
    emit choiceChecked(index);
}

QString StatisticsTables::mainBlockCaption() const
{
    QStringList names;
    for (const MainBlockChoice& c : m_choices)
        if (c.checked)
            names.append(c.name);
    return names.isEmpty() ? QStringLiteral("Все") : names.join(QStringLiteral("; "));
}

const QStringList& StatisticsTables::topNCaptions()
{
    static const QStringList captions{QStringLiteral("Первые 5"), QStringLiteral("Первые 10"),
                                      QStringLiteral("Первые 15"), QStringLiteral("Первые 20"),
                                      QStringLiteral("Все")};
    return captions;
}

int StatisticsTables::topNLimit(int index)
{
    switch (index) {
    case 0: return 5;
    case 1: return 10;
    case 2: return 15;
    case 3: return 20;
    default: return -1;
    }
}

void StatisticsTables::setTopNIndex(int index) { m_topN = qBound(0, index, int(topNCaptions().size()) - 1); }

bool StatisticsTables::AnalizLoad()
{
    const QString path = templatePath();
    if (!QFileInfo(path).isFile()) {
        showMessage(statstext::templateMissing(), MsgKind::Error);
        return false;
    }
    const TeacherFile methodology = TeacherFile::load(path);

    Change change(*this);
    emit choicesAboutToChange();
    const auto choicesDone = qScopeGuard([this] { emit choicesChanged(); });

    m_built = false;
    m_blocks.clear();
    m_topics.clear();
    m_shownBlocks.reset();
    m_shownTopics.reset();
    m_topicsTiedLeft = 0;
    m_blockById.clear();
    m_topicByKey.clear();
    m_topN = 0;
    m_summary = CalcSummary();
    m_cancelled = false;
    m_choices.clear();
    QString lastMainBlock;

    for (const MethodologyBlock& block : methodology.methodologyBlocks()) {
        BlockRow row;
        row.id = xml::strictInt(block.idText(), QStringLiteral("атрибут id блока в файле стандартных настроек"));
        const QString mainBlock = block.mainBlock();
        if (mainBlock != lastMainBlock) {
            lastMainBlock = mainBlock;
            m_choices.append({mainBlock.left(MainBlockWidth), false});
        }
        row.mainblockname = mainBlock.left(MainBlockWidth);
        row.blockname = block.number().left(BlockNameWidth);
        row.blockfullname = block.name().left(BlockFullNameWidth);
        m_blocks.append(row);
        if (!m_blockById.contains(row.id)) // the first row of an id is the one found
            m_blockById.insert(row.id, int(m_blocks.size()) - 1);

        for (const MethodologyTopic& tema : block.topics()) {
            if (!numberIs(tema.activeText(), 1))
                continue;
            TopicRow topic;
            topic.blockId = row.id;
            topic.temaId = xml::strictInt(tema.idText(), QStringLiteral("атрибут id темы в файле стандартных настроек"));
            topic.temaname = tema.text().left(TopicNameWidth);
            m_topics.append(topic);
        }
    }
    indexTopics();
    m_built = true;
    return true;
}

void StatisticsTables::indexTopics()
{
    m_topicByKey.clear();
    m_topicByKey.reserve(m_topics.size());
    for (int i = 0; i < m_topics.size(); ++i) {
        const quint64 key = topicKey(m_topics[i].temaId, m_topics[i].blockId);
        if (!m_topicByKey.contains(key))
            m_topicByKey.insert(key, i);
    }
}

StatisticsTables::Snapshot StatisticsTables::snapshot() const
{
    return {m_blocks, m_topics, m_shownBlocks, m_shownTopics, m_topicsTiedLeft, m_summary};
}

void StatisticsTables::restore(const Snapshot& snapshot)
{
    m_blocks = snapshot.blocks;
    m_topics = snapshot.topics;
    m_shownBlocks = snapshot.shownBlocks;
    m_shownTopics = snapshot.shownTopics;
    m_topicsTiedLeft = snapshot.topicsTiedLeft;
    m_summary = snapshot.summary;
    indexTopics();
}

StatisticsCount::Rows StatisticsTables::rows() { return {m_blocks, m_topics, m_blockById, m_topicByKey, m_built}; }

bool StatisticsTables::AnalizCalc(const StatisticsQuery& query, const CalcOptions& options)
{
    m_cancelled = false;
    if (!query.anyChecked()) {
        showMessage(query.mode == StatsMode::Personal ? QStringLiteral("Выберите хотя бы один результат!")
                                                      : QStringLiteral("Выберите хотя бы одного педагога!"),
                    MsgKind::Information);
        return false;
    }

    Change change(*this);
    // A cancelled count puts back the numbers that were on show before it.
    const Snapshot before = snapshot();
    m_shownBlocks.reset();
    for (BlockRow& r : m_blocks)
        r.rez1 = r.rez2 = r.rez3 = 0;
    m_shownTopics.reset();
    m_topicsTiedLeft = 0;
    for (TopicRow& r : m_topics)
        r.rez = 0;
    m_summary = CalcSummary();
    m_summary.computed = true;
    m_summary.mode = query.mode;
    m_summary.onlyCurrent = query.onlyCurrent;

    try {
        // What was counted stays counted, also when a broken file stops the count.
        const auto counted = qScopeGuard([this] {
            m_summary.teachers = m_count.teachers();
            m_summary.interviews = m_count.interviews();
        });
        if (!m_count.count(query, rows(), options.details))
            return false;
    } catch (const StatisticsCount::Cancelled&) {
        restore(before);
        m_cancelled = true;
        return false;
    }

    std::stable_sort(m_topics.begin(), m_topics.end(), [](const TopicRow& a, const TopicRow& b) { return a.rez > b.rez; });
    indexTopics();
    QList<int> nonZero;
    for (int i = 0; i < m_topics.size(); ++i)
        if (m_topics[i].rez != 0)
            nonZero.append(i);
    m_shownTopics = nonZero;
    AnalizFilter(options.tab);
    m_summary.complete = true;
    return true;
}

void StatisticsTables::AnalizRun(const QString& teacherFile, int rezId)
{
    Change change(*this);
    const int teachersBefore = m_count.teachers();
    const int interviewsBefore = m_count.interviews();
    const auto counted = qScopeGuard([&] {
        m_summary.teachers += m_count.teachers() - teachersBefore;
        m_summary.interviews += m_count.interviews() - interviewsBefore;
    });
    m_count.countInterview(teacherFile, rezId, rows());
}

void StatisticsTables::AnalizFilter(int tab)
{
    Change change(*this);
    if (tab == 0) {
        m_shownBlocks.reset();
        if (std::none_of(m_choices.begin(), m_choices.end(), [](const MainBlockChoice& c) { return c.checked; }))
            return;
        QList<int> rows;
        QList<bool> taken(m_blocks.size(), false);
        for (const MainBlockChoice& c : m_choices) {
            if (!c.checked)
                continue;
            for (int i = 0; i < m_blocks.size(); ++i) {
                if (!taken[i] && m_blocks[i].mainblockname == c.name) {
                    taken[i] = true;
                    rows.append(i);
                }
            }
        }
        m_shownBlocks = rows;
    } else if (tab == 1) {
        // Sorted by count, so these are the first N topics with a count, with
        // those that tie with the N-th while the list stays short.
        QList<int> rows;
        for (int i = 0; i < m_topics.size(); ++i)
            if (m_topics[i].rez != 0)
                rows.append(i);
        const RankedCut cut = rankedCut(rows, topNLimit(m_topN),
                                        [this](int a, int b) { return m_topics[a].rez == m_topics[b].rez; });
        m_topicsTiedLeft = int(cut.tiedLeft);
        m_shownTopics = rows.mid(0, cut.shown);
    }
}


} // namespace limentor
