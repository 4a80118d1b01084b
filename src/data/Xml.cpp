#include "Xml.h"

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

const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

QString fromXml(const xmlChar* s)
{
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
        if (c < 0x20)
            keep = c == 0x9 || c == 0xA || c == 0xD;
        else if (c == 0xFFFE || c == 0xFFFF)
            keep = false;
        else if (QChar::isHighSurrogate(c))
            keep = i + 1 < n && QChar::isLowSurrogate(text.at(i + 1).unicode());
        else if (QChar::isLowSurrogate(c))
            keep = i > 0 && QChar::isHighSurrogate(text.at(i - 1).unicode());
        if (!keep && !changed) {
            out = text.left(i);
            changed = true;
        }
        if (keep && changed)
            out.append(text.at(i));
    }
    return changed ? out : text;
}

bool isXmlSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

} // namespace

// ---------------------------------------------------------------- Node

QString Node::name() const { return m_node ? fromXml(m_node->name) : QString(); }

bool Node::hasName(const char* name) const { return nameIs(m_node, name); }

QString Node::text() const
{
    if (!m_node)
        return {};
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
    while (child) {
        xmlNode* next = child->next;
        xmlUnlinkNode(child);
        xmlFreeNode(child);
        child = next;
    }
    if (!text.isEmpty()) {
        const QByteArray utf8 = xmlSafe(text).toUtf8();
        xmlAddChild(m_node, xmlNewDocText(m_node->doc, X(utf8.constData())));
    }
}

QString Node::attr(const char* name) const
{
    if (!m_node)
        return {};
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
    xmlNode* created = xmlNewDocNode(m_node->doc, nullptr, X(name), nullptr);
    return Node(xmlAddChild(m_node, created));
}

Node Node::prependChild(const char* name)
{
    if (!m_node)
        return {};
    xmlNode* created = xmlNewDocNode(m_node->doc, nullptr, X(name), nullptr);
    if (m_node->children)
        return Node(xmlAddPrevSibling(m_node->children, created));
    return Node(xmlAddChild(m_node, created));
}

void Node::remove()
{
    if (!m_node)
        return;
    xmlUnlinkNode(m_node);
    xmlFreeNode(m_node);
    m_node = nullptr;
}

Node Node::parent() const
{
    if (!m_node || !isElement(m_node->parent))
        return {};
    return Node(m_node->parent);
}

// ---------------------------------------------------------------- parsing

