#include "formats/WordDocument.h"

#include "formats/DocxPackage.h"
#include "formats/DocxXml.h"

#include <QtEndian>

#include <new>
#include <optional>

namespace limentor::docx {

using namespace xml;

namespace {

const char kWordNs[] = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const char kWordNsStrict[] = "http://purl.oclc.org/ooxml/wordprocessingml/main";
const char kCompatibilityNs[] = "http://schemas.openxmlformats.org/markup-compatibility/2006";

[[noreturn]] void fail(const QString& message) { throw Error{message}; }

// One piece of a written text: a text, a tab or a line break.
struct Piece {
    enum class Kind { Text, Tab, Break } kind;
    QString text;
};

// Splits a text into what a run can carry. Characters that XML 1.0 cannot
// hold are dropped (a file with them would not open anywhere).
QList<Piece> splitText(const QString& text)
{
    QList<Piece> pieces;
    QString current;
    auto flush = [&] {
        if (!current.isEmpty())
            pieces.append({Piece::Kind::Text, current});
        current.clear();
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            current.append(text.at(i));
            current.append(text.at(i + 1));
            ++i;
        } else if (QChar::isSurrogate(c) || c == 0xFFFE || c == 0xFFFF) {
            continue;
        } else if (c == u'\t') {
            flush();
            pieces.append({Piece::Kind::Tab, {}});
        } else if (c == u'\r' || c == u'\n' || c == 0x0B || c == 0x0C) {
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            flush();
            pieces.append({Piece::Kind::Break, {}});
        } else if (c < 0x20) {
            continue;
        } else {
            current.append(text.at(i));
        }
    }
    flush();
    return pieces;
}

// The text without the characters XML cannot carry, for an attribute.
QString xmlText(const QString& text)
{
    QString clean;
    for (const Piece& piece : splitText(text))
        clean += piece.kind == Piece::Kind::Text ? piece.text : QStringLiteral(" ");
    return clean;
}

} // namespace

class WordDocument::Editor {
public:
    Editor(const QByteArray& bytes, const QString& partName) : m_sourceSize(bytes.size())
    {
        QString problem;
        m_owned = parse(bytes, &problem);
        if (!m_owned)
            fail(QStringLiteral("часть %1 повреждена: %2").arg(partName, problem));
        m_doc = m_owned.get();
        m_root = xmlDocGetRootElement(m_doc);
        if (!hasLocalName(m_root, "document") || !m_root->ns)
            fail(QStringLiteral("основная часть не является документом Word"));
        m_ns = m_root->ns;
        if (!xmlStrEqual(m_ns->href, X(kWordNs)) && !xmlStrEqual(m_ns->href, X(kWordNsStrict)))
            fail(QStringLiteral("основная часть не является документом Word"));
        for (xmlNode* c = m_root->children; c && !m_body; c = c->next)
            if (isW(c, "body"))
                m_body = c;
        if (!m_body)
            fail(QStringLiteral("в документе нет тела (w:body)"));
    }

    void fillBookmark(const QString& name, const QString& text);
    void fillTable(const QString& bookmark, const QList<QStringList>& records, int columns);

    void appendParagraph(const QString& text, const ParagraphFormat& format);
    void appendTable(const QStringList& header, const QList<QStringList>& rows, const QList<int>& widths);
    void appendPicture(Package& package, const QByteArray& png, const QString& description, int maxWidth);

    QByteArray toXml() const { return serialize(m_doc); }

private:
    bool isW(const xmlNode* n, const char* local) const
    {
        return hasLocalName(n, local) && n->ns && xmlStrEqual(n->ns->href, m_ns->href);
    }
    bool isFallback(const xmlNode* n) const
    {
        return hasLocalName(n, "Fallback") && n->ns && xmlStrEqual(n->ns->href, X(kCompatibilityNs));
    }
    // Document order over the body, leaving out the fallback copies of
    // alternate content (the word processor shows the chosen copy).
    xmlNode* step(xmlNode* n) const { return isFallback(n) ? nextSkip(n, m_body) : nextNode(n, m_body); }

