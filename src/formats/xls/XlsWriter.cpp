#include "XlsWriter.h"

#include "CompoundFile.h"

#include "data/AtomicFile.h"
#include "data/DataError.h"

#include <QHash>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

namespace limentor::xls {

namespace {

// Record identifiers.
enum : quint16 {
    RecEof = 0x000A,
    RecCalcCount = 0x000C,
    RecCalcMode = 0x000D,
    RecPrecision = 0x000E,
    RecRefMode = 0x000F,
    RecDelta = 0x0010,
    RecIteration = 0x0011,
    RecLeftMargin = 0x0026,
    RecRightMargin = 0x0027,
    RecTopMargin = 0x0028,
    RecBottomMargin = 0x0029,
    RecProtect = 0x0012,
    RecPassword = 0x0013,
    RecWindowProtect = 0x0019,
    RecDateMode = 0x0022,
    RecPrintHeaders = 0x002A,
    RecPrintGridLines = 0x002B,
    RecFont = 0x0031,
    RecFormat = 0x041E,
    RecWindow1 = 0x003D,
    RecContinue = 0x003C,
    RecBackup = 0x0040,
    RecCodePage = 0x0042,
    RecDefColWidth = 0x0055,
    RecWriteAccess = 0x005C,
    RecSaveRecalc = 0x005F,
    RecColInfo = 0x007D,
    RecGuts = 0x0080,
    RecWsBool = 0x0081,
    RecGridSet = 0x0082,
    RecCountry = 0x008C,
    RecHideObj = 0x008D,
    RecFnGroupCount = 0x009C,
    RecMms = 0x00C1,
    RecDbCell = 0x00D7,
    RecBookBool = 0x00DA,
    RecXf = 0x00E0,
    RecInterfaceHdr = 0x00E1,
    RecInterfaceEnd = 0x00E2,
    RecSst = 0x00FC,
    RecLabelSst = 0x00FD,
    RecExtSst = 0x00FF,
    RecBoundSheet = 0x0085,
    RecSetup = 0x00A1,
    RecTabId = 0x013D,
    RecUsesElfs = 0x0160,
    RecDsf = 0x0161,
    RecProt4Rev = 0x01AF,
    RecRefreshAll = 0x01B7,
    RecProt4RevPass = 0x01BC,
    RecDimensions = 0x0200,
    RecNumber = 0x0203,
    RecBoolErr = 0x0205,
    RecRow = 0x0208,
    RecIndex = 0x020B,
    RecDefaultRowHeight = 0x0225,
    RecWindow2 = 0x023E,
    RecRk = 0x027E,
    RecStyle = 0x0293,
    RecBof = 0x0809,
};

constexpr int MaxRecordBody = 8224;
constexpr int RowsPerBlock = 32;
constexpr quint16 RowHeight = 0x00FF;     // 12.75 pt, the height of a 10 pt Arial row
constexpr int MaxRowHeight = 8180;        // 409 pt, the tallest row Excel allows
constexpr quint16 TitleRowHeight = 0x0168; // 18 pt, for the 14 pt title line
constexpr quint16 XfCell = 15;            // the default cell format (the title block's lines)
constexpr quint16 XfCaption = 16;         // bold, wrapped, shaded and ruled, for the caption row
constexpr quint16 XfText = 17;            // a text cell: wrapped within its column, top-aligned
constexpr quint16 XfNumber = 18;          // a number cell, top-aligned beside wrapped texts
constexpr quint16 XfPercent = 19;         // a share as a percentage
constexpr quint16 XfTitle = 20;           // the title line: large and bold
constexpr quint16 XfTotalText = 21;       // the totals row: bold, ruled off above
constexpr quint16 XfTotalNumber = 22;
constexpr quint16 XfTotalPercent = 23;
constexpr quint16 FontBold = 5;           // font index 4 does not exist in BIFF
constexpr quint16 FontTitle = 6;
constexpr quint16 PercentFormat = 164;    // the first number format a workbook may define

// Column widths are in characters of the default font (Arial 10). A4 portrait
// with 0.7-inch side margins leaves 6.87 inches, about 90 such characters
// with each column's padding; the columns are kept a little inside that so
// that a printed table keeps its counts on the page of their names.
constexpr int PageWidthChars = 84;
constexpr int MinTextColumnChars = 16;
constexpr int MaxColumnChars = 255;
constexpr double SideMarginInches = 0.7;
constexpr double TopBottomMarginInches = 0.75;

// Little-endian record body builder.
class Body {
public:
    Body& u8(quint8 v) { m_bytes.append(char(v)); return *this; }
    Body& u16(quint16 v) { char b[2]; qToLittleEndian(v, b); m_bytes.append(b, 2); return *this; }
    Body& u32(quint32 v) { char b[4]; qToLittleEndian(v, b); m_bytes.append(b, 4); return *this; }
    Body& f64(double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, sizeof bits);
        char b[8];
        qToLittleEndian(bits, b);
        m_bytes.append(b, 8);
        return *this;
    }
    Body& zeros(int n) { m_bytes.append(QByteArray(n, '\0')); return *this; }
    Body& bytes(const QByteArray& b) { m_bytes.append(b); return *this; }
    const QByteArray& data() const { return m_bytes; }
    int size() const { return int(m_bytes.size()); }

private:
    QByteArray m_bytes;
};

bool fitsInOneByte(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() <= 0xFF; });
}

