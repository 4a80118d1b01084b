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


} // namespace limentor::xml
