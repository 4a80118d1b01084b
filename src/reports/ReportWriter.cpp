#include "ReportWriter.h"

#include "ChartPainter.h"

#include "data/AtomicFile.h"
#include "formats/docx/DocxPackage.h"
#include "formats/docx/WordDocument.h"

#include <QBuffer>
#include <QFileInfo>
#include <QHash>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <deque>
#include <future>

namespace limentor::report {

namespace {

constexpr double pt = kUnitsPerPoint;
// A4 portrait with 2 cm margins, the same page for both formats.
constexpr double kPageWidth = 595.276 * pt;
constexpr double kPageHeight = 841.89 * pt;
constexpr double kMargin = 56.69 * pt;
constexpr double kContentWidth = kPageWidth - 2 * kMargin;
constexpr double kFooterHeight = 14 * pt;
constexpr double kContentBottom = kPageHeight - kMargin - kFooterHeight;
constexpr double kContentHeight = kContentBottom - kMargin;
// A heading is not left at the foot of a page without this much after it.
constexpr double kKeepWithHeading = 70 * pt;

const QColor kHeaderFill(232, 236, 241);
const QColor kRuleColour(120, 120, 120);

// The lines a text takes at a width: broken between words, and a word
// wider than the width between its letters, so that nothing runs out of its
// cell or off the page.
QStringList wrapLines(const QFont& font, const QString& text, double width)
{
    QStringList lines;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    for (const QString& paragraph : text.split(u'\n')) {
        if (paragraph.isEmpty()) {
            lines.append(QString());
            continue;
        }
        QTextLayout layout(paragraph, font);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            lines.append(paragraph.mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
    }
    if (lines.isEmpty())
        lines.append(QString());
    return lines;
}

// Wrapped lines, laid out once for both passes of a layout: laying text out
// is most of a long table's time.
class TextLines {
public:
    const QStringList& operator()(const QFont& font, const QString& text, double width)
    {
        const QString key = QString::number(font.pixelSize()) + (font.bold() ? u'b' : u'r')
                            + QString::number(qRound(width)) + u'\x1f' + text;
        if (const auto found = m_lines.constFind(key); found != m_lines.constEnd())
            return *found;
        return *m_lines.insert(key, wrapLines(font, text, width));
    }
    double height(const QFont& font, const QString& text, double width)
    {
        return (*this)(font, text, width).size() * QFontMetricsF(font).lineSpacing();
    }

private:
    QHash<QString, QStringList> m_lines;
};

// Charts that would not fit are cut into parts of whole bars: the first
// part at most firstHeight high, the others at most maxHeight.
QList<Chart> chartParts(const Chart& chart, double width, double maxHeight, double firstHeight = 0)
{
    if (firstHeight <= 0)
        firstHeight = maxHeight;
    if (ChartPainter(chart).heightFor(width) <= firstHeight || chart.categories.size() < 2)
        return {chart};
    QList<Chart> parts;
    qsizetype start = 0;
    while (start < chart.categories.size()) {
        Chart part = chart;
        if (!parts.isEmpty())
            part.title = chart.title + QStringLiteral(" (продолжение)");
        qsizetype count = 1;
        // Grows the part while the next bar still fits.
        while (start + count < chart.categories.size()) {
            Chart bigger = part;
            bigger.categories = chart.categories.mid(start, count + 1);
            bigger.values = chart.values.mid(start, count + 1);
            bigger.valueTexts = chart.valueTexts.mid(start, count + 1);
            if (ChartPainter(bigger).heightFor(width) > (parts.isEmpty() ? firstHeight : maxHeight))
                break;
            ++count;
        }
        part.categories = chart.categories.mid(start, count);
        part.values = chart.values.mid(start, count);
        part.valueTexts = chart.valueTexts.mid(start, count);
        parts.append(part);
        start += count;
    }
    return parts;
}

// A table's columns and rows as they are laid out: each cell's lines.
struct TableGeometry {
    QList<double> widths;
    QFont headerFont = reportFont(8.5, true);
    QFont cellFont = reportFont(8.5);
    QFont totalFont = reportFont(8.5, true);
    double padX = 3 * pt;
    double padY = 2 * pt;
    double lineHeight = 0;
    QList<QStringList> header;      // per column
    QList<QList<QStringList>> rows; // per row, per column
    int lines(const QList<QStringList>& cells) const
    {
        qsizetype n = 1;
        for (const QStringList& c : cells)
            n = std::max(n, c.size());
        return int(n);
    }
    double height(const QList<QStringList>& cells) const { return lines(cells) * lineHeight + 2 * padY; }
    double headerHeight() const { return height(header); }
    double rowsHeight(qsizetype count) const
    {
        double h = 0;
        for (qsizetype i = 0; i < std::min(count, rows.size()); ++i)
            h += height(rows[i]);
        return h;
    }
};

// A table of at most this many rows is never split over two pages.
constexpr qsizetype kKeptTableRows = 10;
// A longer table starts on a page with room for its header and this many rows.
constexpr qsizetype kFirstRowsKept = 3;
// A row taller than this fraction of a page is split where the page ends
// rather than moved whole to the next page.
constexpr double kSplitRowShare = 0.25;
constexpr double kAfterTable = 8 * pt;
constexpr double kAfterChart = 10 * pt;

TableGeometry layOutTable(const Table& t, TextLines& lines)
{
    TableGeometry g;
    const qsizetype columns = std::max(t.header.size(), t.widths.size());
    double total = 0;
    for (qsizetype c = 0; c < columns; ++c)
        total += std::max(1, t.widths.value(c, 10));
    for (qsizetype c = 0; c < columns; ++c)
        g.widths.append(kContentWidth * std::max(1, t.widths.value(c, 10)) / total);
    g.lineHeight = QFontMetricsF(g.cellFont).lineSpacing();
    const auto cells = [&](const QStringList& texts, const QFont& font) {
        QList<QStringList> out;
        for (qsizetype c = 0; c < columns; ++c)
            out.append(lines(font, texts.value(c), g.widths[c] - 2 * g.padX));
        return out;
    };
    g.header = cells(t.header, g.headerFont);
    for (qsizetype i = 0; i < t.rows.size(); ++i)
        g.rows.append(cells(t.rows[i], t.totalRow && i == t.rows.size() - 1 ? g.totalFont : g.cellFont));
    return g;
}

// Each table laid out once for every pass and every look ahead at it.
class TableGeometries {
public:
    explicit TableGeometries(TextLines& lines) : m_lines(lines) {}
    TextLines& lines() { return m_lines; }
    const TableGeometry& operator()(const Table& t)
    {
        if (const auto found = m_geometries.constFind(&t); found != m_geometries.constEnd())
            return *found;
        return *m_geometries.insert(&t, layOutTable(t, m_lines));
    }

private:
    TextLines& m_lines;
    QHash<const Table*, TableGeometry> m_geometries;
};

// The height a table needs on the page it starts on: the whole of a short
// table, the header and first rows of a long one.
double tableStart(const TableGeometry& g)
{
    const double whole = g.headerHeight() + g.rowsHeight(g.rows.size());
    if (g.rows.size() <= kKeptTableRows && whole <= kContentHeight)
        return whole;
    return g.headerHeight() + g.rowsHeight(kFirstRowsKept);
}

// Lays the report out on pages; with a painter it also draws them. A first
// pass without one counts the pages for the footers.
class PageLayout {
public:
    PageLayout(QPainter* painter, QPagedPaintDevice* device, int pageCount, TableGeometries& geometries)
        : m_p(painter), m_device(device), m_pageCount(pageCount), m_lines(geometries.lines()), m_geometries(geometries)
    {
        startPage();
    }

    int pages() const { return m_page; }

    void title(const QString& text, const QStringList& lines)
    {
        block(text, reportFont(16, true), 0, 6 * pt, Qt::AlignHCenter);
        for (const QString& line : lines)
            block(line, reportFont(10), 0, 2 * pt, Qt::AlignLeft);
        m_y += 8 * pt;
    }

    // How tall a piece of text stands, with the room before it.
    double headingHeight(const QString& text, int level)
    {
        return headingBefore(level) + m_lines.height(headingFont(level), text, kContentWidth) + 4 * pt;
    }
    double paragraphHeight(const QString& text)
    {
        return m_lines.height(reportFont(10), text, kContentWidth) + 5 * pt;
    }
    double tableStartHeight(const Table& t) { return tableStart(m_geometries(t)); }
    double chartStartHeight(const Chart& c)
    {
        return std::min(ChartPainter(c).heightFor(kContentWidth), kContentHeight / 3);
    }

    // Starts a new page unless what is to come next together fits on this
    // one (or would not fit on any page anyway).
    void keepTogether(double height)
    {
        if (m_y + height > kContentBottom && m_y > kMargin && height <= kContentHeight)
            newPage();
    }

    void heading(const QString& text, int level)
    {
        const QFont font = headingFont(level);
        const double h = m_lines.height(font, text, kContentWidth);
        if (m_y + headingBefore(level) + h + kKeepWithHeading > kContentBottom && m_y > kMargin)
            newPage();
        block(text, font, m_y > kMargin ? headingBefore(level) : 0, 4 * pt, Qt::AlignLeft);
    }

    void paragraph(const QString& text) { block(text, reportFont(10), 0, 5 * pt, Qt::AlignLeft); }

    void table(const Table& t)
    {
        if (std::max(t.header.size(), t.widths.size()) == 0)
            return;
        const TableGeometry g = m_geometries(t); // shared copies of the lines
        // A short table on one page; a long one with its header and first rows.
        keepTogether(tableStart(g));
        drawRow(t, g, g.header, 0, g.lines(g.header), true, false);
        for (qsizetype i = 0; i < g.rows.size(); ++i) {
            const QList<QStringList>& row = g.rows[i];
            const bool total = t.totalRow && i == g.rows.size() - 1;
            const int lines = g.lines(row);
            const double h = g.height(row);
            if (m_y + h > kContentBottom) {
                const bool fitsAPage = g.headerHeight() + h <= kContentHeight;
                if (fitsAPage && h <= kContentHeight * kSplitRowShare) {
                    continuePage(t, g);
                } else {
                    // Split where the page ends, the header repeated over the
                    // rest: no line is lost below the foot of a page.
                    int from = 0;
                    while (from < lines) {
                        int room = int((kContentBottom - m_y - 2 * g.padY) / g.lineHeight);
                        if (room < 2 && m_y > kMargin + g.headerHeight() + 1) {
                            continuePage(t, g);
                            continue;
                        }
                        room = std::max(room, 1);
                        const int count = std::min(room, lines - from);
                        drawRow(t, g, row, from, count, false, total);
                        from += count;
                        if (from < lines)
                            continuePage(t, g);
                    }
                    continue;
                }
            }
            drawRow(t, g, row, 0, lines, false, total);
        }
        m_y += kAfterTable;
    }

    void chart(const Chart& c)
    {
        // What is left of this page takes the chart's first bars when it
        // has room for a good part of them.
        const double left = kContentBottom - m_y;
        const bool startHere = ChartPainter(c).heightFor(kContentWidth) > left && left > kContentHeight / 3;
        for (const Chart& part : chartParts(c, kContentWidth, kContentHeight, startHere ? left : 0)) {
            const ChartPainter painter(part);
            const double h = painter.heightFor(kContentWidth);
            if (m_y + h > kContentBottom && m_y > kMargin)
                newPage();
            if (m_p)
                painter.paint(*m_p, QRectF(kMargin, m_y, kContentWidth, h));
            m_y += h + kAfterChart;
        }
    }

private:
    static QFont headingFont(int level) { return reportFont(level <= 1 ? 13 : 11, true); }
    static double headingBefore(int level) { return level <= 1 ? 12 * pt : 8 * pt; }

    void continuePage(const Table& t, const TableGeometry& g)
    {
        newPage();
        drawRow(t, g, g.header, 0, g.lines(g.header), true, false);
    }

    // Lines [from, from + count) of each cell of a row.
    void drawRow(const Table& t, const TableGeometry& g, const QList<QStringList>& cells, int from, int count,
                 bool header, bool total)
    {
        const double h = count * g.lineHeight + 2 * g.padY;
        if (m_p) {
            const QFont& font = header ? g.headerFont : total ? g.totalFont : g.cellFont;
            m_p->setFont(font);
            double x = kMargin;
            for (qsizetype c = 0; c < g.widths.size(); ++c) {
                const QRectF cell(x, m_y, g.widths[c], h);
                m_p->setPen(QPen(kRuleColour, 0.5 * pt));
                m_p->setBrush(header ? QBrush(kHeaderFill) : QBrush(Qt::NoBrush));
                m_p->drawRect(cell);
                m_p->setPen(Qt::black);
                const QStringList& lines = cells.value(c);
                const int align = header                     ? Qt::AlignHCenter
                                  : t.numeric.value(c, false) ? Qt::AlignRight
                                                              : Qt::AlignLeft;
                // A header's lines stand in the middle of its height.
                double y = m_y + g.padY;
                if (header)
                    y += (count - std::min<qsizetype>(count, lines.size())) * g.lineHeight / 2;
                for (int l = from; l < from + count && l < lines.size(); ++l) {
                    m_p->drawText(QRectF(x + g.padX, y, g.widths[c] - 2 * g.padX, g.lineHeight),
                                  align | Qt::AlignVCenter | Qt::TextDontClip, lines[l]);
                    y += g.lineHeight;
                }
                x += g.widths[c];
            }
        }
        m_y += h;
    }

    void block(const QString& text, const QFont& font, double before, double after, Qt::Alignment align)
    {
        const QStringList& lines = m_lines(font, text, kContentWidth);
        const double lineHeight = QFontMetricsF(font).lineSpacing();
        m_y += before;
        if (m_y + lines.size() * lineHeight > kContentBottom && m_y > kMargin
            && lines.size() * lineHeight <= kContentHeight)
            newPage();
        for (const QString& line : lines) {
            // A text longer than a page goes on over the next.
            if (m_y + lineHeight > kContentBottom && m_y > kMargin)
                newPage();
            if (m_p) {
                m_p->setFont(font);
                m_p->setPen(Qt::black);
                m_p->drawText(QRectF(kMargin, m_y, kContentWidth, lineHeight),
                              align | Qt::AlignVCenter | Qt::TextDontClip, line);
            }
            m_y += lineHeight;
        }
        m_y += after;
    }

    void newPage()
    {
        if (m_device)
            m_device->newPage();
        startPage();
    }

    void startPage()
    {
        ++m_page;
        m_y = kMargin;
        if (!m_p)
            return;
        m_p->setFont(reportFont(9));
        m_p->setPen(QColor(70, 70, 70));
        const QString text = m_pageCount > 0 ? QStringLiteral("Страница %1 из %2").arg(m_page).arg(m_pageCount)
                                             : QStringLiteral("Страница %1").arg(m_page);
        m_p->drawText(QRectF(kMargin, kPageHeight - kMargin - kFooterHeight + 4 * pt, kContentWidth, kFooterHeight),
                      Qt::AlignHCenter | Qt::AlignBottom, text);
    }

    QPainter* m_p;
    QPagedPaintDevice* m_device;
    int m_pageCount;
    TextLines& m_lines;
    TableGeometries& m_geometries;
    int m_page = 0;
    double m_y = kMargin;
};

bool isText(const Piece& p) { return p.kind == Piece::Kind::Heading || p.kind == Piece::Kind::Paragraph; }

// Which pieces stay on the page of what follows them: every heading, and a
// text that leads (over other headings and texts) to a table or a chart,
// so that a heading and its introduction stand with the first rows. A text
// right under a table or a chart is a note on it and stays with it instead.
QList<bool> keptWithNext(const Document& doc)
{
    const qsizetype n = doc.pieces.size();
    QList<bool> leads(n, false);
    for (qsizetype i = n - 1; i >= 0; --i) {
        if (!isText(doc.pieces[i]) || i + 1 >= n)
            continue;
        const Piece& next = doc.pieces[i + 1];
        leads[i] = isText(next) ? leads[i + 1] : true;
    }
    QList<bool> keep(n, false);
    for (qsizetype i = 0; i < n; ++i) {
        const bool note = i > 0 && !isText(doc.pieces[i - 1]);
        keep[i] = doc.pieces[i].kind == Piece::Kind::Heading
                  || (doc.pieces[i].kind == Piece::Kind::Paragraph && leads[i] && !note);
    }
    return keep;
}

void layOut(const Document& doc, PageLayout& layout)
{
    layout.title(doc.title, doc.titleLines);
    const QList<bool> keep = keptWithNext(doc);
    for (qsizetype i = 0; i < doc.pieces.size(); ++i) {
        const Piece& piece = doc.pieces[i];
        // The texts before a table or a chart go to the next page with its
        // start when they would stand alone at the foot of this one.
        if (isText(piece) && keep[i] && (i == 0 || !isText(doc.pieces[i - 1]) || !keep[i - 1])) {
            double height = 0;
            qsizetype j = i;
            for (; j < doc.pieces.size() && isText(doc.pieces[j]) && keep[j]; ++j)
                height += doc.pieces[j].kind == Piece::Kind::Heading
                              ? layout.headingHeight(doc.pieces[j].text, doc.pieces[j].level)
                              : layout.paragraphHeight(doc.pieces[j].text);
            if (j < doc.pieces.size()) {
                const Piece& next = doc.pieces[j];
                if (next.kind == Piece::Kind::Table)
                    height += layout.tableStartHeight(next.table);
                else if (next.kind == Piece::Kind::Chart)
                    height += layout.chartStartHeight(next.chart);
                else
                    height += layout.paragraphHeight(next.text);
            }
            layout.keepTogether(height);
        }
        switch (piece.kind) {
        case Piece::Kind::Heading: layout.heading(piece.text, piece.level); break;
        case Piece::Kind::Paragraph: layout.paragraph(piece.text); break;
        case Piece::Kind::Table: layout.table(piece.table); break;
        case Piece::Kind::Chart: layout.chart(piece.chart); break;
        }
    }
}

// Twentieths of a point across the text of the .docx page (2 cm margins).
constexpr int kDocxTextWidth = 11906 - 2 * 1134;

} // namespace

std::optional<Format> formatOf(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"docx")
        return Format::Docx;
    if (suffix == u"pdf")
        return Format::Pdf;
    return std::nullopt;
}

void paintReport(const Document& doc, QPagedPaintDevice& device)
{
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    TextLines lines;
    TableGeometries geometries(lines);
    PageLayout counting(nullptr, nullptr, 0, geometries);
    layOut(doc, counting);

    QPainter painter(&device);
    // Tenths of a point from the page's corner.
    const double scale = device.logicalDpiX() / 72.0 / pt;
    painter.scale(scale, device.logicalDpiY() / 72.0 / pt);
    PageLayout drawing(&painter, &device, counting.pages(), geometries);
    layOut(doc, drawing);
    painter.end();
}

QByteArray pdfBytes(const Document& doc)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(1200);
        writer.setTitle(doc.title);
        writer.setCreator(QStringLiteral("Лиментор"));
        paintReport(doc, writer);
    }
    buffer.close();
    return bytes;
}

