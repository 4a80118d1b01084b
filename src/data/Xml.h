#pragma once

#include "AtomicFile.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

struct _xmlNode;
struct _xmlDoc;

namespace limentor::xml {

// A handle to an element of a Document; it does not own the element.
// Every accessor works on a null handle too: reads give empty text, and
// walking further gives null handles.
class Node {
public:
    Node() = default;
    explicit Node(_xmlNode* node) : m_node(node) {}

    bool isNull() const { return m_node == nullptr; }
    explicit operator bool() const { return m_node != nullptr; }
    bool operator==(const Node& other) const { return m_node == other.m_node; }
    _xmlNode* raw() const { return m_node; }

    QString name() const;
    bool hasName(const char* name) const;

    // Text content of the element; empty for a null handle.
    QString text() const;
    // Replaces the element's content with the text.
    void setText(const QString& text);

    // Value of an attribute; empty when it is missing.
    QString attr(const char* name) const;
    bool hasAttr(const char* name) const;
    void setAttr(const char* name, const QString& value);

    // First element child of that name, or null.
    Node child(const char* name) const;
    // First element child of that name; created empty at the end when missing.
    Node ensureChild(const char* name);
    // Text of the first child of that name; empty when missing.
    QString childText(const char* name) const;
    // Sets the text of the first child of that name, creating it at the end.
    void setChildText(const char* name, const QString& text);

    // Element children only: whitespace text, comments and processing
    // instructions do not count.
    QList<Node> children() const;
    QList<Node> children(const char* name) const;
    int childCount() const;
    // The element child at a position counted from 1; null beyond the last.
    Node childAt(int position) const;
    Node lastChild() const;
    Node firstChild() const;
    // The first child node of any kind, or null when it is not an element.
    Node firstChildNodeIfElement() const;

    Node appendChild(const char* name);
    // Inserts a new element as the very first child node.
    Node prependChild(const char* name);
    // Unlinks the element from its parent and frees it; the handle becomes null.
    void remove();
    Node parent() const;

private:
    _xmlNode* m_node = nullptr;
};

// How the document was written on disk, so that a save writes it back alike.
struct SourceForm {
    enum class Bom { None, Utf8, Utf16Le, Utf16Be };
    Bom bom = Bom::None;
    QString declaration;    // the XML declaration exactly as read, empty when none
    QString afterDeclaration; // white space between the declaration and what follows
    QString trailing;       // white space after the last node, exactly as read
    bool crlf = false;      // lines ended with CR LF
    QByteArray bodyEncoding; // encoding in which the content is written
    bool hadTrailingInfo = false;
    // The declaration could not be read as ASCII (EBCDIC and the like), so the
    // writer puts its own, in the file's encoding.
    bool declarationByWriter = false;
};

// What the parse of XML bytes gave: the tree, which the caller takes over
// (null unless the bytes were read whole), and otherwise why not.
struct HardenedParse {
    _xmlDoc* doc = nullptr;
    bool refused = false;    // a declaration the parse refuses stopped it
    bool wellFormed = false;
    // The first error, which is the cause: the parser may report follow-up
    // errors after it. Empty and 0 when there was none.
    QString message;
    int line = 0;
    int code = 0;
};
enum class DoctypeRule { Allowed, Refused };
// The one parse of XML that every reader goes through, the program's own
// files and the parts of Word documents alike: it never touches the network,
// loads no DTD and refuses entity declarations, so that neither an
// entity-expansion bomb nor an external entity is ever read; with
// DoctypeRule::Refused any document type declaration is refused too. compact
// keeps short texts inside their nodes (fewer allocations for large files).
// Errors are gathered, never printed. Throws std::bad_alloc.
HardenedParse parseHardened(const QByteArray& bytes, DoctypeRule doctype, bool compact);

// An XML document parsed with libxml2. Parsing never touches the network,
// loads no DTD and refuses entity declarations, so an entity-expansion bomb
// cannot blow up memory or time.
class Document {
public:
    Document();
    ~Document();
    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Loads a file. Throws DataError (MissingFile, Io, Malformed).
    static Document load(const QString& path);
    // Parses bytes; sourceName names them in error texts. Throws DataError.
    static Document parse(const QByteArray& bytes, const QString& sourceName);

    bool isNull() const { return m_doc == nullptr; }
    Node root() const;

