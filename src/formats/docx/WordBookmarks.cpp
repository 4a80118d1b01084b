#include "formats/docx/WordBookmarks.h"

namespace limentor::docx {

// Properties and range markers (other bookmarks, comments, permissions) stay
// when a range is cleared; everything else is content.
bool WordBookmarks::isRemovableContent(const xmlNode* n) const
{
    if (!isElement(n))
        return true;
    if (!n->ns || !xmlStrEqual(n->ns->href, m_part.ns()->href))
        return true;
    const QByteArray name(reinterpret_cast<const char*>(n->name));
    if (name.endsWith("Pr"))
        return false;
    return !(name == "bookmarkStart" || name == "bookmarkEnd" || name == "permStart" || name == "permEnd"
             || name.endsWith("RangeStart") || name.endsWith("RangeEnd"));
}

// Removes, in document order from `first` up to `to` (or to the end of limit),
// every node that does not contain `to`; containers of `to` are entered.
void WordBookmarks::removeRange(xmlNode* first, const xmlNode* to, const xmlNode* limit)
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

bool WordBookmarks::insideRemovedText(const xmlNode* n) const
{
    for (const xmlNode* p = n->parent; p && p != m_part.body(); p = p->parent)
        if (m_part.isW(p, "del") || m_part.isW(p, "moveFrom") || m_part.isFallback(p))
            return true;
    return false;
}

xmlNode* WordBookmarks::findBookmarkStart(const QString& name) const
{
    for (xmlNode* n = m_part.body(); n; n = m_part.step(n))
        if (m_part.isW(n, "bookmarkStart") && attrValue(n, "name").compare(name, Qt::CaseInsensitive) == 0)
            return n;
    return nullptr;
}

xmlNode* WordBookmarks::findBookmarkEnd(xmlNode* start, const QString& id) const
{
    if (id.isEmpty())
        return nullptr;
    for (xmlNode* n = m_part.step(start); n; n = m_part.step(n))
        if (m_part.isW(n, "bookmarkEnd") && attrValue(n, "id") == id)
            return n;
    return nullptr;
}

int WordBookmarks::largestBookmarkId() const
{
    int largest = 0;
    for (xmlNode* n = m_part.body(); n; n = nextNode(n, m_part.body()))
        if (m_part.isW(n, "bookmarkStart"))
            largest = qMax(largest, attrValue(n, "id").toInt());
    return largest;
}

// Formatting of the first run between two nodes, if there is one (a run
// without properties gives a null pointer).
std::optional<xmlNode*> WordBookmarks::firstRunProps(xmlNode* from, const xmlNode* to) const
{
    if (!to)
        return std::nullopt;
    for (xmlNode* n = m_part.step(from); n && n != to; n = m_part.step(n))
        if (m_part.isW(n, "r") && !insideRemovedText(n))
            return m_part.childW(n, "rPr");
    return std::nullopt;
}

// Formatting of the last run of a paragraph before a node (or overall),
// otherwise that of the paragraph mark.
xmlNode* WordBookmarks::lastRunProps(xmlNode* paragraph, const xmlNode* before) const
{
    const xmlNode* found = nullptr;
    for (xmlNode* n = paragraph->children; n && n != before; n = m_part.isFallback(n) ? nextSkip(n, paragraph) : nextNode(n, paragraph))
        if (m_part.isW(n, "r") && !insideRemovedText(n) && m_part.paragraphOf(n) == paragraph)
            found = n;
    if (found)
        return m_part.childW(found, "rPr");
    return markProps(paragraph);
}

// A bookmark marker inside a run (not valid, but seen) is moved next to the
// run, on the side that keeps the run's text out of the bookmark: a start
// with text before it goes after the run, an end with text after it before.
void WordBookmarks::liftOutOfRun(xmlNode* marker, bool isStart)
{
    xmlNode* run = marker->parent;
    if (!m_part.isW(run, "r"))
        return;
    // One walk over the run's children: a run may hold very many of them.
    bool textBefore = false, textAfter = false, passed = false;
    for (xmlNode* c = run->children; c; c = c->next) {
        if (c == marker) {
            passed = true;
            continue;
        }
        if (!isElement(c) || m_part.isW(c, "rPr"))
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

void WordBookmarks::fillBookmark(const QString& name, const QString& text)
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
    xmlNode* first = m_part.paragraphOf(start);
    if (!first) {
        xmlNode* p = m_part.step(start);
        while (p && !m_part.isW(p, "p"))
            p = m_part.step(p);
        if (!p)
            return; // no paragraph after it: nowhere to write, as if absent
        if (end && isBefore(end, p))
            end = nullptr; // the range held no text
        xmlUnlinkNode(start);
        if (xmlNode* props = m_part.childW(p, "pPr"))
            xmlAddNextSibling(props, start);
        else if (p->children)
            xmlAddPrevSibling(p->children, start);
        else
            xmlAddChild(p, start);
        first = p;
    }
    xmlNode* last = end ? m_part.paragraphOf(end) : nullptr;
    if (end && !last) {
        xmlNode* p = prevNode(end, m_part.body());
        while (p && !m_part.isW(p, "p"))
            p = prevNode(p, m_part.body());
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
        run = m_part.newW("r");
        xmlAddNextSibling(start, run);
        m_part.fillRun(run, props, pieces);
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
            xmlNode* lastProps = m_part.childW(last, "pPr");
            if (xmlNode* section = m_part.childW(lastProps, "sectPr")) {
                xmlNode* firstProps = m_part.childW(first, "pPr");
                if (!firstProps) {
                    firstProps = m_part.newW("pPr");
                    if (first->children)
                        xmlAddPrevSibling(first->children, firstProps);
                    else
                        xmlAddChild(first, firstProps);
                }
                if (xmlNode* old = m_part.childW(firstProps, "sectPr"))
                    freeNode(old);
                xmlUnlinkNode(section);
                if (xmlNode* change = m_part.childW(firstProps, "pPrChange"))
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
        xmlSetNsProp(start, m_part.ns(), X("id"), X(id.toUtf8().constData()));
    }
    end = endMarker;
    if (end) {
        xmlUnlinkNode(end);
    } else {
        end = m_part.newW("bookmarkEnd");
        xmlAttr* idAttr = findAttr(start, "id");
        xmlSetNsProp(end, idAttr ? idAttr->ns : m_part.ns(), X("id"), X(id.toUtf8().constData()));
    }
    xmlAddNextSibling(anchor, end);
    if (xmlAttr* nameAttr = findAttr(start, "name"))
        xmlSetNsProp(start, nameAttr->ns, X("name"), X(name.toUtf8().constData()));
    for (const char* attr : {"colFirst", "colLast"})
        if (xmlAttr* a = findAttr(start, attr))
            xmlRemoveProp(a);
}

} // namespace limentor::docx
