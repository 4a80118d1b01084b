/*
 * Wraps libxml2 for the package parts: parse turns bytes into an owned document or a message for
 * the user, serialize and serializedSize write a document or a node back out, and the other
 * functions inspect or walk a parsed tree. The walkers move in document order and never leave the
 * root they are given. nextNode enters an element's children, nextSkip climbs until an ancestor
 * has a next sibling, and prevNode goes to the deepest last descendant of the previous sibling.
 * isBefore orders two nodes by comparing their ancestor chains. A failed dump or buffer from
 * libxml2 becomes std::bad_alloc.
 */
#include "formats/docx/DocxXml.h"

#include "data/ErrorText.h"
#include "data/Xml.h"

#include <QList>

#include <libxml/parser.h>
#include <libxml/xmlsave.h>

#include <climits>
#include <new>

namespace limentor::docx::xml {

DocPtr parse(const QByteArray& bytes, QString* problem)
{
    // The program's one hardened parse; a part never has a document type
    // declaration (Word refuses one), so any is refused.
    const auto parse = limentor::xml::parseHardened(bytes, limentor::xml::DoctypeRule::Refused, false);
    // The document is owned from here on, so whatever the parse produced is freed on every early
    // return below.
    DocPtr doc(parse.doc);
    if (parse.refused) {
        *problem = QStringLiteral("объявление DOCTYPE или сущности, недопустимое в документе Word");
        return nullptr;
    }
    // A document with no root element fails like a malformed one; when the parser left no message,
    // the part is reported as empty.
    if (!doc || !parse.wellFormed || !xmlDocGetRootElement(doc.get())) {
        if (parse.message.isEmpty()) {
            *problem = QStringLiteral("часть пуста");
        } else {
            // The line is named only when the parser reported a positive line number.
            const QString where = parse.line > 0 ? QStringLiteral("в строке %1 ").arg(parse.line) : QString();
            *problem = withOriginalText(where + xmlErrorPhrase(parse.code, parse.message), parse.message);
        }
        return nullptr;
    }
    return doc;
}

QByteArray serialize(xmlDoc* doc)
{
    xmlChar* mem = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(doc, &mem, &size, "UTF-8");
    // The dump allocates its own buffer, and a null buffer is treated as running out of memory.
    if (!mem)
        throw std::bad_alloc();
    // The bytes are copied into the QByteArray before libxml2's buffer is freed.
    QByteArray out(reinterpret_cast<const char*>(mem), size);
    xmlFree(mem);
    return out;
}

qsizetype serializedSize(xmlNode* node)
{
    xmlBufferPtr buffer = xmlBufferCreate();
    if (!buffer)
        throw std::bad_alloc();
    // Level 0 and no formatting give the size as written without added indentation; xmlNodeDump
    // returns -1 on failure.
    const int written = xmlNodeDump(buffer, node->doc, node, 0, 0);
    xmlBufferFree(buffer);
    if (written < 0)
        throw std::bad_alloc();
    return written;
}

QString attrValue(const xmlNode* n, const char* local)
{
    for (const xmlAttr* a = n->properties; a; a = a->next) {
        if (xmlStrEqual(a->name, X(local))) {
            // Joins the attribute's text and entity children into one allocated string, which has
            // to be freed after conversion.
            xmlChar* v = xmlNodeListGetString(n->doc, a->children, 1);
            const QString s = fromXml(v);
            xmlFree(v);
            return s;
        }
    }
    return {};
}

xmlAttr* findAttr(xmlNode* n, const char* local)
{
    for (xmlAttr* a = n->properties; a; a = a->next)
        if (xmlStrEqual(a->name, X(local)))
            return a;
    return nullptr;
}

xmlNode* nextSkip(xmlNode* n, const xmlNode* root)
{
    // Passing root itself gives null, so the walk ends at the subtree's edge and never reaches
    // root's siblings.
    while (n && n != root) {
        if (n->next)
            return n->next;
        n = n->parent;
    }
    return nullptr;
}

xmlNode* nextNode(xmlNode* n, const xmlNode* root)
{
    // Only elements are entered, so text and other node kinds are always stepped over as leaves.
    if (n->children && n->type == XML_ELEMENT_NODE)
        return n->children;
    return nextSkip(n, root);
}

xmlNode* prevNode(xmlNode* n, const xmlNode* root)
{
    if (n == root)
        return nullptr;
    if (n->prev) {
        n = n->prev;
        // For example, if the previous sibling is a paragraph, this lands on the last node inside
        // its last run.
        while (n->type == XML_ELEMENT_NODE && n->last)
            n = n->last;
        return n;
    }
    // A parent comes before its children in document order, so it is the previous node; root
    // itself is never returned.
    return n->parent == root ? nullptr : n->parent;
}

bool isAncestor(const xmlNode* ancestor, const xmlNode* n)
{
    // Starts at the parent, so a node never counts as its own ancestor, and null gives false.
    for (const xmlNode* p = n ? n->parent : nullptr; p; p = p->parent)
        if (p == ancestor)
            return true;
    return false;
}

bool isBefore(const xmlNode* a, const xmlNode* b)
{
    QList<const xmlNode*> pa, pb;
    for (const xmlNode* p = a; p; p = p->parent)
        pa.prepend(p);
    for (const xmlNode* p = b; p; p = p->parent)
        pb.prepend(p);
    qsizetype i = 0;
    // Both chains run from the document node down to the node itself; i stops at the first depth
    // where they differ.
    while (i < pa.size() && i < pb.size() && pa[i] == pb[i])
        ++i;
    // One chain is a prefix of the other: true only when a is a strict ancestor of b, false when
    // they are equal or b contains a.
    if (i == pa.size() || i == pb.size())
        return i == pa.size() && i < pb.size(); // a contains b: a starts first
    // At depth i the two branches are siblings under one parent, so a comes first exactly when b's
    // branch follows a's among the next siblings.
    for (const xmlNode* s = pa[i]; s; s = s->next)
        if (s == pb[i])
            return true;
    return false;
}

void freeNode(xmlNode* n)
{
    // Unlinking first keeps the parent's child list from pointing at the freed node.
    xmlUnlinkNode(n);
    xmlFreeNode(n);
}

} // namespace limentor::docx::xml
