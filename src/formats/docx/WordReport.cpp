/*
 * Builds a report at the end of the main part's body: text paragraphs, bordered tables, PNG
 * pictures and a page-number footer. Every block enters through appendToBody, which keeps the
 * body's closing section properties last. Pictures and the footer first store a new part and a
 * relationship in the package, and the id that addRelationship returns is written into the XML
 * that refers to the part. Table column widths and row heights are estimated against an A4 page
 * with 2 cm margins, and the tables use a fixed layout so those widths hold.
 */
#include "formats/docx/WordDocument.h"
#include "formats/docx/WordReport.h"

#include <QtEndian>

#include <new>

namespace limentor::docx {

// Blocks go before the body's closing section properties, which stay last.
void WordReport::appendToBody(xmlNode* block)
{
    // Steps back over text and comment nodes to reach the last element; with an empty body last is
    // null and the block is appended.
    xmlNode* last = m_part.body()->last;
    while (last && !isElement(last))
        last = last->prev;
    if (m_part.isW(last, "sectPr"))
        xmlAddPrevSibling(last, block);
    else
        xmlAddChild(m_part.body(), block);
}

xmlNode* WordReport::textParagraph(const QString& text, bool bold, const QString& styleId, bool right, int halfPoints,
                                   bool keepWithNext)
{
    xmlNode* paragraph = m_part.newW("p");
    // Paragraph properties are created only when needed, in the order pStyle, keepNext, jc; a
    // plain left-aligned paragraph gets no pPr.
    if (!styleId.isEmpty() || right || keepWithNext) {
        xmlNode* props = m_part.addW(paragraph, "pPr");
        if (!styleId.isEmpty())
            m_part.setW(m_part.addW(props, "pStyle"), "val", styleId);
        if (keepWithNext)
            m_part.addW(props, "keepNext");
        if (right)
            m_part.setW(m_part.addW(props, "jc"), "val", QStringLiteral("right"));
    }
    const QList<Piece> pieces = splitText(text);
    // A text that splits into no pieces gives a paragraph with no run.
    if (!pieces.isEmpty()) {
        xmlNode* run = m_part.addW(paragraph, "r");
        // Run properties are written before the text; szCs repeats the size for complex-script
        // text.
        if (bold || halfPoints > 0) {
            xmlNode* props = m_part.addW(run, "rPr");
            if (bold)
                m_part.addW(props, "b");
            if (halfPoints > 0) {
                m_part.setW(m_part.addW(props, "sz"), "val", QString::number(halfPoints));
                m_part.setW(m_part.addW(props, "szCs"), "val", QString::number(halfPoints));
            }
        }
        m_part.fillRun(run, nullptr, pieces);
    }
    return paragraph;
}

void WordReport::appendParagraph(const QString& text, const QString& styleId, int headingLevel, bool bold,
                                 bool keepWithNext)
{
    // No style is passed to textParagraph, so the properties are built here; for example heading
    // level 2 without a style gives pStyle Heading2, keepNext and outlineLvl 1.
    xmlNode* paragraph = textParagraph(text, bold);
    // Levels outside 1 to 9, such as 0 or 10, mean no heading.
    const int level = headingLevel >= 1 && headingLevel <= 9 ? headingLevel : 0;
    const QString style = !styleId.isEmpty() ? styleId
                        : level > 0                 ? QStringLiteral("Heading%1").arg(level)
                                                    : QString();
    if (!style.isEmpty() || level > 0 || keepWithNext) {
        xmlNode* props = m_part.newW("pPr");
        // Paragraph properties have to be the paragraph's first child, so they go before the run
        // textParagraph already added.
        if (paragraph->children)
            xmlAddPrevSibling(paragraph->children, props);
        else
            xmlAddChild(paragraph, props);
        if (!style.isEmpty())
            m_part.setW(m_part.addW(props, "pStyle"), "val", style);
        if (level > 0 || keepWithNext)
            m_part.addW(props, "keepNext");
        // The outline level is zero-based: heading level 1 is written as 0.
        if (level > 0)
            m_part.setW(m_part.addW(props, "outlineLvl"), "val", QString::number(level - 1));
    }
    appendToBody(paragraph);
}

namespace {

// The width of the text on an A4 page with 2 cm margins, in twentieths of a point.
constexpr int kTextWidth = 11906 - 2 * 1134;
// Its height, less the footer's room.
constexpr int kTextHeight = 16838 - 2 * 1134 - 600;

// About how tall a cell's text stands at a width, both in twentieths of a
// point: letters half as wide as the font is high, lines a fifth higher.
int estimatedHeight(const QString& text, int width, int halfPoints)
{
    // Without a size the text counts as 22 half points; multiplying by 10 turns half points into
    // twentieths of a point.
    const int size = (halfPoints > 0 ? halfPoints : 22) * 10;
    // Characters per line: the width over half the font height. For example, width 4000 at 22 half
    // points gives 4000 / 110 = 36, so an 80-character text takes 3 lines and 3 × 220 × 6/5 = 792.
    const int perLine = qMax(1, width / qMax(1, size / 2));
    int lines = 0;
    // Each text between line ends takes at least one line, even when empty.
    for (const QString& paragraph : text.split(u'\n'))
        lines += qMax<qsizetype>(1, (paragraph.size() + perLine - 1) / perLine);
    return lines * size * 6 / 5;
}

} // namespace

void WordReport::appendTable(const QStringList& header, const QList<QStringList>& rows, const QList<int>& widths,
                             const TableFormat& format)
{
    // The column count is the widest of header, widths and any row; shorter rows are padded with
    // empty texts through value().
    qsizetype columns = qMax(header.size(), widths.size());
    for (const QStringList& r : rows)
        columns = qMax(columns, r.size());
    // With no columns nothing is appended, not even the paragraph after the table.
    if (columns == 0)
        return;
    if (columns > kMaxRowCells)
        fail(QStringLiteral("В таблице %1 столбцов, а больше %2 быть не может.").arg(columns).arg(kMaxRowCells));
    QList<int> width;
    // A missing or non-positive width takes an equal share of the text width: 9638 over 4 columns
    // gives 2409 each.
    for (qsizetype c = 0; c < columns; ++c)
        width.append(widths.value(c) > 0 ? widths.value(c) : int(kTextWidth / columns));
    // The table's width is the sum of the columns, which can exceed the text width when widths are
    // given.
    int total = 0;
    for (int w : width)
        total += w;

    xmlNode* table = m_part.newW("tbl");
    xmlNode* props = m_part.addW(table, "tblPr");
    xmlNode* tableWidth = m_part.addW(props, "tblW");
    m_part.setW(tableWidth, "w", QString::number(total));
    m_part.setW(tableWidth, "type", QStringLiteral("dxa"));
    xmlNode* borders = m_part.addW(props, "tblBorders");
    for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"}) {
        xmlNode* b = m_part.addW(borders, side);
        m_part.setW(b, "val", QStringLiteral("single"));
        m_part.setW(b, "sz", QStringLiteral("4"));
        m_part.setW(b, "space", QStringLiteral("0"));
        m_part.setW(b, "color", QStringLiteral("000000"));
    }
    m_part.setW(m_part.addW(props, "tblLayout"), "type", QStringLiteral("fixed"));
    xmlNode* grid = m_part.addW(table, "tblGrid");
    for (int w : width)
        m_part.setW(m_part.addW(grid, "gridCol"), "w", QString::number(w));