namespace {

struct ParseGuard {
    bool entityRefused = false;
    // The first error is the cause; the parser may report follow-up errors after it.
    QString firstMessage;
    int firstLine = 0;
    int firstCode = 0;
};

void keepFirstError(void* ctx, xmlErrorPtr error)
{
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    auto* guard = ctxt ? static_cast<ParseGuard*>(ctxt->_private) : nullptr;
    if (!guard || !error || !error->message || error->level < XML_ERR_ERROR || !guard->firstMessage.isEmpty())
        return;
    guard->firstMessage = QString::fromUtf8(error->message).trimmed();
    guard->firstLine = error->line;
    guard->firstCode = error->code;
}

// Entity declarations are refused outright: the program's files never use
// them, and refusing them stops both expansion bombs and external entities.
void refuseEntityDecl(void* ctx, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*)
{
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    if (auto* guard = static_cast<ParseGuard*>(ctxt->_private))
        guard->entityRefused = true;
    xmlStopParser(ctxt);
}


SourceForm::Bom detectBom(const QByteArray& b)
{
    if (b.startsWith("\xEF\xBB\xBF"))
        return SourceForm::Bom::Utf8;
    if (b.startsWith("\xFF\xFE"))
        return SourceForm::Bom::Utf16Le;
    if (b.startsWith("\xFE\xFF"))
        return SourceForm::Bom::Utf16Be;
    return SourceForm::Bom::None;
}

int bomSize(SourceForm::Bom bom)
{
    switch (bom) {
    case SourceForm::Bom::Utf8: return 3;
    case SourceForm::Bom::Utf16Le:
    case SourceForm::Bom::Utf16Be: return 2;
    case SourceForm::Bom::None: break;
    }
    return 0;
}

// The declaration, the white space around the content and the line ends,
// read from the raw text. Text is a QString (UTF-16 files, decoded) or the
// bytes themselves: for the ASCII-compatible encodings only ASCII matters
// here, and scanning the bytes spares decoding every file whole.
QChar charAt(QStringView text, qsizetype i) { return text.at(i); }
QChar charAt(QByteArrayView text, qsizetype i) { return QLatin1Char(text.at(i)); }

template <typename Text, typename ToString>
void scanSourceForm(Text text, ToString toString, SourceForm& form)
{
    const auto literal = [](const char* s) {
        if constexpr (std::is_same_v<Text, QStringView>)
            return QLatin1StringView(s);
        else
            return QByteArrayView(s);
    };
    const auto space = [&](qsizetype i) { return isXmlSpace(charAt(text, i)); };
    if (text.startsWith(literal("<?xml")) && text.size() > 5 && space(5)) {
        const qsizetype end = text.indexOf(literal("?>"));
        if (end > 0) {
            form.declaration = toString(text.first(end + 2));
            qsizetype i = end + 2;
            while (i < text.size() && space(i))
                ++i;
            form.afterDeclaration = toString(text.sliced(end + 2, i - end - 2));
        }
    }
    qsizetype t = text.size();
    while (t > 0 && space(t - 1))
        --t;
    form.trailing = toString(text.sliced(t));
    form.hadTrailingInfo = true;
    // The first CR tells the file's line ends; a single-character search
    // spares scanning a large file without any CR for a two-byte pattern.
    const qsizetype cr = [&] {
        if constexpr (std::is_same_v<Text, QStringView>)
            return text.indexOf(u'\r');
        else
            return text.indexOf('\r');
    }();
    form.crlf = cr >= 0 && cr + 1 < text.size() && charAt(text, cr + 1) == QLatin1Char('\n');
}

SourceForm readSourceForm(const QByteArray& bytes, const xmlDoc* doc)
{
    SourceForm form;
    form.bom = detectBom(bytes);
    const QByteArrayView body = QByteArrayView(bytes).sliced(bomSize(form.bom));
    if (form.bom == SourceForm::Bom::Utf16Le || form.bom == SourceForm::Bom::Utf16Be) {
        const QString text = QStringDecoder(form.bom == SourceForm::Bom::Utf16Le ? QStringDecoder::Utf16LE
                                                                                  : QStringDecoder::Utf16BE)
                                 .decode(body);
        scanSourceForm(QStringView(text), [](QStringView v) { return v.toString(); }, form);
    } else {
        scanSourceForm(body, [](QByteArrayView v) { return QString::fromLatin1(v); }, form);
    }

    if (form.bom == SourceForm::Bom::Utf16Le)
        form.bodyEncoding = "UTF-16LE";
    else if (form.bom == SourceForm::Bom::Utf16Be)
        form.bodyEncoding = "UTF-16BE";
    else if (doc && doc->encoding)
        form.bodyEncoding = reinterpret_cast<const char*>(doc->encoding);
    else
        form.bodyEncoding = "UTF-8";
    // A declaration that names an encoding but does not read as ASCII: the
    // file is in EBCDIC or another encoding where "<?xml" has other bytes.
    // Only the writer itself can put such a declaration back.
    form.declarationByWriter = form.bom == SourceForm::Bom::None && form.declaration.isEmpty() && doc
                               && doc->encoding;
    return form;
}

} // namespace

Document::Document() = default;

Document::~Document()
{
    if (m_doc)
        xmlFreeDoc(m_doc);
}

Document::Document(Document&& other) noexcept : m_doc(other.m_doc), m_form(std::move(other.m_form))
{
    other.m_doc = nullptr;
}

Document& Document::operator=(Document&& other) noexcept
{
    if (this != &other) {
        if (m_doc)
            xmlFreeDoc(m_doc);
        m_doc = other.m_doc;
        m_form = std::move(other.m_form);
        other.m_doc = nullptr;
    }
    return *this;
}

Document Document::load(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw DataError(DataError::Kind::MissingFile, QStringLiteral("Файл не найден: %1").arg(path));
    if (!info.isFile())
        throw DataError(DataError::Kind::Io, notAFileText(path));
    QByteArray bytes;
    QString error;
    if (!readWholeFile(path, bytes, &error))
        throw DataError(DataError::Kind::Io, QStringLiteral("Не удалось прочитать файл %1: %2").arg(path, error));
    return parse(bytes, path);
}

