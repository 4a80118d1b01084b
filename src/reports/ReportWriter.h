#pragma once

#include "ReportDocument.h"

#include <QByteArray>
#include <QString>

#include <optional>

class QPagedPaintDevice;

namespace limentor::report {

enum class Format { Docx, Pdf };

// The format a file name asks for by its extension (.docx or .pdf, in any
// letter case); none for any other.
std::optional<Format> formatOf(const QString& path);

// The pages of the report on a paged device (a PDF writer, a printer): A4
// portrait, page numbers, tables that run on over pages under their header
// row repeated, charts drawn as vector graphics. The device's page layout is
// set here; a printer is to be told to print the full page.
void paintReport(const Document& doc, QPagedPaintDevice& device);

// The report as a file's bytes.
QByteArray pdfBytes(const Document& doc);
// Throws docx::Error when the document cannot be built (it always can).
QByteArray docxBytes(const Document& doc);

// Writes the report in the format of the path's extension, replacing the
// file as a whole. Returns an empty text, or what went wrong in the
// system's words.
QString writeReport(const Document& doc, const QString& path);

// The dots per inch of the charts in a .docx: fine enough for print.
inline constexpr int kPictureDpi = 200;

} // namespace limentor::report
