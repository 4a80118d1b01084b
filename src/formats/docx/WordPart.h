#pragma once

// A WordprocessingML main part as its editing sees it: the parsed part with
// its body and namespace, and what every edit of it needs (elements of the
// part's namespace, runs of text). WordBookmarks, WordTables and WordReport
// edit it; WordDocument is their public face. Internal to the formats library.

#include "formats/docx/DocxPackage.h"
#include "formats/docx/DocxXml.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <optional>

namespace limentor::docx {

using namespace xml;

inline constexpr char kWordNs[] = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline constexpr char kWordNsStrict[] = "http://purl.oclc.org/ooxml/wordprocessingml/main";
inline constexpr char kCompatibilityNs[] = "http://schemas.openxmlformats.org/markup-compatibility/2006";

// One piece of a written text: a text, a tab or a line break.
struct Piece {
    enum class Kind { Text, Tab, Break } kind;
    QString text;
};

// Splits a text into what a run can carry. Characters that XML 1.0 cannot
// hold are dropped (a file with them would not open anywhere).
QList<Piece> splitText(const QString& text);
// The text without the characters XML cannot carry, for an attribute.
QString xmlText(const QString& text);

class WordPart {
public:
    WordPart(const QByteArray& bytes, const QString& partName);

    QByteArray toXml() const { return serialize(m_doc); }
    xmlDoc* doc() const { return m_doc; }
    xmlNode* root() const { return m_root; }
    xmlNode* body() const { return m_body; }
    xmlNs* ns() const { return m_ns; }
    // The size of the part as it was read.
    qsizetype sourceSize() const { return m_sourceSize; }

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
    xmlNode* addW(xmlNode* parent, const char* local) { return xmlAddChild(parent, newW(local)); }
    void setW(xmlNode* n, const char* attr, const QString& value)
    {
        xmlSetNsProp(n, m_ns, X(attr), X(value.toUtf8().constData()));
    }
    bool isStrict() const { return xmlStrEqual(m_ns->href, X(kWordNsStrict)); }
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
    // Fills a run with the pieces of a text, formatted like `props`.
    void fillRun(xmlNode* run, const xmlNode* props, const QList<Piece>& pieces);

private:
    DocPtr m_owned;
    qsizetype m_sourceSize = 0;
    xmlDoc* m_doc = nullptr;
    xmlNode* m_root = nullptr;
    xmlNode* m_body = nullptr;
    xmlNs* m_ns = nullptr;
};

} // namespace limentor::docx
