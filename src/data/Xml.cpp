/*
 * Wraps elements of a libxml2 tree in Node handles that never own them. Each method first checks
 * for a null handle, then walks or edits the element's child list directly, counting only element
 * nodes among the whitespace, comments and other node kinds around them. Names are compared as
 * libxml2 stores them: the local name, without prefix. Strings cross between UTF-8 xmlChar and
 * QString through fromXml and toUtf8. Text written into the tree goes through xmlSafe first, so
 * characters XML 1.0 cannot hold never reach a saved file.
 */
#include "Xml.h"
#include "XmlParts.h"

#include "AtomicFile.h"
#include "DataError.h"
#include "ErrorText.h"

#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QStringDecoder>
#include <QStringEncoder>

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include <climits>
#include <cstring>
#include <type_traits>

namespace limentor::xml {

namespace {

QString fromXml(const xmlChar* s)
{
    // A null libxml2 string gives a null QString.
    return s ? QString::fromUtf8(reinterpret_cast<const char*>(s)) : QString();
}

bool isElement(const xmlNode* n) { return n && n->type == XML_ELEMENT_NODE; }

bool nameIs(const xmlNode* n, const char* name)
{
    return isElement(n) && xmlStrEqual(n->name, X(name));
}

// XML 1.0 cannot carry most control characters, nor lone surrogates or
// U+FFFE/U+FFFF: written as character references they would make the file
// unreadable, so they are left out (text pasted from other programs has them).
QString xmlSafe(const QString& text)
{
    QString out;
    bool changed = false;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        bool keep = true;
        // Below U+0020, only tab, LF and CR are kept.
        if (c < 0x20)
            keep = c == 0x9 || c == 0xA || c == 0xD;
        else if (c == 0xFFFE || c == 0xFFFF)
            keep = false;
        else if (QChar::isHighSurrogate(c))
            keep = i + 1 < n && QChar::isLowSurrogate(text.at(i + 1).unicode());
        else if (QChar::isLowSurrogate(c))
            keep = i > 0 && QChar::isHighSurrogate(text.at(i - 1).unicode());
        // out is built only from the first dropped character on, starting as the kept prefix; a
        // text needing no change is returned as it is. Example: "a\x01b" gives "ab".
        if (!keep && !changed) {
            out = text.left(i);
            changed = true;
        }
        if (keep && changed)
            out.append(text.at(i));
    }
    return changed ? out : text;
}

} // namespace

// ---------------------------------------------------------------- Node

QString Node::name() const { return m_node ? fromXml(m_node->name) : QString(); }

bool Node::hasName(const char* name) const { return nameIs(m_node, name); }

QString Node::text() const
{
    if (!m_node)
        return {};
    // xmlNodeGetContent joins the text of all descendants and returns a copy that the caller must
    // xmlFree.
    xmlChar* content = xmlNodeGetContent(m_node);
    QString result = fromXml(content);
    xmlFree(content);
    return result;
}

void Node::setText(const QString& text)
{
    if (!m_node)
        return;
    // xmlNodeSetContent would read '&' as the start of an entity reference,
    // so the children are replaced by one raw text node instead.
    xmlNode* child = m_node->children;
    // next is read before the child is freed, and xmlFreeNode frees the whole subtree, element
    // children included.
    while (child) {
        xmlNode* next = child->next;
        xmlUnlinkNode(child);
        xmlFreeNode(child);
        child = next;
    }
    // An empty text leaves the element with no children at all.
    if (!text.isEmpty()) {
        const QByteArray utf8 = xmlSafe(text).toUtf8();
        xmlAddChild(m_node, xmlNewDocText(m_node->doc, X(utf8.constData())));
    }
}

QString Node::attr(const char* name) const
{
    if (!m_node)
        return {};
    // xmlGetProp also returns a copy to free. A missing attribute gives null and so an empty
    // string, the same as an empty value; hasAttr tells the two apart.
    xmlChar* value = xmlGetProp(m_node, X(name));
    QString result = fromXml(value);
    xmlFree(value);
    return result;
}

