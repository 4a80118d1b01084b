#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

namespace limentor {

// How the bytes of a hand-edited text file were read.
enum class TextEncoding {
    Utf8Bom,     // UTF-8 with a byte-order mark
    Utf16Le,     // UTF-16 little-endian with a byte-order mark
    Utf16Be,     // UTF-16 big-endian with a byte-order mark
    Utf8,        // no byte-order mark, but the bytes are valid UTF-8 with non-ASCII text
    Windows1251, // no byte-order mark: the Cyrillic 8-bit code page
};

// Decodes a text file's bytes. A byte-order mark selects UTF-8, UTF-16 LE or
// UTF-16 BE (the mark itself is dropped). Without one the bytes are read as
// windows-1251, which is what the files made at the sites use - unless they
// are valid UTF-8 holding at least one multi-byte sequence: editors now save
// UTF-8 without a mark by default, and Cyrillic windows-1251 text is in
// practice never valid UTF-8. Malformed sequences become U+FFFD.
QString decodeTextFile(QByteArrayView bytes, TextEncoding* detected = nullptr);

// Windows-1251 to Unicode, byte for byte. The one unassigned byte 0x98 maps to
// U+0098, as the system's own conversion does.
QString decodeWindows1251(QByteArrayView bytes);
// Unicode to windows-1251; characters without a code there become '?'.
QByteArray encodeWindows1251(const QString& text);

// Splits a text into lines at CR LF, LF or CR, each alone a line end, mixed
// freely. A line end at the very end does not start another (empty) line.
QStringList splitLines(const QString& text);

// The bytes of an optional hand-edited file: std::nullopt when nothing exists
// at the path; throws DataError(Io) naming the file when something is there
// but cannot be read (a folder, no access, a read error).
std::optional<QByteArray> readOptionalFile(const QString& path);

} // namespace limentor
