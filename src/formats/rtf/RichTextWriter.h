#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class QMimeData;
class QTextDocument;

namespace limentor::rtf {

// The clipboard format names under which the rich text is offered. Qt maps
// the last one to the Windows clipboard format "Rich Text Format" that Word
// and WordPad paste from.
inline constexpr char kRtfMime[] = "text/rtf";
inline constexpr char kRtfMimeAlt[] = "application/rtf";
inline constexpr char kRtfMimeWindows[] = "application/x-qt-windows-mime;value=\"Rich Text Format\"";

// The document as RTF (pure ASCII): paragraphs with their alignment, font
// family and size, bold, italic, underline, strike-out and text colours
// through a colour table. Text outside ASCII is written as \uN with the
// windows-1251 byte, or "?" when there is none, for readers without Unicode.
QByteArray writeRtf(const QTextDocument& doc);

// The document as HTML.
QString writeHtml(const QTextDocument& doc);

// The document's text with one line per paragraph and per line break inside
// a paragraph, joined by "\n"; non-breaking spaces become spaces.
QString plainTextLines(const QTextDocument& doc);

// Clipboard data for the whole document: RTF under kRtfMime, kRtfMimeAlt and
// kRtfMimeWindows, HTML and plain text (plainTextLines). The caller owns it;
// QClipboard::setMimeData takes it over.
std::unique_ptr<QMimeData> richTextMimeData(const QTextDocument& doc);

} // namespace limentor::rtf