// The characters of a text, one byte each (when they all fit) or UTF-16LE.
QByteArray characters(const QString& text, bool wide, qsizetype from = 0, qsizetype count = -1)
{
    if (count < 0)
        count = text.size() - from;
    QByteArray out;
    out.reserve(count * (wide ? 2 : 1));
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = text[i].unicode();
        out.append(char(c & 0xFF));
        if (wide)
            out.append(char(c >> 8));
    }
    return out;
}

// Text with a one-byte length (sheet and font names).
QByteArray shortString(const QString& text)
{
    const bool wide = !fitsInOneByte(text);
    Body b;
    b.u8(quint8(text.size())).u8(wide ? 1 : 0).bytes(characters(text, wide));
    return b.data();
}

// Text with a two-byte length.
QByteArray longString(const QString& text)
{
    const bool wide = !fitsInOneByte(text);
    Body b;
    b.u16(quint16(text.size())).u8(wide ? 1 : 0).bytes(characters(text, wide));
    return b.data();
}

// The Workbook stream under construction; positions are stream offsets.
class Stream {
public:
    qint64 pos() const { return m_bytes.size(); }
    qint64 record(quint16 id, const QByteArray& body = {})
    {
        Q_ASSERT(body.size() <= MaxRecordBody);
        const qint64 at = pos();
        char h[4];
        qToLittleEndian(id, h);
        qToLittleEndian(quint16(body.size()), h + 2);
        m_bytes.append(h, 4);
        m_bytes.append(body);
        return at;
    }
    qint64 record(quint16 id, const Body& body) { return record(id, body.data()); }
    void patchU32(qint64 at, quint32 v) { qToLittleEndian(v, m_bytes.data() + at); }
    QByteArray take() { return std::move(m_bytes); }

private:
    QByteArray m_bytes;
};

// The shared string table: every distinct text once, in order of first use.
struct SharedStrings {
    QList<QString> strings;
    QHash<QString, quint32> index;
    quint32 uses = 0;

    quint32 add(const QString& text)
    {
        ++uses;
        const auto it = index.constFind(text);
        if (it != index.constEnd())
            return *it;
        const auto i = quint32(strings.size());
        strings.append(text);
        index.insert(text, i);
        return i;
    }
};

