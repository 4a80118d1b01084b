#include "formats/WordDocument.h"

#include "formats/WordEditor.h"

#include <new>

namespace limentor::docx {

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

QString xmlText(const QString& text)
{
    QString clean;
    for (const Piece& piece : splitText(text))
        clean += piece.kind == Piece::Kind::Text ? piece.text : QStringLiteral(" ");
    return clean;
}

WordEditor::WordEditor(const QByteArray& bytes, const QString& partName) : m_sourceSize(bytes.size())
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

xmlNode* WordEditor::cloneInto(xmlNode* parent, const xmlNode* source, std::initializer_list<const char*> dropped)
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

void WordEditor::dropChildren(xmlNode* n, std::initializer_list<const char*> names)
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

void WordEditor::fillRun(xmlNode* run, const xmlNode* props, const QList<Piece>& pieces)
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

// ------------------------------------------------------------------ the public face

WordDocument::WordDocument(const QByteArray& xml, const QString& partName)
    : m(std::make_unique<WordEditor>(xml, partName))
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
    m->appendParagraph(text, format.styleId, format.headingLevel, format.bold, format.keepWithNext);
}

void WordDocument::appendTable(const QStringList& header, const QList<QStringList>& rows, const QList<int>& widths,
                               const TableFormat& format)
{
    m->appendTable(header, rows, widths, format);
}

void WordDocument::appendPicture(Package& package, const QByteArray& png, const QString& description, int maxWidth)
{
    m->appendPicture(package, png, description, maxWidth);
}

QByteArray WordDocument::toXml() const { return m->toXml(); }

void WordDocument::addPageNumbers(Package& package, const QString& text) { m->addPageNumbers(package, text); }

} // namespace limentor::docx
