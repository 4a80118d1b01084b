#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace limentor {

// Where the data files live. A program unpacked or staged into a folder of
// its own keeps its data beside the executable. An installed program sits in
// a folder that users cannot write (/opt/limentor); then every user gets a
// program folder of their own, filled from the installed sample files.
struct ProgramFolderChoice {
    QString folder;           // the program folder in use, no trailing separator
    QString executableFolder; // the folder of the executable
    bool perUser = false;     // folder is the user's own, not the executable's
};

// The folder of the running executable as the system names it, in bytes:
// the toolkit's own answer decodes the name and loses what is not UTF-8.
// Read from /proc/self/exe; where that cannot be read, the toolkit's answer
// (which needs the application object). Empty when neither names a folder.
QByteArray runningExecutableFolder();

// The folder that a name in the system's bytes stands for, as the toolkit's
// file names hold it. Empty when the name is empty or when they cannot hold
// it: bytes that are not UTF-8 (a Windows archive unpacked with its Russian
// names as CP866 bytes) decode to the name of another folder, or of none.
QString folderFromSystemName(const QByteArray& name);

// A name in the system's bytes for showing: bytes that are not UTF-8 text,
// and control characters, as \xNN.
QString escapedSystemName(const QByteArray& name);

// Why the program cannot work from the executable's folder so named (one that
// folderFromSystemName refuses): names it, its odd bytes escaped, and says
// what to do. Lines end with CR LF.
QString unusableProgramFolderText(const QByteArray& name);

// True when the current user may create files in the folder.
bool isWritableFolder(const QString& folder);

// The user's own program folder (AppDataLocation, e.g. ~/.local/share/Limentor);
// empty when the system names none.
QString userProgramFolder();

// The executable's folder when it is writable, otherwise userFolder. An empty
// executable folder is unknown, never the current folder: then no folder is
// chosen (folder is empty).
ProgramFolderChoice chooseProgramFolder(const QString& executableFolder, const QString& userFolder);

// The files a program folder starts with: config.ini and everything under
// Files/ (readable or not), as paths relative to the folder, in a stable order.
QStringList sampleFiles(const QString& folder);

// Copies the installed sample files (sampleFiles of source) that target does
// not have yet. An existing file is never replaced, so the user's register,
// lists and configuration survive an upgrade; a file that another copy of the
// program writes at the same moment is left to it. The folder is made the
// user's alone (0700) and so is every copy (0600); each copy is synced to
// the disk. Returns one line per failure, each naming the file and the reason
// in Russian (a sample file that cannot be read among them); empty when all
// went well.
QStringList fillProgramFolder(const QString& source, const QString& target);

// Chooses the program folder and, for a per-user folder, fills it. Failures
// of the filling land in errors; the folder is used all the same, so that a
// partial copy still lets the user work with what is there. An unknown
// (empty) executable folder is an error, and nothing is copied.
ProgramFolderChoice prepareProgramFolder(const QString& executableFolder, const QString& userFolder,
                                         QStringList* errors);

// The warning shown when filling the per-user folder failed.
QString programFolderFailureText(const QString& folder, const QStringList& errors);

// What `limentor --help` prints: usage, and which program folder is in use and why.
QString commandLineHelp(const ProgramFolderChoice& choice);
// The same for an executable folder whose name the program cannot use.
QString commandLineHelp(const QByteArray& unusableFolderName);

// True when the arguments (without the program name) ask for the help text.
bool asksForHelp(const QStringList& arguments);

} // namespace limentor