Document Document::parse(const QByteArray& bytes, const QString& sourceName)
{
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt)
        throw DataError(DataError::Kind::Io, QStringLiteral("Недостаточно памяти для разбора XML"));
    ParseGuard guard;
    ctxt->_private = &guard;
    ctxt->sax->entityDecl = refuseEntityDecl;
    ctxt->sax->serror = keepFirstError;

    // COMPACT keeps short texts inside their nodes: fewer allocations on
    // each load of a large teacher file, which every block change makes.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_COMPACT;
    xmlDocPtr doc = xmlCtxtReadMemory(ctxt, bytes.constData(), int(qMin<qsizetype>(bytes.size(), INT_MAX)),
                                      nullptr, nullptr, options);
    QString parserMessage;
    int line = 0;
    int code = 0;
    if (!guard.firstMessage.isEmpty()) {
        parserMessage = guard.firstMessage;
        line = guard.firstLine;
        code = guard.firstCode;
    } else if (const xmlError* err = xmlCtxtGetLastError(ctxt); err && err->message) {
        parserMessage = QString::fromUtf8(err->message).trimmed();
        line = err->line;
        code = err->code;
    }
    const bool wellFormed = ctxt->wellFormed != 0;
    xmlFreeParserCtxt(ctxt);

    if (guard.entityRefused) {
        if (doc)
            xmlFreeDoc(doc);
        throw DataError(DataError::Kind::Malformed,
                        QStringLiteral("Файл %1 отклонён: объявления сущностей (<!ENTITY>) в файлах программы не допускаются")
                            .arg(sourceName));
    }
    if (!doc || !wellFormed || !xmlDocGetRootElement(doc)) {
        if (doc)
            xmlFreeDoc(doc);
        if (parserMessage.isEmpty() && code == 0)
            code = XML_ERR_DOCUMENT_EMPTY;
        throw DataError(DataError::Kind::Malformed, describeXmlError(sourceName, line, code, parserMessage));
    }
    Document result;
    result.m_doc = doc;
    result.m_form = readSourceForm(bytes, doc);
    return result;
}

// ---------------------------------------------------------------- streams

bool StreamElement::hasName(const char* name) const { return xmlStrEqual(m_name, X(name)); }

QString StreamElement::attr(const char* name) const
{
    for (int i = 0; i < m_count; ++i) {
        // Local name, prefix, URI, value, end. A tree's attribute is found by
        // its local name whatever its prefix, the first in document order.
        const xmlChar* const* a = m_attributes + 5 * i;
        if (!xmlStrEqual(a[0], X(name)))
            continue;
        QString value = QString::fromUtf8(reinterpret_cast<const char*>(a[3]), a[4] - a[3]);
        // Without entity substitution the parser hands an ampersand on as
        // "&#38;", which the tree's attribute turns back into "&"; every
        // other reference is already replaced.
        if (value.contains(u'&'))
            value.replace(QStringLiteral("&#38;"), QStringLiteral("&"));
        return value;
    }
    return {};
}

namespace {

struct StreamState : ParseGuard {
    StreamReader* reader = nullptr;
    bool hasDoctype = false;
    bool rootSeen = false;
};

StreamState& streamOf(void* ctx)
{
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    return *static_cast<StreamState*>(static_cast<ParseGuard*>(ctxt->_private));
}

void streamStart(void* ctx, const xmlChar* localName, const xmlChar*, const xmlChar*, int, const xmlChar**,
                 int attributeCount, int, const xmlChar** attributes)
{
    StreamState& s = streamOf(ctx);
    s.rootSeen = true;
    s.reader->startElement(StreamElement(localName, attributeCount, attributes));
}

void streamEnd(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) { streamOf(ctx).reader->endElement(); }

void streamText(void* ctx, const xmlChar* text, int length)
{
    streamOf(ctx).reader->text(reinterpret_cast<const char*>(text), length);
}

// A document type declaration may give attributes defaults that a tree takes
// in and a stream does not: such a file is read whole.
void streamDoctype(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*)
{
    streamOf(ctx).hasDoctype = true;
    xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
}

} // namespace

bool readAsStream(const QString& path, StreamReader& reader)
{
    QByteArray bytes;
    if (!QFileInfo(path).isFile() || !readWholeFile(path, bytes))
        return false;
    return readAsStream(bytes, reader);
}