QByteArray docxBytes(const Document& doc)
{
    docx::Package package = docx::Package::blank();
    docx::WordDocument word(package.part(package.mainPart(), docx::kMaxMainPartBytes));
    // The pictures of the charts are drawn meanwhile, each on a thread of
    // its own: large pictures take their time to draw and to pack.
    std::deque<std::future<QByteArray>> pictures;
    for (const Piece& piece : doc.pieces) {
        if (piece.kind != Piece::Kind::Chart)
            continue;
        for (const Chart& part : chartParts(piece.chart, kContentWidth, kContentHeight)) {
            pictures.push_back(std::async(std::launch::async, [part] {
                const QImage image = ChartPainter(part).picture(kContentWidth / pt, kPictureDpi);
                QByteArray png;
                QBuffer buffer(&png);
                buffer.open(QIODevice::WriteOnly);
                // Quick compression: the flat colours of a chart pack well at any level.
                image.save(&buffer, "PNG", 80);
                return png;
            }));
        }
    }
    word.appendParagraph(doc.title, {.styleId = QStringLiteral("Title")});
    for (const QString& line : doc.titleLines)
        word.appendParagraph(line);
    const QList<bool> keep = keptWithNext(doc);
    for (qsizetype i = 0; i < doc.pieces.size(); ++i) {
        const Piece& piece = doc.pieces[i];
        switch (piece.kind) {
        case Piece::Kind::Heading:
            word.appendParagraph(piece.text, {.headingLevel = piece.level});
            break;
        case Piece::Kind::Paragraph:
            word.appendParagraph(piece.text, {.keepWithNext = keep[i]});
            break;
        case Piece::Kind::Table: {
            const Table& t = piece.table;
            int total = 0;
            for (int w : t.widths)
                total += std::max(1, w);
            QList<int> widths;
            for (int w : t.widths)
                widths.append(total > 0 ? kDocxTextWidth * std::max(1, w) / total : 0);
            word.appendTable(t.header, t.rows, widths,
                             {.cellStyle = QStringLiteral("TableText"),
                              .rightAligned = t.numeric,
                              .halfPoints = 18,
                              .headerFill = QStringLiteral("E8ECF1"),
                              .boldLastRow = t.totalRow,
                              // A short table on one page, a long one starting
                              // with its header and first rows.
                              .keepRowsWithNext = int(t.rows.size() <= kKeptTableRows ? t.rows.size()
                                                                                       : kFirstRowsKept)});
            break;
        }
        case Piece::Kind::Chart:
            for (const Chart& part : chartParts(piece.chart, kContentWidth, kContentHeight)) {
                word.appendPicture(package, pictures.front().get(), part.title);
                pictures.pop_front();
            }
            break;
        }
    }
    word.addPageNumbers(package, QStringLiteral("Страница "));
    package.setPart(package.mainPart(), word.toXml());
    return package.save();
}

QString writeReport(const Document& doc, const QString& path)
{
    const std::optional<Format> format = formatOf(path);
    if (!format)
        return QStringLiteral("Отчёт сохраняется в файл .docx или .pdf");
    QByteArray bytes;
    try {
        bytes = *format == Format::Pdf ? pdfBytes(doc) : docxBytes(doc);
    } catch (const docx::Error& e) {
        return e.message;
    }
    return writeFileAtomically(path, bytes);
}

} // namespace limentor::report
