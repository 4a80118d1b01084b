/*
 * Reads RTF bytes into a QTextDocument with a single-pass tokenizer that turns groups, control
 * words, control symbols and text bytes into calls on a Reader. Each group pushes a copy of the
 * character, paragraph and destination state and restores it when it closes, so formatting stays
 * scoped to braces. Text bytes collect in a buffer for one code page and are decoded on the next
 * control word, group change or code page change. Decoded text then collects in a run with one
 * character format and goes into the document through a QTextCursor when the format changes or a
 * paragraph ends. The font and colour tables fill lookups used later to build character formats,
 * and readRtf clears the document before the reader runs with undo turned off.
 */
#include "formats/rtf/RtfReader.h"

#include "data/ErrorText.h"
#include "data/TextDecoding.h"

#include <QColor>
#include <QFile>
#include <QHash>
#include <QStringDecoder>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace limentor::rtf {

namespace {

// Bytes 0x80..0x9F of windows-1252; 0xA0..0xFF are the Latin-1 characters.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Maps each byte to one UTF-16 unit, so the result has exactly as many characters as there are
// bytes; 0x80..0x9F go through the table and every other byte keeps its value as a Latin-1 code
// point.
QString decodeWindows1252(QByteArrayView bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out.append(QChar(b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : char16_t(b)));
    }
    return out;
}

// Names under which converters of the platform (ICU) know a Windows code page.
QList<QByteArray> converterNames(int codePage)
{
    const QByteArray n = QByteArray::number(codePage);
    switch (codePage) {
    case 10000: return {"macintosh"};
    case 20866: return {"KOI8-R"};
    case 21866: return {"KOI8-U"};
    case 932: return {"windows-31j", "cp932", "Shift_JIS"};
    case 936: return {"windows-936", "GBK"};
    case 950: return {"windows-950", "Big5"};
    default: break;
    }
    // These code pages map to ISO-8859-N with N = codePage - 28590, e.g. 28595 gives ISO-8859-5.
    if (codePage >= 28591 && codePage <= 28599)
        return {"ISO-8859-" + QByteArray::number(codePage - 28590)};
    // Any other code page is tried under three spellings in this order, e.g. 1250 gives
    // windows-1250, cp1250, IBM1250; decodeCodePage takes the first one the platform knows.
    return {"windows-" + n, "cp" + n, "IBM" + n};
}

// Font character sets (\fcharset) and the code pages of their text; 0 means
// the document's code page.
int codePageOfCharset(int charset)
{
    // Charsets not listed, including 0, give 0 so currentCodePage falls back to the document code
    // page; a font's positive \cpg wins over this mapping.
    switch (charset) {
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254: return 437;
    case 255: return 850;
    default: return 0;
    }
}

// Groups nested deeper than this are skipped with their content: no real
// document comes near it, and it bounds the memory a hostile file can take.
constexpr int kMaxDepth = 256;
// Indents and spacing beyond 22 inches are nonsense; keep layout sane.
constexpr int kMaxTwips = 31680;
// Word's largest font size is 1638 points.
constexpr int kMaxHalfPoints = 3276;

// Where text goes: body text, the font table (collected into a font name) or the colour table
// (where only ';' separators count).
enum class Dest { Text, FontTable, ColorTable };

// Character properties of a group; operator== decides whether newly appended text can join the
// pending run or forces the run to be written out first.
struct CharState {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool hidden = false;
    int halfPoints = 0; // 0: not given, the document's default applies
    int color = 0;      // colour table index; 0 is the automatic colour
    int background = 0;
    int font = -1;      // font number; -1: the default font (\deff)
    int vertical = 0;   // 1 superscript, -1 subscript
    bool operator==(const CharState&) const = default;
};

// Paragraph properties in twips, converted to pixels by blockFormat when a paragraph ends.
struct ParaState {
    Qt::Alignment align = Qt::AlignLeft;
    int left = 0; // twips
    int right = 0;
    int first = 0;
    int before = 0;
    int after = 0;
};

// Everything a group scopes: pushed on '{' and restored on '}', so a \b inside {...} ends with the
// group.
struct GroupState {
    CharState ch;
    ParaState para;
    int uc = 1; // characters to skip after \uN
    Dest dest = Dest::Text;
};

// One font table entry, stored in m_fonts under its \f number; the name may be empty when the
// entry gave none.
struct FontEntry {
    QString name;
    int codePage = 0; // 0: the document's code page
};

