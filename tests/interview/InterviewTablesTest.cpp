#include "interview/InterviewTables.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace limentor;

namespace {

TEST(InterviewTables, InactiveRowsGetTheInactiveStyleOnEveryCell)
{
    IndicatorTableModel table;
    table.append({1, false, QStringLiteral("активный"), 1});
    table.append({2, true, QStringLiteral("неактивный"), 0});
    TopicTableModel tema;
    tema.append({1, false, QStringLiteral("активная"), 36, 2});
    tema.append({2, false, QStringLiteral("неактивная"), 12, 0});

    struct Case {
        QAbstractItemModel* model;
        int columns;
    };
    for (const Case& c : {Case{&table, IndicatorTableModel::ColumnCount}, Case{&tema, TopicTableModel::ColumnCount}}) {
        for (int col = 0; col < c.columns; ++col) {
            const QModelIndex active = c.model->index(0, col);
            const QModelIndex inactive = c.model->index(1, col);
            EXPECT_FALSE(active.data(Qt::FontRole).isValid()) << col;
            EXPECT_FALSE(active.data(Qt::ForegroundRole).isValid()) << col;
            EXPECT_FALSE(active.data(InactiveRole).toBool()) << col;
            const QFont font = inactive.data(Qt::FontRole).value<QFont>();
            EXPECT_TRUE(font.italic()) << col;
            EXPECT_EQ(font.family(), QStringLiteral("Arial"));
            EXPECT_EQ(font.pixelSize(), 16);
            EXPECT_EQ(inactive.data(Qt::ForegroundRole).value<QColor>(), QColor(93, 93, 93)) << col;
            EXPECT_TRUE(inactive.data(InactiveRole).toBool()) << col;
        }
    }
}

TEST(InterviewTables, ColumnsRolesAndWhatTheUserMayEdit)
{
    IndicatorTableModel table;
    table.append({7, true, QStringLiteral("показатель"), 1});
    EXPECT_EQ(table.headerData(IndicatorTableModel::ColCb, Qt::Horizontal).toString(), QStringLiteral("Выбор"));
    EXPECT_EQ(table.headerData(IndicatorTableModel::ColQues, Qt::Horizontal).toString(), QStringLiteral("Вопрос"));
    EXPECT_EQ(table.index(0, IndicatorTableModel::ColCb).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_FALSE(table.index(0, IndicatorTableModel::ColQues).data(Qt::CheckStateRole).isValid());
    EXPECT_EQ(table.index(0, IndicatorTableModel::ColQues).data(Qt::ToolTipRole).toString(), QStringLiteral("показатель"));
    EXPECT_TRUE(table.flags(table.index(0, IndicatorTableModel::ColCb)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(table.flags(table.index(0, IndicatorTableModel::ColQues)) & Qt::ItemIsEditable);
    EXPECT_FALSE(table.setData(table.index(0, IndicatorTableModel::ColQues), "другое", Qt::EditRole));
    EXPECT_EQ(table.row(0).ques, QStringLiteral("показатель"));

    TopicTableModel tema;
    tema.append({3, false, QStringLiteral("тема"), 36, 1});
    EXPECT_EQ(tema.headerData(TopicTableModel::ColTema, Qt::Horizontal).toString(), QStringLiteral("Тема"));
    EXPECT_TRUE(tema.flags(tema.index(0, TopicTableModel::ColTema)) & Qt::ItemIsEditable);
    EXPECT_FALSE(tema.flags(tema.index(0, TopicTableModel::ColCb)) & Qt::ItemIsEditable);
    EXPECT_TRUE(tema.flags(tema.index(0, TopicTableModel::ColCb)) & Qt::ItemIsUserCheckable);
    EXPECT_EQ(tema.index(0, TopicTableModel::ColTema).data(Qt::EditRole).toString(), QStringLiteral("тема"));
}

TEST(InterviewTables, OnlyTheUsersEditsAreReportedAndTextsAreCut)
{
    IndicatorTableModel table;
    TopicTableModel tema;
    QSignalSpy tableEdits(&table, &IndicatorTableModel::userEdited);
    QSignalSpy temaEdits(&tema, &TopicTableModel::userEdited);

    // Loading.
    table.append({1, false, QString(1200, u'а'), 1});
    tema.append({1, false, QString(1001, u'б'), 4, 1});
    table.setChecked(0, true);
    tema.setChecked(0, true);
    tema.setTema(0, QString(2000, u'в'));
    EXPECT_EQ(table.row(0).ques.size(), MaxInterviewText);
    EXPECT_EQ(tema.row(0).tema, QString(MaxInterviewText, u'в'));
    EXPECT_EQ(tableEdits.count(), 0);
    EXPECT_EQ(temaEdits.count(), 0);

    // The user's.
    EXPECT_TRUE(table.setData(table.index(0, IndicatorTableModel::ColCb), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_FALSE(table.row(0).cb);
    EXPECT_TRUE(tema.setData(tema.index(0, TopicTableModel::ColTema), QString(1005, u'г'), Qt::EditRole));
    EXPECT_EQ(tema.row(0).tema.size(), MaxInterviewText);
    EXPECT_EQ(tableEdits.count(), 1);
    EXPECT_EQ(temaEdits.count(), 1);

    table.clear();
    tema.clear();
    EXPECT_EQ(table.rowCount(), 0);
    EXPECT_EQ(tema.findRow(1), -1);
}

} // namespace
