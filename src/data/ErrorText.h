#pragma once

#include <QString>

class QFileDevice;

// Texts of failures that reach the user. The system and the XML parser word
// their errors in English; the user reads a Russian sentence first, and the
// original text follows in parentheses for whoever fixes the file.
namespace limentor {

// The error number (errno) a system text stands for, as the C library or Qt
// word it; 0 when the text is none of those.
int systemErrorCode(const QString& systemText);

// "На диске не осталось свободного места (No space left on device)": the
// Russian sentence for the error number, then the system's text (the C
// library's text for the number when none is given).
QString describeSystemError(int code, const QString& systemText = QString());
// The same from a system text alone; the number is looked up from the text.
QString describeSystemError(const QString& systemText);
// The failure of a file device (its error string read as a system text).
QString describeFileError(const QFileDevice& device);

// The sentence followed by the original text in parentheses (the sentence
// alone when there is no original text).
QString withOriginalText(const QString& sentence, const QString& original);

// What a parser error code means, as a Russian phrase ("закрывающий тег не
// соответствует открывающему").
QString xmlErrorPhrase(int parserCode, const QString& parserText);

// A file that the XML parser refused: the file, the line when known, a
// Russian sentence for the parser's error code, then the parser's own text.
QString describeXmlError(const QString& file, int line, int parserCode, const QString& parserText);

} // namespace limentor