// Writes SST and its CONTINUE records, then EXTSST. A string's header never
// splits across records; when its characters do, the continuation starts
// with the option byte that says how they are stored.
void writeSharedStrings(Stream& s, const SharedStrings& sst)
{
    struct Place { int record; int offset; }; // offset from the record's header
    QList<QByteArray> records{Body().u32(sst.uses).u32(quint32(sst.strings.size())).data()};
    std::vector<Place> places;
    places.reserve(size_t(sst.strings.size()));
    auto room = [&] { return MaxRecordBody - int(records.last().size()); };

    for (const QString& text : sst.strings) {
        const bool wide = !fitsInOneByte(text);
        const int unit = wide ? 2 : 1;
        if (room() < 3 + (text.isEmpty() ? 0 : unit))
            records.append(QByteArray());
        places.push_back({int(records.size()) - 1, 4 + int(records.last().size())});
        records.last().append(Body().u16(quint16(text.size())).u8(wide ? 1 : 0).data());
        qsizetype done = 0;
        while (done < text.size()) {
            const qsizetype n = std::min<qsizetype>(text.size() - done, room() / unit);
            if (n == 0) {
                records.append(QByteArray(1, char(wide ? 1 : 0)));
                continue;
            }
            records.last().append(characters(text, wide, done, n));
            done += n;
        }
    }

    std::vector<qint64> recordPos;
    for (qsizetype i = 0; i < records.size(); ++i)
        recordPos.push_back(s.record(i == 0 ? RecSst : RecContinue, records[i]));

    // EXTSST: where every dsst-th string starts, in at most 128 buckets.
    const qsizetype count = sst.strings.size();
    const quint16 perBucket = quint16(std::max<qsizetype>(8, (count + 127) / 128));
    Body ext;
    ext.u16(perBucket);
    for (qsizetype i = 0; i < count; i += perBucket) {
        const Place& p = places[size_t(i)];
        ext.u32(quint32(recordPos[size_t(p.record)] + p.offset)).u16(quint16(p.offset)).u16(0);
    }
    s.record(RecExtSst, ext);
}

QByteArray font(quint16 weight, quint16 twips = 200)
{
    Body b;
    b.u16(twips)          // 10 pt unless told
        .u16(weight >= 700 ? 1 : 0) // the old bold flag, kept in step with the weight as Excel does
        .u16(0x7FFF)      // automatic colour
        .u16(weight)
        .u16(0)           // no super- or subscript
        .u8(0)            // no underline
        .u8(2)            // Swiss family
        .u8(204)          // Cyrillic character set
        .u8(0)
        .bytes(shortString(QStringLiteral("Arial")));
    return b.data();
}

// Alignment bytes of an XF record: general horizontal alignment, the wrap
// flag, and the vertical alignment.
constexpr quint8 AlignBottom = 0x20;
constexpr quint8 AlignTop = 0x00;
constexpr quint8 Wrap = 0x08;

// Attribute-used flags of a cell XF: what differs from the Normal style.
constexpr quint8 UsesFormat = 0x04;
constexpr quint8 UsesFont = 0x08;
constexpr quint8 UsesAlignment = 0x10;
constexpr quint8 UsesBorder = 0x20;
constexpr quint8 UsesPattern = 0x40;

// Borders and ground of a cell: thin black lines all round (the top one
// medium for a totals row), and a light grey ground for the captions.
struct Frame {
    bool ruled = false;
    bool heavyTop = false;
    bool shaded = false;
};

// An XF record: font, number format, the type/protection word, alignment,
// the attribute-used flags, borders and pattern.
QByteArray xf(quint16 fontIndex, quint16 typeAndParent, quint8 usedAttributes, quint8 alignment = AlignBottom,
              Frame frame = {}, quint16 format = 0)
{
    constexpr quint32 Thin = 1, Medium = 2, Black = 8;
    constexpr quint16 Silver = 22, SystemBackground = 65, SystemText = 64;
    quint32 lines = 0, colours = 0;
    if (frame.ruled) {
        lines = Thin | (Thin << 4) | ((frame.heavyTop ? Medium : Thin) << 8) | (Thin << 12) | (Black << 16)
                | (Black << 23);
        colours = Black | (Black << 7);
    }
    quint16 pattern = SystemText | (SystemBackground << 7);
    if (frame.shaded) {
        colours |= 1u << 26; // solid fill
        pattern = Silver | (SystemBackground << 7);
    }
    Body b;
    b.u16(fontIndex).u16(format).u16(typeAndParent).u8(alignment).u8(0).u8(0).u8(usedAttributes).u32(lines)
        .u32(colours).u16(pattern);
    return b.data();
}

