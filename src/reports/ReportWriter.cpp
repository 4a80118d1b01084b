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

double textHeight(const QFont& font, const QString& text, double width)
{
    const QFontMetricsF fm(font);
    return std::max(fm.lineSpacing(),
                    fm.boundingRect(QRectF(0, 0, width, 1e8), Qt::TextWordWrap, text).height());
}

// Text heights, measured once for both passes of a layout: laying text out
// is most of a long table's time.
class TextHeights {
public:
    double operator()(const QFont& font, const QString& text, double width)
    {
        const QString key = QString::number(font.pixelSize()) + (font.bold() ? u'b' : u'r')
                            + QString::number(qRound(width)) + u'\x1f' + text;
        if (const auto found = m_heights.constFind(key); found != m_heights.constEnd())
            return *found;
        const double h = textHeight(font, text, width);
        m_heights.insert(key, h);
        return h;
    }

private:
    QHash<QString, double> m_heights;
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

// Lays the report out on pages; with a painter it also draws them. A first
// pass without one counts the pages for the footers.
class PageLayout {
public:
    PageLayout(QPainter* painter, QPagedPaintDevice* device, int pageCount, TextHeights& heights)
        : m_p(painter), m_device(device), m_pageCount(pageCount), m_heights(heights)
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

    void heading(const QString& text, int level)
    {
        const QFont font = reportFont(level <= 1 ? 13 : 11, true);
        const double before = level <= 1 ? 12 * pt : 8 * pt;
        const double h = m_heights(font, text, kContentWidth);
        if (m_y + before + h + kKeepWithHeading > kContentBottom && m_y > kMargin)
            newPage();
        block(text, font, m_y > kMargin ? before : 0, 4 * pt, Qt::AlignLeft);
    }

    void paragraph(const QString& text) { block(text, reportFont(10), 0, 5 * pt, Qt::AlignLeft); }

    void table(const Table& t)
    {
        const qsizetype columns = std::max(t.header.size(), t.widths.size());
        if (columns == 0)
            return;
        double total = 0;
        for (qsizetype c = 0; c < columns; ++c)
            total += std::max(1, t.widths.value(c, 10));
        QList<double> widths;
        for (qsizetype c = 0; c < columns; ++c)
            widths.append(kContentWidth * std::max(1, t.widths.value(c, 10)) / total);
        const QFont headerFont = reportFont(8.5, true);
        const QFont cellFont = reportFont(8.5);
        const double padX = 3 * pt, padY = 2 * pt;
        const auto rowHeight = [&](const QStringList& cells, const QFont& font) {
            double h = 0;
            for (qsizetype c = 0; c < columns; ++c)
                h = std::max(h, m_heights(font, cells.value(c), widths[c] - 2 * padX));
            return h + 2 * padY;
        };
        const double headerHeight = rowHeight(t.header, headerFont);
        const QFont totalFont = reportFont(8.5, true);
        const auto drawRow = [&](const QStringList& cells, const QFont& font, double h, bool header) {
            if (m_p) {
                double x = kMargin;
                m_p->setFont(font);
                for (qsizetype c = 0; c < columns; ++c) {
                    const QRectF cell(x, m_y, widths[c], h);
                    m_p->setPen(QPen(kRuleColour, 0.5 * pt));
                    m_p->setBrush(header ? QBrush(kHeaderFill) : QBrush(Qt::NoBrush));
                    m_p->drawRect(cell);
                    m_p->setPen(Qt::black);
                    const int align = header                     ? Qt::AlignHCenter | Qt::AlignVCenter
                                      : t.numeric.value(c, false) ? Qt::AlignRight | Qt::AlignTop
                                                                  : Qt::AlignLeft | Qt::AlignTop;
                    m_p->drawText(cell.adjusted(padX, padY, -padX, -padY), align | Qt::TextWordWrap, cells.value(c));
                    x += widths[c];
                }
            }
            m_y += h;
        };
        // The header and the first rows go together.
        double first = 0;
        for (qsizetype i = 0; i < std::min<qsizetype>(3, t.rows.size()); ++i)
            first += rowHeight(t.rows[i], cellFont);
        if (m_y + headerHeight + first > kContentBottom && m_y > kMargin)
            newPage();
        drawRow(t.header, headerFont, headerHeight, true);
        for (qsizetype i = 0; i < t.rows.size(); ++i) {
            const QFont& font = t.totalRow && i == t.rows.size() - 1 ? totalFont : cellFont;
            const double h = rowHeight(t.rows[i], font);
            if (m_y + h > kContentBottom) {
                newPage();
                drawRow(t.header, headerFont, headerHeight, true);
            }
            drawRow(t.rows[i], font, h, false);
        }
        m_y += 8 * pt;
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
            m_y += h + 10 * pt;
        }
    }

private:
    void block(const QString& text, const QFont& font, double before, double after, Qt::Alignment align)
    {
        const double h = m_heights(font, text, kContentWidth);
        m_y += before;
        if (m_y + h > kContentBottom && m_y > kMargin)
            newPage();
        if (m_p) {
            m_p->setFont(font);
            m_p->setPen(Qt::black);
            m_p->drawText(QRectF(kMargin, m_y, kContentWidth, h), align | Qt::AlignTop | Qt::TextWordWrap, text);
        }
        m_y += h + after;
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
    TextHeights& m_heights;
    int m_page = 0;
    double m_y = kMargin;
};

void layOut(const Document& doc, PageLayout& layout)
{
    layout.title(doc.title, doc.titleLines);
    for (const Piece& piece : doc.pieces) {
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
    TextHeights heights;
    PageLayout counting(nullptr, nullptr, 0, heights);
    layOut(doc, counting);

    QPainter painter(&device);
    // Tenths of a point from the page's corner.
    const double scale = device.logicalDpiX() / 72.0 / pt;
    painter.scale(scale, device.logicalDpiY() / 72.0 / pt);
    PageLayout drawing(&painter, &device, counting.pages(), heights);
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
    for (const Piece& piece : doc.pieces) {
        switch (piece.kind) {
        case Piece::Kind::Heading:
            word.appendParagraph(piece.text, {.headingLevel = piece.level});
            break;
        case Piece::Kind::Paragraph:
            word.appendParagraph(piece.text);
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
                              .boldLastRow = t.totalRow});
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