    xmlNode* newW(const char* local) { return xmlNewDocNode(m_doc, m_ns, X(local), nullptr); }
    xmlNode* childW(const xmlNode* parent, const char* local) const
    {
        for (xmlNode* c = parent ? parent->children : nullptr; c; c = c->next)
            if (isW(c, local))
                return c;
        return nullptr;
    }
    // The paragraph holding an inline node; null for a node between paragraphs.
    xmlNode* paragraphOf(xmlNode* n) const
    {
        for (xmlNode* p = n ? n->parent : nullptr; p && p != m_body; p = p->parent) {
            if (isW(p, "p"))
                return p;
            if (isW(p, "tc") || isW(p, "tr") || isW(p, "tbl") || isW(p, "txbxContent"))
                return nullptr;
        }
        return nullptr;
    }
    xmlNode* ancestorW(xmlNode* n, const char* local) const
    {
        for (xmlNode* p = n ? n->parent : nullptr; p && p != m_body; p = p->parent)
            if (isW(p, local))
                return p;
        return nullptr;
    }
    // Copies properties (rPr, pPr, tcPr...) as the last child of parent,
    // without the listed children.
    xmlNode* cloneInto(xmlNode* parent, const xmlNode* source, std::initializer_list<const char*> dropped);
    void dropChildren(xmlNode* n, std::initializer_list<const char*> names);

    bool isRemovableContent(const xmlNode* n) const;
    void removeRange(xmlNode* first, const xmlNode* to, const xmlNode* limit);
    bool insideRemovedText(const xmlNode* n) const;

    xmlNode* findBookmarkStart(const QString& name) const;
    xmlNode* findBookmarkEnd(xmlNode* start, const QString& id) const;
    std::optional<xmlNode*> firstRunProps(xmlNode* from, const xmlNode* to) const;
    xmlNode* lastRunProps(xmlNode* paragraph, const xmlNode* before) const;
    xmlNode* markProps(xmlNode* paragraph) const { return childW(childW(paragraph, "pPr"), "rPr"); }
    void fillRun(xmlNode* run, const xmlNode* props, const QList<Piece>& pieces);
    void liftOutOfRun(xmlNode* marker, bool isStart);
    int largestBookmarkId() const;

    template <typename F> void forEachThrough(xmlNode* parent, const char* local, F&& f) const;
    xmlNode* firstTable(xmlNode* container) const;
    QList<xmlNode*> rowsOf(xmlNode* table) const;
    QList<xmlNode*> allCellsOf(xmlNode* row) const;
    bool continuesHorizontally(const xmlNode* cell) const;
    bool continuesVertically(const xmlNode* cell) const;
    QList<xmlNode*> cellsOf(xmlNode* row) const;
    xmlNode* cellOfMarker(xmlNode* marker) const;
    xmlNode* lastParagraph(xmlNode* container) const;
    xmlNode* addRowLike(xmlNode* after, xmlNode* model);
    void appendToCell(xmlNode* cell, const QString& text);

    // Report pieces.
    bool isStrict() const { return xmlStrEqual(m_ns->href, X(kWordNsStrict)); }
    xmlNode* addW(xmlNode* parent, const char* local) { return xmlAddChild(parent, newW(local)); }
    void setW(xmlNode* n, const char* attr, const QString& value)
    {
        xmlSetNsProp(n, m_ns, X(attr), X(value.toUtf8().constData()));
    }
    void appendToBody(xmlNode* block);
    xmlNode* textParagraph(const QString& text, bool bold);
    int nextDrawingId();

    DocPtr m_owned;
    qsizetype m_sourceSize = 0;
    int m_drawingId = 0; // the last id given to a drawing, once looked up
    xmlDoc* m_doc = nullptr;
    xmlNode* m_root = nullptr;
    xmlNode* m_body = nullptr;
    xmlNs* m_ns = nullptr;
};

xmlNode* WordDocument::Editor::cloneInto(xmlNode* parent, const xmlNode* source, std::initializer_list<const char*> dropped)
{
    if (!source)
        return nullptr;
    // Cloned against its new parent so that namespaces resolve to the ones
    // already declared there instead of being declared again.
    xmlNode* clone = nullptr;
    if (xmlDOMWrapCloneNode(nullptr, m_doc, const_cast<xmlNode*>(source), &clone, m_doc, parent, 1, 0) != 0 || !clone)
        throw std::bad_alloc();
    xmlAddChild(parent, clone);
    dropChildren(clone, dropped);
    return clone;
}

void WordDocument::Editor::dropChildren(xmlNode* n, std::initializer_list<const char*> names)
{
    for (xmlNode* c = n->children; c;) {
        xmlNode* next = c->next;
        for (const char* name : names) {
            if (isW(c, name)) {
                freeNode(c);
                break;
            }
        }
        c = next;
    }
}