    int rowIndex = 0;
    auto addRow = [&](const QStringList& texts, bool isHeader, bool bold) {
        xmlNode* row = m_part.addW(table, "tr");
        xmlNode* rowProps = m_part.addW(row, "trPr");
        // The header row is repeated at the top of every page; no row is
        // split over two pages, unless it is too tall to stand on one: a
        // word processor would cut its text at the foot of the page.
        if (isHeader)
            m_part.addW(rowProps, "tblHeader");
        // A row's height is that of its tallest cell, each estimated at the column width less 200;
        // rows under half the text height (6985) may not split over pages.
        int height = 0;
        for (qsizetype c = 0; c < columns; ++c)
            height = qMax(height, estimatedHeight(texts.value(c), width[c] - 200, format.halfPoints));
        if (height < kTextHeight / 2)
            m_part.addW(rowProps, "cantSplit");
        // The header counts as row 0, so keepRowsWithNext 2 puts keepNext on every paragraph of
        // the header and of the first data row.
        const bool keep = rowIndex++ < format.keepRowsWithNext;
        for (qsizetype c = 0; c < columns; ++c) {
            xmlNode* cell = m_part.addW(row, "tc");
            xmlNode* cellProps = m_part.addW(cell, "tcPr");
            xmlNode* cellWidth = m_part.addW(cellProps, "tcW");
            m_part.setW(cellWidth, "w", QString::number(width[c]));
            m_part.setW(cellWidth, "type", QStringLiteral("dxa"));
            // Shading goes only on header cells; the clear pattern lets the fill colour show.
            if (isHeader && !format.headerFill.isEmpty()) {
                xmlNode* shading = m_part.addW(cellProps, "shd");
                m_part.setW(shading, "val", QStringLiteral("clear"));
                m_part.setW(shading, "color", QStringLiteral("auto"));
                m_part.setW(shading, "fill", format.headerFill);
            }
            // Header cells are always bold and never right-aligned; the bold argument marks the
            // totals row.
            xmlAddChild(cell, textParagraph(texts.value(c), isHeader || bold, format.cellStyle,
                                            !isHeader && format.rightAligned.value(c), format.halfPoints, keep));
        }
    };
    // An empty header adds no header row, so no row repeats on the following pages.
    if (!header.isEmpty())
        addRow(header, true, true);
    for (qsizetype i = 0; i < rows.size(); ++i)
        addRow(rows[i], false, format.boldLastRow && i == rows.size() - 1);
    appendToBody(table);
    // A table followed directly by another would be joined with it.
    appendToBody(m_part.newW("p"));
}