QString sheetName(const QString& requested)
{
    QString name = requested;
    for (QChar& c : name) {
        if (c == u':' || c == u'\\' || c == u'/' || c == u'?' || c == u'*' || c == u'[' || c == u']'
            || c.unicode() < 0x20)
            c = u'_';
    }
    while (name.startsWith(u'\''))
        name.remove(0, 1);
    if (name.size() > 31)
        name.truncate(name[30].isHighSurrogate() ? 30 : 31);
    while (name.endsWith(u'\''))
        name.chop(1);
    return name.isEmpty() ? QStringLiteral("Лист1") : name;
}

// Returns the stream offset of BOUNDSHEET's sheet position, patched later.
qint64 writeGlobals(Stream& s, const QString& name, const SharedStrings& sst)
{
    auto bof = [](quint16 type) {
        return Body().u16(0x0600).u16(type).u16(0x0DBB).u16(0x07CC).u32(0x00000041).u32(0x00000006);
    };
    s.record(RecBof, bof(0x0005));
    s.record(RecInterfaceHdr, Body().u16(1200));
    s.record(RecMms, Body().u16(0));
    s.record(RecInterfaceEnd);
    {
        Body user;
        user.bytes(longString(QStringLiteral("Лиментор")));
        user.bytes(QByteArray(112 - user.size(), ' '));
        s.record(RecWriteAccess, user);
    }
    s.record(RecCodePage, Body().u16(1200)); // UTF-16
    s.record(RecDsf, Body().u16(0));
    s.record(RecTabId, Body().u16(1));
    s.record(RecFnGroupCount, Body().u16(14));
    s.record(RecWindowProtect, Body().u16(0));
    s.record(RecProtect, Body().u16(0));
    s.record(RecPassword, Body().u16(0));
    s.record(RecProt4Rev, Body().u16(0));
    s.record(RecProt4RevPass, Body().u16(0));
    s.record(RecWindow1, Body().u16(0).u16(0).u16(16000).u16(9000).u16(0x0038).u16(0).u16(0).u16(1).u16(600));
    s.record(RecBackup, Body().u16(0));
    s.record(RecHideObj, Body().u16(0));
    s.record(RecDateMode, Body().u16(0));
    s.record(RecPrecision, Body().u16(1));
    s.record(RecRefreshAll, Body().u16(0));
    s.record(RecBookBool, Body().u16(0));

    for (int i = 0; i < 4; ++i)
        s.record(RecFont, font(400));
    s.record(RecFont, font(700));      // index 5
    s.record(RecFont, font(700, 280)); // index 6: 14 pt, the title
    // One decimal and a no-break space before "%", as the page writes shares;
    // the decimal sign is the reader's.
    s.record(RecFormat, Body().u16(PercentFormat).bytes(longString(QStringLiteral("0.0\"\u00a0\"%"))));

    // The sixteen XFs every workbook has (the Normal style, fourteen outline
    // styles, the default cell format), then the table's own.
    s.record(RecXf, xf(0, 0xFFF5, 0x00));
    for (int i = 1; i <= 14; ++i)
        s.record(RecXf, xf(i <= 2 ? 1 : i <= 4 ? 2 : 0, 0xFFF5, 0xF4));
    s.record(RecXf, xf(0, 0x0001, 0x00));
    const Frame ruled{true, false, false};
    const Frame totals{true, true, false};
    const quint8 framed = UsesAlignment | UsesBorder;
    s.record(RecXf, xf(FontBold, 0x0001, framed | UsesFont | UsesPattern, Wrap | AlignTop, {true, false, true}));
    s.record(RecXf, xf(0, 0x0001, framed, Wrap | AlignTop, ruled));
    s.record(RecXf, xf(0, 0x0001, framed, AlignTop, ruled));
    s.record(RecXf, xf(0, 0x0001, framed | UsesFormat, AlignTop, ruled, PercentFormat));
    s.record(RecXf, xf(FontTitle, 0x0001, UsesFont, AlignBottom));
    s.record(RecXf, xf(FontBold, 0x0001, framed | UsesFont, Wrap | AlignTop, totals));
    s.record(RecXf, xf(FontBold, 0x0001, framed | UsesFont, AlignTop, totals));
    s.record(RecXf, xf(FontBold, 0x0001, framed | UsesFont | UsesFormat, AlignTop, totals, PercentFormat));
    s.record(RecStyle, Body().u16(0x8000).u8(0).u8(0xFF)); // Normal, on XF 0

    s.record(RecUsesElfs, Body().u16(0));
    const qint64 boundSheet = s.record(RecBoundSheet, Body().u32(0).u8(0).u8(0).bytes(shortString(name)));
    s.record(RecCountry, Body().u16(7).u16(7));
    writeSharedStrings(s, sst);
    s.record(RecEof);
    return boundSheet + 4;
}