// Properties and range markers (other bookmarks, comments, permissions) stay
// when a range is cleared; everything else is content.
bool WordDocument::Editor::isRemovableContent(const xmlNode* n) const
{
    if (!isElement(n))
        return true;
    if (!n->ns || !xmlStrEqual(n->ns->href, m_ns->href))
        return true;
    const QByteArray name(reinterpret_cast<const char*>(n->name));
    if (name.endsWith("Pr"))
        return false;
    return !(name == "bookmarkStart" || name == "bookmarkEnd" || name == "permStart" || name == "permEnd"
             || name.endsWith("RangeStart") || name.endsWith("RangeEnd"));
}

// Removes, in document order from `first` up to `to` (or to the end of limit),
// every node that does not contain `to`; containers of `to` are entered.
void WordDocument::Editor::removeRange(xmlNode* first, const xmlNode* to, const xmlNode* limit)
{
    xmlNode* n = first;
    while (n && n != to) {
        if (to && isAncestor(n, to)) {
            n = n->children;
            continue;
        }
        xmlNode* next = nextSkip(n, limit);
        if (isRemovableContent(n))
            freeNode(n);
        n = next;
    }
}

bool WordDocument::Editor::insideRemovedText(const xmlNode* n) const
{
    for (const xmlNode* p = n->parent; p && p != m_body; p = p->parent)
        if (isW(p, "del") || isW(p, "moveFrom") || isFallback(p))
            return true;
    return false;
}

xmlNode* WordDocument::Editor::findBookmarkStart(const QString& name) const
{
    for (xmlNode* n = m_body; n; n = step(n))
        if (isW(n, "bookmarkStart") && attrValue(n, "name").compare(name, Qt::CaseInsensitive) == 0)
            return n;
    return nullptr;
}

xmlNode* WordDocument::Editor::findBookmarkEnd(xmlNode* start, const QString& id) const
{
    if (id.isEmpty())
        return nullptr;
    for (xmlNode* n = step(start); n; n = step(n))
        if (isW(n, "bookmarkEnd") && attrValue(n, "id") == id)
            return n;
    return nullptr;
}

int WordDocument::Editor::largestBookmarkId() const
{
    int largest = 0;
    for (xmlNode* n = m_body; n; n = nextNode(n, m_body))
        if (isW(n, "bookmarkStart"))
            largest = qMax(largest, attrValue(n, "id").toInt());
    return largest;
}

// Formatting of the first run between two nodes, if there is one (a run
// without properties gives a null pointer).
std::optional<xmlNode*> WordDocument::Editor::firstRunProps(xmlNode* from, const xmlNode* to) const
{
    if (!to)
        return std::nullopt;
    for (xmlNode* n = step(from); n && n != to; n = step(n))
        if (isW(n, "r") && !insideRemovedText(n))
            return childW(n, "rPr");
    return std::nullopt;
}

// Formatting of the last run of a paragraph before a node (or overall),
// otherwise that of the paragraph mark.
xmlNode* WordDocument::Editor::lastRunProps(xmlNode* paragraph, const xmlNode* before) const
{
    const xmlNode* found = nullptr;
    for (xmlNode* n = paragraph->children; n && n != before; n = isFallback(n) ? nextSkip(n, paragraph) : nextNode(n, paragraph))
        if (isW(n, "r") && !insideRemovedText(n) && paragraphOf(n) == paragraph)
            found = n;
    if (found)
        return childW(found, "rPr");
    return markProps(paragraph);
}

void WordDocument::Editor::fillRun(xmlNode* run, const xmlNode* props, const QList<Piece>& pieces)
{
    // The new text looks like its neighbour, but hidden text and revision
    // marks are not carried over to it.
    cloneInto(run, props,
              {"rPrChange", "vanish", "specVanish", "webHidden", "ins", "del", "moveFrom", "moveTo"});
    for (const Piece& piece : pieces) {
        switch (piece.kind) {
        case Piece::Kind::Text: {
            xmlNode* t = xmlAddChild(run, newW("t"));
            xmlNodeSetSpacePreserve(t, 1);
            const QByteArray utf8 = piece.text.toUtf8();
            xmlAddChild(t, xmlNewDocTextLen(m_doc, X(utf8.constData()), int(utf8.size())));
            break;
        }
        case Piece::Kind::Tab:
            xmlAddChild(run, newW("tab"));
            break;
        case Piece::Kind::Break:
            xmlAddChild(run, newW("br"));
            break;
        }
    }
}