int WordReport::nextDrawingId()
{
    // Zero means not yet scanned: the first call takes the largest docPr id anywhere in the part,
    // whatever the namespace, and later calls only count up from it.
    if (m_drawingId == 0) {
        for (xmlNode* n = m_part.root(); n; n = nextNode(n, m_part.root()))
            if (hasLocalName(n, "docPr"))
                m_drawingId = qMax(m_drawingId, attrValue(n, "id").toInt());
    }
    return ++m_drawingId;
}

void WordReport::appendPicture(Package& package, const QByteArray& png, const QString& description,
                                         int maxWidth)
{
    // The size from the header chunk that opens every PNG file.
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    // 24 bytes cover the signature, the first chunk's length and type, and the big-endian width
    // and height at offsets 16 and 20.
    if (png.size() < 24 || !png.startsWith(signature) || png.mid(12, 4) != "IHDR")
        fail(QStringLiteral("картинка не в формате PNG"));
    const auto* bytes = reinterpret_cast<const uchar*>(png.constData());
    const qint64 pixelsWide = qFromBigEndian<quint32>(bytes + 16);
    const qint64 pixelsHigh = qFromBigEndian<quint32>(bytes + 20);
    // Sizes are limited to 0x7FFFFFFF so that multiplying by 9525 stays within qint64.
    if (pixelsWide <= 0 || pixelsHigh <= 0 || pixelsWide > 0x7FFFFFFF || pixelsHigh > 0x7FFFFFFF)
        fail(QStringLiteral("картинка в формате PNG повреждена"));
    // English Metric Units: 9525 to a pixel at 96 dots per inch, 635 to a
    // twentieth of a point.
    const qint64 maxEmu = qint64(maxWidth > 0 ? maxWidth : kTextWidth) * 635;
    qint64 cx = pixelsWide * 9525;
    qint64 cy = pixelsHigh * 9525;
    // Only wider pictures are scaled, keeping their proportions, and never enlarged. For example,
    // 2000 × 1000 pixels with no maxWidth gives cx 19,050,000 over 6,120,130, so cy becomes
    // 3,060,065 and cx 6,120,130.
    if (cx > maxEmu) {
        cy = qMax<qint64>(1, cy * maxEmu / cx);
        cx = maxEmu;
    }

    // A Strict document gets the Strict relationship and DrawingML namespaces so the picture
    // matches the part.
    const bool strict = m_part.isStrict();
    const QString relationships = strict ? QStringLiteral("http://purl.oclc.org/ooxml/officeDocument/relationships")
                                         : QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
    const QString drawing = strict ? QStringLiteral("http://purl.oclc.org/ooxml/drawingml/")
                                   : QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/");
    const QString wordprocessingDrawing = drawing + QStringLiteral("wordprocessingDrawing");

    const QString part = package.freePartName(QStringLiteral("word/media"), QStringLiteral("image"), QStringLiteral(".png"));
    package.setPart(part, png, QStringLiteral("image/png"));
    const QString main = package.mainPart();
    // The target is relative to the main part's folder when the picture lies inside it, so
    // word/document.xml and word/media/x.png give media/x.png; otherwise the target is an absolute
    // name with a leading slash.
    const QString folder = main.left(main.lastIndexOf(u'/') + 1);
    const QString target = part.startsWith(folder) ? part.mid(folder.size()) : u'/' + part;
    const QString id = package.addRelationship(main, relationships + QStringLiteral("/image"), target);

    const int drawingId = nextDrawingId();
    // The name and the description are escaped for attributes; characters XML cannot carry are
    // removed from the description first.
    const QString name = QStringLiteral("Рисунок %1").arg(drawingId);
    // The paragraph is written as text that declares its own namespaces and is then parsed; the
    // last four arguments fill placeholders 8 to 11, so the picture's cNvPr name is the media file
    // name.
    const QString snippet =
        QStringLiteral(
            "<w:p xmlns:w=\"%1\" xmlns:r=\"%2\" xmlns:wp=\"%3\" xmlns:a=\"%4main\" xmlns:pic=\"%4picture\">"
            "<w:r><w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\">"
            "<wp:extent cx=\"%5\" cy=\"%6\"/><wp:docPr id=\"%7\" name=\"%8\" descr=\"%9\"/>"
            "<wp:cNvGraphicFramePr><a:graphicFrameLocks noChangeAspect=\"1\"/></wp:cNvGraphicFramePr>"
            "<a:graphic><a:graphicData uri=\"%4picture\"><pic:pic><pic:nvPicPr>"
            "<pic:cNvPr id=\"0\" name=\"%10\"/><pic:cNvPicPr/></pic:nvPicPr>"
            "<pic:blipFill><a:blip r:embed=\"%11\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>"
            "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"%5\" cy=\"%6\"/></a:xfrm>"
            "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData></a:graphic>"
            "</wp:inline></w:drawing></w:r></w:p>")
            .arg(fromXml(m_part.ns()->href), relationships, wordprocessingDrawing, drawing)
            .arg(cx)
            .arg(cy)
            .arg(drawingId)
            .arg(name.toHtmlEscaped(), xmlText(description).toHtmlEscaped(), part.mid(part.lastIndexOf(u'/') + 1), id);
    QString problem;
    // The snippet goes through the same parse as package parts, and a failure is reported with its
    // detail.
    DocPtr parsed = parse(snippet.toUtf8(), &problem);
    if (!parsed)
        fail(problem);
    xmlNode* copy = nullptr;
    // Copied against the body so that the namespaces the document declares
    // are used, and the others declared where the picture needs them.
    if (xmlDOMWrapCloneNode(nullptr, parsed.get(), xmlDocGetRootElement(parsed.get()), &copy, m_part.doc(), m_part.body(), 1, 0) != 0
        || !copy)
        throw std::bad_alloc();
    // The clone belongs to the main document, so the parsed copy can be freed when this method
    // returns.
    appendToBody(copy);
}

