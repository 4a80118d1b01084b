/*
 * Builds a teacher's progress across finished interviews and derives the texts and counts shown
 * about it. readTeacherProgress keeps only interviews flagged finished, orders them by id, and
 * gives each methodology block one level per kept interview, in that same order. The
 * TeacherProgress methods then address blocks and interviews by those positions. Levels run from 0
 * (fully masters) to 2 (does not), with an empty Level for an unassessed block, so a smaller
 * number is better. change, latestChanges, fullShares and progressSummary all compare or count by
 * those positions.
 */
#include "TeacherProgress.h"

#include "data/DataError.h"
#include "data/TeacherFile.h"

#include <QHash>

#include <algorithm>
#include <numeric>

namespace limentor::results {


QString levelShortCaption(const Level& level)
{
    if (!level)
        return {};
    switch (*level) {
    case 0: return QStringLiteral("Вполне");
    case 1: return QStringLiteral("Не вполне");
    case 2: return QStringLiteral("Не владеет");
    default: return {};
    }
}

// A smaller level is better, so a drop in the number is a rise. Before 2 and after 1 gives Rose;
// before 0 and after 1 gives Fell; an empty side on either end gives NoData.
Change compareLevels(const Level& before, const Level& after)
{
    if (!before || !after)
        return Change::NoData;
    if (*after < *before)
        return Change::Rose;
    return *after == *before ? Change::Same : Change::Fell;
}

QString allBlocksName() { return QStringLiteral("Все блоки"); }
QString noMainBlockName() { return QStringLiteral("Блоки без раздела"); }

namespace {

Level readLevel(const BlockRecord& record, int interviewId)
{
    const QString index = record.indexText();
    // "-1" is the unassessed marker. Any other text must parse strictly and lie in 0..2; otherwise
    // a Format error names the block and the interview.
    if (index == QStringLiteral("-1"))
        return std::nullopt;
    const QString what = QStringLiteral("оценка блока №%1 в собеседовании №%2").arg(record.idText()).arg(interviewId);
    const int level = xml::strictInt(index, what);
    if (level < 0 || level > 2)
        throw DataError(DataError::Kind::Format, QStringLiteral("Неизвестная %1: %2").arg(what, index));
    return level;
}

} // namespace

TeacherProgress readTeacherProgress(const TeacherFile& file)
{
    TeacherProgress progress;
    QList<InterviewRecord> finished;
    for (const InterviewRecord& r : file.interviews(Children::All)) {
        int flag = 0;
        // Only an end flag that parses as exactly 1 counts as finished; a missing or non-numeric
        // flag just skips the interview. A kept interview's id, however, must be numeric or the
        // read throws.
        if (!xml::tryStrictInt(r.endIsText(), flag) || flag != 1)
            continue;
        const int id = xml::strictInt(r.idText(), QStringLiteral("номер собеседования"));
        progress.interviews.append({id, r.date()});
        finished.append(r);
    }
    // In id order, also where a hand-edited file lists them otherwise.
    QList<int> order(progress.interviews.size());
    // Sorts positions rather than the records, so each interview stays paired with its record in
    // finished. stable_sort keeps equal ids in file order.
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return progress.interviews[a].id < progress.interviews[b].id;
    });

    // Each interview's levels by block id: the first record of an id counts.
    QList<QHash<QString, Level>> levels;
    QList<FinishedInterview> sorted;
    for (int i : order) {
        sorted.append(progress.interviews[i]);
        QHash<QString, Level> byBlock;
        for (const BlockRecord& record : finished[i].blockRecords(Children::All)) {
            const QString id = record.idText();
            // A block record repeated within one interview is read only once; later duplicates are
            // not even parsed.
            if (!byBlock.contains(id))
                byBlock.insert(id, readLevel(record, progress.interviews[i].id));
        }
        levels.append(std::move(byBlock));
    }
    progress.interviews = sorted;

    // Rows follow the methodology's block order. A block with no record in an interview gets an
    // empty Level there, and records whose id matches no methodology block are not shown.
    for (const MethodologyBlock& block : file.methodologyBlocks()) {
        BlockProgress b;
        b.id = block.idText();
        b.number = block.number();
        b.name = block.name();
        b.mainBlock = block.mainBlock();
        for (const QHash<QString, Level>& byBlock : levels)
            b.levels.append(byBlock.value(b.id));
        progress.blocks.append(std::move(b));
    }
    return progress;
}