// A bookmark marker inside a run (not valid, but seen) is moved next to the
// run, on the side that keeps the run's text out of the bookmark: a start
// with text before it goes after the run, an end with text after it before.
void WordDocument::Editor::liftOutOfRun(xmlNode* marker, bool isStart)
{
    xmlNode* run = marker->parent;
    if (!isW(run, "r"))
        return;
    // One walk over the run's children: a run may hold very many of them.
    bool textBefore = false, textAfter = false, passed = false;
    for (xmlNode* c = run->children; c; c = c->next) {
        if (c == marker) {
            passed = true;
            continue;
        }
        if (!isElement(c) || isW(c, "rPr"))
            continue;
        (passed ? textAfter : textBefore) = true;
    }
    const bool after = isStart ? textBefore : !textAfter;
    xmlUnlinkNode(marker);
    if (after)
        xmlAddNextSibling(run, marker);
    else
        xmlAddPrevSibling(run, marker);
}

void WordDocument::Editor::fillBookmark(const QString& name, const QString& text)
{
    xmlNode* start = findBookmarkStart(name);
    if (!start)
        return;
    QString id = attrValue(start, "id");
    xmlNode* end = findBookmarkEnd(start, id); // null once the range is known to hold nothing
    xmlNode* const endMarker = end;
    liftOutOfRun(start, true);
    if (end)
        liftOutOfRun(end, false);

    // The text goes into a paragraph: a marker between paragraphs moves to the
    // start of the next paragraph (the end marker to the end of the previous).
    xmlNode* first = paragraphOf(start);
    if (!first) {
        xmlNode* p = step(start);
        while (p && !isW(p, "p"))
            p = step(p);
        if (!p)
            return; // no paragraph after it: nowhere to write, as if absent
        if (end && isBefore(end, p))
            end = nullptr; // the range held no text
        xmlUnlinkNode(start);
        if (xmlNode* props = childW(p, "pPr"))
            xmlAddNextSibling(props, start);
        else if (p->children)
            xmlAddPrevSibling(p->children, start);
        else
            xmlAddChild(p, start);
        first = p;
    }
    xmlNode* last = end ? paragraphOf(end) : nullptr;
    if (end && !last) {
        xmlNode* p = prevNode(end, m_body);
        while (p && !isW(p, "p"))
            p = prevNode(p, m_body);
        if (p && (p == first || isBefore(first, p))) {
            xmlUnlinkNode(end);
            xmlAddChild(p, end);
            last = p;
        } else {
            end = nullptr;
        }
    }

    const std::optional<xmlNode*> replaced = firstRunProps(start, end);
    xmlNode* props = replaced ? *replaced : lastRunProps(first, start);
    const QList<Piece> pieces = splitText(text);
    // The properties are copied before the replaced text goes away.
    xmlNode* run = nullptr;
    if (!pieces.isEmpty()) {
        run = newW("r");
        xmlAddNextSibling(start, run);
        fillRun(run, props, pieces);
    }
    xmlNode* anchor = run ? run : start;

    if (end && last == first) {
        removeRange(nextSkip(anchor, first), end, first);
    } else if (end) {
        removeRange(nextSkip(anchor, first), nullptr, first);
        removeRange(last->children, end, last);
        if (first->parent == last->parent) {
            // Joined as the word processor joins paragraphs when the text
            // between them is replaced: what follows the range moves up.
            for (xmlNode* n = first->next; n && n != last;) {
                xmlNode* next = n->next;
                if (isRemovableContent(n))
                    freeNode(n);
                n = next;
            }
            xmlNode* lastProps = childW(last, "pPr");
            if (xmlNode* section = childW(lastProps, "sectPr")) {
                xmlNode* firstProps = childW(first, "pPr");
                if (!firstProps) {
                    firstProps = newW("pPr");
                    if (first->children)
                        xmlAddPrevSibling(first->children, firstProps);
                    else
                        xmlAddChild(first, firstProps);
                }
                if (xmlNode* old = childW(firstProps, "sectPr"))
                    freeNode(old);
                xmlUnlinkNode(section);
                if (xmlNode* change = childW(firstProps, "pPrChange"))
                    xmlAddPrevSibling(change, section);
                else
                    xmlAddChild(firstProps, section);
            }
            for (xmlNode* c = last->children; c;) {
                xmlNode* next = c->next;
                if (c != lastProps) {
                    xmlUnlinkNode(c);
                    xmlAddChild(first, c);
                }
                c = next;
            }
            freeNode(last);
        }
    }

    // The bookmark is set again around exactly the written text.
    if (id.isEmpty()) {
        id = QString::number(largestBookmarkId() + 1);
        xmlSetNsProp(start, m_ns, X("id"), X(id.toUtf8().constData()));
    }
    end = endMarker;
    if (end) {
        xmlUnlinkNode(end);
    } else {
        end = newW("bookmarkEnd");
        xmlAttr* idAttr = findAttr(start, "id");
        xmlSetNsProp(end, idAttr ? idAttr->ns : m_ns, X("id"), X(id.toUtf8().constData()));
    }
    xmlAddNextSibling(anchor, end);
    if (xmlAttr* nameAttr = findAttr(start, "name"))
        xmlSetNsProp(start, nameAttr->ns, X("name"), X(name.toUtf8().constData()));
    for (const char* attr : {"colFirst", "colLast"})
        if (xmlAttr* a = findAttr(start, attr))
            xmlRemoveProp(a);
}

