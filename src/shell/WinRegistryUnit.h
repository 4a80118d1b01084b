#pragma once

#include <QString>

namespace limentor {

// The per-user settings store: on Windows the registry key
// HKEY_CURRENT_USER\Software\Velmora, elsewhere a per-user INI file in the
// platform's configuration folder. A section is a group, a name a key, and
// every value is stored as text. Kinds: 1 integer, 2 text, 3 boolean.
// Both functions hold no state; any failure returns false and shows nothing.
bool WriteSetting(int kind, const QString& section, const QString& name, const QString& value);
bool ReadSetting(int kind, const QString& section, const QString& name, QString& value);

} // namespace limentor
