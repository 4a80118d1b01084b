#pragma once

#include "formats/docx/DocxConversion.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Fills the print template: a Word document (.docx) with a plan table whose
// first cell holds the bookmark TABL, and any of the text bookmarks the
// request names (FIO, DISC, DT_NOW, DT_NEXT, HOURS, SCHOOL, AREA). The program has no word
// processor to drive, so it edits the package itself (DocxPackage.h, the
// editing as in WordDocument.h) and writes a new .docx that the user opens in
// any word processor.
//
// - The whole template is checked before anything is written: a missing TABL,
//   a missing table, TABL outside the first table, a plan wider than a row or
//   a row too wide to copy give an error, and no output file appears (an
//   existing one stays as it was).
// - Only the main document part is changed; every other part of the package
//   is copied without being decompressed. A Word template (.dotx) is filled
//   the same way and its main part declared a document. Other formats (.doc,
//   .dot, .rtf, .odt, macro-enabled documents) are first converted to .docx by
//   LibreOffice when it is installed (DocxConversion.h).
namespace limentor::docx {

struct FillRequest {
    QString templatePath;
    QString outputPath;
    // Bookmark name and text, filled in this order; a name the template does
    // not have is skipped.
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

} // namespace limentor::docx
