/*
 * Turns the bytes of hand-edited text files into QStrings and back. decodeText picks the encoding
 * from a byte-order mark. Without one, a strict UTF-8 pass counts good sequences against bad bytes
 * and chooses between UTF-8 and windows-1251. The private decoders fill a Decoding, and lineAt
 * turns its firstBad position into a line number, counted the way splitLines splits, so a damage
 * warning points at a line the caller sees. readOptionalFile supplies the bytes and throws
 * DataError for anything at the path that is not a readable regular file.
 */
#include "TextDecoding.h"

#include "AtomicFile.h"
#include "DataError.h"

#include <QDir>
#include <QFileInfo>

#include <array>

namespace limentor {

namespace {

// Code points of the bytes 0x80 to 0xFF in windows-1251.
constexpr std::array<char16_t, 128> kWindows1251High = {
    // 0x80
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    // 0x90
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    // 0xA0
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    // 0xB0
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    // 0xC0: А to Я
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    // 0xE0: а to я
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// A decoded text, with the position in it of the first character that
// stands for bytes that were not text (-1 for none).
struct Decoding {
    QString text;
    // An index into text, not into the bytes; decodeText turns it into a line through lineAt.
    qsizetype firstBad = -1;
    qsizetype multiByte = 0; // valid sequences of more than one byte
    qsizetype invalid = 0;   // bytes outside any valid sequence
};

Decoding decodeUtf16(QByteArrayView bytes, bool littleEndian)
{
    Decoding d;
    // Two bytes make one unit, plus room for the replacement of an odd last byte.
    d.text.reserve(bytes.size() / 2 + 1);
    qsizetype i = 0;
    // Each two bytes give one UTF-16 unit, surrogates included, so a character above U+FFFF
    // arrives as its two units as they stand.
    for (; i + 1 < bytes.size(); i += 2) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        // Example: bytes 41 00 read little-endian give U+0041; read big-endian they give 0x4100.
        d.text.append(QChar(char16_t(littleEndian ? (b << 8 | a) : (a << 8 | b))));
    }
    if (i < bytes.size()) { // a lone last byte cannot be a character
        d.firstBad = d.text.size();
        d.text.append(QChar(QChar::ReplacementCharacter));
    }
    return d;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
// A byte that does not start a complete valid sequence becomes one U+FFFD,
// and decoding goes on with the next byte.
Decoding decodeUtf8(QByteArrayView bytes)
{
    Decoding d;
    // At most one UTF-16 unit per byte: even a four-byte sequence yields only two units.
    d.text.reserve(bytes.size());
    const qsizetype n = bytes.size();
    auto at = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    qsizetype i = 0;
    while (i < n) {
        const unsigned char b = at(i);
        if (b < 0x80) {
            d.text.append(QChar(char16_t(b)));
            ++i;
            continue;
        }
        int length = 0;
        // Only the second byte ever has a narrowed range, and only after E0, ED, F0 and F4; later
        // bytes are always 80 to BF.
        unsigned char low = 0x80, high = 0xBF; // the range of the second byte
        char32_t code = 0;
        // C0 and C1 could only start overlong forms of ASCII, and F5 to FF or a lone continuation
        // byte 80 to BF start nothing, so all of these leave length 0 and become U+FFFD.
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
            code = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            code = b & 0x0F;
            // E0 with a second byte under A0 would be an overlong form below U+0800; ED with one
            // above 9F would encode a surrogate U+D800 to U+DFFF.
            if (b == 0xE0)
                low = 0xA0;
            else if (b == 0xED)
                high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            code = b & 0x07;
            // F0 with a second byte under 90 is overlong below U+10000; F4 with one above 8F goes
            // past U+10FFFF.
            if (b == 0xF0)
                low = 0x90;
            else if (b == 0xF4)
                high = 0x8F;
        }
        // A sequence cut off by the end of the input is invalid as a whole, yet only its lead byte
        // is replaced; the bytes after it are tried again one by one.
        bool valid = length > 0 && i + length <= n;
        for (int k = 1; valid && k < length; ++k) {
            const unsigned char c = at(i + k);
            // Example: E0 A0 80 gives code 0, then 0x20, then 0x800, which is U+0800.
            valid = k == 1 ? c >= low && c <= high : c >= 0x80 && c <= 0xBF;
            code = code << 6 | (c & 0x3F);
        }
        if (valid) {
            // Example: F0 9F 98 80 builds 0x1F, 0x7D8, then 0x1F600, appended as the pair D83D
            // DE00.
            if (code > 0xFFFF) {
                d.text.append(QChar(QChar::highSurrogate(code)));
                d.text.append(QChar(QChar::lowSurrogate(code)));
            } else {
                d.text.append(QChar(char16_t(code)));
            }
            ++d.multiByte;
            i += length;
        } else {
            if (d.firstBad < 0)
                d.firstBad = d.text.size();
            d.text.append(QChar(QChar::ReplacementCharacter));
            ++d.invalid;
            // Only one byte is consumed. So E2 82 followed by an ASCII letter gives one U+FFFD for
            // E2, another for 82, and then the letter.
            ++i;
        }
    }
    return d;
}

// The line (from 1) of a position in a text, line ends as splitLines counts them.
int lineAt(const QString& text, qsizetype position)
{
    int line = 1;
    for (qsizetype i = 0; i < position; ++i) {
        const QChar c = text.at(i);
        if (c == u'\r') {
            ++line;
            if (i + 1 < position && text.at(i + 1) == u'\n')
                ++i;
        } else if (c == u'\n') {
            ++line;
        }
    }
    return line;
}

} // namespace

QString decodeWindows1251(QByteArrayView bytes)
{
    QString text;
    text.reserve(bytes.size());
    // Every byte maps to exactly one character, so nothing is ever replaced and the text is as
    // long as the input.
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // b - 0x80 indexes the 128-entry table, which starts at byte 0x80.
        text.append(b < 0x80 ? QChar(char16_t(b)) : QChar(kWindows1251High[b - 0x80]));
    }
    return text;
}

