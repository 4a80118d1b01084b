#pragma once

// What the parts of the XML access share. Internal to the data library.

#include <libxml/xmlstring.h>

namespace limentor::xml {

inline const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

} // namespace limentor::xml