// ------------------------------------------------------------------ the table

// Rows of a table and cells of a row may sit inside content controls or
// custom XML elements; they count as the word processor shows them.
template <typename F> void WordDocument::Editor::forEachThrough(xmlNode* parent, const char* local, F&& f) const
{
    for (xmlNode* c = parent->children; c; c = c->next) {
        if (isW(c, local)) {
            f(c);
        } else if (isW(c, "sdt")) {
            if (xmlNode* content = childW(c, "sdtContent"))
                forEachThrough(content, local, f);
        } else if (isW(c, "customXml")) {
            forEachThrough(c, local, f);
        }
    }
}

xmlNode* WordDocument::Editor::firstTable(xmlNode* container) const
{
    for (xmlNode* c = container->children; c; c = c->next) {
        xmlNode* found = nullptr;
        if (isW(c, "tbl"))
            found = c;
        else if (isW(c, "sdt"))
            found = childW(c, "sdtContent") ? firstTable(childW(c, "sdtContent")) : nullptr;
        else if (isW(c, "customXml"))
            found = firstTable(c);
        if (found)
            return found;
    }
    return nullptr;
}

QList<xmlNode*> WordDocument::Editor::rowsOf(xmlNode* table) const
{
    QList<xmlNode*> rows;
    forEachThrough(table, "tr", [&](xmlNode* r) { rows.append(r); });
    return rows;
}

QList<xmlNode*> WordDocument::Editor::allCellsOf(xmlNode* row) const
{
    QList<xmlNode*> cells;
    forEachThrough(row, "tc", [&](xmlNode* c) { cells.append(c); });
    return cells;
}

// The older horizontal merge: a continuing cell is part of the cell before it.
bool WordDocument::Editor::continuesHorizontally(const xmlNode* cell) const
{
    const xmlNode* merge = childW(childW(cell, "tcPr"), "hMerge");
    return merge && attrValue(merge, "val") != QLatin1String("restart");
}

bool WordDocument::Editor::continuesVertically(const xmlNode* cell) const
{
    const xmlNode* merge = childW(childW(cell, "tcPr"), "vMerge");
    return merge && attrValue(merge, "val") != QLatin1String("restart");
}

// The cells of a row as the word processor numbers them.
QList<xmlNode*> WordDocument::Editor::cellsOf(xmlNode* row) const
{
    QList<xmlNode*> cells;
    for (xmlNode* c : allCellsOf(row))
        if (cells.isEmpty() || !continuesHorizontally(c))
            cells.append(c);
    return cells;
}

// The cell holding the start of a bookmark. A marker placed between cells or
// rows (as some producers write whole-cell bookmarks) belongs to the next cell.
xmlNode* WordDocument::Editor::cellOfMarker(xmlNode* marker) const
{
    if (xmlNode* cell = ancestorW(marker, "tc"))
        return cell;
    xmlNode* table = ancestorW(marker, "tbl");
    if (!table)
        return nullptr;
    for (xmlNode* n = nextNode(marker, table); n; n = nextNode(n, table))
        if (isW(n, "tc"))
            return ancestorW(n, "tbl") == table ? n : nullptr;
    return nullptr;
}

// The last paragraph at the block level of a cell (not inside a nested table).
xmlNode* WordDocument::Editor::lastParagraph(xmlNode* container) const
{
    for (xmlNode* c = container->last; c; c = c->prev) {
        if (isW(c, "p"))
            return c;
        xmlNode* inner = nullptr;
        if (isW(c, "sdt") && childW(c, "sdtContent"))
            inner = lastParagraph(childW(c, "sdtContent"));
        else if (isW(c, "customXml"))
            inner = lastParagraph(c);
        if (inner)
            return inner;
    }
    return nullptr;
}