// RK: a number in four bytes, when it survives exactly (a 30-bit integer, or a
// double whose low 34 bits are zero).
bool rkValue(double v, quint32& rk)
{
    if (v == std::floor(v) && v >= -536870912.0 && v < 536870912.0 && !(v == 0 && std::signbit(v))) {
        rk = (quint32(qint32(v)) << 2) | 2;
        return true;
    }
    quint64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    if ((bits & 0x3FFFFFFFFull) == 0) {
        rk = quint32(bits >> 32);
        return true;
    }
    return false;
}

int displayLength(const Cell& cell)
{
    if (const auto* number = std::get_if<double>(&cell))
        return int(QString::number(*number, 'g', 15).size());
    if (const auto* share = std::get_if<Percent>(&cell))
        return int(QString::number(share->value * 100, 'f', 1).size()) + 1;
    int longest = 0;
    for (const auto line : QStringView(std::get<QString>(cell)).split(u'\n'))
        longest = std::max(longest, int(line.size()));
    return longest;
}

bool isBlank(const Cell& cell)
{
    const auto* text = std::get_if<QString>(&cell);
    return text && text->isEmpty();
}

void writeCell(Stream& s, quint16 row, quint16 col, quint16 format, const Cell& cell,
               const QHash<QString, quint32>& index)
{
    if (const auto* text = std::get_if<QString>(&cell)) {
        s.record(RecLabelSst, Body().u16(row).u16(col).u16(format).u32(index.value(*text)));
        return;
    }
    const double v = std::holds_alternative<Percent>(cell) ? std::get<Percent>(cell).value : std::get<double>(cell);
    quint32 rk = 0;
    if (!std::isfinite(v))
        s.record(RecBoolErr, Body().u16(row).u16(col).u16(format).u8(0x24).u8(1)); // #NUM!
    else if (rkValue(v, rk))
        s.record(RecRk, Body().u16(row).u16(col).u16(format).u32(rk));
    else
        s.record(RecNumber, Body().u16(row).u16(col).u16(format).f64(v));
}

// The lines a text takes when wrapped at word boundaries into a column of
// that many characters (a character of the default font, with a little room
// for the cell's padding).
int wrappedLines(const QString& text, int columnChars)
{
    const int perLine = std::max(1, columnChars - 1);
    int lines = 0;
    for (const auto paragraph : QStringView(text).split(u'\n')) {
        int used = 0;
        ++lines;
        for (const auto word : paragraph.split(u' ', Qt::SkipEmptyParts)) {
            int length = int(word.size());
            if (used > 0 && used + 1 + length <= perLine) {
                used += 1 + length;
                continue;
            }
            if (used > 0)
                ++lines;
            while (length > perLine) { // a word longer than the column breaks anywhere
                length -= perLine;
                ++lines;
            }
            used = length;
        }
    }
    return lines;
}

