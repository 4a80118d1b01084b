/*
 * Serves a TeacherProgress to Qt views as a table. setProgress swaps in new data inside a model
 * reset and caches the interview labels, which the headers and tooltips both read. data answers
 * the number and name columns itself and hands every later column to levelData, which turns column
 * c into interview index c − FirstInterview and asks the progress for that cell's level and
 * change. Level cells carry a short caption, a background per level, an arrow when the level rose
 * or fell, and tooltip and accessible texts naming the change. Two custom roles expose the raw
 * change and level.
 */
#include "ProgressTable.h"

#include "ResultsSession.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTransform>

namespace limentor {

using results::Change;
using results::Level;

namespace {

// A filled arrow, green pointing up for a rise, red pointing down for a fall.
QIcon arrowIcon(Change change)
{
    // The rise's arrow in 14×14 pixmap coordinates: the tip is at (7,1), the head's base runs
    // along y = 8 from x = 1 to 13, and the shaft runs from x = 4.5 to 9.5 down to y = 13. The
    // flip maps (x, y) to (x, 14 − y), so the fall's tip lands at (7,13).
    QPainterPath up;
    up.moveTo(7, 1);
    up.lineTo(13, 8);
    up.lineTo(9.5, 8);
    up.lineTo(9.5, 13);
    up.lineTo(4.5, 13);
    up.lineTo(4.5, 8);
    up.lineTo(1, 8);
    up.closeSubpath();
    const bool rose = change == Change::Rose;
    QPixmap pixmap(14, 14);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(rose ? QColor(0, 128, 0) : QColor(200, 0, 0));
    // The fall's arrow is the rise's upside down.
    p.drawPath(rose ? up : QTransform(1, 0, 0, -1, 0, 14).map(up));
    p.end();
    return QIcon(pixmap);
}

QString changeText(Change change, const QString& previousLabel, const Level& before)
{
    // The earlier level is quoted only for a rise or a fall. Same adds nothing to it, and NoData
    // gives an empty text, which the tooltip then leaves out.
    const QString was = QStringLiteral(" (было: «%1»)").arg(results::levelShortCaption(before));
    switch (change) {
    case Change::Rose: return QStringLiteral("Выше, чем в собеседовании %1").arg(previousLabel) + was;
    case Change::Fell: return QStringLiteral("Ниже, чем в собеседовании %1").arg(previousLabel) + was;
    case Change::Same: return QStringLiteral("Так же, как в собеседовании %1").arg(previousLabel);
    case Change::NoData: break;
    }
    return {};
}

} // namespace

ProgressTable::ProgressTable(QObject* parent) : QAbstractTableModel(parent) {}

void ProgressTable::setProgress(results::TeacherProgress progress)
{
    // The reset around both assignments makes views drop their cached row and column counts, since
    // the number of blocks and the number of interviews can both change. The labels are cached
    // here so that header and tooltip calls do not rebuild them.
    beginResetModel();
    m_progress = std::move(progress);
    m_labels = m_progress.labels();
    endResetModel();
}

// Level 0 is green, 1 is yellow and 2 is red. Any other value gives an invalid colour, that is, no
// background.
QColor ProgressTable::levelBackground(int level)
{
    switch (level) {
    case 0: return QColor(0xd8, 0xf0, 0xd8);
    case 1: return QColor(0xf3, 0xee, 0xc8);
    case 2: return QColor(0xf8, 0xd6, 0xd6);
    default: return {};
    }
}

int ProgressTable::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_progress.blocks.size());
}

int ProgressTable::columnCount(const QModelIndex& parent) const
{
    // There are two fixed columns, then one per finished interview: 3 interviews give 5 columns.
    return parent.isValid() ? 0 : FirstInterview + int(m_progress.interviews.size());
}

Qt::ItemFlags ProgressTable::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

QVariant ProgressTable::data(const QModelIndex& index, int role) const
{
    // Rejects indexes beyond the current data, so the at() calls below stay in range.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const results::BlockProgress& block = m_progress.blocks.at(index.row());
    switch (index.column()) {
    case ColNumber:
        if (role == Qt::DisplayRole)
            return block.number;
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        return {};
    case ColName:
        if (role == Qt::DisplayRole)
            return block.name;
        // The tooltip puts the section name in front when the block has a non-blank one.
        if (role == Qt::ToolTipRole)
            return block.mainBlock.trimmed().isEmpty() ? block.name
                                                       : block.mainBlock.trimmed() + QStringLiteral(": ") + block.name;
        return {};
    default:
        // Column 2 is interview index 0, the earliest by id.
        return levelData(index.row(), index.column() - FirstInterview, role);
    }
}

QVariant ProgressTable::levelData(int block, int interview, int role) const
{
    const Level level = m_progress.level(block, interview);
    const Change change = m_progress.change(block, interview);
    switch (role) {
    case Qt::DisplayRole: return results::levelShortCaption(level);
    case Qt::TextAlignmentRole: return QVariant::fromValue(Qt::AlignCenter);
    // Unassessed cells return no background, so the view's default shows.
    case Qt::BackgroundRole: return level ? QVariant(levelBackground(*level)) : QVariant();
    case Qt::DecorationRole:
        if (change == Change::Rose || change == Change::Fell) {
            // Painted once: a large plan asks for it on every repaint.
            static const QIcon rose = arrowIcon(Change::Rose);
            static const QIcon fell = arrowIcon(Change::Fell);
            return change == Change::Rose ? rose : fell;
        }
        return {};
    case Qt::ToolTipRole: {
        QString tip = level ? results::assessmentCaption(*level) : QStringLiteral("Блок не оценивался");
        // Interview 0 has nothing before it. For interview i, the tooltip quotes the label and
        // level of interview i − 1.
        if (interview > 0) {
            const QString said = changeText(change, m_labels.value(interview - 1),
                                             m_progress.level(block, interview - 1));
            if (!said.isEmpty())
                tip += QStringLiteral("\n") + said;
        }
        return tip;
    }
    case Qt::AccessibleTextRole: {
        // The arrow, for those who do not see it.
        QString text = results::levelShortCaption(level);
        if (change == Change::Rose)
            text += QStringLiteral(", выше, чем в предыдущем собеседовании");
        else if (change == Change::Fell)
            text += QStringLiteral(", ниже, чем в предыдущем собеседовании");
        return text;
    }
    case ChangeRole: return int(change);
    // LevelRole stays invalid for an unassessed cell, which keeps it apart from 0, meaning fully.
    case LevelRole: return level ? QVariant(*level) : QVariant();
    default: return {};
    }
}

QVariant ProgressTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole) {
        if (section == ColNumber)
            return QStringLiteral("№");
        if (section == ColName)
            return QStringLiteral("Блок");
        // value() yields an empty header for any section past the labels.
        return m_labels.value(section - FirstInterview);
    }
    // The tooltip names the interview's id; the range check is needed because at() is not
    // bounds-safe.
    if (role == Qt::ToolTipRole && section >= FirstInterview && section < columnCount())
        return QStringLiteral("Собеседование №%1").arg(m_progress.interviews.at(section - FirstInterview).id);
    return {};
}

} // namespace limentor
