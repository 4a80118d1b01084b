#pragma once

// The editing of a WordprocessingML main part, behind WordDocument. Internal
// to the formats library: its pieces live in WordDocument.cpp (the parse and
// runs of text), WordBookmarks.cpp, WordTables.cpp and WordReport.cpp.

#include "formats/DocxPackage.h"
#include "formats/DocxXml.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <optional>

namespace limentor::docx {

using namespace xml;

struct TableFormat;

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

class WordEditor {
public:
    WordEditor(const QByteArray& bytes, const QString& partName);

    void fillBookmark(const QString& name, const QString& text);
    void fillTable(const QString& bookmark, const QList<QStringList>& records, int columns);

    void appendParagraph(const QString& text, const QString& styleId, int headingLevel, bool bold,
                         bool keepWithNext = false);
    void appendTable(const QStringList& header, const QList<QStringList>& rows, const QList<int>& widths,
                     const TableFormat& format);
    void addPageNumbers(Package& package, const QString& text);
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
    // Fills a run with the pieces of a text, formatted like `props`.
    void fillRun(xmlNode* run, const xmlNode* props, const QList<Piece>& pieces);

    // Bookmarks (WordBookmarks.cpp).
    bool isRemovableContent(const xmlNode* n) const;
    void removeRange(xmlNode* first, const xmlNode* to, const xmlNode* limit);
    bool insideRemovedText(const xmlNode* n) const;

    xmlNode* findBookmarkStart(const QString& name) const;
    xmlNode* findBookmarkEnd(xmlNode* start, const QString& id) const;
    std::optional<xmlNode*> firstRunProps(xmlNode* from, const xmlNode* to) const;
    xmlNode* lastRunProps(xmlNode* paragraph, const xmlNode* before) const;
    xmlNode* markProps(xmlNode* paragraph) const { return childW(childW(paragraph, "pPr"), "rPr"); }
    void liftOutOfRun(xmlNode* marker, bool isStart);
    int largestBookmarkId() const;

    // Tables (WordTables.cpp).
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

    // Report pieces (WordReport.cpp).
    bool isStrict() const { return xmlStrEqual(m_ns->href, X(kWordNsStrict)); }
    xmlNode* addW(xmlNode* parent, const char* local) { return xmlAddChild(parent, newW(local)); }
    void setW(xmlNode* n, const char* attr, const QString& value)
    {
        xmlSetNsProp(n, m_ns, X(attr), X(value.toUtf8().constData()));
    }
    void appendToBody(xmlNode* block);
    xmlNode* textParagraph(const QString& text, bool bold, const QString& styleId = {}, bool right = false,
                           int halfPoints = 0, bool keepWithNext = false);
    int nextDrawingId();

    DocPtr m_owned;
    qsizetype m_sourceSize = 0;
    int m_drawingId = 0; // the last id given to a drawing, once looked up
    xmlDoc* m_doc = nullptr;
    xmlNode* m_root = nullptr;
    xmlNode* m_body = nullptr;
    xmlNs* m_ns = nullptr;
};

} // namespace limentor::docx
