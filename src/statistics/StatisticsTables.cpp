#include "StatisticsTables.h"

#include "Levels.h"
#include "RankedCut.h"
#include "StatisticsText.h"
#include "data/DataError.h"
#include "data/TeacherFile.h"
#include "data/TeacherRegister.h"
#include "shell/Messages.h"

#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMap>
#include <QScopeGuard>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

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

quint64 topicKey(int temaId, int blockId) { return (quint64(quint32(blockId)) << 32) | quint32(temaId); }

QList<int> allRows(qsizetype count)
{
    QList<int> rows(count);
    for (int i = 0; i < count; ++i)
        rows[i] = i;
    return rows;
}

} // namespace

// ---------------------------------------------------------------- models

class StatisticsTables::BlockModel : public QAbstractTableModel {
public:
    explicit BlockModel(const StatisticsTables& t) : m_t(t) {}
    void begin() { beginResetModel(); }
    void end()
    {
        m_rows = m_t.shownBlocks();
        endResetModel();
    }

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : BlockColumnCount; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_rows.size())
            return {};
        const BlockRow& r = m_t.m_blocks.at(m_rows.at(index.row()));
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

class StatisticsTables::TopicModel : public QAbstractTableModel {
public:
    explicit TopicModel(const StatisticsTables& t) : m_t(t) {}
    void begin() { beginResetModel(); }
    void end()
    {
        m_rows = m_t.shownTopics();
        endResetModel();
    }

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : TopicColumnCount; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_rows.size())
            return {};
        const TopicRow& r = m_t.m_topics.at(m_rows.at(index.row()));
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

class StatisticsTables::ChoiceModel : public QAbstractListModel {
public:
    explicit ChoiceModel(StatisticsTables& t) : m_t(t) {}
    void begin() { beginResetModel(); }
    void end() { endResetModel(); }
    void changedRow(int row) { emit dataChanged(index(row), index(row), {Qt::CheckStateRole}); }

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(m_t.m_choices.size()); }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_t.m_choices.size())
            return {};
        const MainBlockChoice& c = m_t.m_choices.at(index.row());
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

// One teacher file and the interviews counted from it, in counting order:
// looked up at its first interview and read only once for all of them.
struct StatisticsTables::Group {
    QString path;
    QList<int> rezIds;
    RegisterEntry entry; // common mode: the teacher, for the details
    // With details: the interviews a comparison by year chooses from.
    QList<int> yearIds;
};

// What reading a group's file gave. Counting an interview is recorded as the
// rows it adds to, in order, so that merging it later does exactly what
// counting it then would have done.
struct StatisticsTables::GroupResult {
    bool present = false;
    // Per interview counted, in order, its additions: a topic row r as r,
    // level l of block row b as -(3 * b + l) - 1. After a failure the last
    // list holds what was added before it.
    QList<QList<qint32>> additions;
    // Per interview, whether the file holds it.
    QList<bool> found;
    // Reading the file or counting its last listed interview failed.
    std::exception_ptr failure;
    // When details are gathered: per interview counted, in order, the
    // interviews of the file it found; and the file's district.
    QList<QList<CountedInterview>> counted;
    QString area;
    QStringList educationForms;
    QList<CountedInterview> yearInterviews;
    int undatedForYears = 0;
};

// ---------------------------------------------------------------- tables

StatisticsTables::StatisticsTables(const QString& programFolder, QObject* parent)
    : QObject(parent), m_programFolder(programFolder), m_blockModel(std::make_unique<BlockModel>(*this)),
      m_topicModel(std::make_unique<TopicModel>(*this)), m_choiceModel(std::make_unique<ChoiceModel>(*this))
{
}

StatisticsTables::~StatisticsTables() = default;

QString StatisticsTables::templatePath() const
{
    return QDir::toNativeSeparators(QDir(m_programFolder).filePath(QStringLiteral("Files/DefaultSettings.xml")));
}