// QList::value gives an empty Level for an interview index past the block's levels, but the block
// index must be valid.
Level TeacherProgress::level(int block, int interview) const { return blocks.at(block).levels.value(interview); }

Change TeacherProgress::change(int block, int interview) const
{
    // Interview 0 has no predecessor, and an out-of-range index is also NoData.
    if (interview <= 0 || interview >= interviews.size())
        return Change::NoData;
    return compareLevels(level(block, interview - 1), level(block, interview));
}

ChangeCounts TeacherProgress::latestChanges() const
{
    ChangeCounts counts;
    for (int b = 0; b < blocks.size(); ++b) {
        // When the progress is not comparable, each block counts as NoData. Every block adds to
        // exactly one counter, so the four counts sum to the number of blocks.
        switch (comparable() ? change(b, latest()) : Change::NoData) {
        case Change::Rose: ++counts.rose; break;
        case Change::Same: ++counts.same; break;
        case Change::Fell: ++counts.fell; break;
        case Change::NoData: ++counts.noData; break;
        }
    }
    return counts;
}

QStringList TeacherProgress::labels() const
{
    // Dates are compared trimmed. A date shared by several interviews gets the id appended, and a
    // blank date is replaced by the id alone. For example, dates D, D and blank for ids 3, 5 and 7
    // give "D (№3)", "D (№5)" and "№7".
    QHash<QString, int> uses;
    for (const FinishedInterview& in : interviews)
        ++uses[in.date.trimmed()];
    QStringList result;
    for (const FinishedInterview& in : interviews) {
        const QString date = in.date.trimmed();
        if (date.isEmpty())
            result.append(QStringLiteral("№%1").arg(in.id));
        else if (uses.value(date) > 1)
            result.append(QStringLiteral("%1 (№%2)").arg(date).arg(in.id));
        else
            result.append(date);
    }
    return result;
}

QList<LevelShares> TeacherProgress::fullShares() const
{
    // Groups are the section names in first-seen order, with blank names pooled under
    // noMainBlockName. "Все блоки", holding every block, is put in front.
    QStringList groups;
    QList<QList<int>> members;
    for (int b = 0; b < blocks.size(); ++b) {
        const QString trimmed = blocks[b].mainBlock.trimmed();
        const QString name = trimmed.isEmpty() ? noMainBlockName() : trimmed;
        qsizetype at = groups.indexOf(name);
        if (at < 0) {
            groups.append(name);
            members.append(QList<int>());
            at = groups.size() - 1;
        }
        members[at].append(b);
    }
    QList<int> all(blocks.size());
    std::iota(all.begin(), all.end(), 0);
    groups.prepend(allBlocksName());
    members.prepend(all);

    QList<LevelShares> shares;
    for (int g = 0; g < groups.size(); ++g) {
        LevelShares s{groups[g], {}};
        for (int i = 0; i < interviews.size(); ++i) {
            // Each percent is the share of assessed blocks at level 0: 1 of 3 assessed gives
            // 33.33. Unassessed blocks are left out of the denominator, and a group with none
            // assessed gets an empty value instead of a division by zero.
            int assessed = 0, full = 0;
            for (int b : members[g]) {
                const Level l = level(b, i);
                assessed += l ? 1 : 0;
                full += l == 0 ? 1 : 0;
            }
            s.percents.append(assessed > 0 ? std::optional<double>(100.0 * full / assessed) : std::nullopt);
        }
        shares.append(std::move(s));
    }
    return shares;
}

QString nothingToCompareText(const TeacherProgress& progress)
{
    // When there are interviews, the text quotes the first one's label.
    if (progress.interviews.isEmpty())
        return QStringLiteral("У педагога нет завершённых собеседований: сравнивать пока нечего.");
    return QStringLiteral("Сравнивать пока не с чем: у педагога одно завершённое собеседование (%1).")
        .arg(progress.labels().first());
}

QString progressSummary(const TeacherProgress& progress)
{
    // labels, previous() and latest() are used only once comparable() holds.
    if (!progress.comparable())
        return nothingToCompareText(progress);
    const QStringList labels = progress.labels();
    const ChangeCounts c = progress.latestChanges();
    return QStringLiteral("С предыдущего собеседования (%1) до последнего (%2): улучшилось — %3, без изменений — %4, "
                          "ухудшилось — %5, нет данных — %6.")
        .arg(labels.at(progress.previous()), labels.at(progress.latest()))
        .arg(c.rose)
        .arg(c.same)
        .arg(c.fell)
        .arg(c.noData);
}

} // namespace limentor::results