// How many lines the tallest cell of a row needs at the column widths.
int rowLines(const QList<Cell>& row, const std::vector<int>& widths)
{
    int lines = 1;
    for (qsizetype c = 0; c < row.size() && c < qsizetype(widths.size()); ++c)
        if (const auto* text = std::get_if<QString>(&row[c]); text && !text->isEmpty())
            lines = std::max(lines, wrappedLines(*text, widths[size_t(c)]));
    return std::min(lines, MaxRowHeight / int(RowHeight));
}

// Where the parts of a sheet stand in its grid of rows.
struct Layout {
    int titleRows = 0;   // the title block's lines, then a blank row
    int captionRow = 0;
    int totalsRow = -1;  // none
};

// Column widths, in characters: each column as wide as its longest content
// (the title block's lines run on over the empty cells beside them);
// when together they are wider than a printed page, the columns that hold
// long texts give up width (down to a floor) and their texts wrap, so the
// numbers beside them stay on the same page.
std::vector<int> columnWidths(const QList<QList<Cell>>& grid, int columns, const Layout& layout)
{
    std::vector<int> natural(size_t(columns), 0);
    std::vector<bool> text(size_t(columns), false);
    for (qsizetype r = layout.captionRow; r < grid.size(); ++r) {
        const bool bold = r == layout.captionRow || r == layout.totalsRow;
        for (qsizetype c = 0; c < grid[r].size(); ++c) {
            const int length = displayLength(grid[r][c]);
            // Captions are bold; a caption's words may wrap, but none is cut.
            natural[size_t(c)] = std::max(natural[size_t(c)], bold ? length + length / 8 : length);
            if (r > layout.captionRow && r != layout.totalsRow && std::holds_alternative<QString>(grid[r][c]))
                text[size_t(c)] = true;
        }
    }
    std::vector<int> widths(static_cast<size_t>(columns));
    for (int c = 0; c < columns; ++c)
        widths[size_t(c)] = std::clamp(natural[size_t(c)] + 2, 8, MaxColumnChars);
    const auto total = [&] { return std::accumulate(widths.cbegin(), widths.cend(), 0); };
    if (total() <= PageWidthChars)
        return widths;
    // The widest text columns come down to a common width, as far as the floor.
    int level = MaxColumnChars;
    while (level > MinTextColumnChars && total() > PageWidthChars) {
        --level;
        for (int c = 0; c < columns; ++c)
            if (text[size_t(c)])
                widths[size_t(c)] = std::min(widths[size_t(c)], level);
    }
    return widths;
}

// The format of a cell by the part of the sheet it stands in.
quint16 cellFormat(const Layout& layout, int row, const Cell& cell)
{
    if (row < layout.titleRows)
        return row == 0 ? XfTitle : XfCell;
    if (row == layout.captionRow)
        return XfCaption;
    const bool total = row == layout.totalsRow;
    if (std::holds_alternative<QString>(cell))
        return total ? XfTotalText : XfText;
    if (std::holds_alternative<Percent>(cell))
        return total ? XfTotalPercent : XfPercent;
    return total ? XfTotalNumber : XfNumber;
}

quint16 rowHeight(const Layout& layout, int row, const QList<Cell>& cells, const std::vector<int>& widths)
{
    if (row < layout.titleRows)
        return row == 0 ? TitleRowHeight : RowHeight;
    return quint16(RowHeight * rowLines(cells, widths));
}

