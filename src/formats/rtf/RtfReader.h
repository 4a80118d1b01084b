#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class QTextDocument;

namespace limentor::rtf {

// Replaces the content of doc with the rich text read from rtf: paragraphs
// with their alignment and indents, bold, italic, underline, strike-out, font
// family and size, text and background colours. Pictures, headers, document
// information and other destinations that are not body text are left out.
// Damaged RTF (unbalanced braces, cut short, absurd numbers) gives whatever
// could be read and still counts as success. Returns false, sets *error and
// leaves doc as it was only when the bytes are not RTF at all.
bool readRtf(const QByteArray& rtf, QTextDocument& doc, QString* error = nullptr);

// Reads an RTF file into doc as readRtf does; false with the reason when the
// file cannot be read or is not RTF.
bool readRtfFile(const QString& path, QTextDocument& doc, QString* error = nullptr);

// Decodes text in a Windows code page. 1251 and 1252 are built in, 65001 is
// UTF-8, others go through the platform's converters where it has them and
// are read as 1252 otherwise.
QString decodeCodePage(QByteArrayView bytes, int codePage);

} // namespace limentor::rtf
