// Arbitrary bytes as the reference lists file.
#include "data/ReferenceLists.h"
#include "data/TextDecoding.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace limentor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const ReferenceLists lists = parseReferenceLists(bytes);
    const DecodedText decoded = decodeText(bytes);
    const qsizetype lines = splitLines(decoded.text).size();
    if (lists.subjects.size() + lists.districts.size() + lists.schools.size() > lines)
        abort();
    // A damaged line is a line of the file, and it holds a replacement character.
    if (lists.damage != decoded.damage || decoded.damage.line < 0 || decoded.damage.line > lines)
        abort();
    if (decoded.damage && !splitLines(decoded.text).at(decoded.damage.line - 1).contains(QChar(QChar::ReplacementCharacter)))
        abort();
    for (const QStringList* list : {&lists.subjects, &lists.districts, &lists.schools})
        for (const QString& item : *list)
            if (item.isEmpty() || item.contains(u'\n') || item.contains(u'\r'))
                abort();
    return 0;
}
