#include "IniFile.h"

#include "TextDecoding.h"

#include <QSet>

namespace limentor {

namespace {

bool isBlank(QChar c) { return c.unicode() <= 0x20; }

QString trimmedBlanks(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s.at(b)))
        ++b;
    while (e > b && isBlank(s.at(e - 1)))
        --e;
    return s.mid(b, e - b).toString();
}

QString folded(const QString& name) { return name.toCaseFolded(); }

} // namespace

IniFile IniFile::parse(QByteArrayView bytes)
{
    IniFile ini;
    QSet<QString> seen; // section + '\n' + key, to keep the first occurrence only
    bool inSection = false;
    QString section;
    const DecodedText decoded = decodeText(bytes);
    ini.m_damage = decoded.damage;
    for (const QString& line : splitLines(decoded.text)) {
        const QString t = trimmedBlanks(line);
        if (t.isEmpty() || t.startsWith(u';'))
            continue;
        if (t.startsWith(u'[')) {
            const qsizetype close = t.indexOf(u']');
            if (close > 0) {
                section = folded(trimmedBlanks(QStringView(t).mid(1, close - 1)));
                inSection = true;
            }
            continue;
        }
        const qsizetype eq = t.indexOf(u'=');
        if (eq < 0 || !inSection)
            continue;
        const QString key = folded(trimmedBlanks(QStringView(t).left(eq)));
        if (key.isEmpty())
            continue;
        const QString id = section + QLatin1Char('\n') + key;
        if (seen.contains(id))
            continue;
        seen.insert(id);
        QString value = trimmedBlanks(QStringView(t).mid(eq + 1));
        if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        if (value.size() > kMaxValueLength)
            value.truncate(kMaxValueLength);
        ini.m_entries.append({section, key, value});
    }
    return ini;
}

std::optional<IniFile> IniFile::load(const QString& path)
{
    const std::optional<QByteArray> bytes = readOptionalFile(path);
    if (!bytes)
        return std::nullopt;
    return parse(*bytes);
}

const IniFile::Entry* IniFile::find(const QString& section, const QString& key) const
{
    const QString s = folded(section.trimmed());
    const QString k = folded(key.trimmed());
    for (const Entry& e : m_entries)
        if (e.section == s && e.key == k)
            return &e;
    return nullptr;
}

bool IniFile::contains(const QString& section, const QString& key) const { return find(section, key) != nullptr; }

QString IniFile::value(const QString& section, const QString& key, const QString& defaultValue) const
{
    const Entry* e = find(section, key);
    return e ? e->value : defaultValue;
}

} // namespace limentor
