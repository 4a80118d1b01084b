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
    const qsizetype lines = splitLines(decodeTextFile(bytes)).size();
    if (lists.subjects.size() + lists.districts.size() + lists.schools.size() > lines)
        abort();
    for (const QStringList* list : {&lists.subjects, &lists.districts, &lists.schools})
        for (const QString& item : *list)
            if (item.isEmpty() || item.contains(u'\n') || item.contains(u'\r'))
                abort();
    return 0;
}