// A new row after `after`, shaped like `model`: the same cells with the same
// properties and paragraph formatting, no text, no vertical merges, no ids.
xmlNode* WordDocument::Editor::addRowLike(xmlNode* after, xmlNode* model)
{
    xmlNode* row = newW("tr");
    xmlAddNextSibling(after, row);
    cloneInto(row, childW(model, "tblPrEx"), {"tblPrExChange"});
    cloneInto(row, childW(model, "trPr"), {"ins", "del", "trPrChange"});
    for (xmlNode* modelCell : allCellsOf(model)) {
        xmlNode* cell = xmlAddChild(row, newW("tc"));
        cloneInto(cell, childW(modelCell, "tcPr"), {"vMerge", "tcPrChange", "cellIns", "cellDel", "cellMerge"});
        xmlNode* paragraph = xmlAddChild(cell, newW("p"));
        if (xmlNode* modelParagraph = lastParagraph(modelCell)) {
            if (xmlNode* props = cloneInto(paragraph, childW(modelParagraph, "pPr"), {"pPrChange", "sectPr"})) {
                if (xmlNode* mark = childW(props, "rPr"))
                    dropChildren(mark, {"rPrChange", "ins", "del", "moveFrom", "moveTo"});
            }
        }
    }
    return row;
}

void WordDocument::Editor::appendToCell(xmlNode* cell, const QString& text)
{
    const QList<Piece> pieces = splitText(text);
    if (pieces.isEmpty())
        return;
    xmlNode* paragraph = lastParagraph(cell);
    if (!paragraph)
        paragraph = xmlAddChild(cell, newW("p"));
    xmlNode* props = lastRunProps(paragraph, nullptr);
    xmlNode* run = xmlAddChild(paragraph, newW("r"));
    fillRun(run, props, pieces);
}