void writeSheet(Stream& s, const QList<QList<Cell>>& grid, int columns, const SharedStrings& sst, const Layout& layout)
{
    // Rows that hold at least one cell, with their first and last-plus-one columns.
    struct RowSpan { quint16 row; quint16 first; quint16 end; };
    std::vector<RowSpan> spans;
    quint16 colMin = 0xFFFF, colEnd = 0;
    for (qsizetype r = 0; r < grid.size(); ++r) {
        int first = -1, last = -1;
        for (qsizetype c = 0; c < grid[r].size(); ++c) {
            if (isBlank(grid[r][c]))
                continue;
            if (first < 0)
                first = int(c);
            last = int(c);
        }
        if (first < 0)
            continue;
        spans.push_back({quint16(r), quint16(first), quint16(last + 1)});
        colMin = std::min(colMin, quint16(first));
        colEnd = std::max(colEnd, quint16(last + 1));
    }
    const quint32 rowMin = spans.empty() ? 0 : spans.front().row;
    const quint32 rowEnd = spans.empty() ? 0 : spans.back().row + 1u;
    if (spans.empty())
        colMin = 0;

    std::vector<std::vector<RowSpan>> blocks;
    for (const RowSpan& span : spans) {
        if (blocks.empty() || blocks.back().front().row / RowsPerBlock != span.row / RowsPerBlock)
            blocks.emplace_back();
        blocks.back().push_back(span);
    }

    s.record(RecBof, Body().u16(0x0600).u16(0x0010).u16(0x0DBB).u16(0x07CC).u32(0x00000041).u32(0x00000006));
    Body index;
    index.u32(0).u32(rowMin).u32(rowEnd).u32(0).zeros(4 * int(blocks.size()));
    const qint64 indexBody = s.record(RecIndex, index) + 4;

    s.record(RecCalcMode, Body().u16(1));
    s.record(RecCalcCount, Body().u16(100));
    s.record(RecRefMode, Body().u16(1));
    s.record(RecIteration, Body().u16(0));
    s.record(RecDelta, Body().f64(0.001));
    s.record(RecSaveRecalc, Body().u16(1));
    s.record(RecPrintHeaders, Body().u16(0));
    s.record(RecPrintGridLines, Body().u16(0));
    s.record(RecGridSet, Body().u16(1));
    s.record(RecGuts, Body().u16(0).u16(0).u16(0).u16(0));
    s.record(RecDefaultRowHeight, Body().u16(0).u16(RowHeight));
    s.record(RecWsBool, Body().u16(0x04C1));

    // Page set-up: A4 portrait at full size, with the usual margins.
    s.record(RecLeftMargin, Body().f64(SideMarginInches));
    s.record(RecRightMargin, Body().f64(SideMarginInches));
    s.record(RecTopMargin, Body().f64(TopBottomMarginInches));
    s.record(RecBottomMargin, Body().f64(TopBottomMarginInches));
    s.record(RecSetup, Body().u16(9).u16(100).u16(1).u16(1).u16(1).u16(0x0002).u16(600).u16(600)
                           .f64(0.3).f64(0.3).u16(1));

    const std::vector<int> widths = columnWidths(grid, columns, layout);
    s.patchU32(indexBody + 12, quint32(s.record(RecDefColWidth, Body().u16(8))));
    for (int c = 0; c < columns; ++c)
        s.record(RecColInfo, Body().u16(quint16(c)).u16(quint16(c)).u16(quint16(widths[size_t(c)] * 256))
                                 .u16(XfCell).u16(0x0002).u16(0));

    s.record(RecDimensions, Body().u32(rowMin).u32(rowEnd).u16(colMin).u16(colEnd).u16(0));

    // Row blocks of up to 32 rows: the ROW records, the cells, then DBCELL
    // with the offsets Excel uses to find the cells.
    for (size_t b = 0; b < blocks.size(); ++b) {
        const qint64 blockStart = s.pos();
        for (const RowSpan& span : blocks[b])
            s.record(RecRow, Body().u16(span.row).u16(span.first).u16(span.end)
                                 .u16(rowHeight(layout, span.row, grid[span.row], widths)).u16(0).u16(0)
                                 .u16(0x0100).u16(XfCell));
        std::vector<qint64> firstCell;
        for (const RowSpan& span : blocks[b]) {
            firstCell.push_back(s.pos());
            const QList<Cell>& row = grid[span.row];
            for (int c = span.first; c < span.end; ++c) {
                if (isBlank(row[c]))
                    continue;
                writeCell(s, span.row, quint16(c), cellFormat(layout, span.row, row[c]), row[c], sst.index);
            }
        }
        const qint64 dbCell = s.pos();
        Body offsets;
        offsets.u32(quint32(dbCell - blockStart));
        qint64 base = blockStart + 20; // the second ROW record
        for (const qint64 at : firstCell) {
            offsets.u16(quint16(at - base));
            base = at;
        }
        s.record(RecDbCell, offsets);
        s.patchU32(indexBody + 16 + 4 * qint64(b), quint32(dbCell));
    }

    s.record(RecWindow2, Body().u16(0x06B6).u16(0).u16(0).u16(0x0040).u16(0).u16(0).u16(0).u32(0));
    s.record(RecEof);
}

