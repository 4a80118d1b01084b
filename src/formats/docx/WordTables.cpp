#include "formats/docx/WordTables.h"

namespace limentor::docx {

// Rows of a table and cells of a row may sit inside content controls or
// custom XML elements; they count as the word processor shows them.
template <typename F> void WordTables::forEachThrough(xmlNode* parent, const char* local, F&& f) const
{
    for (xmlNode* c = parent->children; c; c = c->next) {
        if (m_part.isW(c, local)) {
            f(c);
        } else if (m_part.isW(c, "sdt")) {
            if (xmlNode* content = m_part.childW(c, "sdtContent"))
                forEachThrough(content, local, f);
        } else if (m_part.isW(c, "customXml")) {
            forEachThrough(c, local, f);
        }
    }
}

xmlNode* WordTables::firstTable(xmlNode* container) const
{
    for (xmlNode* c = container->children; c; c = c->next) {
        xmlNode* found = nullptr;
        if (m_part.isW(c, "tbl"))
            found = c;
        else if (m_part.isW(c, "sdt"))
            found = m_part.childW(c, "sdtContent") ? firstTable(m_part.childW(c, "sdtContent")) : nullptr;
        else if (m_part.isW(c, "customXml"))
            found = firstTable(c);
        if (found)
            return found;
    }
    return nullptr;
}

QList<xmlNode*> WordTables::rowsOf(xmlNode* table) const
{
    QList<xmlNode*> rows;
    forEachThrough(table, "tr", [&](xmlNode* r) { rows.append(r); });
    return rows;
}

QList<xmlNode*> WordTables::allCellsOf(xmlNode* row) const
{
    QList<xmlNode*> cells;
    forEachThrough(row, "tc", [&](xmlNode* c) { cells.append(c); });
    return cells;
}

// The older horizontal merge: a continuing cell is part of the cell before it.
bool WordTables::continuesHorizontally(const xmlNode* cell) const
{
    const xmlNode* merge = m_part.childW(m_part.childW(cell, "tcPr"), "hMerge");
    return merge && attrValue(merge, "val") != QLatin1String("restart");
}

bool WordTables::continuesVertically(const xmlNode* cell) const
{
    const xmlNode* merge = m_part.childW(m_part.childW(cell, "tcPr"), "vMerge");
    return merge && attrValue(merge, "val") != QLatin1String("restart");
}

// The cells of a row as the word processor numbers them.
QList<xmlNode*> WordTables::cellsOf(xmlNode* row) const
{
    QList<xmlNode*> cells;
    for (xmlNode* c : allCellsOf(row))
        if (cells.isEmpty() || !continuesHorizontally(c))
            cells.append(c);
    return cells;
}

// The cell holding the start of a bookmark. A marker placed between cells or
// rows (as some producers write whole-cell bookmarks) belongs to the next cell.
xmlNode* WordTables::cellOfMarker(xmlNode* marker) const
{
    if (xmlNode* cell = m_part.ancestorW(marker, "tc"))
        return cell;
    xmlNode* table = m_part.ancestorW(marker, "tbl");
    if (!table)
        return nullptr;
    for (xmlNode* n = nextNode(marker, table); n; n = nextNode(n, table))
        if (m_part.isW(n, "tc"))
            return m_part.ancestorW(n, "tbl") == table ? n : nullptr;
    return nullptr;
}

// The last paragraph at the block level of a cell (not inside a nested table).
xmlNode* WordTables::lastParagraph(xmlNode* container) const
{
    for (xmlNode* c = container->last; c; c = c->prev) {
        if (m_part.isW(c, "p"))
            return c;
        xmlNode* inner = nullptr;
        if (m_part.isW(c, "sdt") && m_part.childW(c, "sdtContent"))
            inner = lastParagraph(m_part.childW(c, "sdtContent"));
        else if (m_part.isW(c, "customXml"))
            inner = lastParagraph(c);
        if (inner)
            return inner;
    }
    return nullptr;
}

// A new row after `after`, shaped like `model`: the same cells with the same
// properties and paragraph formatting, no text, no vertical merges, no ids.
xmlNode* WordTables::addRowLike(xmlNode* after, xmlNode* model)
{
    xmlNode* row = m_part.newW("tr");
    xmlAddNextSibling(after, row);
    m_part.cloneInto(row, m_part.childW(model, "tblPrEx"), {"tblPrExChange"});
    m_part.cloneInto(row, m_part.childW(model, "trPr"), {"ins", "del", "trPrChange"});
    for (xmlNode* modelCell : allCellsOf(model)) {
        xmlNode* cell = xmlAddChild(row, m_part.newW("tc"));
        m_part.cloneInto(cell, m_part.childW(modelCell, "tcPr"), {"vMerge", "tcPrChange", "cellIns", "cellDel", "cellMerge"});
        xmlNode* paragraph = xmlAddChild(cell, m_part.newW("p"));
        if (xmlNode* modelParagraph = lastParagraph(modelCell)) {
            if (xmlNode* props = m_part.cloneInto(paragraph, m_part.childW(modelParagraph, "pPr"), {"pPrChange", "sectPr"})) {
                if (xmlNode* mark = m_part.childW(props, "rPr"))
                    m_part.dropChildren(mark, {"rPrChange", "ins", "del", "moveFrom", "moveTo"});
            }
        }
    }
    return row;
}

void WordTables::appendToCell(xmlNode* cell, const QString& text)
{
    const QList<Piece> pieces = splitText(text);
    if (pieces.isEmpty())
        return;
    xmlNode* paragraph = lastParagraph(cell);
    if (!paragraph)
        paragraph = xmlAddChild(cell, m_part.newW("p"));
    xmlNode* props = m_bookmarks.lastRunProps(paragraph, nullptr);
    xmlNode* run = xmlAddChild(paragraph, m_part.newW("r"));
    m_part.fillRun(run, props, pieces);
}

void WordTables::fillTable(const QString& bookmark, const QList<QStringList>& records, int columns)
{
    xmlNode* start = m_bookmarks.findBookmarkStart(bookmark);
    if (!start)
        fail(QStringLiteral("В шаблоне печати нет закладки %1, которая отмечает первую ячейку плана в таблице.")
                 .arg(bookmark));
    xmlNode* table = firstTable(m_part.body());
    if (!table)
        fail(QStringLiteral("В шаблоне печати нет таблицы для плана."));
    xmlNode* cell = cellOfMarker(start);
    xmlNode* row = cell ? m_part.ancestorW(cell, "tr") : nullptr;
    QList<xmlNode*> rows = rowsOf(table);
    const QList<xmlNode*> all = row ? allCellsOf(row) : QList<xmlNode*>();
    if (!cell || m_part.ancestorW(cell, "tbl") != table || !rows.contains(row) || !all.contains(cell))
        fail(QStringLiteral("Закладка %1 в шаблоне печати стоит вне первой таблицы документа, "
                            "а она должна отмечать ячейку этой таблицы.")
                 .arg(bookmark));
    const int r0 = int(rows.indexOf(row)) + 1;
    int c0 = 0;
    for (xmlNode* c : all) {
        if (c0 == 0 || !continuesHorizontally(c))
            ++c0;
        if (c == cell)
            break;
    }
    // The last row is copied for every record: a row of a few kilobytes
    // holding hundreds of thousands of empty cells would fill the memory.
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const qsizetype count = allCellsOf(rows[r]).size();
        if (count > kMaxRowCells)
            fail(QStringLiteral("В строке %1 таблицы шаблона печати число ячеек — %2, а в строке таблицы плана их "
                                "может быть не больше %3. Исправьте таблицу в шаблоне.")
                     .arg(r + 1)
                     .arg(count)
                     .arg(kMaxRowCells));
    }
    if (records.isEmpty())
        return;

