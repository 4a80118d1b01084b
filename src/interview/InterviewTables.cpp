/*
 * Qt table models for the interview's indicator grid and topic grid, both keeping their rows in
 * the base class's m_rows. data() answers the text of each column, the hints, the inactive note
 * and, through commonData, the font, colour and check box shared by both grids. setChecked and
 * setTema are the program's changes: they emit only dataChanged. setData is the user's change and
 * emits userEdited before dataChanged, so listeners can tell a tick or typed wording from loading.
 * Every wording stored passes through cut, so no cell holds more than MaxInterviewText characters.
 */
#include "InterviewTables.h"

namespace limentor {

// The font of inactive rows: a pixel size rather than a point size, so it does not depend on the
// screen's DPI. It is italic on top of the grey from color().
QFont InactiveStyle::font()
{
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(16);
    f.setItalic(true);
    return f;
}

// The grey that inactive rows answer for Qt::ForegroundRole.
QColor InactiveStyle::color() { return QColor(93, 93, 93); }

// The hint of an inactive indicator row, returned both as its tooltip and for InactiveNoteRole.
QString inactiveIndicatorNote()
{
    return QStringLiteral("Неактивный показатель: методика его больше не требует. "
                          "Его можно отметить, как и другие.");
}

// The topic grid's counterpart of inactiveIndicatorNote.
QString inactiveTopicNote()
{
    return QStringLiteral("Неактивная тема: её можно выбрать в план обучения, "
                          "но в статистике она не учитывается.");
}

namespace {

// QString::left returns the whole string when it is shorter. A 1500-character text keeps its first
// 1000 characters, and a 20-character one is unchanged.
QString cut(const QString& text) { return text.left(MaxInterviewText); }

// What both grids answer for the look of a row and its check box.
QVariant commonData(bool inactive, bool checked, bool checkColumn, int role)
{
    // An invalid QVariant leaves a role to the view's own default. Active rows therefore keep the
    // view's font and colour.
    switch (role) {
    case InactiveRole:
        return inactive;
    case Qt::FontRole:
        return inactive ? QVariant(InactiveStyle::font()) : QVariant();
    case Qt::ForegroundRole:
        return inactive ? QVariant(InactiveStyle::color()) : QVariant();
    case Qt::CheckStateRole:
        // Only the check column answers CheckStateRole, so the other columns draw no box.
        return checkColumn ? QVariant(checked ? Qt::Checked : Qt::Unchecked) : QVariant();
    default:
        return {};
    }
}

// The hint of the cells other than the text: only an inactive row has one.
QVariant inactiveHint(int active, const QString& note) { return active == 0 ? QVariant(note) : QVariant(); }

// Only Qt::Checked counts as ticked, so a partial state (1) is read as unchecked.
bool readCheck(const QVariant& value) { return value.toInt() == Qt::Checked; }

} // namespace

// ---------------------------------------------------------------- dt_table

void IndicatorTableModel::fit(Row& row) const { row.ques = cut(row.ques); }

// An unchanged value returns early and emits nothing. Unlike setData, it never emits userEdited.
void IndicatorTableModel::setChecked(int r, bool checked)
{
    if (m_rows[r].cb == checked)
        return;
    m_rows[r].cb = checked;
    const QModelIndex i = index(r, ColCb);
    emit dataChanged(i, i, {Qt::CheckStateRole});
}

QVariant IndicatorTableModel::data(const QModelIndex& index, int role) const
{
    // Rows past the end give an invalid value. The column is left to the switch below.
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row& r = m_rows[index.row()];
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        switch (index.column()) {
        case ColId: return r.id;
        // The check column shows no text, only its box.
        case ColCb: return {};
        case ColQues: return r.ques;
        case ColActive: return r.active;
        }
        return {};
    }
    if (role == Qt::ToolTipRole)
        return index.column() == ColQues ? QVariant(r.ques) : inactiveHint(r.active, inactiveIndicatorNote());
    if (role == InactiveNoteRole)
        return r.active == 0 ? inactiveIndicatorNote() : QString();
    // Font, colour, check state and InactiveRole are left to the part shared with the topic grid.
    return commonData(r.active == 0, r.cb, index.column() == ColCb, role);
}