void WordDocument::Editor::fillTable(const QString& bookmark, const QList<QStringList>& records, int columns)
{
    xmlNode* start = findBookmarkStart(bookmark);
    if (!start)
        fail(QStringLiteral("В шаблоне печати нет закладки %1, которая отмечает первую ячейку плана в таблице.")
                 .arg(bookmark));
    xmlNode* table = firstTable(m_body);
    if (!table)
        fail(QStringLiteral("В шаблоне печати нет таблицы для плана."));
    xmlNode* cell = cellOfMarker(start);
    xmlNode* row = cell ? ancestorW(cell, "tr") : nullptr;
    QList<xmlNode*> rows = rowsOf(table);
    const QList<xmlNode*> all = row ? allCellsOf(row) : QList<xmlNode*>();
    if (!cell || ancestorW(cell, "tbl") != table || !rows.contains(row) || !all.contains(cell))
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
            if (m_sourceSize + rowBytes * (records.size() - 1) > kMaxMainPartBytes) {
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

// ------------------------------------------------------------------ report pieces

// Blocks go before the body's closing section properties, which stay last.
void WordDocument::Editor::appendToBody(xmlNode* block)
{
    xmlNode* last = m_body->last;
    while (last && !isElement(last))
        last = last->prev;
    if (isW(last, "sectPr"))
        xmlAddPrevSibling(last, block);
    else
        xmlAddChild(m_body, block);
}

xmlNode* WordDocument::Editor::textParagraph(const QString& text, bool bold)
{
    xmlNode* paragraph = newW("p");
    const QList<Piece> pieces = splitText(text);
    if (!pieces.isEmpty()) {
        xmlNode* run = addW(paragraph, "r");
        if (bold)
            addW(addW(run, "rPr"), "b");
        fillRun(run, nullptr, pieces);
    }
    return paragraph;
}

void WordDocument::Editor::appendParagraph(const QString& text, const ParagraphFormat& format)
{
    xmlNode* paragraph = textParagraph(text, format.bold);
    const int level = format.headingLevel >= 1 && format.headingLevel <= 9 ? format.headingLevel : 0;
    const QString style = !format.styleId.isEmpty() ? format.styleId
                        : level > 0                 ? QStringLiteral("Heading%1").arg(level)
                                                    : QString();
    if (!style.isEmpty() || level > 0) {
        xmlNode* props = newW("pPr");
        if (paragraph->children)
            xmlAddPrevSibling(paragraph->children, props);
        else
            xmlAddChild(paragraph, props);
        if (!style.isEmpty())
            setW(addW(props, "pStyle"), "val", style);
        if (level > 0) {
            addW(props, "keepNext");
            setW(addW(props, "outlineLvl"), "val", QString::number(level - 1));
        }
    }
    appendToBody(paragraph);
}

namespace {

// The width of the text on an A4 page with 2 cm margins, in twentieths of a point.
constexpr int kTextWidth = 11906 - 2 * 1134;

} // namespace

void WordDocument::Editor::appendTable(const QStringList& header, const QList<QStringList>& rows,
                                       const QList<int>& widths)
{
    qsizetype columns = qMax(header.size(), widths.size());
    for (const QStringList& r : rows)
        columns = qMax(columns, r.size());
    if (columns == 0)
        return;
    if (columns > kMaxRowCells)
        fail(QStringLiteral("В таблице %1 столбцов, а больше %2 быть не может.").arg(columns).arg(kMaxRowCells));
    QList<int> width;
    for (qsizetype c = 0; c < columns; ++c)
        width.append(widths.value(c) > 0 ? widths.value(c) : int(kTextWidth / columns));
    int total = 0;
    for (int w : width)
        total += w;

    xmlNode* table = newW("tbl");
    xmlNode* props = addW(table, "tblPr");
    xmlNode* tableWidth = addW(props, "tblW");
    setW(tableWidth, "w", QString::number(total));
    setW(tableWidth, "type", QStringLiteral("dxa"));
    xmlNode* borders = addW(props, "tblBorders");
    for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"}) {
        xmlNode* b = addW(borders, side);
        setW(b, "val", QStringLiteral("single"));
        setW(b, "sz", QStringLiteral("4"));
        setW(b, "space", QStringLiteral("0"));
        setW(b, "color", QStringLiteral("000000"));
    }
    setW(addW(props, "tblLayout"), "type", QStringLiteral("fixed"));
    xmlNode* grid = addW(table, "tblGrid");
    for (int w : width)
        setW(addW(grid, "gridCol"), "w", QString::number(w));

    auto addRow = [&](const QStringList& texts, bool isHeader) {
        xmlNode* row = addW(table, "tr");
        xmlNode* rowProps = addW(row, "trPr");
        // The header row is repeated at the top of every page; no row is
        // split over two pages.
        if (isHeader)
            addW(rowProps, "tblHeader");
        addW(rowProps, "cantSplit");
        for (qsizetype c = 0; c < columns; ++c) {
            xmlNode* cell = addW(row, "tc");
            xmlNode* cellWidth = addW(addW(cell, "tcPr"), "tcW");
            setW(cellWidth, "w", QString::number(width[c]));
            setW(cellWidth, "type", QStringLiteral("dxa"));
            xmlAddChild(cell, textParagraph(texts.value(c), isHeader));
        }
    };
    if (!header.isEmpty())
        addRow(header, true);
    for (const QStringList& r : rows)
        addRow(r, false);
    appendToBody(table);
    // A table followed directly by another would be joined with it.
    appendToBody(newW("p"));
}

int WordDocument::Editor::nextDrawingId()
{
    if (m_drawingId == 0) {
        for (xmlNode* n = m_root; n; n = nextNode(n, m_root))
            if (hasLocalName(n, "docPr"))
                m_drawingId = qMax(m_drawingId, attrValue(n, "id").toInt());
    }
    return ++m_drawingId;
}

void WordDocument::Editor::appendPicture(Package& package, const QByteArray& png, const QString& description,
                                         int maxWidth)
{
    // The size from the header chunk that opens every PNG file.
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    if (png.size() < 24 || !png.startsWith(signature) || png.mid(12, 4) != "IHDR")
        fail(QStringLiteral("картинка не в формате PNG"));
    const auto* bytes = reinterpret_cast<const uchar*>(png.constData());
    const qint64 pixelsWide = qFromBigEndian<quint32>(bytes + 16);
    const qint64 pixelsHigh = qFromBigEndian<quint32>(bytes + 20);
    if (pixelsWide <= 0 || pixelsHigh <= 0 || pixelsWide > 0x7FFFFFFF || pixelsHigh > 0x7FFFFFFF)
        fail(QStringLiteral("картинка в формате PNG повреждена"));
    // English Metric Units: 9525 to a pixel at 96 dots per inch, 635 to a
    // twentieth of a point.
    const qint64 maxEmu = qint64(maxWidth > 0 ? maxWidth : kTextWidth) * 635;
    qint64 cx = pixelsWide * 9525;
    qint64 cy = pixelsHigh * 9525;
    if (cx > maxEmu) {
        cy = qMax<qint64>(1, cy * maxEmu / cx);
        cx = maxEmu;
    }

    const bool strict = isStrict();
    const QString relationships = strict ? QStringLiteral("http://purl.oclc.org/ooxml/officeDocument/relationships")
                                         : QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
    const QString drawing = strict ? QStringLiteral("http://purl.oclc.org/ooxml/drawingml/")
                                   : QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/");
    const QString wordprocessingDrawing = drawing + QStringLiteral("wordprocessingDrawing");

    const QString part = package.freePartName(QStringLiteral("word/media"), QStringLiteral("image"), QStringLiteral(".png"));
    package.setPart(part, png, QStringLiteral("image/png"));
    const QString main = package.mainPart();
    const QString folder = main.left(main.lastIndexOf(u'/') + 1);
    const QString target = part.startsWith(folder) ? part.mid(folder.size()) : u'/' + part;
    const QString id = package.addRelationship(main, relationships + QStringLiteral("/image"), target);

    const int drawingId = nextDrawingId();
    const QString name = QStringLiteral("Рисунок %1").arg(drawingId);
    const QString snippet =
        QStringLiteral(
            "<w:p xmlns:w=\"%1\" xmlns:r=\"%2\" xmlns:wp=\"%3\" xmlns:a=\"%4main\" xmlns:pic=\"%4picture\">"
            "<w:pPr><w:keepNext/></w:pPr><w:r><w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\">"
            "<wp:extent cx=\"%5\" cy=\"%6\"/><wp:docPr id=\"%7\" name=\"%8\" descr=\"%9\"/>"
            "<wp:cNvGraphicFramePr><a:graphicFrameLocks noChangeAspect=\"1\"/></wp:cNvGraphicFramePr>"
            "<a:graphic><a:graphicData uri=\"%4picture\"><pic:pic><pic:nvPicPr>"
            "<pic:cNvPr id=\"0\" name=\"%10\"/><pic:cNvPicPr/></pic:nvPicPr>"
            "<pic:blipFill><a:blip r:embed=\"%11\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>"
            "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"%5\" cy=\"%6\"/></a:xfrm>"
            "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData></a:graphic>"
            "</wp:inline></w:drawing></w:r></w:p>")
            .arg(fromXml(m_ns->href), relationships, wordprocessingDrawing, drawing)
            .arg(cx)
            .arg(cy)
            .arg(drawingId)
            .arg(name.toHtmlEscaped(), xmlText(description).toHtmlEscaped(), part.mid(part.lastIndexOf(u'/') + 1), id);
    QString problem;
    DocPtr parsed = parse(snippet.toUtf8(), &problem);
    if (!parsed)
        fail(problem);
    xmlNode* copy = nullptr;
    // Copied against the body so that the namespaces the document declares
    // are used, and the others declared where the picture needs them.
    if (xmlDOMWrapCloneNode(nullptr, parsed.get(), xmlDocGetRootElement(parsed.get()), &copy, m_doc, m_body, 1, 0) != 0
        || !copy)
        throw std::bad_alloc();
    appendToBody(copy);
}

// ------------------------------------------------------------------ the public face

WordDocument::WordDocument(const QByteArray& xml, const QString& partName)
    : m(std::make_unique<Editor>(xml, partName))
{
}

WordDocument::~WordDocument() = default;
WordDocument::WordDocument(WordDocument&&) noexcept = default;
WordDocument& WordDocument::operator=(WordDocument&&) noexcept = default;

void WordDocument::fillBookmark(const QString& name, const QString& text) { m->fillBookmark(name, text); }

void WordDocument::fillTable(const QString& bookmark, const QList<QStringList>& records, int columns)
{
    m->fillTable(bookmark, records, columns);
}

void WordDocument::appendParagraph(const QString& text, const ParagraphFormat& format)
{
    m->appendParagraph(text, format);
}

void WordDocument::appendTable(const QStringList& header, const QList<QStringList>& rows, const QList<int>& widths)
{
    m->appendTable(header, rows, widths);
}

void WordDocument::appendPicture(Package& package, const QByteArray& png, const QString& description, int maxWidth)
{
    m->appendPicture(package, png, description, maxWidth);
}

QByteArray WordDocument::toXml() const { return m->toXml(); }

} // namespace limentor::docx