    // Everything is checked before the first change.
    const int originalRows = int(rows.size());
    xmlNode* lastRow = rows.last();
    const int lastRowCells = int(cellsOf(lastRow).size());
    const int lastColumn = c0 + columns - 1;
    for (int i = 0; i < records.size(); ++i) {
        const int r = r0 + i;
        const QList<xmlNode*> cells = r <= originalRows ? cellsOf(rows[r - 1]) : QList<xmlNode*>();
        const int count = r <= originalRows ? int(cells.size()) : lastRowCells;
        if (count < lastColumn)
            fail(QStringLiteral("В строке %1 таблицы шаблона печати число ячеек — %2, а план занимает столбцы с %3 по %4.")
                     .arg(r)
                     .arg(count)
                     .arg(c0)
                     .arg(lastColumn));
        for (int c = c0; c <= lastColumn && r <= originalRows; ++c)
            if (continuesVertically(cells[c - 1]))
                fail(QStringLiteral("Ячейка в строке %1, столбце %2 таблицы шаблона печати объединена с ячейкой "
                                    "над ней, и текст плана в неё не записать.")
                         .arg(r)
                         .arg(c));
    }

    xmlNode* after = lastRow;
    for (int i = 1; i < records.size(); ++i) {
        after = addRowLike(after, lastRow);
        if (i == 1) {
            // The rows to come are copies of this one: they must leave the
            // document within the size of a part that is read.
            const qint64 rowBytes = serializedSize(after);
            if (m_part.sourceSize() + rowBytes * (records.size() - 1) > kMaxMainPartBytes) {
                freeNode(after);
                fail(QStringLiteral("Последняя строка таблицы в шаблоне печати слишком велика (%1 КБ): строки плана "
                                    "заняли бы больше %2 МБ. Исправьте таблицу в шаблоне.")
                         .arg(rowBytes / 1024)
                         .arg(kMaxMainPartBytes / (1024 * 1024)));
            }
        }
        rows.append(after);
    }
    for (int i = 0; i < records.size(); ++i) {
        const QList<xmlNode*> cells = cellsOf(rows[r0 + i - 1]);
        for (int j = 0; j < columns; ++j)
            appendToCell(cells[c0 - 1 + j], records[i].value(j));
    }
}

} // namespace limentor::docx
