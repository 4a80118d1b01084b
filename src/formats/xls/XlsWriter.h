#pragma once

// Excel 97-2003 workbook (BIFF8) writer for exporting a table: one worksheet
// with an optional title block, a row of bold column captions followed by the
// rows of cells, and an optional totals row. Numbers stay numbers (RK or
// NUMBER records) and texts go through the shared string table as UTF-16, so
// Cyrillic survives whatever the reader's code page. The Workbook stream is
// wrapped in a compound file by CompoundFile.h.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <variant>

namespace limentor::xls {

// A share, stored as the number it is (0.455) and shown as a percentage
// with one decimal and a no-break space before "%" (45,5 % in a Russian
// spreadsheet).
struct Percent {
    double value = 0;
};

// A cell is a number, a share or a text; an empty text leaves the cell blank.
// A number that is not finite is written as the error value #NUM!.
using Cell = std::variant<double, QString, Percent>;

struct Sheet {
    QString name;          // tab name; characters Excel forbids become '_', cut to 31
    QStringList captions;  // the first row of the table, bold on a shaded ground
    QList<QList<Cell>> rows;
    // Lines above the table, one a row in the first column, the first one
    // larger and bold; a blank row parts them from the captions. Without
    // them the captions are the sheet's first row.
    QStringList title;
    // A row under the table in bold, ruled off from it; none when empty.
    QList<Cell> totals;
};

// Limits of the format: 65536 rows (the title block, caption and totals rows
// included), 256 columns, 32767 characters in a cell.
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