bool readAsStream(const QByteArray& bytes, StreamReader& reader)
{
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt)
        return false;
    StreamState state;
    state.reader = &reader;
    ctxt->_private = static_cast<ParseGuard*>(&state);
    xmlSAXHandler sax;
    memset(&sax, 0, sizeof sax);
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = streamStart;
    sax.endElementNs = streamEnd;
    sax.characters = streamText;
    sax.ignorableWhitespace = streamText; // white space is text, as in a tree
    sax.cdataBlock = streamText;
    sax.internalSubset = streamDoctype;
    sax.entityDecl = refuseEntityDecl;
    sax.serror = keepFirstError;
    *ctxt->sax = sax;

    // The options of Document::parse, so that the parser reads alike.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_COMPACT;
    xmlDocPtr doc = xmlCtxtReadMemory(ctxt, bytes.constData(), int(qMin<qsizetype>(bytes.size(), INT_MAX)),
                                      nullptr, nullptr, options);
    const bool wellFormed = ctxt->wellFormed != 0;
    xmlFreeParserCtxt(ctxt);
    if (doc)
        xmlFreeDoc(doc);
    return wellFormed && state.rootSeen && !state.hasDoctype && !state.entityRefused
           && state.firstMessage.isEmpty() && state.firstCode == 0;
}

Node Document::root() const { return m_doc ? Node(xmlDocGetRootElement(m_doc)) : Node(); }

// ---------------------------------------------------------------- writing