void WordReport::addPageNumbers(Package& package, const QString& text)
{
    const bool strict = m_part.isStrict();
    const QString relationships = strict ? QStringLiteral("http://purl.oclc.org/ooxml/officeDocument/relationships")
                                         : QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
    // A field shows its last computed result until the word processor
    // updates it, which it does for page numbers as it lays the pages out.
    const auto field = [](const char* name) {
        // Five runs: field start, instruction, separator, the cached result 1, field end; the 1
        // shows until the word processor updates the field.
        return QStringLiteral("<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> "
                              "%1 </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>"
                              "<w:r><w:t>1</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>")
            .arg(QLatin1String(name));
    };
    // With the text "Страница " the footer reads, for example, "Страница 3 из 12", centred.
    const QString footer =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:ftr xmlns:w=\"%1\"><w:p><w:pPr>"
                       "<w:jc w:val=\"center\"/></w:pPr><w:r><w:t xml:space=\"preserve\">%2</w:t></w:r>%3"
                       "<w:r><w:t xml:space=\"preserve\"> из </w:t></w:r>%4</w:p></w:ftr>")
            .arg(fromXml(m_part.ns()->href), xmlText(text).toHtmlEscaped(), field("PAGE"), field("NUMPAGES"));
    const QString part = package.freePartName(QStringLiteral("word"), QStringLiteral("footer"), QStringLiteral(".xml"));
    package.setPart(part, footer.toUtf8(),
                    QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml"));
    const QString main = package.mainPart();
    const QString folder = main.left(main.lastIndexOf(u'/') + 1);
    // The footer's relationship target is made relative or absolute by the same rule as for
    // pictures.
    const QString id = package.addRelationship(main, relationships + QStringLiteral("/footer"),
                                               part.startsWith(folder) ? part.mid(folder.size()) : u'/' + part);

    xmlNode* section = m_part.body()->last;
    while (section && !isElement(section))
        section = section->prev;
    // Only the body's last section gets the footer; when the body does not end in section
    // properties, new ones are appended as its last element.
    if (!m_part.isW(section, "sectPr")) {
        section = m_part.newW("sectPr");
        xmlAddChild(m_part.body(), section);
    }
    // An existing declaration of the relationships namespace in scope is reused; otherwise it is
    // declared on the root element with the prefix r.
    xmlNs* r = xmlSearchNsByHref(m_part.doc(), section, X(relationships.toUtf8().constData()));
    if (!r)
        r = xmlNewNs(m_part.root(), X(relationships.toUtf8().constData()), X("r"));
    xmlNode* reference = m_part.newW("footerReference");
    // The default type shows this footer on every page of the section.
    m_part.setW(reference, "type", QStringLiteral("default"));
    xmlSetNsProp(reference, r, X("id"), X(id.toUtf8().constData()));
    // References come first in a section's properties.
    if (section->children)
        xmlAddPrevSibling(section->children, reference);
    else
        xmlAddChild(section, reference);
}

} // namespace limentor::docx

