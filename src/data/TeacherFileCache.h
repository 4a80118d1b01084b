#pragma once

#include "TeacherFile.h"

#include <QString>

#include <optional>

namespace limentor {

// What tells one state of a file on disk from another: which file the path
// names (device and inode, so a file replaced by a rename is another file),
// its size, and the times of its last change of content and of metadata.
// Another program that writes the file, in place or by replacing it, changes
// at least one of them.
struct FileStamp {
    bool present = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;

    bool operator==(const FileStamp&) const = default;
};

// The stamp of the file as it is now; not present when the path names no
// regular file.
FileStamp stampOf(const QString& path);

// Keeps one parsed teacher file between operations, so that an operation
// that finds the file as it was left needs no parse. The file is read anew
// whenever its stamp differs from the one the kept document belongs to:
// another program changed or replaced it.
//
// A document is taken out for the length of an operation and handed back
// only when it is again exactly what the file holds (it was read, or written
// successfully). An operation that fails midway, or whose save fails, hands
// nothing back, so the next one reads the file from disk.
class TeacherFileCache {
public:
    struct Held {
        TeacherFile file;
        FileStamp stamp;
        // The bytes around the children of the element that the saves of
        // this document change; see save().
        xml::ChildrenSplice splice;
    };

    // The document of the file at the path: the kept one when the file is
    // unchanged since, otherwise the file loaded anew. Throws DataError as
    // TeacherFile::load does; then nothing is kept.
    Held take(const QString& path);
    // Hands back a document that is what the file holds now.
    void keep(const QString& path, Held held);
    // Saves the document to the path (atomically, as TeacherFile::save) and
    // takes the stamp of the file written. Returns the error text, empty on
    // success. `changedUnder`, when given, is the element whose child nodes
    // hold every change made to the document since it was read or last
    // saved: then only those are serialised anew (the rest of the file's
    // bytes are kept from the previous save). Without it the document is
    // serialised whole.
    static QString save(const QString& path, Held& held, const xml::Node& changedUnder = {});
    // Forgets the kept document.
    void clear();

    // Whether the last take() parsed the file (for tests and benchmarks).
    bool lastTakeParsed() const { return m_lastTakeParsed; }

private:
    QString m_path;
    std::optional<Held> m_kept;
    bool m_lastTakeParsed = false;
};

} // namespace limentor