namespace {

QByteArray encodeAscii(const QString& text, const QByteArray& bodyEncoding)
{
    if (bodyEncoding == "UTF-16LE")
        return QStringEncoder(QStringEncoder::Utf16LE).encode(text);
    if (bodyEncoding == "UTF-16BE")
        return QStringEncoder(QStringEncoder::Utf16BE).encode(text);
    return text.toLatin1();
}

QByteArray toCrlf(const QByteArray& in, const QByteArray& bodyEncoding)
{
    QByteArray out;
    out.reserve(in.size() + in.size() / 16);
    if (bodyEncoding == "UTF-16LE" || bodyEncoding == "UTF-16BE") {
        const bool le = bodyEncoding == "UTF-16LE";
        for (qsizetype i = 0; i + 1 < in.size(); i += 2) {
            const char a = in[i], b = in[i + 1];
            const bool lf = le ? (a == '\n' && b == 0) : (a == 0 && b == '\n');
            if (lf)
                out.append(le ? QByteArray("\r\0", 2) : QByteArray("\0\r", 2));
            out.append(a);
            out.append(b);
        }
        return out;
    }
    for (char c : in) {
        if (c == '\n')
            out.append('\r');
        out.append(c);
    }
    return out;
}

QByteArray encodingOf(const SourceForm& form)
{
    return form.bodyEncoding.isEmpty() ? QByteArray("UTF-8") : form.bodyEncoding;
}

QString unsupportedEncodingText(const QByteArray& encoding)
{
    return QStringLiteral("Файл нельзя сохранить: программа не умеет записывать кодировку %1.")
        .arg(QString::fromLatin1(encoding));
}

QString lossyEncodingText(const QByteArray& encoding)
{
    return QStringLiteral("Файл нельзя сохранить в его кодировке %1 без потерь: записанный заново, он читался бы "
                          "иначе (например, пропали бы буквы, которых в этой кодировке нет). Файл оставлен без "
                          "изменений. Пересохраните его в кодировке UTF-8 в текстовом редакторе.")
        .arg(QString::fromLatin1(encoding));
}

// The document as libxml2 writes it in UTF-8, without a declaration: the
// form in which two documents with the same content are byte-identical.
QByteArray canonicalUtf8(xmlDoc* doc)
{
    xmlBufferPtr buffer = xmlBufferCreate();
    xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer, "UTF-8", XML_SAVE_NO_DECL);
    QByteArray out;
    if (save) {
        xmlSaveDoc(save, doc);
        xmlSaveClose(save);
        out = QByteArray(reinterpret_cast<const char*>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
    }
    xmlBufferFree(buffer);
    return out;
}

// The bytes of a document in the encoding, declaration, byte-order mark and
// line ends of its source, as the encoder makes them; nothing checked.
QByteArray encodeDocument(xmlDoc* doc, const SourceForm& form)
{
    const QByteArray encoding = encodingOf(form);
    xmlBufferPtr buffer = xmlBufferCreate();
    xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer, encoding.constData(), form.declarationByWriter ? 0 : XML_SAVE_NO_DECL);
    if (!save) {
        xmlBufferFree(buffer);
        throw DataError(DataError::Kind::Format, unsupportedEncodingText(encoding));
    }
    xmlSaveDoc(save, doc);
    xmlSaveClose(save);
    QByteArray body(reinterpret_cast<const char*>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
    xmlBufferFree(buffer);
    if (form.declarationByWriter)
        return body;

    // The writer ends with one line feed; put back the original ending instead.
    const QByteArray lf = encodeAscii(QStringLiteral("\n"), encoding);
    if (body.endsWith(lf))
        body.chop(lf.size());
    QByteArray out;
    switch (form.bom) {
    case SourceForm::Bom::Utf8: out = "\xEF\xBB\xBF"; break;
    case SourceForm::Bom::Utf16Le: out = QByteArray("\xFF\xFE", 2); break;
    case SourceForm::Bom::Utf16Be: out = QByteArray("\xFE\xFF", 2); break;
    case SourceForm::Bom::None: break;
    }
    QString prolog = form.declaration;
    if (!prolog.isEmpty())
        prolog += form.afterDeclaration;
    QString trailing = form.hadTrailingInfo ? form.trailing : QStringLiteral("\n");
    // Line ends inside the content follow the file's own convention.
    QByteArray content = body;
    if (form.crlf)
        content = toCrlf(content, encoding);
    out += encodeAscii(prolog, encoding);
    out += content;
    out += encodeAscii(trailing, encoding);
    return out;
}

// Whether bytes read back as the document they were made from.
bool readsBackAs(const QByteArray& bytes, xmlDoc* doc)
{
    try {
        const Document again = Document::parse(bytes, QStringLiteral("check"));
        return canonicalUtf8(again.raw()) == canonicalUtf8(doc);
    } catch (const DataError&) {
        return false;
    }
}

bool isUnicode(const QByteArray& encoding)
{
    const QByteArray e = encoding.toUpper();
    return e == "UTF-8" || e == "UTF8" || e == "UTF-16LE" || e == "UTF-16BE";
}

// Whether the writer can be trusted with an encoding: it is tried once on a
// text that holds what a teacher file may hold (Cyrillic, typographic signs,
// characters of other scripts, markup signs) and must read back the same.
// libxml2 turns characters an encoding lacks into character references, but
// with some encoders (those it reaches through ICU, for labels such as
// "windows.1252") it garbles them without a word.
bool encoderKeepsEverything(const SourceForm& form)
{
    if (form.declarationByWriter)
        return false;
    const QByteArray encoding = encodingOf(form);
    if (isUnicode(encoding))
        return true;
    static QMutex mutex;
    static QHash<QByteArray, bool> known;
    const QByteArray key = encoding.toUpper() + (form.crlf ? "\r\n" : "\n");
    {
        const QMutexLocker lock(&mutex);
        if (const auto it = known.constFind(key); it != known.constEnd())
            return it.value();
    }
    bool keeps = false;
    try {
        const QString sample = QStringLiteral("Иванова & ‹Петрова> \"Ёж\" 'é' №5 — € ™ 中文 😀 Zoë\tx\ny");
        Document probe = Document::parse(QByteArrayLiteral("<r><a/><b/></r>"), QStringLiteral("probe"));
        probe.root().child("a").setText(sample);
        probe.root().child("b").setAttr("v", sample);
        SourceForm probeForm = form;
        probeForm.declaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>").arg(QString::fromLatin1(encoding));
        probeForm.afterDeclaration = QStringLiteral("\n");
        keeps = readsBackAs(encodeDocument(probe.raw(), probeForm), probe.raw());
    } catch (const DataError&) {
        keeps = false;
    }
    const QMutexLocker lock(&mutex);
    known.insert(key, keeps);
    return keeps;
}

} // namespace

