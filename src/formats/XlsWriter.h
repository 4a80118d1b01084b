#pragma once

// Excel 97-2003 workbook (BIFF8) writer for exporting a table: one worksheet
// with a row of bold column captions followed by the rows of cells. Numbers
// stay numbers (RK or NUMBER records) and texts go through the shared string
// table as UTF-16, so Cyrillic survives whatever the reader's code page. The
// Workbook stream is wrapped in a compound file by CompoundFile.h.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <variant>

namespace limentor::xls {

// A cell is a number or a text; an empty text leaves the cell blank.
// A number that is not finite is written as the error value #NUM!.
using Cell = std::variant<double, QString>;

struct Sheet {
    QString name;          // tab name; characters Excel forbids become '_', cut to 31
    QStringList captions;  // always row 1 (row 0 in the file)
    QList<QList<Cell>> rows;
};

// Limits of the format: 65536 rows (the caption row included), 256 columns,
// 32767 characters in a cell.
inline constexpr int MaxRows = 65536;
inline constexpr int MaxColumns = 256;
inline constexpr int MaxTextLength = 32767;

// The BIFF8 Workbook stream alone. Throws DataError (Format) when the sheet
// exceeds the limits above.
QByteArray workbookStream(const Sheet& sheet);

// The whole .xls file. Throws DataError (Format) when the sheet exceeds the
// limits above.
QByteArray workbookBytes(const Sheet& sheet);

// Writes the .xls file atomically. Returns an empty text on success, otherwise
// the error text.
QString writeWorkbook(const QString& path, const Sheet& sheet);

} // namespace limentor::xls