// Actions a control word maps to; several RTF words share one, e.g. all underline styles map to Ul
// and both \page and \sect to Sect.
enum class Kw {
    Unknown,
    FontTable, ColorTable, SkipDest,
    Ansi, Mac, Pc, Pca, AnsiCpg, Deff, Uc, U, Bin,
    F, FCharset, Cpg,
    Red, Green, Blue,
    Plain, B, I, Ul, UlNone, Strike, V, Fs, Cf, Cb, Super, Sub, NoSuperSub,
    Pard, Par, Line, Tab, Cell, Row, Sect, Ql, Qc, Qr, Qj, Li, Ri, Fi, Sb, Sa,
    Char,
};

// Char entries carry the UTF-16 unit they insert in ch; every other kind leaves it 0.
struct KwInfo {
    Kw kw = Kw::Unknown;
    char16_t ch = 0;
};

const std::unordered_map<std::string_view, KwInfo>& keywords()
{
    // Built once on first call; the keys are string_views of string literals, which live for the
    // whole program, so a lookup with a string_view into the input needs no allocation.
    static const std::unordered_map<std::string_view, KwInfo> table = [] {
        std::unordered_map<std::string_view, KwInfo> t;
        t["fonttbl"] = {Kw::FontTable};
        t["colortbl"] = {Kw::ColorTable};
        // Destinations that hold no body text.
        for (const char* d : {"stylesheet", "info", "pict", "header", "headerl", "headerr", "headerf", "footer",
                              "footerl", "footerr", "footerf", "footnote", "annotation", "listtable",
                              "listoverridetable", "revtbl", "rsidtbl", "filetbl", "generator", "xmlnstbl",
                              "themedata", "colorschememapping", "datastore", "latentstyles", "pgdsctbl",
                              "private", "objdata", "objclass", "objname", "fldinst", "bkmkstart", "bkmkend",
                              "nonshppict", "shpinst", "shptxt", "sp", "sn", "sv", "do", "xe", "tc", "txe", "rxe",
                              "template", "mmathPr", "pn", "pntxta", "pntxtb", "ud", "atnid", "atnauthor",
                              "atndate", "atnref", "atrfstart", "atrfend", "author", "operator", "title",
                              "subject", "keywords", "comment", "doccomm", "company", "manager", "category",
                              "hlinkbase", "listpicture", "picprop", "blipuid", "fchars", "lchars", "ftnsep",
                              "ftnsepc", "ftncn", "aftnsep", "aftnsepc", "aftncn", "background", "docvar",
                              "userprops", "wgrffmtfilter", "passwordhash", "protusertbl", "xmlopen",
                              "xmlclose", "mhtmltag", "htmltag", "falt", "panose", "fname"})
            t[d] = {Kw::SkipDest};
        t["ansi"] = {Kw::Ansi};
        t["mac"] = {Kw::Mac};
        t["pc"] = {Kw::Pc};
        t["pca"] = {Kw::Pca};
        t["ansicpg"] = {Kw::AnsiCpg};
        t["deff"] = {Kw::Deff};
        t["uc"] = {Kw::Uc};
        t["u"] = {Kw::U};
        t["bin"] = {Kw::Bin};
        t["f"] = {Kw::F};
        t["fcharset"] = {Kw::FCharset};
        t["cpg"] = {Kw::Cpg};
        t["red"] = {Kw::Red};
        t["green"] = {Kw::Green};
        t["blue"] = {Kw::Blue};
        t["plain"] = {Kw::Plain};
        t["b"] = {Kw::B};
        t["i"] = {Kw::I};
        // The underline styles; \ulc (underline colour) is not one of them.
        for (const char* u : {"ul", "uld", "uldash", "uldashd", "uldashdd", "uldb", "ulhwave", "ulldash", "ulth",
                              "ulthd", "ulthdash", "ulthdashd", "ulthdashdd", "ulthldash", "ululdbwave", "ulw",
                              "ulwave"})
            t[u] = {Kw::Ul};
        t["ulnone"] = {Kw::UlNone};
        t["strike"] = {Kw::Strike};
        t["striked"] = {Kw::Strike};
        t["v"] = {Kw::V};
        t["fs"] = {Kw::Fs};
        t["cf"] = {Kw::Cf};
        t["cb"] = {Kw::Cb};
        t["chcbpat"] = {Kw::Cb};
        t["highlight"] = {Kw::Cb};
        t["super"] = {Kw::Super};
        t["sub"] = {Kw::Sub};
        t["nosupersub"] = {Kw::NoSuperSub};
        t["pard"] = {Kw::Pard};
        t["par"] = {Kw::Par};
        t["line"] = {Kw::Line};
        t["tab"] = {Kw::Tab};
        t["cell"] = {Kw::Cell};
        t["nestcell"] = {Kw::Cell};
        t["row"] = {Kw::Row};
        t["nestrow"] = {Kw::Row};
        t["sect"] = {Kw::Sect};
        t["page"] = {Kw::Sect};
        t["ql"] = {Kw::Ql};
        t["qc"] = {Kw::Qc};
        t["qr"] = {Kw::Qr};
        t["qj"] = {Kw::Qj};
        t["qd"] = {Kw::Qj};
        t["li"] = {Kw::Li};
        t["lin"] = {Kw::Li};
        t["ri"] = {Kw::Ri};
        t["rin"] = {Kw::Ri};
        t["fi"] = {Kw::Fi};
        t["sb"] = {Kw::Sb};
        t["sa"] = {Kw::Sa};
        t["emdash"] = {Kw::Char, 0x2014};
        t["endash"] = {Kw::Char, 0x2013};
        t["emspace"] = {Kw::Char, 0x2003};
        t["enspace"] = {Kw::Char, 0x2002};
        t["qmspace"] = {Kw::Char, 0x2005};
        t["bullet"] = {Kw::Char, 0x2022};
        t["lquote"] = {Kw::Char, 0x2018};
        t["rquote"] = {Kw::Char, 0x2019};
        t["ldblquote"] = {Kw::Char, 0x201C};
        t["rdblquote"] = {Kw::Char, 0x201D};
        t["zwj"] = {Kw::Char, 0x200D};
        t["zwnj"] = {Kw::Char, 0x200C};
        t["ltrmark"] = {Kw::Char, 0x200E};
        t["rtlmark"] = {Kw::Char, 0x200F};
        return t;
    }();
    return table;
}