    // The document in its original encoding, declaration, byte-order mark and
    // line ends. Throws DataError(Format) when those bytes would not read back
    // as this document (an encoding that cannot carry it), so that no save
    // writes a file that opens differently or not at all.
    QByteArray serialize() const;
    // Whether serialize() reads its bytes back to check them: the encoder of
    // this document's encoding is not trusted to carry every character.
    // Unicode files, the usual case, are never read back.
    bool savesAreReadBack() const;
    // Saves atomically; returns an empty text on success, else the system's error text.
    QString save(const QString& path) const;
    // How this document's bytes are written: where a file must be rewritten
    // in place, a shorter document is padded with white space after the root
    // element, in the document's own encoding, so that the file loads at every
    // moment. No padding when the encoding gives no white space that reads
    // back as such.
    WriteOptions writeOptions() const;

    const SourceForm& sourceForm() const { return m_form; }
    _xmlDoc* raw() const { return m_doc; }

private:
    _xmlDoc* m_doc = nullptr;
    SourceForm m_form;
};

// Serialises a document again and again while its changes stay among the
// child nodes of one element (the records of one interview, say): the bytes
// before and after those children are kept from one full serialisation, and
// each later call serialises only the children. The result is byte for byte
// what Document::serialize() gives. Whoever changes the document anywhere
// else must clear() it. A document whose saves are read back to be checked
// (Document::savesAreReadBack) is always serialised whole.
class ChildrenSplice {
public:
    // Whether it holds the bytes around the children of that element.
    bool isFor(const Document& doc, const Node& parent) const;
    // Takes the bytes around the element's children from a full
    // serialisation. Throws DataError as Document::serialize() does.
    void prepare(const Document& doc, const Node& parent);
    // The whole document, its element's children serialised anew. Throws
    // DataError as Document::serialize() does.
    QByteArray serialize(const Document& doc) const;
    void clear();

private:
    const _xmlDoc* m_doc = nullptr;
    _xmlNode* m_parent = nullptr;
    QByteArray m_before, m_after;
};

// An element met while a document is read as a stream (readAsStream).
class StreamElement {
public:
    StreamElement(const unsigned char* name, int attributeCount, const unsigned char** attributes)
        : m_name(name), m_count(attributeCount), m_attributes(attributes)
    {
    }
    // Whether the element's name (without a prefix, as Node::hasName sees
    // it) is this one.
    bool hasName(const char* name) const;
    // The value of an attribute as Node::attr reads it: the first attribute
    // of that name whatever its prefix; empty when missing.
    QString attr(const char* name) const;

private:
    const unsigned char* m_name;
    int m_count;
    const unsigned char** m_attributes;
};

// Receives a document read as a stream: its elements as they start and end,
// and the text between them, in document order.
class StreamReader {
public:
    virtual ~StreamReader() = default;
    virtual void startElement(const StreamElement& element) = 0;
    virtual void endElement() = 0;
    // Text and CDATA content, in UTF-8; one run of text may come in pieces.
    virtual void text(const char* utf8, int length) = 0;
};

// Reads a file with the parser and the refusals of Document::load, handing
// its events to the reader instead of building its tree: much faster, for
// readers that want a small part of a large file. Returns false when the
// file is not read so alike (it cannot be read, is not well-formed, draws an
// error, or has a document type declaration, whose attribute defaults a tree
// would take in): Document::load then reads it, or reports exactly what is
// wrong. The reader may have had events by then.
bool readAsStream(const QString& path, StreamReader& reader);
// The same for the bytes of a file.
bool readAsStream(const QByteArray& bytes, StreamReader& reader);

// Makes libxml2 ready for documents parsed on several threads at once (each
// thread its own documents). Call on the main thread before starting them.
void prepareForThreads();

// Strict integer read: optional leading minus, then decimal digits, nothing else.
bool tryStrictInt(const QString& text, int& value);
// The same over UTF-8 text, such as a stream reader gathers.
bool tryStrictIntUtf8(QByteArrayView text, int& value);
// Strict read that throws DataError(NotInteger) naming what was read.
int strictInt(const QString& text, const QString& what);
// Lenient read: leading blanks skipped, optional sign, digits up to the first
// other character; empty or no leading digits give 0.
int lenientInt(const QString& text);

} // namespace limentor::xml
