#pragma once

#include <QString>

#include <functional>

// Conversion between word-processor formats with LibreOffice, when it is
// installed: templates in other formats become .docx, a document becomes PDF.
namespace limentor::docx {

// Locates LibreOffice's soffice; returns an empty text when it is not installed.
using ConverterLookup = std::function<QString()>;
QString findOfficeConverter();
// Replaces the lookup (tests force "not installed" with a lookup returning an
// empty text). An empty function restores the default lookup.
void setConverterLookupForTests(ConverterLookup lookup);

// Whether the file's extension names a format LibreOffice turns into .docx
// (.doc, .dot, .rtf, .odt, macro-enabled documents...).
bool isConvertibleToDocx(const QString& path);

// Converts the file into `format` ("docx", "pdf") inside the folder outDir,
// which it uses as its scratch space, and returns the produced file. Throws
// Error with the reason (the caller names what was converted).
QString convertWithOffice(const QString& soffice, const QString& path, const QString& format, const QString& outDir);

} // namespace limentor::docx