QVariant IndicatorTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and roles other than display go to Qt's default.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case ColId: return idCaption();
    case ColCb: return QStringLiteral("Выбор");
    case ColQues: return QStringLiteral("Вопрос");
    case ColActive: return activeCaption();
    }
    return {};
}

Qt::ItemFlags IndicatorTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // No cell of the indicator grid is editable: the user can only tick the check column.
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == ColCb)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool IndicatorTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Any other column or role is refused with false, so the view keeps the old value.
    if (!index.isValid() || index.column() != ColCb || role != Qt::CheckStateRole)
        return false;
    // userEdited comes before dataChanged and is emitted even when the tick is unchanged.
    m_rows[index.row()].cb = readCheck(value);
    emit userEdited();
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

// ---------------------------------------------------------------- dt_tema

void TopicTableModel::fit(Row& row) const { row.tema = cut(row.tema); }

void TopicTableModel::setChecked(int r, bool checked)
{
    if (m_rows[r].cb == checked)
        return;
    m_rows[r].cb = checked;
    const QModelIndex i = index(r, ColCb);
    emit dataChanged(i, i, {Qt::CheckStateRole});
}

// A program change, so there is no userEdited. The tooltip role is in the list because the
// wording's hint is the wording itself.
void TopicTableModel::setTema(int r, const QString& tema)
{
    m_rows[r].tema = cut(tema);
    const QModelIndex i = index(r, ColTema);
    emit dataChanged(i, i, {Qt::DisplayRole, Qt::EditRole, Qt::ToolTipRole});
}

QVariant TopicTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row& r = m_rows[index.row()];
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        switch (index.column()) {
        case ColId: return r.id;
        case ColCb: return {};
        case ColTema: return r.tema;
        case ColHours: return r.hours;
        case ColActive: return r.active;
        }
        return {};
    }
    if (role == Qt::ToolTipRole)
        return index.column() == ColTema ? QVariant(r.tema) : inactiveHint(r.active, inactiveTopicNote());
    if (role == InactiveNoteRole)
        return r.active == 0 ? inactiveTopicNote() : QString();
    // Hours are centred. The other columns keep the view's alignment.
    if (role == Qt::TextAlignmentRole && index.column() == ColHours)
        return int(Qt::AlignCenter);
    return commonData(r.active == 0, r.cb, index.column() == ColCb, role);
}

QVariant TopicTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case ColId: return idCaption();
    case ColCb: return QStringLiteral("Выбор");
    case ColTema: return QStringLiteral("Тема");
    case ColHours: return QStringLiteral("Часы");
    case ColActive: return activeCaption();
    }
    return {};
}

Qt::ItemFlags TopicTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == ColCb)
        f |= Qt::ItemIsUserCheckable;
    // The wording is the only editable text in either grid. The view's editor arrives in setData
    // with EditRole.
    if (index.column() == ColTema)
        f |= Qt::ItemIsEditable;
    return f;
}

bool TopicTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid())
        return false;
    Row& r = m_rows[index.row()];
    if (index.column() == ColCb && role == Qt::CheckStateRole) {
        r.cb = readCheck(value);
        emit userEdited();
        emit dataChanged(index, index, {Qt::CheckStateRole});
        return true;
    }
    if (index.column() == ColTema && role == Qt::EditRole) {
        // Typed or pasted text is cut before storing: a 1200-character paste keeps 1000, and the
        // view then shows the cut text.
        r.tema = cut(value.toString());
        emit userEdited();
        emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole, Qt::ToolTipRole});
        return true;
    }
    return false;
}

} // namespace limentor
