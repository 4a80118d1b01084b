#pragma once

// Writing a text at a bookmark as Word does (see WordDocument.h). Internal to
// the formats library.

#include "formats/docx/WordPart.h"

#include <optional>

namespace limentor::docx {

class WordBookmarks {
public:
    explicit WordBookmarks(WordPart& part) : m_part(part) {}

    void fillBookmark(const QString& name, const QString& text);
    // The first start of a bookmark of that name, letter case aside.
    xmlNode* findBookmarkStart(const QString& name) const;
    // The properties of the last run of a paragraph before a node.
    xmlNode* lastRunProps(xmlNode* paragraph, const xmlNode* before) const;

private:
    bool isRemovableContent(const xmlNode* n) const;
    void removeRange(xmlNode* first, const xmlNode* to, const xmlNode* limit);
    bool insideRemovedText(const xmlNode* n) const;
    xmlNode* findBookmarkEnd(xmlNode* start, const QString& id) const;
    std::optional<xmlNode*> firstRunProps(xmlNode* from, const xmlNode* to) const;
    xmlNode* markProps(xmlNode* paragraph) const { return m_part.childW(m_part.childW(paragraph, "pPr"), "rPr"); }
    void liftOutOfRun(xmlNode* marker, bool isStart);
    int largestBookmarkId() const;

    WordPart& m_part;
};

} // namespace limentor::docx