// One white-space character as the writer puts it in the encoding of a
// form: the difference between a probe written without and with a space
// after its root element. Checked once per encoding: the probe padded with it
// must read back as the probe. Empty when it does not.
QByteArray encodedSpace(const SourceForm& form)
{
    static QMutex mutex;
    static QHash<QByteArray, QByteArray> known;
    const QByteArray key = encodingOf(form).toUpper() + '|' + QByteArray::number(int(form.bom)) + '|'
                           + (form.declarationByWriter ? "writer" : "own") + '|' + form.declaration.toLatin1();
    {
        const QMutexLocker lock(&mutex);
        if (const auto it = known.constFind(key); it != known.constEnd())
            return it.value();
    }
    QByteArray space;
    try {
        const Document probe = Document::parse(QByteArrayLiteral("<r>x</r>"), QStringLiteral("probe"));
        if (form.declarationByWriter) {
            // The writer ends its output itself: the space is found inside the root instead.
            const Document spaced = Document::parse(QByteArrayLiteral("<r>x </r>"), QStringLiteral("probe"));
            const QByteArray a = encodeDocument(probe.raw(), form);
            const QByteArray c = encodeDocument(spaced.raw(), form);
            qsizetype at = 0;
            while (at < a.size() && at < c.size() && a.at(at) == c.at(at))
                ++at;
            const qsizetype width = c.size() - a.size();
            if (width > 0) {
                at -= at % width; // UTF-16: a space shares its zero byte with the next character
                if (c.left(at) == a.left(at) && c.mid(at + width) == a.mid(at))
                    space = c.mid(at, width);
            }
        } else {
            // As the white space after the root element is written.
            SourceForm without = form;
            without.hadTrailingInfo = true;
            without.trailing = QString();
            SourceForm with = without;
            with.trailing = QStringLiteral(" ");
            const QByteArray a = encodeDocument(probe.raw(), without);
            const QByteArray b = encodeDocument(probe.raw(), with);
            if (b.startsWith(a) && b.size() > a.size())
                space = b.mid(a.size());
        }
        if (!space.isEmpty()) {
            const QByteArray whole = encodeDocument(probe.raw(), form);
            if (!readsBackAs(whole + space.repeated(3), probe.raw()))
                space.clear();
        }
    } catch (const DataError&) {
        space.clear();
    }
    const QMutexLocker lock(&mutex);
    known.insert(key, space);
    return space;
}

bool Document::savesAreReadBack() const { return m_doc && !encoderKeepsEverything(m_form); }

WriteOptions Document::writeOptions() const
{
    WriteOptions options;
    if (m_doc)
        options.padding = encodedSpace(m_form);
    return options;
}

QByteArray Document::serialize() const
{
    if (!m_doc)
        return {};
    const QByteArray bytes = encodeDocument(m_doc, m_form);
    // An encoder that cannot be trusted: the bytes must read back as this
    // document, or the save is refused before the old file is touched.
    if (savesAreReadBack() && !readsBackAs(bytes, m_doc))
        throw DataError(DataError::Kind::Format, lossyEncodingText(encodingOf(m_form)));
    return bytes;
}

QString Document::save(const QString& path) const
{
    QByteArray bytes;
    try {
        bytes = serialize();
    } catch (const DataError& e) {
        return e.message();
    }
    return writeFileAtomically(path, bytes, writeOptions());
}

// ---------------------------------------------------------------- splice

namespace {

// The child nodes of an element as the document's serialisation writes
// them, in the document's encoding and line ends.
QByteArray serializeChildren(xmlNode* parent, const SourceForm& form)
{
    const QByteArray encoding = encodingOf(form);
    xmlBufferPtr buffer = xmlBufferCreate();
    xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer, encoding.constData(), XML_SAVE_NO_DECL);
    if (!save) {
        xmlBufferFree(buffer);
        throw DataError(DataError::Kind::Format, unsupportedEncodingText(encoding));
    }
    // A whole document is written with its encoding set to the output's
    // (libxml2 escapes the non-ASCII characters of attribute values of a
    // document without one), so the children are written likewise.
    xmlDoc* doc = parent->doc;
    const xmlChar* ownEncoding = doc ? doc->encoding : nullptr;
    if (doc)
        doc->encoding = X(encoding.constData());
    for (xmlNode* c = parent->children; c; c = c->next)
        xmlSaveTree(save, c);
    xmlSaveClose(save);
    if (doc)
        doc->encoding = ownEncoding;
    QByteArray body(reinterpret_cast<const char*>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
    xmlBufferFree(buffer);
    return form.crlf ? toCrlf(body, encoding) : body;
}

} // namespace