QAbstractItemModel* StatisticsTables::blockModel() const { return m_blockModel.get(); }
QAbstractItemModel* StatisticsTables::topicModel() const { return m_topicModel.get(); }
QAbstractItemModel* StatisticsTables::mainBlockModel() const { return m_choiceModel.get(); }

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
    m_choiceModel->changedRow(index);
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
    m_choiceModel->begin();
    struct ChoicesDone {
        ChoiceModel& m;
        ~ChoicesDone() { m.end(); }
    } choicesDone{*m_choiceModel};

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

    for (const xml::Node& block : methodology.questionBlocks().children()) {
        BlockRow row;
        row.id = xml::strictInt(block.attr("id"), QStringLiteral("атрибут id блока в файле стандартных настроек"));
        const QString mainBlock = block.attr("main_block");
        if (mainBlock != lastMainBlock) {
            lastMainBlock = mainBlock;
            m_choices.append({mainBlock.left(MainBlockWidth), false});
        }
        row.mainblockname = mainBlock.left(MainBlockWidth);
        row.blockname = block.childText("nomer_block").left(BlockNameWidth);
        row.blockfullname = block.childText("name_block").left(BlockFullNameWidth);
        m_blocks.append(row);
        if (!m_blockById.contains(row.id)) // the first row of an id is the one found
            m_blockById.insert(row.id, int(m_blocks.size()) - 1);

        for (const xml::Node& tema : block.child("temas").children()) {
            if (!numberIs(tema.attr("active"), 1))
                continue;
            TopicRow topic;
            topic.blockId = row.id;
            topic.temaId = xml::strictInt(tema.attr("id"), QStringLiteral("атрибут id темы в файле стандартных настроек"));
            topic.temaname = tema.childText("name_tema").left(TopicNameWidth);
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

namespace {
// Thrown out of a count by the progress hook's "stop".
struct CalcCancelled {};
} // namespace

struct StatisticsTables::Snapshot {
    QList<BlockRow> blocks;
    QList<TopicRow> topics;
    std::optional<QList<int>> shownBlocks;
    std::optional<QList<int>> shownTopics;
    int topicsTiedLeft = 0;
    CalcSummary summary;
};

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

bool StatisticsTables::AnalizCalc(const CalcRequest& request)
{
    m_cancelled = false;
    const bool anyChecked = std::any_of(request.entries.begin(), request.entries.end(),
                                        [](const SelectionEntry& e) { return e.checked; });
    if (!anyChecked) {
        showMessage(request.mode == StatsMode::Personal ? QStringLiteral("Выберите хотя бы один результат!")
                                                        : QStringLiteral("Выберите хотя бы одного педагога!"),
                    MsgKind::Information);
        return false;
    }

    Change change(*this);
    m_gatherDetails = request.details;
    m_details = {};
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
    m_summary.mode = request.mode;
    m_summary.onlyCurrent = request.onlyCurrent;

    try {
        if (request.mode == StatsMode::Personal) {
            const QString& path = request.currentTeacherFile;
            if (path.isEmpty() || !QFileInfo(path).isFile()) {
                showMessage(statstext::teacherFileMissing(), MsgKind::Error);
                return false;
            }
            // Each checked interview once, by its id: counting by date would count
            // every interview of that day, unfinished ones too, once per entry.
            Group group{path, {}, {}, {}};
            for (const SelectionEntry& e : request.entries) {
                if (!e.checked)
                    continue;
                if (request.period.isSet() && !request.period.contains(e.text)) {
                    if (!parseInterviewDate(e.text).isValid())
                        ++m_details.undated;
                    continue;
                }
                group.rezIds.append(e.number);
            }
            countGroups({group});
        } else {
            const TeacherRegister reg(m_programFolder);
            if (!reg.exists()) {
                showMessage(registerMissingText(), MsgKind::Error);
                return false;
            }
            const QList<RegisterEntry> teachers = reg.entries();
            // Ids read once; one that is not an integer fails where it is met.
            QList<std::optional<int>> ids;
            ids.reserve(teachers.size());
            for (const RegisterEntry& t : teachers) {
                int id = 0;
                ids.append(xml::tryStrictInt(t.idText, id) ? std::optional<int>(id) : std::nullopt);
            }
            // What is counted, in the order of a one-by-one count. A bad number
            // met on the way ends the list: the count stops there, after the
            // files before it were counted.
            QList<Group> groups;
            std::exception_ptr stop;
            try {
                for (const SelectionEntry& e : request.entries) {
                    if (!e.checked)
                        continue;
                    for (int i = 0; i < teachers.size(); ++i) {
                        const RegisterEntry& t = teachers.at(i);
                        if (!ids.at(i))
                            t.id(); // throws, naming the bad id
                        if (*ids.at(i) != e.number)
                            continue;
                        groups.append({reg.copyPath(t), {}, t, {}});
                        if (m_gatherDetails) {
                            // A comparison by year looks at every interview the
                            // register lists within the period; a bad id is
                            // the count's to report, not the comparison's.
                            for (const RegisterResultDate& r : t.resultDates) {
                                int id = 0;
                                if ((!request.period.isSet() || request.period.contains(r.date))
                                    && xml::tryStrictInt(r.id, id))
                                    groups.last().yearIds.append(id);
                            }
                        }
                        if (request.onlyCurrent && !request.period.isSet()) {
                            groups.last().rezIds.append(t.latestInterview());
                            continue;
                        }
                        // With a period, the interviews the register dates within it:
                        // all of them, or the latest.
                        std::optional<int> latest;
                        for (const RegisterResultDate& r : t.resultDates) {
                            if (request.period.isSet() && !request.period.contains(r.date)) {
                                if (!parseInterviewDate(r.date).isValid())
                                    ++m_details.undated;
                                continue;
                            }
                            const int id =
                                xml::strictInt(r.id, QStringLiteral("атрибут id результата педагога в банке данных"));
                            if (!request.onlyCurrent)
                                groups.last().rezIds.append(id);
                            else if (!latest || id > *latest)
                                latest = id;
                        }
                        if (latest)
                            groups.last().rezIds.append(*latest);
                    }
                }
            } catch (...) {
                stop = std::current_exception();
            }
            countGroups(groups);
            if (stop)
                std::rethrow_exception(stop);
        }
    } catch (const CalcCancelled&) {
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
    AnalizFilter(request.tab);
    m_summary.complete = true;
    return true;
}

void StatisticsTables::AnalizRun(const QString& teacherFile, int rezId)
{
    Change change(*this);
    countGroups({Group{teacherFile, {rezId}, {}, {}}});
}

void StatisticsTables::setProgressHook(ProgressHook hook, int intervalMs)
{
    m_progress = std::move(hook);
    m_progressIntervalMs = qMax(0, intervalMs);
}

namespace {

// Adds to `out` what counting interview rezId of the file adds, in the
// order a count makes its additions; throws DataError where it would.
// Returns whether the file holds the interview. With `details`, also what
// a report takes from each interview found.
bool countInterview(const QList<InterviewRecords>& interviews, int rezId, const QHash<int, int>& blockById,
                    const QHash<quint64, int>& topicByKey, QList<qint32>& out,
                    QList<CountedInterview>* details = nullptr)
{
    const QString idText = decimal(rezId);
    bool found = false;
    for (const InterviewRecords& interview : interviews) {
        if (interview.id != idText)
            continue;
        found = true;
        CountedInterview* counted = nullptr;
        if (details) {
            details->append(CountedInterview{rezId, interview.date, {}, {}});
            counted = &details->last();
        }
        for (const InterviewRecords::Block& record : interview.blocks) {
            const int level = xml::strictInt(record.index, QStringLiteral("оценка блока (result_index)"));
            const int blockId = xml::strictInt(record.id, QStringLiteral("атрибут id записи блока"));
            if (const auto row = blockById.constFind(blockId); row != blockById.constEnd()) {
                if (level >= 0 && level <= 2) { // -1: opened but not assessed
                    out.append(-(3 * *row + level) - 1);
                    if (counted)
                        counted->levels.append({*row, level});
                }
            }
            if (counted)
                for (const InterviewRecords::Topic& t : record.topics)
                    counted->plan.append({blockId, t.hours, t.eduForms, t.planYear});
            for (const QString& temaIdText : record.topicIds) {
                const int temaId = xml::strictInt(temaIdText, QStringLiteral("атрибут id выбранной темы"));
                if (const auto row = topicByKey.constFind(topicKey(temaId, blockId)); row != topicByKey.constEnd())
                    out.append(*row);
            }
        }
    }
    return found;
}

} // namespace

// The teacher's latest interview of each year among the candidates, with
// its levels; one that cannot be read is left out of the comparison (the
// count reports it when it counts it).
void StatisticsTables::latestOfEachYear(const QList<InterviewRecords>& interviews, const QList<int>& candidates,
                                        const QHash<int, int>& blockById, const QHash<quint64, int>& topicByKey,
                                        GroupResult& result)
{
    QMap<int, std::pair<int, const InterviewRecords*>> latest; // year -> id, interview
    QSet<int> seen;
    for (int id : candidates) {
        if (seen.contains(id))
            continue;
        seen.insert(id);
        const QString idText = decimal(id);
        for (const InterviewRecords& interview : interviews) {
            if (interview.id != idText)
                continue;
            const QDate date = parseInterviewDate(interview.date);
            if (!date.isValid()) {
                ++result.undatedForYears;
                break;
            }
            auto& slot = latest[date.year()];
            if (!slot.second || id > slot.first)
                slot = {id, &interview};
            break;
        }
    }
    // An interview counted already is taken as it was counted; another is
    // read for its levels alone.
    QHash<int, const CountedInterview*> counted;
    for (const QList<CountedInterview>& found : result.counted)
        for (const CountedInterview& c : found)
            if (!counted.contains(c.id))
                counted.insert(c.id, &c);
    for (const auto& [id, interview] : latest) {
        Q_UNUSED(interview);
        if (const CountedInterview* c = counted.value(id)) {
            result.yearInterviews.append({c->id, c->date, c->levels, {}});
            continue;
        }
        QList<qint32> ignored;
        QList<CountedInterview> found;
        try {
            countInterview(interviews, id, blockById, topicByKey, ignored, &found);
        } catch (const DataError&) {
            continue;
        }
        if (!found.isEmpty())
            result.yearInterviews.append({found.first().id, found.first().date, found.first().levels, {}});
    }
}

StatisticsTables::GroupResult StatisticsTables::readGroup(const Group& group) const
{
    GroupResult result;
    // A teacher with nothing to count: the file is neither looked for nor read.
    if (group.rezIds.isEmpty())
        return result;
    result.present = QFileInfo(group.path).isFile();
    if (!result.present)
        return result;
    try {
        // Read as a stream when it can be; a file that cannot (a broken one
        // among them) is loaded whole, which reads it alike or fails as it must.
        // A report's details come from the same reading.
        TeacherRecords records;
        if (m_gatherDetails) {
            std::optional<TeacherRecords> read = readTeacherRecords(group.path);
            records = read ? std::move(*read) : teacherRecords(TeacherFile::load(group.path));
            result.area = records.area;
            result.educationForms = records.educationForms;
        } else {
            std::optional<QList<InterviewRecords>> read = readInterviewRecords(group.path);
            records.interviews = read ? std::move(*read) : interviewRecords(TeacherFile::load(group.path));
        }
        for (int rezId : group.rezIds) {
            result.additions.append(QList<qint32>());
            if (m_gatherDetails)
                result.counted.append(QList<CountedInterview>());
            result.found.append(false);
            result.found.last() = countInterview(records.interviews, rezId, m_blockById, m_topicByKey,
                                                 result.additions.last(),
                                                 m_gatherDetails ? &result.counted.last() : nullptr);
        }
        if (m_gatherDetails)
            latestOfEachYear(records.interviews, group.rezIds + group.yearIds, m_blockById, m_topicByKey, result);
    } catch (...) {
        result.failure = std::current_exception();
        if (result.additions.isEmpty())
            result.additions.append(QList<qint32>()); // the file itself: it fails at its first interview
    }
    return result;
}

void StatisticsTables::mergeGroup(const Group& group, const GroupResult& result)
{
    const int interviews = int(group.rezIds.size());
    if (m_gatherDetails && interviews > 0) {
        CountedTeacher teacher;
        teacher.entry = group.entry;
        teacher.path = group.path;
        teacher.present = result.present;
        teacher.area = result.area;
        teacher.educationForms = result.educationForms;
        for (const QList<CountedInterview>& found : result.counted)
            teacher.interviews.append(found);
        teacher.yearInterviews = result.yearInterviews;
        teacher.undatedForYears = result.undatedForYears;
        m_details.teachers.append(std::move(teacher));
    }
    bool counted = false;
    // The teacher counts once any interview of theirs did, also when a
    // failure stops the count after it.
    const auto countTeacher = qScopeGuard([&] {
        if (counted)
            ++m_summary.teachers;
    });
    for (int i = 0; i < interviews; ++i) {
        if (!result.present) {
            showMessage(statstext::teacherFileMissing(), MsgKind::Error);
            continue;
        }
        if (i < result.additions.size()) {
            for (const qint32 a : result.additions.at(i)) {
                if (a >= 0) {
                    ++m_topics[a].rez;
                    continue;
                }
                const int code = -a - 1;
                BlockRow& row = m_blocks[code / 3];
                switch (code % 3) {
                case 0: ++row.rez1; break;
                case 1: ++row.rez2; break;
                default: ++row.rez3; break;
                }
            }
        }
        if (result.failure && i == result.additions.size() - 1)
            std::rethrow_exception(result.failure);
        if (i < result.found.size() && result.found.at(i)) {
            ++m_summary.interviews;
            counted = true;
        }
    }
}

void StatisticsTables::countGroups(const QList<Group>& groups)
{
    if (!m_built || groups.isEmpty())
        return;
    // The hook runs first when the count starts, then every interval.
    const int count = int(groups.size());
    int merged = 0;
    QElapsedTimer sinceProgress;
    const auto progress = [&] {
        if (m_progress && (!sinceProgress.isValid() || sinceProgress.elapsed() >= m_progressIntervalMs)) {
            if (!m_progress(merged, count))
                throw CalcCancelled();
            sinceProgress.start();
        }
    };
    progress();

    const int threads = qBound(1, m_threads > 0 ? m_threads : QThread::idealThreadCount(), count);
    if (threads == 1) {
        for (const Group& g : groups) {
            mergeGroup(g, readGroup(g));
            ++merged;
            progress();
        }
        return;
    }

    // The workers take the files in order and leave what each gave in its
    // slot; this thread merges the slots in order as they fill.
    xml::prepareForThreads();
    struct Shared {
        std::mutex mutex;
        std::condition_variable filled;
        std::vector<std::optional<GroupResult>> filledSlots;
        std::atomic<int> next{0};
        std::atomic<bool> stop{false};
    } shared;
    shared.filledSlots.resize(size_t(count));
    const auto work = [&] {
        for (;;) {
            const int i = shared.next.fetch_add(1);
            if (i >= count || shared.stop.load())
                return;
            GroupResult r = readGroup(groups.at(i));
            const std::lock_guard<std::mutex> lock(shared.mutex);
            shared.filledSlots[size_t(i)] = std::move(r);
            shared.filled.notify_all();
        }
    };
    // However the merge ends, the workers stop before the groups go away.
    struct Pool {
        Shared& shared;
        std::vector<std::thread> threads;
        ~Pool()
        {
            shared.stop.store(true);
            for (std::thread& t : threads)
                t.join();
        }
    } pool{shared, {}};
    for (int t = 0; t < threads; ++t)
        pool.threads.emplace_back(work);

    for (int i = 0; i < count; ++i) {
        GroupResult r;
        {
            std::unique_lock<std::mutex> lock(shared.mutex);
            while (!shared.filledSlots[size_t(i)]) {
                if (!m_progress) {
                    shared.filled.wait(lock);
                    continue;
                }
                shared.filled.wait_for(lock, std::chrono::milliseconds(qMax(1, m_progressIntervalMs)));
                lock.unlock();
                progress();
                lock.lock();
            }
            r = std::move(*shared.filledSlots[size_t(i)]);
            shared.filledSlots[size_t(i)].reset();
        }
        mergeGroup(groups.at(i), r);
        ++merged;
        progress();
    }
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
