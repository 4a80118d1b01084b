#pragma once

// The plan table: rows and cells counted as Word counts them, records
// appended after what the cells hold, rows added like the last one.
// Internal to the formats library.

#include "formats/docx/WordBookmarks.h"
#include "formats/docx/WordPart.h"

namespace limentor::docx {

class WordTables {
public:
    WordTables(WordPart& part, const WordBookmarks& bookmarks) : m_part(part), m_bookmarks(bookmarks) {}

    void fillTable(const QString& bookmark, const QList<QStringList>& records, int columns);

private:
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

    WordPart& m_part;
    const WordBookmarks& m_bookmarks;
};

} // namespace limentor::docx
