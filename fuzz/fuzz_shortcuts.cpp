// Arbitrary bytes as a teacher file, read and saved by the quick ways and by
// the whole-document ways, which must agree: the interviews read as a stream
// are those read from the tree, and a save that serialises only the children
// of one element writes the bytes of a whole serialisation.
#include "data/DataError.h"
#include "data/TeacherFile.h"
#include "data/Xml.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

using namespace limentor;

namespace {

void check(bool condition)
{
    if (!condition)
        abort();
}

// The deepest element along first children, so that the splice is tried
// below the root as well as at it.
xml::Node deepest(xml::Node n)
{
    for (xml::Node c = n.firstChild(); c; c = c.firstChild())
        n = c;
    return n;
}

void checkSplice(xml::Document& doc, xml::Node parent)
{
    xml::ChildrenSplice splice;
    try {
        splice.prepare(doc, parent);
        parent.appendChild("result_block").setAttr("id", QStringLiteral("1 & \"é\""));
        parent.lastChild().setText(QStringLiteral("Тема <урок>\r\n&"));
        check(splice.serialize(doc) == doc.serialize());
        parent.lastChild().remove();
        check(splice.serialize(doc) == doc.serialize());
    } catch (const DataError&) {
        // An encoding that cannot carry the text: both ways refuse alike.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<QList<InterviewRecords>> streamed = readInterviewRecords(bytes);
    std::optional<xml::Document> doc;
    try {
        doc = xml::Document::parse(bytes, QStringLiteral("fuzz"));
    } catch (const DataError&) {
        check(!streamed); // what the tree cannot read, the stream does not read either
        return 0;
    }
    if (streamed)
        check(*streamed == interviewRecords(TeacherFile::fromDocument(std::move(*doc))));
    else
        doc.reset();
    xml::Document again = xml::Document::parse(bytes, QStringLiteral("fuzz"));
    checkSplice(again, again.root());
    checkSplice(again, deepest(again.root()));
    return 0;
}
