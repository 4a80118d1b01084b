#include "StatisticsExport.h"

#include <QAbstractItemModel>
#include <QDir>

namespace limentor {

QString exportBaseName(const QDateTime& when)
{
    return QStringLiteral("print_") + when.toString(QStringLiteral("ddMMyyyyHHmmss"));
}

QString exportDoneQuestion(const QString& fileName, const QString& perUserFolder)
{
    if (!perUserFolder.isEmpty())
        return QStringLiteral("Файл: ") + fileName + QStringLiteral(" сохранён в папке программы:\r\n")
            + QDir::toNativeSeparators(perUserFolder) + QStringLiteral("\r\nОткрыть?");
    return QStringLiteral("Файл: ") + fileName + QStringLiteral(" сохранён в папке с программой. Открыть?");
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
    for (int c : columns)
        sheet.captions.append(model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    const int rows = model.rowCount();
    sheet.rows.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        QList<xls::Cell> cells;
        cells.reserve(columns.size());
        for (int c : columns) {
            const QVariant v = model.data(model.index(r, c), Qt::DisplayRole);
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

} // namespace limentor
