#pragma once

#include "TextDecoding.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

namespace limentor {

// A read-only INI file following the Windows profile rules, so that a
// config.ini written for the Windows program reads the same everywhere:
// - the bytes are decoded like every hand-edited text file (decodeText);
// - "[name]" opens a section; section and key names match without regard
//   to letter case; blanks around names are ignored;
// - "key=value": the value is the text after the first "=" without surrounding
//   blanks; a value wholly enclosed in matching quotes (" or ') loses them;
//   values are cut to 2047 characters;
// - the first occurrence of a key wins, also when the section is repeated;
// - lines starting with ";" and lines without "=" are ignored, as are keys
//   before the first section.
class IniFile {
public:
    static constexpr int kMaxValueLength = 2047;

    static IniFile parse(QByteArrayView bytes);
    // Reads the file: std::nullopt when it does not exist; throws
    // DataError(Io) naming the file when it exists but cannot be read.
    static std::optional<IniFile> load(const QString& path);

    // Where bytes that were not text were read, as U+FFFD.
    const TextDamage& damage() const { return m_damage; }

    bool contains(const QString& section, const QString& key) const;
    // The value, or the default when the section or key is missing.
    QString value(const QString& section, const QString& key, const QString& defaultValue = {}) const;

private:
    struct Entry {
        QString section; // case-folded
        QString key;     // case-folded
        QString value;
    };
    const Entry* find(const QString& section, const QString& key) const;

    QList<Entry> m_entries;
    TextDamage m_damage;
};

} // namespace limentor