// ASCII-only tests, independent of locale, so only a-z and A-Z form control words.
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// -1 for a non-hex character ends a \'hh escape early.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Clamps to plus or minus kMaxTwips, e.g. \li99999 is kept as 31680.
int twips(int value) { return std::clamp(value, -kMaxTwips, kMaxTwips); }
// Document units are pixels at 96 dots per inch: 15 twips each.
qreal twipsToPixels(int value) { return value / 15.0; }

// Where the RTF starts: after white space and a UTF-8 byte-order mark; -1 when
// the bytes do not start an RTF document.
qsizetype rtfStart(const QByteArray& data)
{
    // Returns the offset of the opening brace, which run() then reads as the document's own group.
    qsizetype i = 0;
    if (data.startsWith("\xEF\xBB\xBF"))
        i = 3;
    while (i < data.size() && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n'))
        ++i;
    const QByteArrayView rest = QByteArrayView(data).sliced(i);
    if (rest.startsWith("{\\rtf") || rest.startsWith("{\\urtf"))
        return i;
    return -1;
}

// Keeps a pointer to the raw bytes, so the QByteArray passed to the constructor must outlive
// run().
class Reader {
public:
    Reader(const QByteArray& data, qsizetype start, QTextDocument& doc)
        : m_data(data.constData()), m_size(data.size()), m_pos(start), m_cursor(&doc)
    {
    }

    // Dispatches the input one byte at a time from the opening brace; line ends outside control
    // words are not text, and finish() runs both when the outermost group closes and when the
    // input is cut short.
    void run()
    {
        while (m_pos < m_size) {
            const char c = m_data[m_pos++];
            if (c == '{') {
                openGroup();
            } else if (c == '}') {
                if (!closeGroup())
                    break; // the document's own group ends here
            } else if (c == '\\') {
                control();
            } else if (c != '\r' && c != '\n') {
                textByte(c);
            }
        }
        finish();
    }

private:
    // ---- groups ----

    void openGroup()
    {
        m_ucSkip = 0;
        // Inside a skipped group only braces are counted, so its nested groups end with it and
        // push nothing.
        if (m_skipDepth > 0) {
            ++m_skipDepth;
            return;
        }
        // Bytes collected so far were written under the outer group's font, so they are decoded
        // before the state can change.
        flushBytes();
        // The first brace of the document pushes too, so the stack holds one entry for the
        // outermost group while its body is read.
        m_stack.push_back(m_state);
        // The group that goes past kMaxDepth is itself pushed and then skipped; with m_skipDepth 1
        // its closing brace pops it again.
        if (int(m_stack.size()) > kMaxDepth)
            m_skipDepth = 1;
    }

    // False when the outermost group closes, which ends the document.
    bool closeGroup()
    {
        m_ucSkip = 0;
        // The brace that brings the skip depth to 0 is the skipped group's own and falls through
        // to pop the state pushed when that group opened.
        if (m_skipDepth > 0 && --m_skipDepth > 0)
            return true;
        flushBytes();
        // Size 1 means this brace matches the document's first one.
        if (m_stack.size() <= 1)
            return false;
        // A font entry not ended by ';' is committed when its group closes; commitFont keeps an
        // existing named entry from being replaced by the empty name left after ';'.
        if (m_state.dest == Dest::FontTable)
            commitFont();
        m_state = m_stack.back();
        m_stack.pop_back();
        return true;
    }

    // Marks the group just opened, whose state is already on the stack, so its content up to the
    // matching brace is ignored.
    void skipGroup()
    {
        // Only an inner group can be skipped; the document's own group holds
        // the text.
        if (m_stack.size() > 1)
            m_skipDepth = 1;
    }

    // ---- tokens ----

    void control()
    {
        // A backslash at the very end of the input is dropped.
        if (m_pos >= m_size)
            return;
        const char c = m_data[m_pos];
        // Any non-letter after the backslash, including a digit, is a one-character control
        // symbol.
        if (!isLetter(c)) {
            ++m_pos;
            controlSymbol(c);
            return;
        }
        const qsizetype start = m_pos;
        while (m_pos < m_size && isLetter(m_data[m_pos]))
            ++m_pos;
        // The word views the input bytes directly; only letters belong to it, so \b0 splits into
        // "b" and parameter 0.
        const std::string_view word(m_data + start, size_t(m_pos - start));
        bool negative = false;
        if (m_pos + 1 < m_size && m_data[m_pos] == '-' && isDigit(m_data[m_pos + 1])) {
            negative = true;
            ++m_pos;
        }
        bool hasParam = false;
        int64_t value = 0;
        while (m_pos < m_size && isDigit(m_data[m_pos])) {
            hasParam = true;
            // Saturate: parameters are 16 or 32 bits, longer digit runs are junk.
            value = std::min<int64_t>(value * 10 + (m_data[m_pos] - '0'), int64_t(1) << 32);
            ++m_pos;
        }
        if (negative)
            value = -value;
        const int param = int(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
        // One space after a control word is its delimiter and not text.
        if (m_pos < m_size && m_data[m_pos] == ' ')
            ++m_pos;
        controlWord(word, hasParam, param);
    }

    void controlSymbol(char c)
    {
        if (c == '\'') {
            int byte = 0;
            int digits = 0;
            // At most two hex digits are read: \'e0 gives byte 0xE0, decoded later in the current
            // code page, while \' with no hex digit gives nothing.
            while (digits < 2 && m_pos < m_size && hexValue(m_data[m_pos]) >= 0) {
                byte = byte * 16 + hexValue(m_data[m_pos++]);
                ++digits;
            }
            if (digits > 0)
                textByte(char(byte));
            return;
        }
        if (m_skipDepth > 0)
            return;
        if (m_ucSkip > 0) {
            --m_ucSkip;
            return;
        }
        switch (c) {
        case '\\':
        case '{':
        case '}':
            // Escaped braces and backslash are ordinary text bytes.
            textByte(c);
            break;
        case '~': appendChar(u'\u00A0'); break;
        case '-': appendChar(u'\u00AD'); break;
        case '_': appendChar(u'\u2011'); break;
        // \* skips the whole group that contains it.
        case '*': skipGroup(); break;
        case '\r':
        // A backslash before a line end is a paragraph break.
        case '\n': paragraph(); break;
        case '\t': appendChar(u'\t'); break;
        default: break; // \: and \| belong to index entries and formulas
        }
    }

    void controlWord(std::string_view word, bool hasParam, int param)
    {
        const auto it = keywords().find(word);
        const KwInfo info = it == keywords().end() ? KwInfo{} : it->second;
        // \bin N is honoured even inside skipped groups, because its N raw bytes may hold braces
        // or backslashes that must not be parsed; the skip stops at the input end and counts as
        // one fallback character.
        if (info.kw == Kw::Bin) {
            // Binary data is skipped wherever it is; it never holds text.
            const qsizetype n = hasParam && param > 0 ? param : 0;
            m_pos += std::min(n, m_size - m_pos);
            if (m_ucSkip > 0)
                --m_ucSkip;
            return;
        }
        if (m_skipDepth > 0)
            return;
        if (m_ucSkip > 0) {
            --m_ucSkip;
            return;
        }
        // Decodes pending bytes before any state change, so bytes are never decoded with a font
        // set after them.
        flushBytes();
        // Toggle words: no parameter or a non-zero one switches on, \b0 switches off.
        const bool on = !hasParam || param != 0;
        CharState& ch = m_state.ch;
        ParaState& para = m_state.para;
        switch (info.kw) {
        case Kw::Unknown: break;
        case Kw::FontTable:
            m_state.dest = Dest::FontTable;
            // No entry is open until the first \f inside the table.
            m_fontId = -1;
            break;
        case Kw::ColorTable:
            m_state.dest = Dest::ColorTable;
            // A new colour table replaces any earlier one.
            m_colors.clear();
            m_red = m_green = m_blue = 0;
            m_colorGiven = false;
            break;
        case Kw::SkipDest: skipGroup(); break;
        case Kw::Ansi: m_codePage = 1252; break;
        case Kw::Mac: m_codePage = 10000; break;
        case Kw::Pc: m_codePage = 437; break;
        case Kw::Pca: m_codePage = 850; break;
        case Kw::AnsiCpg:
            // Zero or negative values keep the code page set so far.
            if (param > 0)
                m_codePage = param;
            break;
        // \deff without a parameter selects font 0.
        case Kw::Deff: m_defaultFont = param; break;
        case Kw::Uc: m_state.uc = std::clamp(param, 0, 16); break;
        case Kw::U:
            if (hasParam)
                appendUnicode(param);
            break;
        case Kw::Bin: break;
        case Kw::F:
            // Inside the font table \f starts an entry and ends the previous one; in text it
            // selects the font for the following characters.
            if (m_state.dest == Dest::FontTable) {
                commitFont();
                m_fontId = param;
                m_fontCharset = 0;
                m_fontCodePage = 0;
                m_fontName.clear();
            } else {
                ch.font = param;
            }
            break;
        // Charset and \cpg belong to the entry being read, not to the group state, and each \f
        // resets them.
        case Kw::FCharset: m_fontCharset = param; break;
        case Kw::Cpg: m_fontCodePage = std::max(param, 0); break;
        case Kw::Red: setColorPart(m_red, param); break;
        case Kw::Green: setColorPart(m_green, param); break;
        case Kw::Blue: setColorPart(m_blue, param); break;
        // \plain also resets the font to -1, the \deff font.
        case Kw::Plain: ch = CharState{}; break;
        case Kw::B: ch.bold = on; break;
        case Kw::I: ch.italic = on; break;
        case Kw::Ul: ch.underline = on; break;
        case Kw::UlNone: ch.underline = false; break;
        case Kw::Strike: ch.strike = on; break;
        case Kw::V: ch.hidden = on; break;
        case Kw::Fs: ch.halfPoints = std::clamp(param, 0, kMaxHalfPoints); break;
        case Kw::Cf: ch.color = param; break;
        case Kw::Cb: ch.background = param; break;
        case Kw::Super: ch.vertical = 1; break;
        case Kw::Sub: ch.vertical = -1; break;
        case Kw::NoSuperSub: ch.vertical = 0; break;
        case Kw::Pard: para = ParaState{}; break;
        case Kw::Par: paragraph(); break;
        case Kw::Line: appendChar(QChar::LineSeparator); break;
        case Kw::Tab: appendChar(u'\t'); break;
        // The tab is only written before the next text, so a \cell right before \row leaves no
        // trailing tab; paragraph() clears the pending flag.
        case Kw::Cell:
            // Cells of a table row become one line with tabs between them.
            if (m_state.dest == Dest::Text && !ch.hidden)
                m_cellPending = true;
            break;
        // \row ends the line of cells as a paragraph.
        case Kw::Row: paragraph(); break;
        case Kw::Sect:
            // A section or page break starts a paragraph only after text, so a \par\sect pair
            // gives one break and no empty paragraph.
            if (m_paragraphHasText)
                paragraph();
            break;
        case Kw::Ql: para.align = Qt::AlignLeft; break;
        case Kw::Qc: para.align = Qt::AlignHCenter; break;
        case Kw::Qr: para.align = Qt::AlignRight; break;
        case Kw::Qj: para.align = Qt::AlignJustify; break;
        // \li720 stores 720 twips, which blockFormat turns into a 48-pixel margin.
        case Kw::Li: para.left = twips(param); break;
        case Kw::Ri: para.right = twips(param); break;
        case Kw::Fi: para.first = twips(param); break;
        case Kw::Sb: para.before = twips(param); break;
        case Kw::Sa: para.after = twips(param); break;
        // Named characters such as \emdash insert the unit stored with the keyword.
        case Kw::Char: appendChar(info.ch); break;
        }
    }

    // A byte of text, literal or from \'hh, in the current code page.
    void textByte(char c)
    {
        if (m_skipDepth > 0)
            return;
        if (m_ucSkip > 0) {
            --m_ucSkip;
            return;
        }
        switch (m_state.dest) {
        case Dest::ColorTable:
            // Colour table text is only separators; anything else there is ignored.
            if (c == ';')
                commitColor();
            return;
        case Dest::FontTable:
            // ';' closes the font entry; the name bytes are decoded first so commitFont sees the
            // full name.
            if (c == ';') {
                flushBytes();
                commitFont();
                return;
            }
            break;
        case Dest::Text: break;
        }
        // Control bytes other than tab are dropped; CR and LF never arrive here from run().
        if (c == '\t') {
            appendChar(u'\t');
        } else if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) {
            // m_bytes holds one code page at a time: bytes under a font with another code page are
            // decoded separately.
            if (m_bytesCodePage != currentCodePage())
                flushBytes();
            m_bytesCodePage = currentCodePage();
            m_bytes.append(c);
        }
    }

    void appendUnicode(int value)
    {
        m_ucSkip = m_state.uc;
        if (value < 0)
            value += 0x10000;
        // Control codes carry no text; an object character without its object
        // would show as a box.
        if ((value < 0x20 && value != '\t') || value == 0x7F || value == QChar::ObjectReplacementCharacter)
            return;
        if (value <= 0xFFFF)
            appendText(QString(QChar(char16_t(value))));
    }

    void appendChar(QChar c)
    {
        // Pending bytes go in before c so the order of characters is kept.
        flushBytes();
        appendText(QString(c));
    }

    void flushBytes()
    {
        if (m_bytes.isEmpty())
            return;
        // Decoded with the code page the bytes were collected under, not the current one, which
        // may already have changed.
        QString text = decodeCodePage(m_bytes, m_bytesCodePage);
        m_bytes.clear();
        // Converters put control codes (ICU: 0x1A) where a byte has no
        // character; show that as the replacement character.
        for (QChar& c : text) {
            if ((c.unicode() < 0x20 && c != u'\t') || c.unicode() == 0x7F)
                c = QChar::ReplacementCharacter;
        }
        text.remove(QChar::ObjectReplacementCharacter);
        appendText(text);
    }

    void appendText(const QString& text)
    {
        // Font table text becomes the entry's name; colour table text is dropped.
        switch (m_state.dest) {
        case Dest::FontTable: m_fontName += text; return;
        case Dest::ColorTable: return;
        case Dest::Text: break;
        }
        // Hidden text (\v) is dropped after its bytes have been decoded.
        if (m_state.ch.hidden)
            return;
        // The paragraph left pending by \par opens only now that text follows.
        openPendingParagraph();
        // The tab for an earlier \cell goes before this text, in the current format.
        if (m_cellPending) {
            m_cellPending = false;
            appendToRun(QStringLiteral("\t"));
        }
        appendToRun(text);
        m_paragraphHasText = true;
    }

    void appendToRun(const QString& text)
    {
        // A format change writes out the text so far; equal states keep growing one run, so each
        // insertText call covers a whole span with one format.
        if (!m_run.isEmpty() && !(m_runState == m_state.ch))
            flushRun();
        m_runState = m_state.ch;
        m_run += text;
    }

    // ---- document output ----

    void flushRun()
    {
        if (m_run.isEmpty())
            return;
        // A surrogate without its partner would make the text invalid UTF-16.
        for (qsizetype i = 0; i < m_run.size(); ++i) {
            const QChar c = m_run.at(i);
            if (c.isHighSurrogate() && i + 1 < m_run.size() && m_run.at(i + 1).isLowSurrogate())
                ++i;
            else if (c.isSurrogate())
                m_run[i] = QChar::ReplacementCharacter;
        }
        // The character format is built from the tables as they are at insertion time, so colours
        // and fonts resolve only if their tables came before this text.
        m_cursor.insertText(m_run, charFormat(m_runState));
        m_run.clear();
    }

    // \par ends the current paragraph with the paragraph properties in force;
    // the next paragraph is opened only when something follows, so that the
    // closing \par of a document leaves no empty paragraph behind.
    void paragraph()
    {
        // \par inside the font or colour table ends nothing.
        if (m_state.dest != Dest::Text)
            return;
        flushBytes();
        flushRun();
        // Opens a block left pending by an earlier \par first, so \par\par yields an empty
        // paragraph between them.
        openPendingParagraph();
        // The block being ended gets the paragraph properties in force now, even those set after
        // its text.
        m_cursor.setBlockFormat(blockFormat(m_state.para));
        // An empty paragraph thereby still carries the character format current at its end.
        m_cursor.setBlockCharFormat(charFormat(m_state.ch));
        m_paragraphPending = true;
        m_paragraphHasText = false;
        m_cellPending = false;
    }

    void openPendingParagraph()
    {
        if (!m_paragraphPending)
            return;
        flushRun();
        // The new block starts with an empty format; paragraph() or finish() sets its real format
        // when it ends.
        m_cursor.insertBlock(QTextBlockFormat(), charFormat(m_state.ch));
        m_paragraphPending = false;
    }

    void finish()
    {
        m_skipDepth = 0;
        // Bytes are decoded only when the input ends in body text; inside a cut-off font or colour
        // table they are discarded.
        if (m_state.dest == Dest::Text)
            flushBytes();
        m_bytes.clear();
        flushRun();
        // Without a final \par the last block gets the current paragraph properties here; after
        // one, the pending empty block was never opened.
        if (!m_paragraphPending)
            m_cursor.setBlockFormat(blockFormat(m_state.para));
    }

    // ---- tables ----

    void commitFont()
    {
        // Text before the first \f of the table has no entry to go to and is discarded with the
        // name.
        if (m_fontId >= 0) {
            const QString name = m_fontName.trimmed();
            // An empty name does not replace an existing entry: in {\f0 Arial;} the ';' stores
            // Arial and the closing brace commits again with an empty name.
            if (!name.isEmpty() || !m_fonts.contains(m_fontId)) {
                // \cpg wins over \fcharset; both 0 give code page 0, the document's.
                const int cp = m_fontCodePage > 0 ? m_fontCodePage : codePageOfCharset(m_fontCharset);
                m_fonts.insert(m_fontId, FontEntry{name, cp});
            }
        }
        m_fontName.clear();
    }

    void setColorPart(int& part, int value)
    {
        // Components are clamped to 0..255; any component marks the entry as a real colour.
        part = std::clamp(value, 0, 255);
        m_colorGiven = true;
    }

    void commitColor()
    {
        // An entry with no component, such as the leading ';' of
        // {\colortbl;\red255\green0\blue0;}, becomes an invalid QColor; that table yields index 0
        // automatic and index 1 red.
        m_colors.append(m_colorGiven ? QColor(m_red, m_green, m_blue) : QColor());
        m_red = m_green = m_blue = 0;
        m_colorGiven = false;
    }

    int currentCodePage() const
    {
        // While a font entry is read, its own charset or \cpg decides how its name is decoded.
        if (m_state.dest == Dest::FontTable) {
            const int cp = m_fontCodePage > 0 ? m_fontCodePage : codePageOfCharset(m_fontCharset);
            return cp > 0 ? cp : m_codePage;
        }
        // In text, the selected font's code page applies, else the document's; font -1 means the
        // \deff font.
        const FontEntry* font = fontEntry(m_state.ch.font);
        return font && font->codePage > 0 ? font->codePage : m_codePage;
    }

    const FontEntry* fontEntry(int font) const
    {
        // With neither a font selected nor \deff given, -1 finds no entry.
        const auto it = m_fonts.constFind(font >= 0 ? font : m_defaultFont);
        return it == m_fonts.cend() ? nullptr : &*it;
    }

    // Entry 0 of the colour table is normally empty, the automatic colour.
    QColor color(int index) const { return index >= 0 && index < m_colors.size() ? m_colors.at(index) : QColor(); }

    QTextCharFormat charFormat(const CharState& s) const
    {
        QTextCharFormat f;
        if (s.bold)
            f.setFontWeight(QFont::Bold);
        if (s.italic)
            f.setFontItalic(true);
        if (s.underline)
            f.setFontUnderline(true);
        if (s.strike)
            f.setFontStrikeOut(true);
        // \fs24 gives 12 points; 0 leaves the size unset.
        if (s.halfPoints > 0)
            f.setFontPointSize(s.halfPoints / 2.0);
        // Index 0 with an empty entry, or an index out of range, gives an invalid colour and
        // leaves the foreground unset.
        if (const QColor c = color(s.color); c.isValid())
            f.setForeground(c);
        // Background 0 means none, whatever the first table entry holds.
        if (const QColor c = color(s.background); s.background > 0 && c.isValid())
            f.setBackground(c);
        // A font with an empty name leaves the family unset.
        if (const FontEntry* font = fontEntry(s.font); font && !font->name.isEmpty())
            f.setFontFamilies(QStringList{font->name});
        if (s.vertical != 0)
            f.setVerticalAlignment(s.vertical > 0 ? QTextCharFormat::AlignSuperScript
                                                  : QTextCharFormat::AlignSubScript);
        return f;
    }

    static QTextBlockFormat blockFormat(const ParaState& p)
    {
        QTextBlockFormat f;
        // Alignment is always set; zero indents and spacing are left unset.
        f.setAlignment(p.align);
        if (p.left != 0)
            f.setLeftMargin(twipsToPixels(p.left));
        if (p.right != 0)
            f.setRightMargin(twipsToPixels(p.right));
        if (p.first != 0)
            f.setTextIndent(twipsToPixels(p.first));
        if (p.before != 0)
            f.setTopMargin(twipsToPixels(p.before));
        if (p.after != 0)
            f.setBottomMargin(twipsToPixels(p.after));
        return f;
    }

    const char* m_data;
    qsizetype m_size;
    qsizetype m_pos;
    QTextCursor m_cursor;

    GroupState m_state;
    std::vector<GroupState> m_stack;
    int m_skipDepth = 0; // > 0 while inside a skipped group, counting its braces
    int m_ucSkip = 0;    // fallback characters still to skip after \uN

    // Document code page until \ansi, \ansicpg, \mac, \pc or \pca changes it.
    int m_codePage = 1252;
    int m_defaultFont = -1;
    QHash<int, FontEntry> m_fonts;
    // Font table entry being read; -1 while none is open.
    int m_fontId = -1;
    int m_fontCharset = 0;
    int m_fontCodePage = 0;
    QString m_fontName;
    // Colour table in index order, as \cf and \cb refer to it.
    QList<QColor> m_colors;
    // Components of the colour entry being read, reset after each ';'.
    int m_red = 0;
    int m_green = 0;
    int m_blue = 0;
    bool m_colorGiven = false;

    QByteArray m_bytes; // undecoded text bytes, all in m_bytesCodePage
    int m_bytesCodePage = 1252;
    QString m_run;      // text not yet inserted, all in m_runState
    CharState m_runState;
    // Set by \par: the next block is inserted only when text or another \par follows.
    bool m_paragraphPending = false;
    // Whether the current paragraph has text, which decides whether \sect breaks it.
    bool m_paragraphHasText = false;
    // A \cell whose tab waits for the next text.
    bool m_cellPending = false;
};

} // namespace

