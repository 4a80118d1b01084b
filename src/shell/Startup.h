#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <array>
#include <future>
#include <memory>
#include <optional>

class QTextDocument;

namespace limentor {

// Everything the main window loads from the optional start-up files. A file
// that is missing is skipped silently; a file that exists but cannot be read
// adds an error that names it, and loading goes on with the other files.
struct StartupFiles {
    StartupFiles();
    ~StartupFiles();
    StartupFiles(StartupFiles&&) noexcept;
    StartupFiles& operator=(StartupFiles&&) noexcept;

    QImage backText1;   // behind the first page's instructions
    QImage backText2;   // behind the instructions of the other pages
    QImage logo;
    QImage devLogo;     // the developer's logo, a link to the site
    std::array<std::unique_ptr<QTextDocument>, 4> instructions; // instr_1.rtf .. instr_4.rtf
    QStringList subjects, districts, schools;
    bool hasSiteConfig = false;
    QString school, district;
    QStringList errors;
    // Files read with bytes that were not text (shown as U+FFFD): the window
    // warns about them once.
    QStringList warnings;
};

StartupFiles loadStartupFiles(const QString& programFolder);

// The same on a thread of its own, so that the window can be built meanwhile.
// The instruction documents are handed to the thread that calls this, which
// is the one that will show them.
std::future<StartupFiles> loadStartupFilesInBackground(const QString& programFolder);

// Reads one picture file that exists: on failure (a damaged file, a BMP cut
// short included) the picture is left null and an error naming the file is
// added. A missing file is skipped silently.
void readStartupPicture(const QString& path, QImage& picture, QStringList& errors);

} // namespace limentor
