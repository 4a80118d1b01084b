/*
 * Stamps files on disk and keeps one parsed teacher file between operations. take() stamps the
 * path and moves any kept document out, leaving the cache empty during the operation. It returns
 * the kept document only when the path and stamp still match; otherwise it loads the file. save()
 * writes the held document and restamps it, and keep() puts it back, so the order is take,
 * optional save, keep.
 */
#include "TeacherFileCache.h"

#include "AtomicFile.h"
#include "DataError.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace limentor {

FileStamp stampOf(const QString& path)
{
    FileStamp stamp;
#ifdef Q_OS_UNIX
    struct stat st {};
    // A failed stat or a path that is not a regular file (a folder, a pipe) leaves the stamp not
    // present, so keep() keeps nothing.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return stamp;
    stamp.present = true;
    stamp.device = quint64(st.st_dev);
    stamp.inode = quint64(st.st_ino);
    stamp.size = qint64(st.st_size);
#if defined(Q_OS_DARWIN)
    // Seconds and nanoseconds are combined into one count: 2 s and 5 ns give 2000000005.
    stamp.modifiedNs = qint64(st.st_mtimespec.tv_sec) * 1000000000 + st.st_mtimespec.tv_nsec;
    stamp.changedNs = qint64(st.st_ctimespec.tv_sec) * 1000000000 + st.st_ctimespec.tv_nsec;
#else
    stamp.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.changedNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
#endif
#else
    const QFileInfo info(path);
    if (!info.isFile())
        return stamp;
    stamp.present = true;
    stamp.size = info.size();
    // Milliseconds are scaled to nanoseconds, so 3 ms becomes 3000000; device and inode stay 0.
    stamp.modifiedNs = info.lastModified().toMSecsSinceEpoch() * 1000000;
    stamp.changedNs = info.metadataChangeTime().toMSecsSinceEpoch() * 1000000;
#endif
    return stamp;
}

TeacherFileCache::Held TeacherFileCache::take(const QString& path)
{
    // Stamped before reading: a change made while the file is read shows as
    // a different stamp next time.
    const FileStamp now = stampOf(path);
    // Moved out and reset first, so a throwing load below leaves nothing kept.
    std::optional<Held> kept = std::move(m_kept);
    m_kept.reset();
    m_lastTakeParsed = false;
    if (kept && now.present && m_path == path && kept->stamp == now)
        return std::move(*kept);
    m_lastTakeParsed = true;
    return Held{TeacherFile::load(path), now, {}};
}

void TeacherFileCache::keep(const QString& path, Held held)
{
    if (!held.stamp.present) {
        clear();
        return;
    }
    m_path = path;
    m_kept = std::move(held);
}

QString TeacherFileCache::save(const QString& path, Held& held, const xml::Node& changedUnder)
{
    QString error;
    if (changedUnder) {
        const xml::Document& doc = held.file.document();
        try {
            // The splice is reused only when prepared for this document and element; otherwise it
            // is prepared anew.
            if (!held.splice.isFor(doc, changedUnder))
                held.splice.prepare(doc, changedUnder);
            error = writeFileAtomically(path, held.splice.serialize(doc), doc.writeOptions());
        } catch (const DataError& e) {
            error = e.message();
        }
    } else {
        // A whole save clears the splice, so the next save with an element prepares it again.
        held.splice.clear();
        error = held.file.save(path);
    }
    // The file written is a new one (it replaced the old by a rename), so
    // its stamp is taken now.
    held.stamp = error.isEmpty() ? stampOf(path) : FileStamp{};
    return error;
}

void TeacherFileCache::clear()
{
    m_kept.reset();
    m_path.clear();
}

} // namespace limentor