QString decodeCodePage(QByteArrayView bytes, int codePage)
{
    // 1251 and 1252 are decoded without a converter lookup.
    if (codePage == 1251)
        return decodeWindows1251(bytes);
    if (codePage == 1252)
        return decodeWindows1252(bytes);
    if (codePage == 65001)
        return QString::fromUtf8(bytes);
    // Tries each name in order and uses the first one QStringDecoder accepts.
    for (const QByteArray& name : converterNames(codePage)) {
        QStringDecoder decoder(name.constData());
        if (decoder.isValid())
            return decoder.decode(bytes);
    }
    // Unknown code pages are read as windows-1252, so every byte still gives a character.
    return decodeWindows1252(bytes);
}

bool readRtf(const QByteArray& rtf, QTextDocument& doc, QString* error)
{
    // Checked before the document is touched, so non-RTF input leaves doc unchanged.
    const qsizetype start = rtfStart(rtf);
    if (start < 0) {
        if (error)
            *error = QStringLiteral("Текст не в формате RTF");
        return false;
    }
    const bool undo = doc.isUndoRedoEnabled();
    // Loading is not recorded as undo steps; the previous setting is restored afterwards.
    doc.setUndoRedoEnabled(false);
    doc.clear();
    {
        // The reader and its cursor end with this block, before undo is re-enabled.
        Reader reader(rtf, start, doc);
        reader.run();
    }
    doc.setUndoRedoEnabled(undo);
    // A freshly read document counts as unmodified.
    doc.setModified(false);
    return true;
}

bool readRtfFile(const QString& path, QTextDocument& doc, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Не удалось открыть файл «%1»: %2").arg(path, describeFileError(file));
        return false;
    }
    const QByteArray data = file.readAll();
    // A read error after a successful open is reported separately from an open failure, both with
    // the file's error description.
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = QStringLiteral("Не удалось прочитать файл «%1»: %2").arg(path, describeFileError(file));
        return false;
    }
    // readRtf's own message is not asked for; the message set here names the file instead.
    if (!readRtf(data, doc, nullptr)) {
        if (error)
            *error = QStringLiteral("Файл «%1» не в формате RTF").arg(path);
        return false;
    }
    return true;
}

} // namespace limentor::rtf
