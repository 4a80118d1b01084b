#include "formats/rtf/RichTextWriter.h"

#include "formats/rtf/RtfReader.h"

#include <QFont>
#include <QHash>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include <algorithm>
#include <cstdint>

namespace limentor::rtf {

namespace {

// The windows-1251 byte of each character of the code page's upper half.
const QHash<char16_t, char>& cp1251Bytes()
{
    // Built once on first use: each byte from 0x80 to 0xFF is decoded with decodeCodePage and its
    // character is mapped back to that byte; if two bytes give the same character, the later
    // insert replaces the earlier.
    static const QHash<char16_t, char> table = [] {
        QHash<char16_t, char> t;
        for (int b = 0x80; b < 0x100; ++b) {
            const char c = char(b);
            t.insert(decodeCodePage(QByteArrayView(&c, 1), 1251).at(0).unicode(), c);
        }
        return t;
    }();
    return table;
}

void appendEscaped(QStringView text, QByteArray& out)
{
    static const char hex[] = "0123456789abcdef";
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        switch (c) {
        case u'\\': out += "\\\\"; break;
        case u'{': out += "\\{"; break;
        case u'}': out += "\\}"; break;
        case u'\t': out += "\\tab "; break;
        case QChar::LineSeparator:
        case QChar::ParagraphSeparator: out += "\\line "; break;
        case QChar::Nbsp: out += "\\~"; break;
        case QChar::ObjectReplacementCharacter: break; // images and other objects are not copied
        default:
            // Printable ASCII is copied as is; other characters below 0x20 and DEL (0x7F) reach
            // the break below and are dropped.
            if (c >= 0x20 && c < 0x7F) {
                out += char(c);
            } else if (c > 0x7F) {
                // \uN takes a signed 16-bit number; the byte after it is for
                // readers that do not know \u (\uc1 in the header).
                out += "\\u";
                out += QByteArray::number(int(int16_t(c)));
                const auto it = cp1251Bytes().constFind(c);
                // A \'hh fallback is written only for characters from U+00A0 up that windows-1251
                // has; anything else, including 0x80 to 0x9F, gets '?' as its one skipped byte.
                if (it != cp1251Bytes().cend() && c >= 0xA0) {
                    const auto b = static_cast<unsigned char>(*it);
                    out += "\\'";
                    out += hex[b >> 4];
                    out += hex[b & 15];
                } else {
                    out += '?';
                }
            }
            break; // other control characters carry no text
        }
    }
}

QString familyOf(const QFont& font)
{
    const QStringList families = font.families();
    // Falls back from families() to family(), then to Arial when both give nothing, so every group
    // names some font.
    QString family = families.isEmpty() ? font.family() : families.first();
    return family.isEmpty() ? QStringLiteral("Arial") : family;
}

int halfPointsOf(const QFont& font)
{
    qreal points = font.pointSizeF();
    // Pixel-sized fonts are converted at 96 pixels per inch, e.g. 16 px gives 12 pt and then
    // \fs24.
    if (points <= 0 && font.pixelSize() > 0)
        points = font.pixelSize() * 72.0 / 96.0;
    // \fs counts half-points and is clamped to 1..3276; a result of 0 means no known size, and the
    // caller then omits \fs.
    return points > 0 ? std::clamp(qRound(points * 2), 1, 3276) : 0;
}

QByteArray alignmentWord(Qt::Alignment alignment)
{
    // The first flag found wins, so a value carrying several horizontal flags is resolved in this
    // order.
    if (alignment & Qt::AlignJustify)
        return "\\qj";
    if (alignment & Qt::AlignHCenter)
        return "\\qc";
    if (alignment & Qt::AlignRight)
        return "\\qr";
    return "\\ql";
}

QByteArray twipsWord(const char* word, qreal pixels)
{
    // One pixel is taken as 15 twips (1440 per inch at 96 pixels per inch), e.g. a 10 px left
    // margin gives \li150; a zero result omits the word.
    const int twips = std::clamp(qRound(pixels * 15), -31680, 31680);
    return twips == 0 ? QByteArray() : QByteArray(word) + QByteArray::number(twips);
}

} // namespace

