#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace limentor {

// How one write treats the file it replaces.
struct WriteOptions {
    // One white-space character in the document's own encoding, for XML
    // files. A rewrite in place that is shorter than the old file is first
    // padded with it to the old length, so that a stop before the file is cut
    // to its new length still leaves a document that loads.
    QByteArray padding;
    // A file already at the path is left as it is and the write counts as
    // done (a folder that another copy of the program fills at the same moment).
    bool keepExisting = false;
    // Permission bits of a file made anew; the umask still applies. A file
    // that is replaced keeps its own bits, owner group included.
    unsigned newFileMode = 0666;
};

// Writes the whole file through a temporary file beside it that is renamed over
// the target, so a failed write leaves the previous file intact byte for byte.
// Before the rename the temporary file must hold exactly the bytes meant for
// it and be synced to the disk; after it the folder is synced, so that a save
// reported done survives a power cut. A short write (full disk, size limit)
// cancels the save. The new file keeps the old one's permission bits and group.
// Where the folder allows changing the file but not replacing it (no right to
// create files, a sticky folder holding another user's file, a group the user
// cannot give), the target is rewritten in place and put back as it was if
// that fails.
// A target that is itself a symbolic link is written only when the link leads
// into the program folder (setProgramFolderForWrites) or into its own folder.
// Returns an empty text on success, otherwise what went wrong: a Russian
// sentence with the system's own text in parentheses.
QString writeFileAtomically(const QString& path, const QByteArray& bytes);
QString writeFileAtomically(const QString& path, const QByteArray& bytes, const WriteOptions& options);

// Copies a file byte for byte over the target, atomically as above. A source
// that cannot be read whole ends the copy before anything is written.
// Returns an empty text on success, otherwise what went wrong.
QString copyFileAtomically(const QString& from, const QString& to);
QString copyFileAtomically(const QString& from, const QString& to, const WriteOptions& options);

// Reads a whole file. Returns false and sets the error text on failure. Only
// a regular file is read: a named pipe or a device at the path is refused at
// once (notAFileText), never waited on.
bool readWholeFile(const QString& path, QByteArray& bytes, QString* error = nullptr);

// "Именованный канал (FIFO) не является файлом: <path>", or for a folder
// "На месте файла находится папка: <path>". The kind is taken from the
// st_mode given, or else looked up at the path.
QString notAFileText(const QString& path, unsigned statMode = 0);

// Reports, exports and pictures are never written into the program folder's
// Files/, which holds the register, the teachers' copies, the methodology
// and the print template. The refusal naming the file, or empty when the
// output lies elsewhere; both are compared with every link and ".." resolved.
QString outputIntoProgramDataText(const QString& output, const QString& programFolder);

// Makes the folder and those missing above it. A new folder takes the
// permission bits and the group of the folder it is made in, so that a folder
// shared by a group stays shared, and is synced into that folder. Returns an
// empty text on success, otherwise what went wrong.
QString makeFolders(const QString& folder);

// Why the file system of the file's folder cannot take this file name (or the
// whole path); empty when it can.
QString fileNameProblem(const QString& path);

// The folder whose files the program writes. A file that is a symbolic link
// leading out of it (and out of the link's own folder) is never written
// through: anyone who may write a shared folder could plant such a link.
// Start-up sets it; until then only the link's own folder counts.
void setProgramFolderForWrites(const QString& folder);

// The message for a file refused because it links out of the program folder.
QString linkOutsideText(const QString& link, const QString& target);

// ---------------------------------------------------------------- test seams

// When set, every atomic write fails with this error text before touching the
// disk. Used to prove that callers report failed saves.
void setWriteFaultForTests(const QString& error);
// The same, limited to writes whose target is that one file, so that a test
// can make one write of an operation fail while the others succeed.
void setWriteFaultForTests(const QString& error, const QString& onlyPath);

// The steps of a save, in the order they happen.
enum class WriteStage {
    Open,   // creating the temporary file (or opening the target in place)
    Write,  // writing the bytes: half of them reach the file, then the write fails
    Sync,   // flushing the file to the disk
    Rename, // putting the new file in place of the old one
};

// Makes the next save (of that file only, when a path is given) fail once at
// the stage, as the system fails with that error number. Later saves succeed.
void failNextWriteForTests(WriteStage stage, int systemError, const QString& onlyPath = QString());
// Makes the next read of a copy's source (of that file only, when a path is
// given) fail once with that error number.
void failNextCopyReadForTests(int systemError, const QString& onlyPath = QString());

// What the file layer has just done to the disk.
enum class WriteStep {
    Write,      // bytes written into a file (the temporary one, or the target in place)
    FileSync,   // a file flushed to the disk
    Truncate,   // a file rewritten in place cut to its length
    Rename,     // a temporary file put in place of the target
    FolderSync, // a folder's entries flushed to the disk
};
// Called after each step has really been done, with the file or folder it
// concerned. A nonzero result makes the step fail with that error number, as
// if the system had reported it. Lets a test record the order of the steps,
// fail one after the real call, or stop the process between two of them.
using WriteStepHook = std::function<int(WriteStep step, const QString& path)>;
void setWriteStepHookForTests(WriteStepHook hook);

// Removes every fault and hook set up above, spent or not.
void clearWriteFaultsForTests();

} // namespace limentor