bool Node::hasAttr(const char* name) const
{
    return m_node && xmlHasProp(m_node, X(name)) != nullptr;
}

void Node::setAttr(const char* name, const QString& value)
{
    if (!m_node)
        return;
    const QByteArray utf8 = xmlSafe(value).toUtf8();
    xmlSetProp(m_node, X(name), X(utf8.constData())); // raw text, no entity parsing
}

Node Node::child(const char* name) const
{
    if (!m_node)
        return {};
    for (xmlNode* c = m_node->children; c; c = c->next)
        if (nameIs(c, name))
            return Node(c);
    return {};
}

Node Node::ensureChild(const char* name)
{
    if (!m_node)
        return {};
    Node found = child(name);
    return found ? found : appendChild(name);
}

QString Node::childText(const char* name) const { return child(name).text(); }

void Node::setChildText(const char* name, const QString& text) { ensureChild(name).setText(text); }

QList<Node> Node::children() const
{
    QList<Node> result;
    if (!m_node)
        return result;
    for (xmlNode* c = m_node->children; c; c = c->next)
        if (isElement(c))
            result.append(Node(c));
    return result;
}

QList<Node> Node::children(const char* name) const
{
    QList<Node> result;
    if (!m_node)
        return result;
    for (xmlNode* c = m_node->children; c; c = c->next)
        if (nameIs(c, name))
            result.append(Node(c));
    return result;
}

int Node::childCount() const
{
    int count = 0;
    if (m_node)
        for (xmlNode* c = m_node->children; c; c = c->next)
            if (isElement(c))
                ++count;
    return count;
}

Node Node::childAt(int position) const
{
    // Positions below 1 give null; each element child counts position down, so 1 is the first
    // element.
    if (!m_node || position < 1)
        return {};
    for (xmlNode* c = m_node->children; c; c = c->next)
        if (isElement(c) && --position == 0)
            return Node(c);
    return {};
}

Node Node::lastChild() const
{
    if (!m_node)
        return {};
    // Walks back from the last node, so only the trailing non-element nodes are passed over.
    for (xmlNode* c = m_node->last; c; c = c->prev)
        if (isElement(c))
            return Node(c);
    return {};
}

Node Node::firstChild() const
{
    if (!m_node)
        return {};
    for (xmlNode* c = m_node->children; c; c = c->next)
        if (isElement(c))
            return Node(c);
    return {};
}

Node Node::firstChildNodeIfElement() const
{
    if (!m_node)
        return {};
    // Whitespace between elements carries no meaning, so it is skipped here;
    // a comment or a text with content in front is a real first node.
    for (xmlNode* c = m_node->children; c; c = c->next) {
        if (c->type == XML_TEXT_NODE && xmlIsBlankNode(c))
            continue;
        return isElement(c) ? Node(c) : Node();
    }
    return {};
}

Node Node::appendChild(const char* name)
{
    if (!m_node)
        return {};
    // The new element has no namespace and no content, and it belongs to this element's document.
    xmlNode* created = xmlNewDocNode(m_node->doc, nullptr, X(name), nullptr);
    return Node(xmlAddChild(m_node, created));
}

Node Node::prependChild(const char* name)
{
    if (!m_node)
        return {};
    xmlNode* created = xmlNewDocNode(m_node->doc, nullptr, X(name), nullptr);
    // Inserted before the first child node of any kind, whitespace and comments included.
    if (m_node->children)
        return Node(xmlAddPrevSibling(m_node->children, created));
    return Node(xmlAddChild(m_node, created));
}

void Node::remove()
{
    if (!m_node)
        return;
    // Copies of this handle still hold the freed pointer and must not be used afterwards.
    xmlUnlinkNode(m_node);
    xmlFreeNode(m_node);
    m_node = nullptr;
}

Node Node::parent() const
{
    // The root element's parent is the document node, not an element, so the root gets a null
    // parent.
    if (!m_node || !isElement(m_node->parent))
        return {};
    return Node(m_node->parent);
}


} // namespace limentor::xml
