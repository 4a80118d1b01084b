#pragma once

#include <QByteArray>
#include <QString>

namespace limentor {

// Writes the whole file through a temporary file beside it that is renamed over
// the target, so a failed write leaves the previous file intact byte for byte.
// Before the rename the temporary file must hold exactly the bytes meant for
// it and be synced to the disk; a short write (full disk, size limit) cancels
// the save. Where the folder allows changing files but not creating them, the
// target is rewritten in place and put back as it was if that fails.
// Returns an empty text on success, otherwise what went wrong: a Russian
// sentence with the system's own text in parentheses.
QString writeFileAtomically(const QString& path, const QByteArray& bytes);

// Copies a file byte for byte over the target, atomically as above. A source
// that cannot be read whole ends the copy before anything is written.
// Returns an empty text on success, otherwise what went wrong.
QString copyFileAtomically(const QString& from, const QString& to);

// Reads a whole file. Returns false and sets the error text on failure.
bool readWholeFile(const QString& path, QByteArray& bytes, QString* error = nullptr);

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
// Removes every fault set up above, spent or not.
void clearWriteFaultsForTests();

} // namespace limentor