QByteArray writeRtf(const QTextDocument& doc)
{
    QStringList fonts;
    QList<QRgb> colors;
    const auto fontIndex = [&fonts](const QString& family) {
        qsizetype i = fonts.indexOf(family);
        if (i < 0) {
            i = fonts.size();
            fonts.append(family);
        }
        return QByteArray::number(i);
    };
    const auto colorIndex = [&colors](const QColor& color) {
        const QRgb rgb = color.rgb();
        qsizetype i = colors.indexOf(rgb);
        if (i < 0) {
            i = colors.size();
            colors.append(rgb);
        }
        return QByteArray::number(i + 1); // entry 0 is the automatic colour
    };

    const QFont base = doc.defaultFont();
    // Registering the default family before any fragment gives it index 0.
    fontIndex(familyOf(base)); // \deff0

    QByteArray body;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat bf = block.blockFormat();
        body += "\\pard" + alignmentWord(bf.alignment()) + twipsWord("\\li", bf.leftMargin())
            + twipsWord("\\ri", bf.rightMargin()) + twipsWord("\\fi", bf.textIndent())
            + twipsWord("\\sb", bf.topMargin()) + twipsWord("\\sa", bf.bottomMargin()) + '\n';
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat cf = fragment.charFormat();
            // resolve(base) fills whatever the fragment leaves unset from the document default, so
            // each group states a complete font.
            const QFont font = cf.font().resolve(base);
            body += "{\\f" + fontIndex(familyOf(font));
            if (const int hp = halfPointsOf(font); hp > 0)
                body += "\\fs" + QByteArray::number(hp);
            if (font.bold())
                body += "\\b";
            if (font.italic())
                body += "\\i";
            if (font.underline())
                body += "\\ul";
            if (font.strikeOut())
                body += "\\strike";
            // \cf is written only for an explicit, non-empty foreground brush; otherwise the
            // reader's automatic colour applies.
            if (cf.hasProperty(QTextFormat::ForegroundBrush) && cf.foreground().style() != Qt::NoBrush)
                body += "\\cf" + colorIndex(cf.foreground().color());
            if (cf.verticalAlignment() == QTextCharFormat::AlignSuperScript)
                body += "\\super";
            else if (cf.verticalAlignment() == QTextCharFormat::AlignSubScript)
                body += "\\sub";
            // The space ends the last control word, so text starting with a letter or digit is not
            // read as part of it.
            body += ' ';
            appendEscaped(fragment.text(), body);
            body += '}';
        }
        // Every paragraph ends with \par, as word processors write it.
        body += "\\par\n";
    }

    QByteArray out = "{\\rtf1\\ansi\\ansicpg1251\\deff0\\uc1\n{\\fonttbl";
    for (qsizetype i = 0; i < fonts.size(); ++i) {
        // Charset 204 matches the windows-1251 code page of the fallback bytes.
        out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset204 ";
        appendEscaped(fonts.at(i), out);
        out += ";}";
    }
    // The leading empty entry is the automatic colour, which is why colorIndex counts from 1.
    out += "}\n{\\colortbl;";
    for (const QRgb rgb : colors)
        out += "\\red" + QByteArray::number(qRed(rgb)) + "\\green" + QByteArray::number(qGreen(rgb)) + "\\blue"
            + QByteArray::number(qBlue(rgb)) + ';';
    out += "}\n";
    out += body;
    out += "}\n";
    return out;
}

QString writeHtml(const QTextDocument& doc) { return doc.toHtml(); }

QString plainTextLines(const QTextDocument& doc)
{
    QStringList lines;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        QString text = block.text();
        // Separators inside a block become newlines, non-breaking spaces plain spaces, and object
        // placeholders are removed.
        text.replace(QChar::LineSeparator, u'\n');
        text.replace(QChar::ParagraphSeparator, u'\n');
        text.replace(QChar::Nbsp, u' ');
        text.remove(QChar::ObjectReplacementCharacter);
        lines.append(text);
    }
    return lines.join(u'\n');
}

std::unique_ptr<QMimeData> richTextMimeData(const QTextDocument& doc)
{
    auto mime = std::make_unique<QMimeData>();
    const QByteArray rtf = writeRtf(doc);
    mime->setData(QString::fromLatin1(kRtfMime), rtf);
    mime->setData(QString::fromLatin1(kRtfMimeAlt), rtf);
    // Windows programs read clipboard RTF as a zero-terminated string, and the
    // memory block the clipboard hands them may be longer than the data.
    QByteArray windowsRtf = rtf;
    windowsRtf.append('\0');
    mime->setData(QString::fromLatin1(kRtfMimeWindows), windowsRtf);
    mime->setHtml(writeHtml(doc));
    mime->setText(plainTextLines(doc));
    return mime;
}

} // namespace limentor::rtf
