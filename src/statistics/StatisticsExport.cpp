/*
 * Builds what the statistics page's export needs apart from the file writing itself.
 * exportBaseName joins the tab's subject with the date, and freeExportPath then picks a file name
 * that is not yet taken in the folder. sheetFromModel turns a table model's chosen columns into an
 * xls::Sheet, and totalsRow builds the footer row from the StatisticsTables sums.
 * exportDoneQuestion and exportFailedText word the message shown after the write. Each function
 * treats tab 1 as the topic table and any other tab as the block table.
 */
#include "StatisticsExport.h"

#include "StatisticsModels.h"
#include "StatisticsTables.h"
#include "StatisticsText.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFileInfo>

namespace limentor {

QString tabTitle(int tab)
{
    return tab == 1 ? QStringLiteral("Темы для переподготовки") : QStringLiteral("Оценки по блокам собеседования");
}

QString fileNameDate(const QDate& date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }

QString exportBaseName(int tab, const QDate& date)
{
    const QString what = tab == 1 ? QStringLiteral("Темы_для_переподготовки") : QStringLiteral("Оценки_по_блокам");
    return what + u'_' + fileNameDate(date);
}

QString freeExportPath(const QString& folder, const QString& baseName, const QString& extension)
{
    const QDir dir(folder);
    QString path = dir.filePath(baseName + u'.' + extension);
    // Numbering starts at 2 and the loop gives up once n reaches 10000. For example, if "X.xlsx"
    // and "X (2).xlsx" both exist, the result is "X (3).xlsx".
    for (int n = 2; QFileInfo::exists(path) && n < 10000; ++n)
        path = dir.filePath(QStringLiteral("%1 (%2).%3").arg(baseName).arg(n).arg(extension));
    return path;
}

QString exportDoneQuestion(const QString& path, const QString& programFolder, bool perUserFolder)
{
    const QFileInfo file(path);
    const QString folder = file.absolutePath();
    // QDir equality compares the folders as paths rather than as strings, so two spellings of the
    // same program folder count as equal.
    const bool inProgramFolder = QDir(folder) == QDir(programFolder);
    // The short wording is used only for the shared program folder. A per-user program folder
    // falls through and is named by its path, the same as any other folder.
    if (inProgramFolder && !perUserFolder)
        return QStringLiteral("Файл: ") + file.fileName() + QStringLiteral(" сохранён в папке с программой. Открыть?");
    return QStringLiteral("Файл: ") + file.fileName()
           + (inProgramFolder ? QStringLiteral(" сохранён в папке программы:\r\n")
                              : QStringLiteral(" сохранён в папке:\r\n"))
           + QDir::toNativeSeparators(folder) + QStringLiteral("\r\nОткрыть?");
}

QString exportFailedText(const QString& fileName, const QString& reason)
{
    QString text = QStringLiteral("Во время сохранения: ") + fileName + QStringLiteral(" произошла ошибка!");
    if (!reason.isEmpty())
        text += QStringLiteral("\r\n") + reason;
    return text;
}

xls::Sheet sheetFromModel(const QAbstractItemModel& model, const QList<int>& columns, const QString& sheetName)
{
    xls::Sheet sheet;
    sheet.name = sheetName;
    for (int c : columns) {
        // The block table gives a level's full name under FullCaptionRole, and the sheet's caption
        // prefers it. Columns without one, such as "#", keep their display caption.
        const QVariant full = model.headerData(c, Qt::Horizontal, FullCaptionRole);
        sheet.captions.append((full.isValid() ? full : model.headerData(c, Qt::Horizontal, Qt::DisplayRole)).toString());
    }
    const int rows = model.rowCount();
    sheet.rows.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        QList<xls::Cell> cells;
        cells.reserve(columns.size());
        for (int c : columns) {
            const QModelIndex index = model.index(r, c);
            // A share is written as a Percent holding the fraction, so the sheet keeps it as a
            // number. A share column with no share has an invalid ShareRole, so it falls through
            // and becomes an empty text cell.
            if (const QVariant share = model.data(index, ShareRole); share.isValid()) {
                cells.append(xls::Percent{share.toDouble()});
                continue;
            }
            const QVariant v = model.data(index, Qt::DisplayRole);
            // Only integer and double display values become numeric cells. Names, and anything
            // else, become text.
            switch (v.typeId()) {
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Double:
                cells.append(v.toDouble());
                break;
            default:
                cells.append(v.toString());
                break;
            }
        }
        sheet.rows.append(cells);
    }
    return sheet;
}

QString topicTotalsCaption(int interviews, int shownTopics, int chosenTopics)
{
    const QString whole = QStringLiteral("100\u00a0% = ") + interviewsText(interviews);
    // The short caption is used when every chosen topic is shown. With 10 of 20 topics shown, the
    // caption reads "Итого по показанным темам: 10 из 20 (100 % = …)".
    if (shownTopics >= chosenTopics)
        return QStringLiteral("Итого (%1)").arg(whole);
    return QStringLiteral("Итого по показанным темам: %1 из %2 (%3)").arg(shownTopics).arg(chosenTopics).arg(whole);
}

QString topicTotalsCaption(const StatisticsTables& tables)
{
    return topicTotalsCaption(tables.summary().interviews, int(tables.shownTopics().size()), tables.topicsChosen());
}

QList<xls::Cell> totalsRow(const StatisticsTables& tables, int tab, const QList<int>& columns)
{
    QList<xls::Cell> row;
    if (tab == 1) {
        for (int c : columns) {
            if (c == TopicNameColumn)
                row.append(topicTotalsCaption(tables));
            else if (c == TopicCountColumn)
                row.append(double(tables.topicSum()));
            else
                row.append(QString()); // the shares of topics do not add up: an interview chooses several
        }
        return row;
    }
    const std::array<int, 3> sums = tables.blockSums();
    for (int c : columns) {
        if (c == BlockNameColumn) {
            row.append(QStringLiteral("Итого"));
            continue;
        }
        // Any column before the first level column other than the name, such as the number column,
        // gets an empty text cell.
        if (c < Rez1Column) {
            row.append(QString());
            continue;
        }
        // Each level takes a count column followed by a share column. For example, column
        // Rez2Column and column Share2Column both give level 1. The count column holds the summed
        // count, and the share column holds levelShare of the sums, or empty text when levelShare
        // gives none.
        const int level = (c - Rez1Column) / 2;
        if (c == countColumn(level)) {
            row.append(double(sums[size_t(level)]));
        } else if (const auto share = levelShare(sums, level)) {
            row.append(xls::Percent{*share});
        } else {
            row.append(QString());
        }
    }
    return row;
}

} // namespace limentor
