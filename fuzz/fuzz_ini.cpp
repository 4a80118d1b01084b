// Arbitrary bytes as config.ini.
#include "data/IniFile.h"
#include "data/ReferenceLists.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace limentor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const SiteConfig site = parseSiteConfig(bytes);
    for (const QString* value : {&site.school, &site.area})
        if (value->size() > IniFile::kMaxValueLength || value->contains(u'\n') || value->contains(u'\r'))
            abort();
    const IniFile ini = IniFile::parse(bytes);
    if (ini.value(QStringLiteral("PLACE"), QStringLiteral("School")) != site.school)
        abort();
    return 0;
}
