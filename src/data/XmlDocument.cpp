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
#include <new>
#include <type_traits>

namespace limentor::xml {

// ---------------------------------------------------------------- parsing

namespace {

bool isXmlSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

struct ParseGuard {
    bool entityRefused = false;
    bool doctypeRefused = false;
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

void refuseDoctype(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*)
{
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    if (auto* guard = static_cast<ParseGuard*>(ctxt->_private))
        guard->doctypeRefused = true;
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

HardenedParse parseHardened(const QByteArray& bytes, DoctypeRule doctype, bool compact)
{
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt)
        throw std::bad_alloc();
    ParseGuard guard;
    ctxt->_private = &guard;
    ctxt->sax->entityDecl = refuseEntityDecl;
    ctxt->sax->serror = keepFirstError;
    if (doctype == DoctypeRule::Refused)
        ctxt->sax->internalSubset = refuseDoctype;
    const int options =
        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | (compact ? XML_PARSE_COMPACT : 0);
    HardenedParse parse;
    parse.doc = xmlCtxtReadMemory(ctxt, bytes.constData(), int(qMin<qsizetype>(bytes.size(), INT_MAX)), nullptr,
                                  nullptr, options);
    if (!guard.firstMessage.isEmpty()) {
        parse.message = guard.firstMessage;
        parse.line = guard.firstLine;
        parse.code = guard.firstCode;
    } else if (const xmlError* err = xmlCtxtGetLastError(ctxt); err && err->message) {
        parse.message = QString::fromUtf8(err->message).trimmed();
        parse.line = err->line;
        parse.code = err->code;
    }
    parse.wellFormed = ctxt->wellFormed != 0;
    parse.refused = guard.entityRefused || guard.doctypeRefused;
    xmlFreeParserCtxt(ctxt);
    if (parse.refused && parse.doc) {
        xmlFreeDoc(parse.doc);
        parse.doc = nullptr;
    }
    return parse;
}

Document Document::parse(const QByteArray& bytes, const QString& sourceName)
{
    HardenedParse parse;
    try {
        // COMPACT keeps short texts inside their nodes: fewer allocations on
        // each load of a large teacher file, which every block change makes.
        parse = parseHardened(bytes, DoctypeRule::Allowed, true);
    } catch (const std::bad_alloc&) {
        throw DataError(DataError::Kind::Io, QStringLiteral("Недостаточно памяти для разбора XML"));
    }
    xmlDocPtr doc = parse.doc;
    if (parse.refused)
        throw DataError(DataError::Kind::Malformed,
                        QStringLiteral("Файл %1 отклонён: объявления сущностей (<!ENTITY>) в файлах программы не допускаются")
                            .arg(sourceName));
    if (!doc || !parse.wellFormed || !xmlDocGetRootElement(doc)) {
        if (doc)
            xmlFreeDoc(doc);
        int code = parse.code;
        if (parse.message.isEmpty() && code == 0)
            code = XML_ERR_DOCUMENT_EMPTY;
        throw DataError(DataError::Kind::Malformed, describeXmlError(sourceName, parse.line, code, parse.message));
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


} // namespace limentor::xml
