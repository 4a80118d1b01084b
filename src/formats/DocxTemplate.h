#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

// Fills the print template: a Word document (.docx) with the bookmarks FIO,
// DISC, DT_NOW, DT_NEXT and TABL and a plan table. The program has no word
// processor to drive, so it edits the package itself and writes a new .docx
// that the user opens in any word processor.
//
// How the word processor's behaviour is reproduced:
// - A bookmark that is present gets its text in place of its content (a range
//   over several paragraphs of one container is joined into the first
//   paragraph), and the bookmark is set again around exactly the written text.
//   A bookmark that is absent is skipped. Bookmark names are compared without
//   regard to letter case, as Word does; the first bookmark of a name counts.
// - The plan table is the first table at the top level of the body (tables
//   nested in cells or inside text boxes do not count, as in Word's Tables
//   collection). TABL must start inside one of its cells.
// - Rows and columns are counted as Word's Selection.Information(13) and (16)
//   and Table.Cell(row, column) count them: a row is a table row (w:tr), and
//   in Word every row is an independent list of cells, so a cell's column is
//   its position among the cells of its row. A cell merged across several grid
//   columns (w:gridSpan, or the older w:hMerge) counts once, and a row's
//   leading w:gridBefore is no cell. A vertically merged cell (w:vMerge) keeps
//   its position in every row it spans; the cells below the first one of a
//   vertical merge cannot take text (Word refuses to address them), so a plan
//   text aimed at one is an error.
// - Plan record i goes into row r0 + i, columns c0 .. c0 + 5. Each record
//   after the first adds one row at the end of the table, shaped like the last
//   row (same cells and cell properties, empty text, not vertically merged).
//   A text is appended after what its cell already holds, at the end of the
//   cell's last paragraph, formatted like that paragraph's last run.
// - In written texts a tab stays a tab and a line end becomes a line break;
//   characters that XML cannot carry are dropped.
// - The whole template is checked before anything is written: a missing TABL,
//   a missing table, TABL outside the first table or a plan wider than a row
//   give an error, and no output file appears (an existing one stays as it was).
// - Only the main document part is changed; every other part of the package
//   is copied without being decompressed. A Word template (.dotx) is filled
//   the same way and its main part declared a document. Other formats (.doc,
//   .dot, .rtf, .odt, macro-enabled documents) are first converted to .docx by
//   LibreOffice when it is installed.
namespace limentor::docx {

struct FillRequest {
    QString templatePath;
    QString outputPath;
    // Bookmark name and text, filled in this order (FIO, DISC, DT_NOW, DT_NEXT).
    QList<QPair<QString, QString>> bookmarks;
    // Six texts per plan record in printed order: name, forms of education,
    // hours, forms of result, year, comments. Missing texts count as empty.
    QList<QStringList> rows;
};

// Number of table columns one plan record fills.
constexpr int kPlanColumns = 6;

// Writes the filled document to request.outputPath. Returns an empty text on
// success, otherwise a message for the user (in Russian); on failure no output
// file is written.
QString fillTemplate(const FillRequest& request);

// Locates LibreOffice's soffice, used to convert templates in other formats;
// returns an empty text when it is not installed.
using ConverterLookup = std::function<QString()>;
QString findOfficeConverter();
// Replaces the lookup (tests force "not installed" with a lookup returning an
// empty text). An empty function restores the default lookup.
void setConverterLookupForTests(ConverterLookup lookup);

} // namespace limentor::docx
