#pragma once

#include "TeacherProgress.h"

#include <QAbstractTableModel>

namespace limentor {

// The table of "Динамика": one row per block (its number and its name), one
// column per finished interview headed by its label, each cell the block's
// level in that interview. A cell whose level rose or fell since the
// interview before carries an arrow, and says so in its tooltip.
class ProgressTable : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColNumber, ColName, FirstInterview };
    // results::Change of a level cell, as an int.
    static constexpr int ChangeRole = Qt::UserRole + 1;
    // The level of a level cell (0..2), invalid when there is none.
    static constexpr int LevelRole = Qt::UserRole + 2;

    explicit ProgressTable(QObject* parent = nullptr);

    void setProgress(results::TeacherProgress progress);
    const results::TeacherProgress& progress() const { return m_progress; }

    // The background that tells the levels apart at a glance.
    static QColor levelBackground(int level);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QVariant levelData(int block, int interview, int role) const;

    results::TeacherProgress m_progress;
    QStringList m_labels;
};

} // namespace limentor