QByteArray encodeWindows1251(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    // Works per UTF-16 unit: a character above U+FFFF is two surrogate units, neither found in the
    // table, so it becomes two '?'.
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            bytes.append(char(u));
            continue;
        }
        char out = '?';
        // A linear search of the table; a match at index i is written as the byte 0x80 + i.
        for (std::size_t i = 0; i < kWindows1251High.size(); ++i) {
            if (kWindows1251High[i] == u) {
                out = char(0x80 + i);
                break;
            }
        }
        bytes.append(out);
    }
    return bytes;
}

DecodedText decodeText(QByteArrayView bytes)
{
    DecodedText result;
    Decoding d;
    // The mark is sliced off before decoding, so it never appears in the text; an empty input
    // matches no mark.
    if (bytes.startsWith(QByteArrayView("\xEF\xBB\xBF"))) {
        result.encoding = TextEncoding::Utf8Bom;
        d = decodeUtf8(bytes.sliced(3));
    } else if (bytes.startsWith(QByteArrayView("\xFF\xFE"))) {
        result.encoding = TextEncoding::Utf16Le;
        d = decodeUtf16(bytes.sliced(2), true);
    } else if (bytes.startsWith(QByteArrayView("\xFE\xFF"))) {
        result.encoding = TextEncoding::Utf16Be;
        d = decodeUtf16(bytes.sliced(2), false);
    } else {
        d = decodeUtf8(bytes);
        // Pure ASCII has 0 multi-byte sequences and 0 invalid bytes, so it falls to windows-1251,
        // which decodes ASCII the same way. Ten Cyrillic letters in UTF-8 with one stray byte give
        // 10 > 1 and stay UTF-8.
        if (d.multiByte > d.invalid) {
            result.encoding = TextEncoding::Utf8;
        } else {
            // The windows-1251 read never fails, so firstBad stays -1 and no damage is reported;
            // encoding keeps the DecodedText default, Windows1251.
            d = Decoding{decodeWindows1251(bytes)};
        }
    }
    result.text = std::move(d.text);
    // lineAt reads result.text, because d.text has just been moved from.
    if (d.firstBad >= 0)
        result.damage = {result.encoding, lineAt(result.text, d.firstBad)};
    return result;
}

QString decodeTextFile(QByteArrayView bytes, TextEncoding* detected)
{
    DecodedText decoded = decodeText(bytes);
    if (detected)
        *detected = decoded.encoding;
    return std::move(decoded.text);
}

QString textDamageWarning(const QString& path, const TextDamage& damage)
{
    // Damage only ever comes from the UTF-8 and UTF-16 reads, so every encoding other than the two
    // UTF-16 ones is named UTF-8.
    const bool utf16 = damage.encoding == TextEncoding::Utf16Le || damage.encoding == TextEncoding::Utf16Be;
    const QString encoding = utf16 ? QStringLiteral("UTF-16") : QStringLiteral("UTF-8");
    // The first .arg, given two strings, fills %1 and both %2; the second .arg fills %3 with the
    // line number.
    return QStringLiteral("Файл %1 прочитан в кодировке %2, но в строке %3 есть байты, которые в этой кодировке "
                          "не являются текстом; они показаны знаком «\uFFFD». Исправьте файл в текстовом "
                          "редакторе, начиная с этой строки, и сохраните его в кодировке %2.")
        .arg(QDir::toNativeSeparators(path), encoding)
        .arg(damage.line);
}

QStringList splitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        // Example: "a\n\nb" gives "a", "", "b"; "a\n" gives only "a"; an empty text gives no
        // lines.
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    // Text after the last line end is a line of its own; a trailing line end leaves start == n and
    // adds nothing.
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

std::optional<QByteArray> readOptionalFile(const QString& path)
{
    const QFileInfo info(path);
    // Only absence gives nullopt; a folder or a device at the path throws below.
    if (!info.exists())
        return std::nullopt;
    QByteArray bytes;
    QString error;
    // A pipe or a device (a link to /dev/zero) is named for what it is, never read.
    if (!info.isFile())
        throw DataError(DataError::Kind::Io, notAFileText(path));
    // A failed read that came back without its own text still gets one, so the throw below names a
    // cause.
    if (!readWholeFile(path, bytes, &error) && error.isEmpty())
        error = QStringLiteral("ошибка чтения");
    // Any error text throws, including one set by a read that reported success.
    if (!error.isEmpty())
        throw DataError(DataError::Kind::Io,
                        QStringLiteral("Не удалось прочитать файл %1: %2").arg(QDir::toNativeSeparators(path), error));
    return bytes;
}

} // namespace limentor