[[noreturn]] void tooLarge(const QString& message) { throw DataError(DataError::Kind::Format, message); }

} // namespace

QByteArray workbookStream(const Sheet& sheet)
{
    Layout layout;
    layout.titleRows = int(sheet.title.size());
    layout.captionRow = layout.titleRows > 0 ? layout.titleRows + 1 : 0;
    const qsizetype totalRows =
        layout.captionRow + 1 + sheet.rows.size() + (sheet.totals.isEmpty() ? 0 : 1);
    if (totalRows > MaxRows)
        tooLarge(QStringLiteral("В таблице %1 строк, а лист Excel 97-2003 вмещает не больше %2.")
                     .arg(totalRows).arg(MaxRows));

    QList<QList<Cell>> grid;
    grid.reserve(totalRows);
    for (const QString& line : sheet.title)
        grid.append(QList<Cell>{line});
    if (layout.titleRows > 0)
        grid.append(QList<Cell>{});
    QList<Cell> captions;
    for (const QString& caption : sheet.captions)
        captions.append(caption);
    grid.append(captions);
    grid.append(sheet.rows);
    if (!sheet.totals.isEmpty()) {
        layout.totalsRow = int(grid.size());
        grid.append(sheet.totals);
    }

    int columns = 0;
    SharedStrings sst;
    for (const QList<Cell>& row : grid) {
        columns = std::max(columns, int(row.size()));
        for (const Cell& cell : row) {
            if (const auto* text = std::get_if<QString>(&cell); text && !text->isEmpty()) {
                if (text->size() > MaxTextLength)
                    tooLarge(QStringLiteral("В ячейке %1 знаков, а ячейка Excel 97-2003 вмещает не больше %2.")
                                 .arg(text->size()).arg(MaxTextLength));
                sst.add(*text);
            }
        }
    }
    if (columns > MaxColumns)
        tooLarge(QStringLiteral("В таблице %1 столбцов, а лист Excel 97-2003 вмещает не больше %2.")
                     .arg(columns).arg(MaxColumns));

    Stream s;
    const qint64 sheetPosition = writeGlobals(s, sheetName(sheet.name), sst);
    s.patchU32(sheetPosition, quint32(s.pos()));
    writeSheet(s, grid, columns, sst, layout);
    return s.take();
}

QByteArray workbookBytes(const Sheet& sheet)
{
    return cfb::build({{QStringLiteral("Workbook"), workbookStream(sheet)}});
}

QString writeWorkbook(const QString& path, const Sheet& sheet)
{
    QByteArray bytes;
    try {
        bytes = workbookBytes(sheet);
    } catch (const DataError& e) {
        return e.message();
    }
    return writeFileAtomically(path, bytes);
}

} // namespace limentor::xls