bool ChildrenSplice::isFor(const Document& doc, const Node& parent) const
{
    return m_parent && m_doc == doc.raw() && m_parent == parent.raw();
}

void ChildrenSplice::prepare(const Document& doc, const Node& parent)
{
    clear();
    xmlDoc* const raw = doc.raw();
    xmlNode* element = parent.raw();
    if (!raw || !element || element->doc != raw)
        return;
    // Saves that must be read back whole to be checked gain nothing here;
    // a writer that puts its own declaration is not ASCII-compatible.
    if (doc.savesAreReadBack() || doc.sourceForm().declarationByWriter)
        return;
    // The children are stood in for, while the document is written once, by
    // a comment that nothing else in the document can contain; what is
    // written before and after it is what every later save keeps.
    const QByteArray marker = "limentor-splice-" + QByteArray::number(quintptr(element), 16) + "-e6b1c3";
    xmlNode* comment = xmlNewDocComment(raw, X(marker.constData()));
    if (!comment)
        return;
    xmlNode* first = element->children;
    xmlNode* last = element->last;
    element->children = element->last = comment;
    comment->parent = element;
    QByteArray whole;
    try {
        whole = doc.serialize();
    } catch (...) {
        element->children = first;
        element->last = last;
        xmlFreeNode(comment);
        throw;
    }
    element->children = first;
    element->last = last;
    xmlFreeNode(comment);

    const QByteArray written =
        encodeAscii(QStringLiteral("<!--%1-->").arg(QString::fromLatin1(marker)), encodingOf(doc.sourceForm()));
    const qsizetype at = whole.indexOf(written);
    if (at < 0 || whole.indexOf(written, at + 1) >= 0)
        return; // not found once: every save stays a whole one
    m_before = whole.left(at);
    m_after = whole.mid(at + written.size());
    m_doc = raw;
    m_parent = element;
}

QByteArray ChildrenSplice::serialize(const Document& doc) const
{
    // Without children the element is written as an empty-element tag,
    // which the kept bytes around its content cannot give.
    if (!m_parent || m_doc != doc.raw() || !m_parent->children)
        return doc.serialize();
    const QByteArray middle = serializeChildren(m_parent, doc.sourceForm());
    QByteArray out;
    out.reserve(m_before.size() + middle.size() + m_after.size());
    out += m_before;
    out += middle;
    out += m_after;
    return out;
}

void ChildrenSplice::clear()
{
    m_doc = nullptr;
    m_parent = nullptr;
    m_before.clear();
    m_after.clear();
}

void prepareForThreads() { xmlInitParser(); }

// ---------------------------------------------------------------- integers

namespace {

int codeOf(QChar c) { return c.unicode(); }
int codeOf(char c) { return static_cast<unsigned char>(c); }

// Characters of a QStringView or bytes of UTF-8 text alike: a byte that is
// no ASCII digit is no digit, as its character would not be.
template <typename Text> bool strictIntOf(const Text& text, int& value)
{
    if (text.isEmpty())
        return false;
    qsizetype i = 0;
    bool negative = false;
    if (codeOf(text[0]) == '-') {
        negative = true;
        i = 1;
    }
    if (i >= text.size())
        return false;
    long long v = 0;
    for (; i < text.size(); ++i) {
        const int c = codeOf(text[i]);
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
        if (v > static_cast<long long>(INT_MAX) + 1)
            return false;
    }
    if (negative)
        v = -v;
    if (v > INT_MAX || v < INT_MIN)
        return false;
    value = static_cast<int>(v);
    return true;
}

} // namespace

bool tryStrictInt(const QString& text, int& value) { return strictIntOf(QStringView(text), value); }

bool tryStrictIntUtf8(QByteArrayView text, int& value) { return strictIntOf(text, value); }

int strictInt(const QString& text, const QString& what)
{
    int value = 0;
    if (!tryStrictInt(text, value))
        throw DataError(DataError::Kind::NotInteger,
                        QStringLiteral("\"%1\" не является целым числом (%2)").arg(text, what));
    return value;
}

int lenientInt(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && (text.at(i) == u' ' || text.at(i) == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    long long v = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c < u'0' || c > u'9')
            break;
        v = v * 10 + (c.unicode() - u'0');
        if (v > INT_MAX)
            return negative ? INT_MIN : INT_MAX;
    }
    return static_cast<int>(negative ? -v : v);
}

} // namespace limentor::xml
