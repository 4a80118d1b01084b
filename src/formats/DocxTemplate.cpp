/*
 * Fills a Word print template. It reads the file and opens it as a zip package, converting other
 * word-processor formats through LibreOffice first. It finds the main document part through the
 * package relationships and content types, writes texts into named bookmarks, and writes plan
 * records into the table cells starting at the one the TABL bookmark marks. It then rebuilds the
 * archive with only the changed parts replaced and writes it atomically. Expected failures travel
 * as a Failure that carries the user's message; fillTemplate returns that message, and an empty
 * string means success.
 */
#include "formats/DocxTemplate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include "data/AtomicFile.h"
#include "data/ErrorText.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <zip.h>

#include <climits>
#include <map>
#include <memory>
#include <new>
#include <optional>

namespace limentor::docx {

namespace {

// Limits for untrusted packages: the whole template file, the main document
// part once decompressed (a zip bomb stops here) and the small XML parts.
constexpr qint64 kMaxTemplateBytes = qint64(256) * 1024 * 1024;
// readEntry compares this against the running total while decompressing, so a part that expands
// past 64 MiB is refused before more than that is held.
constexpr zip_uint64_t kMaxMainPartBytes = zip_uint64_t(64) * 1024 * 1024;
constexpr zip_uint64_t kMaxSmallPartBytes = zip_uint64_t(4) * 1024 * 1024;

// The transitional and strict WordprocessingML namespaces. The root must be in one of them, and
// every element is then matched against the root's own namespace URI.
const char kWordNs[] = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const char kWordNsStrict[] = "http://purl.oclc.org/ooxml/wordprocessingml/main";
const char kCompatibilityNs[] = "http://schemas.openxmlformats.org/markup-compatibility/2006";

// Content types accepted for the main part. A template's part is declared a document in the output
// package.
const char kDocumentType[] = "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";
const char kTemplateType[] = "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml";

// A failure with the message the user sees.
struct Failure {
    QString message;
};

// A Failure goes up to fillTemplate, or to a catch on the way that adds the template's path to the
// message.
[[noreturn]] void fail(const QString& message) { throw Failure{message}; }

const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

QString fromXml(const xmlChar* s) { return s ? QString::fromUtf8(reinterpret_cast<const char*>(s)) : QString(); }

QString nativePath(const QString& path) { return QDir::toNativeSeparators(path); }

// ------------------------------------------------------------------ XML parsing

struct DocDeleter {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocDeleter>;

struct ParseGuard {
    // Set by the SAX hooks below, so parsePart can tell a refused declaration from an ordinary
    // syntax error after the parser has stopped.
    bool refused = false;
};

void stopOn(void* ctx)
{
    // _private points to parsePart's ParseGuard while the parse runs.
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    if (auto* guard = static_cast<ParseGuard*>(ctxt->_private))
        guard->refused = true;
    xmlStopParser(ctxt);
}

// A package part never has a document type declaration (Word refuses one), so
// any DOCTYPE or entity declaration is refused before it can expand anything.
void refuseDoctype(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) { stopOn(ctx); }
void refuseEntityDecl(void* ctx, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*) { stopOn(ctx); }

// Parses a part; the detail of a failure goes into *problem.
DocPtr parsePart(const QByteArray& bytes, QString* problem)
{
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt)
        throw std::bad_alloc();
    ParseGuard guard;
    // The hooks are installed on the context before reading, so they apply from the first
    // declaration onward.
    ctxt->_private = &guard;
    ctxt->sax->internalSubset = refuseDoctype;
    ctxt->sax->entityDecl = refuseEntityDecl;
    // No DTD loading or entity substitution is requested, network access is off, and errors are
    // kept in the context instead of being printed.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    // The size is clipped to INT_MAX because the call takes an int; the read limits keep parts far
    // below that.
    DocPtr doc(xmlCtxtReadMemory(ctxt, bytes.constData(), int(qMin<qsizetype>(bytes.size(), INT_MAX)), nullptr,
                                 nullptr, options));
    QString message;
    int line = 0;
    int code = 0;
    // The last error belongs to the context, so it is copied out before the context is freed.
    if (const xmlError* err = xmlCtxtGetLastError(ctxt); err && err->message) {
        message = QString::fromUtf8(err->message).trimmed();
        line = err->line;
        code = err->code;
    }
    const bool wellFormed = ctxt->wellFormed != 0;
    xmlFreeParserCtxt(ctxt);
    // The guard is tested first, so a refused DOCTYPE gets its own message instead of the parser's
    // error.
    if (guard.refused) {
        *problem = QStringLiteral("объявление DOCTYPE или сущности, недопустимое в документе Word");
        return nullptr;
    }
    if (!doc || !wellFormed || !xmlDocGetRootElement(doc.get())) {
        // A null document, a not well-formed parse or a missing root element all count as broken.
        // Without any parser message, as for empty input, the part is called empty.
        if (message.isEmpty()) {
            *problem = QStringLiteral("часть пуста");
        } else {
            const QString where = line > 0 ? QStringLiteral("в строке %1 ").arg(line) : QString();
            *problem = withOriginalText(where + xmlErrorPhrase(code, message), message);
        }
        return nullptr;
    }
    return doc;
}

// Writes the whole document as UTF-8 with an XML declaration. A null buffer is treated as an
// allocation failure.
QByteArray serialize(xmlDoc* doc)
{
    xmlChar* mem = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(doc, &mem, &size, "UTF-8");
    if (!mem)
        throw std::bad_alloc();
    QByteArray out(reinterpret_cast<const char*>(mem), size);
    xmlFree(mem);
    return out;
}

bool isElement(const xmlNode* n) { return n && n->type == XML_ELEMENT_NODE; }

bool hasLocalName(const xmlNode* n, const char* local) { return isElement(n) && xmlStrEqual(n->name, X(local)); }

QString attrValue(const xmlNode* n, const char* local)
{
    // Attributes are compared by local name: the package parts use one fixed
    // namespace each, with or without a prefix.
    for (const xmlAttr* a = n->properties; a; a = a->next) {
        if (xmlStrEqual(a->name, X(local))) {
            // An absent attribute and an empty one both give an empty string.
            xmlChar* v = xmlNodeListGetString(n->doc, a->children, 1);
            const QString s = fromXml(v);
            xmlFree(v);
            return s;
        }
    }
    return {};
}

// Uses the same local-name match as attrValue, but returns the attribute itself so its namespace
// can be reused when a value is set again.
xmlAttr* findAttr(xmlNode* n, const char* local)
{
    for (xmlAttr* a = n->properties; a; a = a->next)
        if (xmlStrEqual(a->name, X(local)))
            return a;
    return nullptr;
}

// Next node in document order, staying inside root.
xmlNode* nextSkip(xmlNode* n, const xmlNode* root)
{
    // Goes to the next sibling, or climbs to the nearest ancestor that has one, without entering
    // n's children. It returns null rather than leaving root. For example, from the last run of
    // the last paragraph it climbs to root and stops.
    while (n && n != root) {
        if (n->next)
            return n->next;
        n = n->parent;
    }
    return nullptr;
}

// Pre-order step: it descends only into elements, then falls back to nextSkip.
xmlNode* nextNode(xmlNode* n, const xmlNode* root)
{
    if (n->children && n->type == XML_ELEMENT_NODE)
        return n->children;
    return nextSkip(n, root);
}

// The reverse of nextNode. It gives the previous sibling's deepest last element descendant, or
// otherwise the parent. It returns null at root or when the parent is root, so root itself is
// never returned.
xmlNode* prevNode(xmlNode* n, const xmlNode* root)
{
    if (n == root)
        return nullptr;
    if (n->prev) {
        n = n->prev;
        while (n->type == XML_ELEMENT_NODE && n->last)
            n = n->last;
        return n;
    }
    return n->parent == root ? nullptr : n->parent;
}

// Checks strict ancestors only; a node is not its own ancestor, and a null n gives false.
bool isAncestor(const xmlNode* ancestor, const xmlNode* n)
{
    for (const xmlNode* p = n ? n->parent : nullptr; p; p = p->parent)
        if (p == ancestor)
            return true;
    return false;
}

// True when a comes before b in document order (neither contains the other).
bool isBefore(const xmlNode* a, const xmlNode* b)
{
    // Builds the chain from the top of the tree down to each node and skips the common prefix. At
    // the first difference, a's branch must be an earlier sibling of b's branch.
    QList<const xmlNode*> pa, pb;
    for (const xmlNode* p = a; p; p = p->parent)
        pa.prepend(p);
    for (const xmlNode* p = b; p; p = p->parent)
        pb.prepend(p);
    qsizetype i = 0;
    while (i < pa.size() && i < pb.size() && pa[i] == pb[i])
        ++i;
    // One chain is used up: a is first only when it is b's ancestor. The same node twice gives
    // false.
    if (i == pa.size() || i == pb.size())
        return i == pa.size() && i < pb.size(); // a contains b: a starts first
    // Walks forward from a's branch among its siblings; meeting b's branch means a comes earlier.
    for (const xmlNode* s = pa[i]; s; s = s->next)
        if (s == pb[i])
            return true;
    return false;
}

void freeNode(xmlNode* n)
{
    xmlUnlinkNode(n);
    xmlFreeNode(n);
}

// ------------------------------------------------------------------ the document

// One piece of a written text: a text, a tab or a line break.
struct Piece {
    // Tab and Break pieces leave text empty.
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
        // Works on UTF-16 units. A valid surrogate pair is kept whole, while a lone surrogate,
        // U+FFFE and U+FFFF are dropped. Other control characters below 0x20 that are not tab or
        // line ends are dropped as well.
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
            // CR LF counts as one break, and vertical tab and form feed also become breaks. For
            // example, "a\r\nb\tc" gives Text a, Break, Text b, Tab, Text c.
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

// Edits a parsed main part in place. The constructor validates the root and body, so every method
// can rely on m_root, m_ns and m_body being set.
class DocumentEditor {
public:
    explicit DocumentEditor(xmlDoc* doc) : m_doc(doc)
    {
        m_root = xmlDocGetRootElement(doc);
        if (!hasLocalName(m_root, "document") || !m_root->ns)
            fail(QStringLiteral("основная часть не является документом Word"));
        // m_ns must be set before the body search, because isW compares against it.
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
    void fillPlan(const QList<QStringList>& records);

private:
    bool isW(const xmlNode* n, const char* local) const
    {
        // Matches by namespace URI, not by prefix, so a document that binds the Word namespace to
        // another prefix still matches.
        return hasLocalName(n, local) && n->ns && xmlStrEqual(n->ns->href, m_ns->href);
    }
    bool isFallback(const xmlNode* n) const
    {
        return hasLocalName(n, "Fallback") && n->ns && xmlStrEqual(n->ns->href, X(kCompatibilityNs));
    }
    // Document order over the body, leaving out the fallback copies of
    // alternate content (the word processor shows the chosen copy).
    xmlNode* step(xmlNode* n) const { return isFallback(n) ? nextSkip(n, m_body) : nextNode(n, m_body); }

    // New elements take the root's namespace and are written with its prefix.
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
            // Cells, rows, tables and text-box content end the climb, because a node inside them
            // is not part of an outer paragraph.
            if (isW(p, "tc") || isW(p, "tr") || isW(p, "tbl") || isW(p, "txbxContent"))
                return nullptr;
        }
        return nullptr;
    }
    xmlNode* ancestorW(xmlNode* n, const char* local) const
    {
        // Stops at the body, so only containers within the body are found.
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

    // Not owned: fillPackage's DocPtr keeps the document alive for the editor's whole life.
    xmlDoc* m_doc;
    xmlNode* m_root = nullptr;
    xmlNode* m_body = nullptr;
    xmlNs* m_ns = nullptr;
};

xmlNode* DocumentEditor::cloneInto(xmlNode* parent, const xmlNode* source, std::initializer_list<const char*> dropped)
{
    // A null source gives null, so callers can pass a childW result straight in.
    if (!source)
        return nullptr;
    // Cloned against its new parent so that namespaces resolve to the ones
    // already declared there instead of being declared again.
    xmlNode* clone = nullptr;
    // Deep copy; any failure is treated as running out of memory.
    if (xmlDOMWrapCloneNode(nullptr, m_doc, const_cast<xmlNode*>(source), &clone, m_doc, parent, 1, 0) != 0 || !clone)
        throw std::bad_alloc();
    xmlAddChild(parent, clone);
    dropChildren(clone, dropped);
    return clone;
}

void DocumentEditor::dropChildren(xmlNode* n, std::initializer_list<const char*> names)
{
    for (xmlNode* c = n->children; c;) {
        // The next sibling is saved before freeing, so the walk goes on past a removed child. Only
        // direct children are examined.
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
bool DocumentEditor::isRemovableContent(const xmlNode* n) const
{
    // Text, comments and other non-element nodes are content.
    if (!isElement(n))
        return true;
    // Elements outside the Word namespace, such as compatibility or drawing markup, are content
    // too.
    if (!n->ns || !xmlStrEqual(n->ns->href, m_ns->href))
        return true;
    const QByteArray name(reinterpret_cast<const char*>(n->name));
    // Every w:...Pr element (rPr, pPr, sectPr and the like) is kept by this suffix test.
    if (name.endsWith("Pr"))
        return false;
    return !(name == "bookmarkStart" || name == "bookmarkEnd" || name == "permStart" || name == "permEnd"
             || name.endsWith("RangeStart") || name.endsWith("RangeEnd"));
}

// Removes, in document order from `first` up to `to` (or to the end of limit),
// every node that does not contain `to`; containers of `to` are entered.
void DocumentEditor::removeRange(xmlNode* first, const xmlNode* to, const xmlNode* limit)
{
    // With a null `to`, the walk runs until nextSkip leaves limit. Kept nodes are stepped over
    // whole, with their children.
    xmlNode* n = first;
    while (n && n != to) {
        // Ancestors of `to` are entered instead of freed, so `to` and its containers survive.
        if (to && isAncestor(n, to)) {
            n = n->children;
            continue;
        }
        // next is taken before freeing, so the walk never reads a freed node.
        xmlNode* next = nextSkip(n, limit);
        if (isRemovableContent(n))
            freeNode(n);
        n = next;
    }
}

bool DocumentEditor::insideRemovedText(const xmlNode* n) const
{
    // Text in a deletion, a move source or a fallback copy is not shown, so its formatting is
    // never copied.
    for (const xmlNode* p = n->parent; p && p != m_body; p = p->parent)
        if (isW(p, "del") || isW(p, "moveFrom") || isFallback(p))
            return true;
    return false;
}

xmlNode* DocumentEditor::findBookmarkStart(const QString& name) const
{
    // Names are compared without regard to case, and the first start in document order wins.
    for (xmlNode* n = m_body; n; n = step(n))
        if (isW(n, "bookmarkStart") && attrValue(n, "name").compare(name, Qt::CaseInsensitive) == 0)
            return n;
    return nullptr;
}

xmlNode* DocumentEditor::findBookmarkEnd(xmlNode* start, const QString& id) const
{
    // A start without an id cannot be paired, so the fill treats its range as holding nothing.
    if (id.isEmpty())
        return nullptr;
    for (xmlNode* n = step(start); n; n = step(n))
        if (isW(n, "bookmarkEnd") && attrValue(n, "id") == id)
            return n;
    return nullptr;
}

int DocumentEditor::largestBookmarkId() const
{
    int largest = 0;
    // An id that does not parse counts as 0 through toInt, so with no numeric ids the new id is 1.
    // This walk uses nextNode and so also looks inside fallback copies.
    for (xmlNode* n = m_body; n; n = nextNode(n, m_body))
        if (isW(n, "bookmarkStart"))
            largest = qMax(largest, attrValue(n, "id").toInt());
    return largest;
}

// Formatting of the first run between two nodes, if there is one (a run
// without properties gives a null pointer).
std::optional<xmlNode*> DocumentEditor::firstRunProps(xmlNode* from, const xmlNode* to) const
{
    // nullopt means there is no end or no shown run before it, and the caller then falls back to
    // the text before the start. An engaged null means a run without rPr, whose plain formatting
    // is then used.
    if (!to)
        return std::nullopt;
    for (xmlNode* n = step(from); n && n != to; n = step(n))
        if (isW(n, "r") && !insideRemovedText(n))
            return childW(n, "rPr");
    return std::nullopt;
}

// Formatting of the last run of a paragraph before a node (or overall),
// otherwise that of the paragraph mark.
xmlNode* DocumentEditor::lastRunProps(xmlNode* paragraph, const xmlNode* before) const
{
    const xmlNode* found = nullptr;
    // paragraphOf(n) == paragraph leaves out runs of paragraphs nested inside this one, such as
    // those in text boxes. The last match before `before` wins; with none, the paragraph mark's
    // run properties are used, which may be null.
    for (xmlNode* n = paragraph->children; n && n != before; n = isFallback(n) ? nextSkip(n, paragraph) : nextNode(n, paragraph))
        if (isW(n, "r") && !insideRemovedText(n) && paragraphOf(n) == paragraph)
            found = n;
    if (found)
        return childW(found, "rPr");
    return markProps(paragraph);
}

void DocumentEditor::fillRun(xmlNode* run, const xmlNode* props, const QList<Piece>& pieces)
{
    // The new text looks like its neighbour, but hidden text and revision
    // marks are not carried over to it.
    cloneInto(run, props,
              {"rPrChange", "vanish", "specVanish", "webHidden", "ins", "del", "moveFrom", "moveTo"});
    for (const Piece& piece : pieces) {
        switch (piece.kind) {
        case Piece::Kind::Text: {
            xmlNode* t = xmlAddChild(run, newW("t"));
            // Each text piece becomes its own w:t, marked to preserve spaces so that leading and
            // trailing blanks survive.
            xmlNodeSetSpacePreserve(t, 1);
            const QByteArray utf8 = piece.text.toUtf8();
            // The length is the byte count of the UTF-8 form.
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
void DocumentEditor::liftOutOfRun(xmlNode* marker, bool isStart)
{
    xmlNode* run = marker->parent;
    if (!isW(run, "r"))
        return;
    bool textBefore = false, textAfter = false;
    for (xmlNode* c = run->children; c; c = c->next) {
        // Only element children count as text, and rPr is skipped.
        if (c == marker || !isElement(c) || isW(c, "rPr"))
            continue;
        (isBefore(c, marker) ? textBefore : textAfter) = true;
    }
    // For example, a start after text in the same run goes after the run. An end with no text
    // after it also goes after the run, so the run's text stays inside the bookmark.
    const bool after = isStart ? textBefore : !textAfter;
    xmlUnlinkNode(marker);
    if (after)
        xmlAddNextSibling(run, marker);
    else
        xmlAddPrevSibling(run, marker);
}

void DocumentEditor::fillBookmark(const QString& name, const QString& text)
{
    // A missing bookmark is ignored. The steps are: lift the markers out of runs, bring both into
    // paragraphs, choose the formatting, add the new run after the start, remove the old range,
    // join paragraphs when the range spanned several, and finally put the end marker right after
    // the new text.
    xmlNode* start = findBookmarkStart(name);
    if (!start)
        return;
    QString id = attrValue(start, "id");
    // An end is searched for only after the start and with the same id.
    xmlNode* end = findBookmarkEnd(start, id); // null once the range is known to hold nothing
    // Keeps the original end node. Later steps may null `end` to mark an empty range, but that
    // node is still in the tree and is moved after the new text at the end.
    xmlNode* const endMarker = end;
    liftOutOfRun(start, true);
    if (end)
        liftOutOfRun(end, false);

    // The text goes into a paragraph: a marker between paragraphs moves to the
    // start of the next paragraph (the end marker to the end of the previous).
    xmlNode* first = paragraphOf(start);
    // The start lies between paragraphs, for example directly in the body or a cell.
    if (!first) {
        xmlNode* p = step(start);
        while (p && !isW(p, "p"))
            p = step(p);
        if (!p)
            return; // no paragraph after it: nowhere to write, as if absent
        // An end before that paragraph means the range covered no paragraph text.
        if (end && isBefore(end, p))
            end = nullptr; // the range held no text
        xmlUnlinkNode(start);
        // The start goes right after pPr, so it comes before the paragraph's content.
        if (xmlNode* props = childW(p, "pPr"))
            xmlAddNextSibling(props, start);
        else if (p->children)
            xmlAddPrevSibling(p->children, start);
        else
            xmlAddChild(p, start);
        first = p;
    }
    xmlNode* last = end ? paragraphOf(end) : nullptr;
    // The end lies between paragraphs: it moves into the nearest paragraph before it.
    if (end && !last) {
        xmlNode* p = prevNode(end, m_body);
        while (p && !isW(p, "p"))
            p = prevNode(p, m_body);
        // Only a paragraph at or after the first one can take the end; otherwise the range is
        // treated as empty.
        if (p && (p == first || isBefore(first, p))) {
            xmlUnlinkNode(end);
            xmlAddChild(p, end);
            last = p;
        } else {
            end = nullptr;
        }
    }

    const std::optional<xmlNode*> replaced = firstRunProps(start, end);
    // For example, a bookmark around bold text gives a bold new run. An empty bookmark takes the
    // last run before the start, or the paragraph mark.
    xmlNode* props = replaced ? *replaced : lastRunProps(first, start);
    const QList<Piece> pieces = splitText(text);
    // The properties are copied before the replaced text goes away.
    xmlNode* run = nullptr;
    // An empty text adds no run, but the old range is still cleared.
    if (!pieces.isEmpty()) {
        run = newW("r");
        xmlAddNextSibling(start, run);
        fillRun(run, props, pieces);
    }
    xmlNode* anchor = run ? run : start;

    // Within one paragraph, everything from after the new run up to the end goes, except
    // properties and range markers.
    if (end && last == first) {
        removeRange(nextSkip(anchor, first), end, first);
    } else if (end) {
        // Across paragraphs, the tail of the first and the head of the last go.
        removeRange(nextSkip(anchor, first), nullptr, first);
        removeRange(last->children, end, last);
        // Paragraphs between them are removed and the two are merged only when both share a
        // parent; otherwise both stay, each trimmed.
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
            // Section properties in the last paragraph mark a section break. They move to the
            // first paragraph so the break survives the join, placed before any pPrChange as the
            // schema orders them.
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
            // The rest of the last paragraph, its kept markers included, moves into the first
            // before it is freed; only its pPr is left behind.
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
        // A start without an id gets one above the largest in the body, so the end can pair with
        // it.
        id = QString::number(largestBookmarkId() + 1);
        xmlSetNsProp(start, m_ns, X("id"), X(id.toUtf8().constData()));
    }
    // The original end node is reused when there was one, whatever state `end` was left in.
    end = endMarker;
    if (end) {
        xmlUnlinkNode(end);
    } else {
        end = newW("bookmarkEnd");
        xmlAttr* idAttr = findAttr(start, "id");
        // The new end takes the namespace of the start's id attribute, so the two are written
        // alike.
        xmlSetNsProp(end, idAttr ? idAttr->ns : m_ns, X("id"), X(id.toUtf8().constData()));
    }
    xmlAddNextSibling(anchor, end);
    // The name is written as the caller gave it, since the search ignored case.
    if (xmlAttr* nameAttr = findAttr(start, "name"))
        xmlSetNsProp(start, nameAttr->ns, X("name"), X(name.toUtf8().constData()));
    // colFirst and colLast are removed, so the start no longer marks a range of table columns.
    for (const char* attr : {"colFirst", "colLast"})
        if (xmlAttr* a = findAttr(start, attr))
            xmlRemoveProp(a);
}

// ------------------------------------------------------------------ the table

// Rows of a table and cells of a row may sit inside content controls or
// custom XML elements; they count as the word processor shows them.
template <typename F> void DocumentEditor::forEachThrough(xmlNode* parent, const char* local, F&& f) const
{
    // Recurses through nested content controls and custom XML; any other child is skipped.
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

// Searches block-level children only, through sdt and customXml and not into cells, and returns
// the first table in order.
xmlNode* DocumentEditor::firstTable(xmlNode* container) const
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

QList<xmlNode*> DocumentEditor::rowsOf(xmlNode* table) const
{
    QList<xmlNode*> rows;
    forEachThrough(table, "tr", [&](xmlNode* r) { rows.append(r); });
    return rows;
}

QList<xmlNode*> DocumentEditor::allCellsOf(xmlNode* row) const
{
    QList<xmlNode*> cells;
    forEachThrough(row, "tc", [&](xmlNode* c) { cells.append(c); });
    return cells;
}

// The older horizontal merge: a continuing cell is part of the cell before it.
bool DocumentEditor::continuesHorizontally(const xmlNode* cell) const
{
    // A missing tcPr or hMerge gives null, because childW accepts a null parent. A val of restart
    // begins a merge; any other value, or none, continues it.
    const xmlNode* merge = childW(childW(cell, "tcPr"), "hMerge");
    return merge && attrValue(merge, "val") != QLatin1String("restart");
}

bool DocumentEditor::continuesVertically(const xmlNode* cell) const
{
    const xmlNode* merge = childW(childW(cell, "tcPr"), "vMerge");
    return merge && attrValue(merge, "val") != QLatin1String("restart");
}

// The cells of a row as the word processor numbers them.
QList<xmlNode*> DocumentEditor::cellsOf(xmlNode* row) const
{
    // The first cell always counts, even when marked as continuing, so a row with cells never
    // numbers zero of them.
    QList<xmlNode*> cells;
    for (xmlNode* c : allCellsOf(row))
        if (cells.isEmpty() || !continuesHorizontally(c))
            cells.append(c);
    return cells;
}

// The cell holding the start of a bookmark. A marker placed between cells or
// rows (as some producers write whole-cell bookmarks) belongs to the next cell.
xmlNode* DocumentEditor::cellOfMarker(xmlNode* marker) const
{
    if (xmlNode* cell = ancestorW(marker, "tc"))
        return cell;
    xmlNode* table = ancestorW(marker, "tbl");
    if (!table)
        return nullptr;
    // Takes the first cell after the marker, but only when it belongs to the same table and not a
    // nested one.
    for (xmlNode* n = nextNode(marker, table); n; n = nextNode(n, table))
        if (isW(n, "tc"))
            return ancestorW(n, "tbl") == table ? n : nullptr;
    return nullptr;
}

// The last paragraph at the block level of a cell (not inside a nested table).
xmlNode* DocumentEditor::lastParagraph(xmlNode* container) const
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
xmlNode* DocumentEditor::addRowLike(xmlNode* after, xmlNode* model)
{
    xmlNode* row = newW("tr");
    xmlAddNextSibling(after, row);
    cloneInto(row, childW(model, "tblPrEx"), {"tblPrExChange"});
    cloneInto(row, childW(model, "trPr"), {"ins", "del", "trPrChange"});
    for (xmlNode* modelCell : allCellsOf(model)) {
        xmlNode* cell = xmlAddChild(row, newW("tc"));
        // vMerge is dropped so a new row never continues a merge from above, and revision marks go
        // with it.
        cloneInto(cell, childW(modelCell, "tcPr"), {"vMerge", "tcPrChange", "cellIns", "cellDel", "cellMerge"});
        // Each cell gets one empty paragraph, since a cell needs at least one.
        xmlNode* paragraph = xmlAddChild(cell, newW("p"));
        if (xmlNode* modelParagraph = lastParagraph(modelCell)) {
            // Section properties and property changes stay out of the copied paragraph, and
            // revision marks are removed from its mark's run properties.
            if (xmlNode* props = cloneInto(paragraph, childW(modelParagraph, "pPr"), {"pPrChange", "sectPr"})) {
                if (xmlNode* mark = childW(props, "rPr"))
                    dropChildren(mark, {"rPrChange", "ins", "del", "moveFrom", "moveTo"});
            }
        }
    }
    return row;
}

void DocumentEditor::appendToCell(xmlNode* cell, const QString& text)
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

void DocumentEditor::fillPlan(const QList<QStringList>& records)
{
    xmlNode* start = findBookmarkStart(QStringLiteral("TABL"));
    if (!start)
        fail(QStringLiteral("В шаблоне печати нет закладки TABL, которая отмечает первую ячейку плана в таблице."));
    xmlNode* table = firstTable(m_body);
    if (!table)
        fail(QStringLiteral("В шаблоне печати нет таблицы для плана."));
    xmlNode* cell = cellOfMarker(start);
    xmlNode* row = cell ? ancestorW(cell, "tr") : nullptr;
    QList<xmlNode*> rows = rowsOf(table);
    const QList<xmlNode*> all = row ? allCellsOf(row) : QList<xmlNode*>();
    if (!cell || ancestorW(cell, "tbl") != table || !rows.contains(row) || !all.contains(cell))
        fail(QStringLiteral("Закладка TABL в шаблоне печати стоит вне первой таблицы документа, "
                            "а она должна отмечать ячейку этой таблицы."));
    // r0 is 1-based, and rows inside content controls or custom XML count in their order.
    const int r0 = int(rows.indexOf(row)) + 1;
    int c0 = 0;
    // Counts cells as cellsOf does, so a cell continuing a horizontal merge shares the number of
    // the cell it joins. For example, cells A, B (continuing) and C with TABL in C give c0 = 2.
    for (xmlNode* c : all) {
        if (c0 == 0 || !continuesHorizontally(c))
            ++c0;
        if (c == cell)
            break;
    }
    // With no records, the document stays unchanged once the bookmark and table have been checked.
    if (records.isEmpty())
        return;

    // Everything is checked before the first change.
    const int originalRows = int(rows.size());
    // Added rows are copies of this last row, so target rows past the table are checked by its
    // cell count.
    xmlNode* lastRow = rows.last();
    const int lastRowCells = int(cellsOf(lastRow).size());
    const int lastColumn = c0 + kPlanColumns - 1;
    for (int i = 0; i < records.size(); ++i) {
        const int r = r0 + i;
        const QList<xmlNode*> cells = r <= originalRows ? cellsOf(rows[r - 1]) : QList<xmlNode*>();
        const int count = r <= originalRows ? int(cells.size()) : lastRowCells;
        // A row needs at least c0 + kPlanColumns - 1 numbered cells. For example, with c0 = 2 a
        // row must reach column kPlanColumns + 1.
        if (count < lastColumn)
            fail(QStringLiteral("В строке %1 таблицы шаблона печати число ячеек — %2, а план занимает столбцы с %3 по %4.")
                     .arg(r)
                     .arg(count)
                     .arg(c0)
                     .arg(lastColumn));
        // Vertically continuing cells are refused only in existing rows; added rows have their
        // vMerge removed.
        for (int c = c0; c <= lastColumn && r <= originalRows; ++c)
            if (continuesVertically(cells[c - 1]))
                fail(QStringLiteral("Ячейка в строке %1, столбце %2 таблицы шаблона печати объединена с ячейкой "
                                    "над ней, и текст плана в неё не записать.")
                         .arg(r)
                         .arg(c));
    }

    // Adding one row fewer than there are records is always enough. r0 is at most the original row
    // count, so the last record lands on row r0 + n - 1, which is at most originalRows + n - 1.
    xmlNode* after = lastRow;
    for (int i = 1; i < records.size(); ++i) {
        after = addRowLike(after, lastRow);
        rows.append(after);
    }
    for (int i = 0; i < records.size(); ++i) {
        const QList<xmlNode*> cells = cellsOf(rows[r0 + i - 1]);
        // value(j) gives an empty string for a short record, and appendToCell then leaves that
        // cell as it is.
        for (int j = 0; j < kPlanColumns; ++j)
            appendToCell(cells[c0 - 1 + j], records[i].value(j));
    }
}

// ------------------------------------------------------------------ the package

struct ZipDiscard {
    // zip_discard closes the archive without writing anything.
    void operator()(zip_t* z) const { zip_discard(z); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipDiscard>;

// The archive library's text; a failure of the system underneath it is told
// as the system's error.
QString zipErrorText(zip_error_t* error)
{
    const QString text = QString::fromLocal8Bit(zip_error_strerror(error));
    // A system-level failure is described from its system error code, with the library's text
    // alongside.
    if (zip_error_system_type(error) == ZIP_ET_SYS)
        return describeSystemError(zip_error_code_system(error), text);
    return text;
}

// An open template package with its parts of interest.
struct Package {
    // Declared before zip, so it is destroyed after the archive that reads from it.
    QByteArray bytes; // the archive reads from this buffer
    ZipPtr zip;
    // Both indexes stay -1 until found.
    zip_int64_t mainIndex = -1;
    zip_int64_t typesIndex = -1;
    bool isTemplate = false;
};

// Names are compared without regard to case, and the first match wins. -1 means the entry is
// absent.
zip_int64_t findEntry(zip_t* zip, const QString& name)
{
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        // The raw stored name is read as UTF-8.
        const char* n = zip_get_name(zip, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        if (n && QString::fromUtf8(n).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Reads a part whole, refusing more than `limit` bytes once decompressed.
QByteArray readEntry(zip_t* zip, zip_int64_t index, zip_uint64_t limit, const QString& name)
{
    zip_file_t* file = zip_fopen_index(zip, zip_uint64_t(index), 0);
    if (!file)
        fail(QStringLiteral("не удалось прочитать часть %1: %2").arg(name, zipErrorText(zip_get_error(zip))));
    QByteArray data;
    char buffer[65536];
    for (;;) {
        const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
        if (n < 0) {
            const QString why = zipErrorText(zip_file_get_error(file));
            zip_fclose(file);
            fail(QStringLiteral("не удалось прочитать часть %1: %2").arg(name, why));
        }
        if (n == 0)
            break;
        // Checked before each block is appended, so no more than limit bytes are ever held. A part
        // of exactly limit bytes passes; one more byte fails.
        if (zip_uint64_t(data.size()) + zip_uint64_t(n) > limit) {
            zip_fclose(file);
            // Whole megabytes by integer division.
            fail(QStringLiteral("часть %1 больше %2 МБ").arg(name).arg(limit / (1024 * 1024)));
        }
        data.append(buffer, qsizetype(n));
    }
    zip_fclose(file);
    return data;
}

DocPtr parseEntry(zip_t* zip, zip_int64_t index, zip_uint64_t limit, const QString& name)
{
    const QByteArray bytes = readEntry(zip, index, limit, name);
    QString problem;
    DocPtr doc = parsePart(bytes, &problem);
    if (!doc)
        fail(QStringLiteral("часть %1 повреждена: %2").arg(name, problem));
    return doc;
}

// The main part named by the package relationships (word/document.xml as a rule).
QString mainPartName(zip_t* zip)
{
    // Without relationships, the usual name is used; relationships that exist but are broken fail
    // the open.
    const zip_int64_t rels = findEntry(zip, QStringLiteral("_rels/.rels"));
    if (rels < 0)
        return QStringLiteral("word/document.xml");
    DocPtr doc = parseEntry(zip, rels, kMaxSmallPartBytes, QStringLiteral("_rels/.rels"));
    // parsePart guarantees a root element here.
    for (xmlNode* r = xmlDocGetRootElement(doc.get())->children; r; r = r->next) {
        // External targets and relationships of other types are skipped, and the first usable
        // officeDocument target wins.
        if (!hasLocalName(r, "Relationship") || !attrValue(r, "Type").endsWith(QLatin1String("/officeDocument"))
            || attrValue(r, "TargetMode").compare(QLatin1String("External"), Qt::CaseInsensitive) == 0)
            continue;
        QString target = attrValue(r, "Target");
        // Leading slashes and a "./" are stripped because zip entry names carry neither; other
        // relative forms are taken as they stand.
        while (target.startsWith(u'/'))
            target.remove(0, 1);
        if (target.startsWith(QLatin1String("./")))
            target.remove(0, 2);
        if (!target.isEmpty())
            return target;
    }
    return QStringLiteral("word/document.xml");
}

// The Override of a part in [Content_Types].xml, or null.
xmlNode* overrideOf(xmlDoc* types, const QString& part)
{
    // PartName is compared in its absolute form with a leading slash, without regard to case.
    for (xmlNode* o = xmlDocGetRootElement(types)->children; o; o = o->next)
        if (hasLocalName(o, "Override") && attrValue(o, "PartName").compare(part, Qt::CaseInsensitive) == 0)
            return o;
    return nullptr;
}

QString contentTypeOf(xmlDoc* types, const QString& part)
{
    // An Override wins; otherwise the Default for the part's extension applies, and with neither
    // the type is empty.
    if (xmlNode* o = overrideOf(types, part))
        return attrValue(o, "ContentType");
    const QString extension = QFileInfo(part).suffix();
    for (xmlNode* d = xmlDocGetRootElement(types)->children; d; d = d->next)
        if (hasLocalName(d, "Default") && attrValue(d, "Extension").compare(extension, Qt::CaseInsensitive) == 0)
            return attrValue(d, "ContentType");
    return {};
}

// Opens bytes as a Word document or template package. Returns false when they
// are something else (another format); throws when they are a broken package.
bool openWordPackage(Package& package, const QString& path)
{
    zip_error_t error;
    zip_error_init(&error);
    // Flags 0 means libzip does not free the buffer; package.bytes keeps it alive.
    zip_source_t* source =
        zip_source_buffer_create(package.bytes.constData(), zip_uint64_t(package.bytes.size()), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        throw std::bad_alloc();
    }
    // When opening fails, the source is freed here; once opened, the archive holds it.
    zip_t* zip = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    // Bytes that are no zip at all are another format, not a broken package.
    if (!zip) {
        zip_source_free(source);
        return false;
    }
    package.zip.reset(zip);
    package.typesIndex = findEntry(zip, QStringLiteral("[Content_Types].xml"));
    // The archive stays in package.zip even when false is returned; fillTemplate resets it before
    // reuse.
    if (package.typesIndex < 0)
        return false; // an OpenDocument file, for instance
    try {
        DocPtr types = parseEntry(zip, package.typesIndex, kMaxSmallPartBytes, QStringLiteral("[Content_Types].xml"));
        const QString main = mainPartName(zip);
        // Content types name parts by absolute path, hence the leading slash.
        const QString type = contentTypeOf(types.get(), u'/' + main);
        if (type == QLatin1String(kTemplateType))
            package.isTemplate = true;
        else if (type != QLatin1String(kDocumentType))
            return false; // a macro-enabled document, a spreadsheet...
        package.mainIndex = findEntry(zip, main);
        if (package.mainIndex < 0)
            fail(QStringLiteral("нет основной части %1").arg(main));
    } catch (const Failure& f) {
        // Read or parse failures of the package parts are reported with the template's path.
        fail(QStringLiteral("Шаблон печати %1 повреждён или не является документом Word (.docx): %2.")
                 .arg(nativePath(path), f.message));
    }
    return true;
}

// [Content_Types].xml of a template, its main part declared a document.
QByteArray typesAsDocument(zip_t* zip, zip_int64_t typesIndex, const QString& main)
{
    DocPtr types = parseEntry(zip, typesIndex, kMaxSmallPartBytes, QStringLiteral("[Content_Types].xml"));
    xmlNode* root = xmlDocGetRootElement(types.get());
    xmlNode* o = overrideOf(types.get(), u'/' + main);
    // An Override is added when the main part's type came from a Default, so the change touches
    // only that part.
    if (!o) {
        o = xmlNewChild(root, root->ns, X("Override"), nullptr);
        xmlSetProp(o, X("PartName"), X((u'/' + main).toUtf8().constData()));
    }
    // After this, the output package declares its main part a document rather than a template.
    xmlSetProp(o, X("ContentType"), X(kDocumentType));
    return serialize(types.get());
}

// Writes a new archive: the replaced parts from memory, every other part copied
// as it is stored (still compressed, never decompressed).
QByteArray rebuildPackage(zip_t* in, const std::map<zip_int64_t, QByteArray>& replaced)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!target) {
        zip_error_fini(&error);
        throw std::bad_alloc();
    }
    // An extra reference keeps target alive past zip_close, so the written archive can be read
    // back from it.
    zip_source_keep(target);
    zip_t* out = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    if (!out) {
        const QString why = zipErrorText(&error);
        zip_error_fini(&error);
        zip_source_free(target);
        fail(why);
    }
    zip_error_fini(&error);
    // Discards the unfinished archive and the buffer before throwing, since nothing else owns them
    // at that point.
    auto failWith = [&](const QString& why) {
        zip_discard(out);
        zip_source_free(target);
        fail(why);
    };

    const zip_int64_t count = zip_get_num_entries(in, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(in, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        zip_stat_t st;
        zip_stat_init(&st);
        if (!name || zip_stat_index(in, zip_uint64_t(i), 0, &st) != 0)
            failWith(zipErrorText(zip_get_error(in)));
        const auto it = replaced.find(i);
        // Buffers of replaced parts are not copied; the map in fillPackage keeps them alive until
        // zip_close reads them.
        zip_source_t* source = it != replaced.end()
            ? zip_source_buffer(out, it->second.constData(), zip_uint64_t(it->second.size()), 0)
            : zip_source_zip(out, in, zip_uint64_t(i), 0, 0, -1);
        if (!source)
            failWith(zipErrorText(zip_get_error(out)));
        // Each entry keeps its original name and index order.
        const zip_int64_t added = zip_file_add(out, name, source, ZIP_FL_ENC_GUESS);
        if (added < 0) {
            zip_source_free(source);
            failWith(zipErrorText(zip_get_error(out)));
        }
        // Replaced parts are deflated; copied parts keep the compression they were stored with.
        if (it != replaced.end())
            zip_set_file_compression(out, zip_uint64_t(added), ZIP_CM_DEFLATE, 0);
        // Keeps each entry's modification time when the source records one.
        if (st.valid & ZIP_STAT_MTIME)
            zip_file_set_mtime(out, zip_uint64_t(added), st.mtime, 0);
    }
    // zip_close writes the whole archive into target; if it fails, out is discarded through
    // failWith.
    if (zip_close(out) != 0)
        failWith(zipErrorText(zip_get_error(out)));

    QByteArray bytes;
    // Reads the finished archive back from the target buffer in one piece.
    if (zip_source_open(target) == 0) {
        zip_source_seek(target, 0, SEEK_END);
        const zip_int64_t size = zip_source_tell(target);
        zip_source_seek(target, 0, SEEK_SET);
        if (size > 0) {
            bytes.resize(qsizetype(size));
            if (zip_source_read(target, bytes.data(), zip_uint64_t(size)) != size)
                bytes.clear();
        }
        zip_source_close(target);
    }
    zip_source_free(target);
    // An empty result means reading back failed.
    if (bytes.isEmpty())
        fail(QStringLiteral("не удалось собрать документ"));
    return bytes;
}

QByteArray fillPackage(Package& package, const FillRequest& request)
{
    zip_t* zip = package.zip.get();
    const QString main = QString::fromUtf8(zip_get_name(zip, zip_uint64_t(package.mainIndex), ZIP_FL_ENC_RAW));
    std::map<zip_int64_t, QByteArray> replaced;
    DocPtr doc;
    // Optional because the constructor's checks can throw inside the try.
    std::optional<DocumentEditor> editor;
    try {
        doc = parseEntry(zip, package.mainIndex, kMaxMainPartBytes, main);
        editor.emplace(doc.get());
        if (package.isTemplate)
            replaced[package.typesIndex] = typesAsDocument(zip, package.typesIndex, main);
    } catch (const Failure& f) {
        fail(QStringLiteral("Шаблон печати %1 повреждён или не является документом Word (.docx): %2.")
                 .arg(nativePath(request.templatePath), f.message));
    }
    // Bookmarks are filled in request order, before the plan table. Failures from the editor pass
    // out with their own messages.
    for (const auto& [name, text] : request.bookmarks)
        editor->fillBookmark(name, text);
    editor->fillPlan(request.rows);
    // Serialised only after every edit; the map keeps the bytes alive through rebuildPackage.
    replaced[package.mainIndex] = serialize(doc.get());
    try {
        return rebuildPackage(zip, replaced);
    } catch (const Failure& f) {
        fail(QStringLiteral("Не удалось собрать документ из шаблона печати %1: %2")
                 .arg(nativePath(request.templatePath), f.message));
    }
}

// ------------------------------------------------------------------ other formats

ConverterLookup& converterLookup()
{
    // Empty unless tests set it; findOfficeConverter then searches the system.
    static ConverterLookup lookup;
    return lookup;
}

bool isConvertible(const QString& path)
{
    // Extensions compared in lower case. Neither docx nor dotx is listed.
    static const QStringList formats{QStringLiteral("doc"),  QStringLiteral("dot"),  QStringLiteral("docm"),
                                     QStringLiteral("dotm"), QStringLiteral("rtf"),  QStringLiteral("odt"),
                                     QStringLiteral("ott"),  QStringLiteral("fodt"), QStringLiteral("wps")};
    return formats.contains(QFileInfo(path).suffix().toLower());
}

// Converts a template with LibreOffice into outDir; returns the new file.
QString convertToDocx(const QString& soffice, const QString& path, const QString& outDir)
{
    auto failWith = [&](const QString& why) {
        fail(QStringLiteral("Не удалось преобразовать шаблон печати %1 в формат .docx с помощью LibreOffice: %2")
                 .arg(nativePath(path), why));
    };
    // A profile of its own: a LibreOffice already running for the user would
    // otherwise take the job over and this call would return at once.
    const QString profile = QDir(outDir).filePath(QStringLiteral("profile"));
    const QString converted = QDir(outDir).filePath(QStringLiteral("converted"));
    QDir().mkpath(converted);
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The profile folder is passed as a file URL; the output goes to its own folder, so only its
    // .docx files are listed afterward.
    process.start(soffice, {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(),
                            QStringLiteral("--headless"), QStringLiteral("--norestore"),
                            QStringLiteral("--convert-to"), QStringLiteral("docx"), QStringLiteral("--outdir"),
                            converted, QFileInfo(path).absoluteFilePath()});
    // Allows 30 seconds to start and three minutes to finish, then kills the process and waits up
    // to 5 seconds.
    if (!process.waitForStarted(30000))
        failWith(withOriginalText(QStringLiteral("программа не запустилась"), process.errorString()));
    if (!process.waitForFinished(180000)) {
        process.kill();
        process.waitForFinished(5000);
        failWith(QStringLiteral("LibreOffice не завершил работу за три минуты"));
    }
    const QString output = QString::fromLocal8Bit(process.readAll()).trimmed();
    // The first .docx in the output folder is taken as the result.
    const QStringList made = QDir(converted).entryList({QStringLiteral("*.docx")}, QDir::Files);
    // A crash, a non-zero exit or a missing file fails. LibreOffice's merged output is given as
    // the reason when it printed any.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 || made.isEmpty())
        failWith(output.isEmpty() ? QStringLiteral("файл .docx не создан (код завершения %1)").arg(process.exitCode())
                                  : output);
    return QDir(converted).filePath(made.first());
}

void readTemplate(const QString& path, QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Не удалось прочитать шаблон печати %1: %2").arg(nativePath(path), describeFileError(file)));
    // The size is checked before reading, so an oversized file is never loaded.
    if (file.size() > kMaxTemplateBytes)
        fail(QStringLiteral("Шаблон печати %1 слишком велик (больше %2 МБ).")
                 .arg(nativePath(path))
                 .arg(kMaxTemplateBytes / (1024 * 1024)));
    bytes = file.readAll();
    // readAll gives no failure value of its own, so the file's error state is checked afterward.
    if (file.error() != QFileDevice::NoError)
        fail(QStringLiteral("Не удалось прочитать шаблон печати %1: %2").arg(nativePath(path), describeFileError(file)));
}

void writeResult(const QString& path, const QByteArray& bytes)
{
    // Written beside the target and renamed over it only when complete and checked.
    const QString error = writeFileAtomically(path, bytes);
    if (!error.isEmpty())
        fail(QStringLiteral("Не удалось записать документ %1: %2").arg(nativePath(path), error));
}

} // namespace

QString findOfficeConverter()
{
    // A lookup set for tests wins over every search.
    if (converterLookup())
        return converterLookup()();
    // soffice comes before libreoffice on the executable search path.
    for (const QString& name : {QStringLiteral("soffice"), QStringLiteral("libreoffice")}) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty())
            return found;
    }
#ifdef Q_OS_WIN
    // On Windows, the usual installation folders under both program-files variables are tried
    // next.
    for (const QString& dir : {qEnvironmentVariable("ProgramFiles"), qEnvironmentVariable("ProgramFiles(x86)")}) {
        const QString candidate = QDir(dir).filePath(QStringLiteral("LibreOffice/program/soffice.exe"));
        // An unset variable gives an empty dir, which is skipped so no relative path is tried.
        if (!dir.isEmpty() && QFileInfo(candidate).isExecutable())
            return candidate;
    }
#endif
    return {};
}

void setConverterLookupForTests(ConverterLookup lookup) { converterLookup() = std::move(lookup); }

QString fillTemplate(const FillRequest& request)
{
    try {
        const QString& path = request.templatePath;
        // An empty path and one that is not a regular file are both reported as not found.
        if (path.isEmpty() || !QFileInfo(path).isFile())
            fail(QStringLiteral("Файл шаблона печати не найден: %1").arg(nativePath(path)));
        Package package;
        readTemplate(path, package.bytes);
        // false means the file is not a Word package at all; a broken one has already thrown.
        if (!openWordPackage(package, path)) {
            const QString suffix = QFileInfo(path).suffix().toLower();
            // Only listed extensions are converted; a .docx or .dotx that does not open as a
            // package is refused instead.
            if (!isConvertible(path) || suffix == QLatin1String("docx") || suffix == QLatin1String("dotx"))
                fail(QStringLiteral("Шаблон печати %1 не является документом Word (.docx). "
                                    "Сохраните шаблон в формате .docx.")
                         .arg(nativePath(path)));
            const QString soffice = findOfficeConverter();
            if (soffice.isEmpty())
                fail(QStringLiteral("Шаблон печати %1 сохранён не в формате документа Word (.docx), а LibreOffice, "
                                    "который мог бы его преобразовать, не установлен. Сохраните шаблон в формате .docx.")
                         .arg(nativePath(path)));
            // The temporary folder, profile and converted file included, is removed when this
            // block ends, after the converted bytes are read.
            QTemporaryDir work;
            if (!work.isValid())
                fail(QStringLiteral("Не удалось создать временную папку: %1").arg(describeSystemError(work.errorString())));
            const QString converted = convertToDocx(soffice, path, work.path());
            package.zip.reset(); // before the buffer it reads from
            package = Package();
            // The converted file is read into a fresh package, held to the same size limit.
            readTemplate(converted, package.bytes);
            // The original path is passed, so messages name the user's template and not the
            // temporary file.
            if (!openWordPackage(package, path))
                fail(QStringLiteral("LibreOffice не смог преобразовать шаблон печати %1 в документ Word (.docx).")
                         .arg(nativePath(path)));
        }
        // The output file is written only after the fill and the rebuild have both succeeded.
        writeResult(request.outputPath, fillPackage(package, request));
        return {};
    } catch (const Failure& f) {
        return f.message;
    } catch (const std::bad_alloc&) {
        return QStringLiteral("Недостаточно памяти для заполнения шаблона печати.");
    }
}

} // namespace limentor::docx
