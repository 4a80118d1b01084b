#pragma once

#include <QString>

namespace limentor {

// What a save dialog saves: each kind opens in the folder the user last
// saved such a file in, kept per user beside the window's geometry.
enum class SaveKind {
    Export, // the statistics page's tables and pictures
    Report, // the reports, the district's and a teacher's
};

// The folder a save dialog of that kind opens in: the last one used while
// it is still a folder, else the given default (the program folder).
QString saveFolder(SaveKind kind, const QString& defaultFolder);
// Remembers the folder of a file just saved.
void rememberSaveFolder(SaveKind kind, const QString& savedPath);

} // namespace limentor
