#pragma once

#include "TextDecoding.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

namespace limentor {

// The drop-down choices of Files/lists.txt, each list in file order.
struct ReferenceLists {
    QStringList subjects;  // section "[discipline]"
    QStringList districts; // section "[area]"
    QStringList schools;   // section "[school]"
    TextDamage damage = {}; // bytes that were not text, shown as U+FFFD

    bool operator==(const ReferenceLists&) const = default;
};

// The lists from the bytes of a lists file (decoded as decodeText says). Headers count only when written exactly, in lower case; a
// repeated header continues its list; other non-blank lines are items of the
// section last opened, kept unchanged with their blanks; lines before the
// first header are ignored.
ReferenceLists parseReferenceLists(QByteArrayView bytes);

// Reads <programFolder>/Files/lists.txt. A missing file gives empty lists; a
// file that exists but cannot be read throws DataError(Io) naming it.
ReferenceLists loadReferenceLists(const QString& programFolder);
QString referenceListsPath(const QString& programFolder);

// The site of the installation, from section [place] of config.ini.
struct SiteConfig {
    QString school; // key "school": the preset school filter; empty for none
    QString area;   // key "area": the preset district
    TextDamage damage = {};

    bool operator==(const SiteConfig&) const = default;
};

SiteConfig parseSiteConfig(QByteArrayView bytes);
// Reads <programFolder>/config.ini: std::nullopt when the file is missing;
// missing keys read empty. A file that exists but cannot be read throws
// DataError(Io) naming it.
std::optional<SiteConfig> readSiteConfig(const QString& programFolder);
QString siteConfigPath(const QString& programFolder);

} // namespace limentor
