/*
 * Reads two settings files from the program folder. Files/lists.txt is split by section headers
 * into three lists of choices. The [place] keys school and area come from config.ini through
 * IniFile. loadReferenceLists passes the file's bytes to parseReferenceLists, while readSiteConfig
 * loads config.ini with IniFile::load and reads the same two keys that parseSiteConfig reads. Both
 * results carry the decoding damage.
 */
#include "ReferenceLists.h"

#include "IniFile.h"
#include "TextDecoding.h"

#include <QDir>

namespace limentor {

namespace {

// Blanks and control characters, the ones that make a line count as empty
// and that may surround a header.
bool isBlankOrControl(QChar c)
{
    // Code units up to 0x20 cover space and the ASCII controls, and Other_Control adds 0x7F to
    // 0x9F; a non-breaking space (0xA0) is neither, so it is not trimmed.
    return c.unicode() <= 0x20 || c.category() == QChar::Other_Control;
}

QStringView trimmedBlanksAndControls(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlankOrControl(s.at(b)))
        ++b;
    while (e > b && isBlankOrControl(s.at(e - 1)))
        --e;
    return s.mid(b, e - b);
}

} // namespace

ReferenceLists parseReferenceLists(QByteArrayView bytes)
{
    ReferenceLists lists;
    // Stays null until the first header, which is why lines before it are dropped.
    QStringList* current = nullptr;
    const DecodedText decoded = decodeText(bytes);
    lists.damage = decoded.damage;
    for (const QString& line : splitLines(decoded.text)) {
        // The trimmed view only decides emptiness and header matching; items are appended from the
        // untrimmed line, so they keep their blanks.
        const QStringView t = trimmedBlanksAndControls(line);
        if (t.isEmpty())
            continue;
        if (t == u"[discipline]")
            current = &lists.subjects;
        else if (t == u"[area]")
            current = &lists.districts;
        else if (t == u"[school]")
            current = &lists.schools;
        else if (current)
            current->append(line);
    }
    return lists;
}

QString referenceListsPath(const QString& programFolder)
{
    return QDir(QDir(programFolder).filePath(QStringLiteral("Files"))).filePath(QStringLiteral("lists.txt"));
}

ReferenceLists loadReferenceLists(const QString& programFolder)
{
    const std::optional<QByteArray> bytes = readOptionalFile(referenceListsPath(programFolder));
    // A missing file gives default lists with no damage recorded.
    return bytes ? parseReferenceLists(*bytes) : ReferenceLists{};
}

SiteConfig parseSiteConfig(QByteArrayView bytes)
{
    const IniFile ini = IniFile::parse(bytes);
    // A missing section or key reads as the empty default.
    return {ini.value(QStringLiteral("place"), QStringLiteral("school")),
            ini.value(QStringLiteral("place"), QStringLiteral("area")), ini.damage()};
}

QString siteConfigPath(const QString& programFolder) { return QDir(programFolder).filePath(QStringLiteral("config.ini")); }

std::optional<SiteConfig> readSiteConfig(const QString& programFolder)
{
    const std::optional<IniFile> ini = IniFile::load(siteConfigPath(programFolder));
    if (!ini)
        return std::nullopt;
    return SiteConfig{ini->value(QStringLiteral("place"), QStringLiteral("school")),
                      ini->value(QStringLiteral("place"), QStringLiteral("area")), ini->damage()};
}

} // namespace limentor
