#pragma once

// XML helpers shared by the .docx package and the document editing. Internal
// to the formats library: the public headers keep libxml2 out of sight.

#include <QByteArray>
#include <QString>

#include <libxml/tree.h>

#include <memory>

namespace limentor::docx::xml {

inline const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

inline QString fromXml(const xmlChar* s)
{
    return s ? QString::fromUtf8(reinterpret_cast<const char*>(s)) : QString();
}

struct DocDeleter {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocDeleter>;

// Parses a package part. A part never has a document type declaration (Word
// refuses one), so any DOCTYPE or entity declaration is refused before it can
// expand anything. On failure returns null with the detail in *problem.
DocPtr parse(const QByteArray& bytes, QString* problem);
// The document as UTF-8 with its declaration.
QByteArray serialize(xmlDoc* doc);
// The size in bytes of a node once written out.
qsizetype serializedSize(xmlNode* node);

inline bool isElement(const xmlNode* n) { return n && n->type == XML_ELEMENT_NODE; }

inline bool hasLocalName(const xmlNode* n, const char* local) { return isElement(n) && xmlStrEqual(n->name, X(local)); }

// Attributes are compared by local name: the package parts use one fixed
// namespace each, with or without a prefix.
QString attrValue(const xmlNode* n, const char* local);
xmlAttr* findAttr(xmlNode* n, const char* local);

// Next node in document order, staying inside root, without entering n.
xmlNode* nextSkip(xmlNode* n, const xmlNode* root);
// Next node in document order, staying inside root.
xmlNode* nextNode(xmlNode* n, const xmlNode* root);
xmlNode* prevNode(xmlNode* n, const xmlNode* root);
bool isAncestor(const xmlNode* ancestor, const xmlNode* n);
// True when a comes before b in document order (neither contains the other).
bool isBefore(const xmlNode* a, const xmlNode* b);

void freeNode(xmlNode* n);

} // namespace limentor::docx::xml
