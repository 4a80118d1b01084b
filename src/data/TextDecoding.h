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

// Where the bytes of a text file were not all text in its encoding.
struct TextDamage {
    TextEncoding encoding = TextEncoding::Windows1251;
    int line = 0; // the first line (from 1) holding such bytes; 0 for none

    explicit operator bool() const { return line > 0; }
    bool operator==(const TextDamage&) const = default;
};

struct DecodedText {
    QString text;
    TextEncoding encoding = TextEncoding::Windows1251;
    TextDamage damage;
};

// Decodes a text file's bytes. A byte-order mark selects UTF-8, UTF-16 LE or
// UTF-16 BE (the mark itself is dropped). Without one the bytes are read as
// UTF-8 when its valid multi-byte sequences outnumber its invalid bytes:
// editors now save UTF-8 without a mark by default, and one stray byte must
// not turn a whole UTF-8 file into mojibake. Otherwise they are windows-1251,
// which is what the files made at the sites use; Cyrillic windows-1251 text
// is almost never valid UTF-8. Each byte that is not part of a valid UTF-8
// sequence becomes U+FFFD, and the first line holding one is reported.
DecodedText decodeText(QByteArrayView bytes);
QString decodeTextFile(QByteArrayView bytes, TextEncoding* detected = nullptr);

// The warning for a file read with damage: its path, the first such line,
// and what to do about it.
QString textDamageWarning(const QString& path, const TextDamage& damage);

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
