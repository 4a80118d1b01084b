#include "AtomicFile.h"

#include "ErrorText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace limentor {

namespace {

// ---------------------------------------------------------------- test seams

struct StageFault {
    WriteStage stage;
    int code;
    QString path; // absolute; empty for any file
};

struct ReadFault {
    int code;
    QString path;
};

struct Seams {
    QString error;       // the old, every-time fault: fails before touching the disk
    QString errorPath;
    std::optional<StageFault> stage;
    std::optional<ReadFault> read;
    WriteStepHook hook;
};

Seams& seams()
{
    static Seams s;
    return s;
}

QString& programFolderForWrites()
{
    static QString folder;
    return folder;
}

QString absolute(const QString& path) { return path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath(); }

bool pathMatches(const QString& faultPath, const QString& path)
{
    return faultPath.isEmpty() || absolute(path) == faultPath;
}

bool fixedFaultApplies(const QString& path)
{
    return !seams().error.isEmpty() && pathMatches(seams().errorPath, path);
}

// The stage fault meant for this save, taken (so that it fails only once).
std::optional<StageFault> takeStageFault(const QString& path)
{
    std::optional<StageFault>& f = seams().stage;
    if (!f || !pathMatches(f->path, path))
        return std::nullopt;
    std::optional<StageFault> taken = f;
    f.reset();
    return taken;
}

// One save's view of its fault: fails the stage it names.
class Fault {
public:
    explicit Fault(std::optional<StageFault> f) : m_fault(std::move(f)) {}
    int at(WriteStage stage) const { return m_fault && m_fault->stage == stage ? m_fault->code : 0; }

private:
    std::optional<StageFault> m_fault;
};

// A step done: the hook of a test may see it, or fail it.
int stepDone(WriteStep step, const QString& path)
{
    const WriteStepHook& hook = seams().hook;
    return hook ? hook(step, path) : 0;
}

QString folderOf(const QString& path) { return QFileInfo(path).absolutePath(); }

bool isPermissionError(int code) { return code == EACCES || code == EPERM; }

QString nativePath(const QString& path) { return QDir::toNativeSeparators(path); }

QString otherNamesText(const QString& path)
{
    return QStringLiteral("Файл %1 заменить нельзя, а переписать его на месте программа не будет: у него есть и "
                          "другие имена (жёсткие ссылки), которые могут вести за пределы папки. Ничего не записано.")
        .arg(nativePath(path));
}

QString anotherUsersFileText(const QString& path)
{
    return QStringLiteral("Файл %1 принадлежит другому пользователю, и заменить его в этой папке нельзя, а "
                          "переписывать чужой файл программа не будет. Ничего не записано.")
        .arg(nativePath(path));
}

QString stickyLinkText(const QString& link)
{
    return QStringLiteral("Файл %1 является символической ссылкой, которую оставил другой пользователь в общей "
                          "папке. По чужой ссылке в такой папке запись не выполняется, ничего не записано.")
        .arg(nativePath(link));
}

// ---------------------------------------------------------------- system calls

// Plain system calls on descriptors: they tell the exact error number, where
// a buffered device may lose it (Qt's QSaveFile reports a short write inside
// commit() as success), and they let a file be made and renamed without
// following a link planted in its place.

// What lies at a path, the last part not followed.
struct Existing {
    bool exists = false;
    bool regular = false;
    bool directory = false;
    bool link = false;
    unsigned mode = 0; // permission bits
    qint64 group = -1;
};

#ifdef Q_OS_WIN
std::wstring wide(const QString& path) { return QDir::toNativeSeparators(path).toStdWString(); }

int lastErrorNumber()
{
    switch (GetLastError()) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: return EACCES;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS: return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return ENOENT;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    default: return EIO;
    }
}

Existing inspect(const QString& path)
{
    const QFileInfo info(path);
    Existing e;
    e.link = info.isSymbolicLink();
    e.exists = info.exists() || e.link;
    e.regular = info.isFile() && !e.link;
    e.directory = info.isDir() && !e.link;
    return e;
}
bool isWritableFile(const QString& path) { return QFileInfo(path).isWritable(); }
bool isWritableFolder(const QString& folder) { return QFileInfo(folder).isWritable(); }
qint64 writeSome(int fd, const char* data, qint64 size) { return _write(fd, data, unsigned(qMin<qint64>(size, 1 << 30))); }
qint64 readSome(int fd, char* data, qint64 size) { return _read(fd, data, unsigned(qMin<qint64>(size, 1 << 30))); }
int seekTo(int fd, qint64 pos) { return _lseeki64(fd, pos, SEEK_SET) < 0 ? errno : 0; }
int syncOnly(int fd) { return _commit(fd) != 0 ? errno : 0; }
int truncateOnly(int fd, qint64 size) { return _chsize_s(fd, size); }
qint64 sizeOfFd(int fd)
{
    struct _stat64 st;
    return _fstat64(fd, &st) == 0 ? qint64(st.st_size) : -1;
}
int closeFd(int fd) { return _close(fd) != 0 ? errno : 0; }
int openInPlace(const QString& path, int& fd)
{
    fd = _wopen(wide(path).c_str(), _O_RDWR | _O_BINARY | _O_NOINHERIT);
    return fd < 0 ? errno : 0;
}
int openNew(const QString& path, unsigned, int& fd)
{
    fd = _wopen(wide(path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    return fd < 0 ? errno : 0;
}
int removeFile(const QString& path) { return _wunlink(wide(path).c_str()) != 0 ? errno : 0; }
int renameOver(const QString& from, const QString& to)
{
    return MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? 0
               : lastErrorNumber();
}
int renameKeeping(const QString& from, const QString& to)
{
    return MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_WRITE_THROUGH) ? 0 : lastErrorNumber();
}
// The moves above are written through; a folder has no descriptor to sync.
int syncFolderOnly(const QString&) { return ENOTSUP; }
bool takeOverGroupAndMode(int, const Existing&) { return true; }
int makeOneFolder(const QString& folder) { return QDir().mkdir(folder) ? 0 : (QFileInfo(folder).exists() ? EEXIST : EACCES); }
void shareLikeParent(const QString&, const QString&) {}
// Owners and links are not checked on Windows, whose files carry ACLs instead.
QString inPlaceRefusal(int, const QString&) { return {}; }
QString stickyLinkRefusal(const QString&) { return {}; }
#else
QByteArray native(const QString& path) { return QFile::encodeName(path); }

Existing inspect(const QString& path)
{
    Existing e;
    struct stat st;
    if (::lstat(native(path).constData(), &st) != 0)
        return e;
    e.exists = true;
    e.regular = S_ISREG(st.st_mode);
    e.directory = S_ISDIR(st.st_mode);
    e.link = S_ISLNK(st.st_mode);
    e.mode = unsigned(st.st_mode) & 07777u;
    e.group = qint64(st.st_gid);
    return e;
}
// With the effective ids: a process that took another user's id asks for that user.
bool isWritableFile(const QString& path) { return ::faccessat(AT_FDCWD, native(path).constData(), W_OK, AT_EACCESS) == 0; }
bool isWritableFolder(const QString& folder)
{
    return ::faccessat(AT_FDCWD, native(folder).constData(), W_OK | X_OK, AT_EACCESS) == 0;
}
qint64 writeSome(int fd, const char* data, qint64 size) { return ::write(fd, data, size_t(size)); }
qint64 readSome(int fd, char* data, qint64 size) { return ::read(fd, data, size_t(size)); }
int seekTo(int fd, qint64 pos) { return ::lseek(fd, off_t(pos), SEEK_SET) < 0 ? errno : 0; }
int syncOnly(int fd) { return ::fsync(fd) != 0 ? errno : 0; }
int truncateOnly(int fd, qint64 size) { return ::ftruncate(fd, off_t(size)) != 0 ? errno : 0; }
qint64 sizeOfFd(int fd)
{
    struct stat st;
    return ::fstat(fd, &st) == 0 ? qint64(st.st_size) : -1;
}
// A failed close can be the first news of a failed write (network shares).
int closeFd(int fd) { return ::close(fd) != 0 && errno != EINTR ? errno : 0; }
int openInPlace(const QString& path, int& fd)
{
    fd = ::open(native(path).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    return fd < 0 ? errno : 0;
}
int openNew(const QString& path, unsigned mode, int& fd)
{
    fd = ::open(native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode_t(mode));
    return fd < 0 ? errno : 0;
}
int removeFile(const QString& path) { return ::unlink(native(path).constData()) != 0 ? errno : 0; }
int renameOver(const QString& from, const QString& to)
{
    return ::rename(native(from).constData(), native(to).constData()) != 0 ? errno : 0;
}
// EEXIST when the target is there; a file system without the no-replace
// rename gets a hard link, which never replaces either.
int renameKeeping(const QString& from, const QString& to)
{
#if defined(RENAME_NOREPLACE)
    if (::renameat2(AT_FDCWD, native(from).constData(), AT_FDCWD, native(to).constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
#endif
    if (::link(native(from).constData(), native(to).constData()) != 0)
        return errno;
    ::unlink(native(from).constData());
    return 0;
}
int syncFolderOnly(const QString& folder)
{
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return ENOTSUP; // a folder that may be written but not read cannot be synced by this user
    const int error = ::fsync(fd) != 0 ? errno : 0;
    ::close(fd);
    return error;
}
// The new file takes the old one's group (a member may give a file to its
// group) and then its permission bits, which a change of group may clear.
// False when the group cannot be given.
bool takeOverGroupAndMode(int fd, const Existing& old)
{
    struct stat st;
    const bool groupKept = ::fstat(fd, &st) == 0
                           && (qint64(st.st_gid) == old.group || ::fchown(fd, uid_t(-1), gid_t(old.group)) == 0);
    ::fchmod(fd, mode_t(old.mode & 0777u));
    return groupKept;
}
int makeOneFolder(const QString& folder) { return ::mkdir(native(folder).constData(), 0700) != 0 ? errno : 0; }
// A folder made by the program is shared like the folder it is made in:
// the same group and the same permission bits, whatever the umask.
void shareLikeParent(const QString& folder, const QString& parent)
{
    struct stat p, f;
    if (::stat(native(parent).constData(), &p) != 0 || ::stat(native(folder).constData(), &f) != 0)
        return;
    if (f.st_gid != p.st_gid)
        (void)::chown(native(folder).constData(), uid_t(-1), p.st_gid);
    ::chmod(native(folder).constData(), p.st_mode & 03777);
}

bool isOwnGroup(gid_t group)
{
    if (group == ::getegid())
        return true;
    const int count = ::getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    const int n = ::getgroups(count, groups.data());
    groups.resize(static_cast<size_t>(std::max(n, 0)));
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

bool isOpenToAll(const struct stat& folder) { return (folder.st_mode & S_IWOTH) != 0; }

// A rewrite in place writes into the file itself, whoever owns it and
// wherever else it is named. It is for the saver's own file, or, in a folder
// that not everyone may write, for a file of a group the saver belongs to (a
// group's shared folder). A file of another user, or one with other names (a
// hard link may lead to a file in someone's home), is refused: the file is
// looked at through the descriptor that would be written, whatever the
// kernel's own protection of such folders says.
QString inPlaceRefusal(int fd, const QString& path)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return describeSystemError(errno);
    if (!S_ISREG(st.st_mode))
        return notAFileText(path, unsigned(st.st_mode));
    if (st.st_nlink != 1)
        return otherNamesText(path);
    if (st.st_uid == ::geteuid())
        return {};
    struct stat folder {};
    const bool folderKnown = ::stat(native(folderOf(path)).constData(), &folder) == 0;
    if (folderKnown && !isOpenToAll(folder) && isOwnGroup(st.st_gid))
        return {};
    return anotherUsersFileText(path);
}

// As the kernel's protection of links in shared folders does, whether it is
// on or not: a link in a folder that everyone may write and that keeps
// others' files (sticky) is followed only when it is the user's own or the
// folder owner's. Anyone may plant a link there that leads to the user's files.
QString stickyLinkRefusal(const QString& link)
{
    struct stat l {};
    struct stat folder {};
    if (::lstat(native(link).constData(), &l) != 0 || !S_ISLNK(l.st_mode))
        return {};
    if (::stat(native(folderOf(link)).constData(), &folder) != 0)
        return {};
    if (!(folder.st_mode & S_ISVTX) || !isOpenToAll(folder))
        return {};
    if (l.st_uid == ::geteuid() || l.st_uid == folder.st_uid)
        return {};
    return stickyLinkText(link);
}
#endif

int syncFd(int fd, const QString& file)
{
    if (const int error = syncOnly(fd))
        return error;
    return stepDone(WriteStep::FileSync, file);
}

int truncateFd(int fd, qint64 size, const QString& file)
{
    if (const int error = truncateOnly(fd, size))
        return error;
    return stepDone(WriteStep::Truncate, file);
}

// A folder's entries to the disk, so that a rename or a new entry in it
// survives a power cut. A file system that cannot sync a folder (some
// network shares) has nothing more to do.
int syncFolder(const QString& folder)
{
    const int error = syncFolderOnly(folder);
    if (error == EINVAL || error == ENOTSUP || error == EBADF)
        return 0;
    if (error)
        return error;
    return stepDone(WriteStep::FolderSync, folder);
}

// Writes all bytes from the descriptor's position; returns 0 or the error number.
int writeAll(int fd, const char* data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const qint64 n = writeSome(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return EIO;
        done += n;
    }
    return 0;
}

int readAll(int fd, QByteArray& bytes)
{
    bytes.clear();
    char buffer[1 << 16];
    for (;;) {
        const qint64 n = readSome(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return 0;
        bytes.append(buffer, n);
    }
}

// The bytes, written from the start of the file; a Write fault lets half of
// them through first, as a disk that fills up midway does.
int writeBytes(int fd, const QByteArray& bytes, const Fault& fault, const QString& file)
{
    if (int error = seekTo(fd, 0))
        return error;
    if (const int code = fault.at(WriteStage::Write)) {
        writeAll(fd, bytes.constData(), bytes.size() / 2);
        return code;
    }
    if (const int error = writeAll(fd, bytes.constData(), bytes.size()))
        return error;
    return stepDone(WriteStep::Write, file);
}

int syncBytes(int fd, const Fault& fault, const QString& file)
{
    if (const int code = fault.at(WriteStage::Sync))
        return code;
    return syncFd(fd, file);
}

QString shortFileText(qint64 onDisk, qint64 meant)
{
    return QStringLiteral("Файл записан не полностью: на диске %1 байт из %2").arg(onDisk).arg(meant);
}

// The bytes followed by as many padding characters as make them `length`
// long; the bytes alone when they are not shorter or cannot be padded exactly.
QByteArray paddedTo(const QByteArray& bytes, qint64 length, const QByteArray& padding)
{
    const qint64 gap = length - bytes.size();
    if (gap <= 0 || padding.isEmpty() || gap % padding.size() != 0)
        return bytes;
    return bytes + padding.repeated(gap / padding.size());
}

// ---------------------------------------------------------------- links

// The canonical form of a path whose last parts may not exist yet: the
// deepest part that exists, resolved, followed by the rest.
QString canonicalOf(const QString& path)
{
#ifdef Q_OS_WIN
    QString probe = path;
    QString rest;
    while (!probe.isEmpty()) {
        const QString canonical = QFileInfo(probe).canonicalFilePath();
        if (!canonical.isEmpty())
            return QDir::cleanPath(rest.isEmpty() ? canonical : canonical + u'/' + rest);
        const qsizetype slash = probe.lastIndexOf(u'/');
        if (slash < 0)
            break;
        rest = rest.isEmpty() ? probe.mid(slash + 1) : probe.mid(slash + 1) + u'/' + rest;
        probe = probe.left(slash);
    }
    return QDir::cleanPath(path);
#else
    // realpath, not a cleaned path: "a/.." must go where the system goes when
    // `a` is itself a link.
    QByteArray probe = native(path);
    QByteArray rest;
    while (!probe.isEmpty()) {
        char resolved[PATH_MAX];
        if (::realpath(probe.constData(), resolved)) {
            const QString canonical = QFile::decodeName(resolved);
            return rest.isEmpty() ? canonical : QDir::cleanPath(canonical + u'/' + QFile::decodeName(rest));
        }
        const qsizetype slash = probe.lastIndexOf('/');
        if (slash < 0)
            break;
        rest = rest.isEmpty() ? probe.mid(slash + 1) : probe.mid(slash + 1) + '/' + rest;
        probe = slash == 0 ? QByteArray("/") : probe.left(slash);
    }
    return QDir::cleanPath(path);
#endif
}

bool isInside(const QString& path, const QString& folder)
{
    if (folder.isEmpty())
        return false;
    return path == folder || path.startsWith(folder.endsWith(u'/') ? folder : folder + u'/');
}

// Where a save of the path writes: the path itself, or for a symbolic link
// the end of its chain, when that lies in the program folder or in the
// link's own folder; otherwise the refusal to show.
struct Destination {
    QString path;
    QString refusal;
};

Destination destinationOf(const QString& path)
{
    const QString start = absolute(path);
    if (!inspect(start).link)
        return {path, {}};
    QString current = start;
    for (int hops = 0; inspect(current).link; ++hops) {
        if (hops >= 40)
            return {{}, describeSystemError(ELOOP)};
        if (QString refusal = stickyLinkRefusal(current); !refusal.isEmpty())
            return {{}, refusal};
#ifdef Q_OS_WIN
        const QString target = QFileInfo(current).symLinkTarget();
#else
        // The link's text as it stands, made absolute against the link's
        // folder but not cleaned, so that the system's reading of ".." holds.
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink(native(current).constData(), buffer, sizeof buffer);
        if (n < 0)
            return {{}, describeSystemError(errno)};
        const QString text = QFile::decodeName(QByteArray(buffer, n));
        const QString target = text.startsWith(u'/') ? text : folderOf(current) + u'/' + text;
#endif
        if (target.isEmpty())
            return {{}, describeSystemError(ENOENT)};
        current = target;
    }
    const QString end = canonicalOf(current);
    const QString root = programFolderForWrites();
    if ((!root.isEmpty() && isInside(end, canonicalOf(absolute(root)))) || isInside(end, canonicalOf(folderOf(start))))
        return {end, {}};
    return {{}, linkOutsideText(path, end)};
}

// ---------------------------------------------------------------- in place

// A temporary file that is removed unless it was put in place.
class Temporary {
public:
    Temporary(int fd, QString path) : m_fd(fd), m_path(std::move(path)) {}
    ~Temporary()
    {
        close();
        if (!m_path.isEmpty())
            removeFile(m_path);
    }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;
    int fd() const { return m_fd; }
    const QString& path() const { return m_path; }
    int close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd >= 0 ? closeFd(fd) : 0;
    }
    void release() { m_path.clear(); }

private:
    int m_fd;
    QString m_path;
};

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            closeFd(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

private:
    int m_fd;
};

// Puts the old bytes back over a failed rewrite, padded to the file's
// present length first, so that this too leaves a document that loads.
bool restoreInPlace(int fd, const QString& path, const QByteArray& old, const QByteArray& padding)
{
    const QByteArray back = paddedTo(old, sizeOfFd(fd), padding);
    if (seekTo(fd, 0) || writeAll(fd, back.constData(), back.size()) || stepDone(WriteStep::Write, path)
        || syncFd(fd, path))
        return false;
    if (sizeOfFd(fd) != old.size() && (truncateFd(fd, old.size(), path) || syncFd(fd, path)))
        return false;
    return sizeOfFd(fd) == old.size();
}

// For a folder where the file may be changed but not replaced: the target is
// rewritten through its own descriptor, which keeps its owner, group and
// permission bits. The old bytes are kept in memory and written back if
// anything fails, so a full disk still leaves the old file. A new document
// shorter than the old one is padded to the old length before the file is
// cut, so that a stop at any moment between the two leaves a whole document;
// only a stop in the middle of the write itself leaves a mixed one.
QString writeInPlace(const QString& path, const QByteArray& bytes, const WriteOptions& options, const Fault& fault)
{
    int fd = -1;
    if (const int error = openInPlace(path, fd))
        return describeSystemError(error);
    const Descriptor closer(fd);
    if (QString refusal = inPlaceRefusal(fd, path); !refusal.isEmpty())
        return refusal;
    QByteArray old;
    if (const int error = readAll(fd, old))
        return describeSystemError(error);

    const QByteArray padded = paddedTo(bytes, old.size(), options.padding);
    QString failure;
    const auto failed = [&failure](int error) {
        failure = describeSystemError(error);
        return false;
    };
    const auto sizeIs = [&failure, fd](qint64 expected) {
        const qint64 size = sizeOfFd(fd);
        if (size != expected)
            failure = shortFileText(size, expected);
        return size == expected;
    };
    const auto rewrite = [&] {
        if (const int error = writeBytes(fd, padded, fault, path))
            return failed(error);
        // Until it is cut, the file holds the new document padded, or followed by the old tail.
        if (!sizeIs(qMax<qint64>(padded.size(), old.size())))
            return false;
        if (const int error = syncBytes(fd, fault, path))
            return failed(error);
        if (qMax<qint64>(padded.size(), old.size()) == bytes.size())
            return true;
        if (const int error = truncateFd(fd, bytes.size(), path))
            return failed(error);
        if (!sizeIs(bytes.size()))
            return false;
        if (const int error = syncFd(fd, path))
            return failed(error);
        return true;
    };
    if (rewrite())
        return {};
    if (!restoreInPlace(fd, path, old, options.padding))
        failure += QStringLiteral(". Прежнее содержимое файла восстановить не удалось");
    return failure;
}

// ---------------------------------------------------------------- atomic

QString randomName()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString name;
    for (int i = 0; i < 8; ++i)
        name += QLatin1Char(letters[QRandomGenerator::global()->bounded(36)]);
    return name;
}

// A hidden temporary file beside the target. Its name is short, so that it
// fits wherever the target's own name fits, up to the file system's limit.
int createTemporary(const QString& folder, unsigned mode, int& fd, QString& path)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = folder + QStringLiteral("/.lm") + randomName() + QStringLiteral(".tmp");
        const int error = openNew(path, mode, fd);
        if (error != EEXIST)
            return error;
    }
    return EEXIST;
}

QString writeThroughTemporary(const QString& path, const QByteArray& bytes, const WriteOptions& options,
                              const Fault& fault)
{
    const Existing old = inspect(path);
    if (old.directory)
        return notAFileText(path, S_IFDIR);
    if (old.link) // put there after the link was looked at
        return describeSystemError(ELOOP);
    if (old.exists && options.keepExisting)
        return {};
    if (const int code = fault.at(WriteStage::Open))
        return describeSystemError(code);

    const QString folder = folderOf(path);
    const bool inPlacePossible = old.regular && isWritableFile(path);
    int fd = -1;
    QString temporaryPath;
    if (const int code = createTemporary(folder, old.exists ? 0600u : options.newFileMode, fd, temporaryPath)) {
        if (old.exists && !isWritableFile(path))
            return describeSystemError(EACCES);
        // Files may be changed here but not created: write the target itself.
        if (isPermissionError(code) && inPlacePossible)
            return writeInPlace(path, bytes, options, fault);
        if (isPermissionError(code) && !isWritableFolder(folder))
            return withOriginalText(QStringLiteral("В папке %1 нельзя создавать файлы: не хватает прав")
                                        .arg(QDir::toNativeSeparators(folder)),
                                    QString::fromLocal8Bit(std::strerror(code)));
        return describeSystemError(code);
    }
    Temporary temporary(fd, temporaryPath);
    // A group the user may not give (not one of the user's groups): rewritten
    // in place, which keeps it, so that the rest of the group keeps the file.
    if (old.exists && !takeOverGroupAndMode(fd, old) && inPlacePossible) {
        temporary.close();
        return writeInPlace(path, bytes, options, fault);
    }
    if (const int error = writeBytes(fd, bytes, fault, temporaryPath))
        return describeSystemError(error);
    // The temporary file must hold exactly these bytes before it replaces the old one.
    if (const qint64 size = sizeOfFd(fd); size != bytes.size())
        return shortFileText(size, bytes.size());
    if (const int error = syncBytes(fd, fault, temporaryPath))
        return describeSystemError(error);
    if (const int code = fault.at(WriteStage::Rename))
        return describeSystemError(code);
    if (const int error = temporary.close())
        return describeSystemError(error);

    const int renamed = options.keepExisting ? renameKeeping(temporaryPath, path) : renameOver(temporaryPath, path);
    if (renamed == EEXIST && options.keepExisting)
        return {}; // made meanwhile by another copy of the program: as good as ours
    // A sticky folder lets only a file's owner replace it; anyone it lets
    // write the file may still rewrite it in place.
    if (isPermissionError(renamed) && inPlacePossible)
        return writeInPlace(path, bytes, options, fault);
    if (renamed)
        return describeSystemError(renamed);
    temporary.release();
    if (const int error = stepDone(WriteStep::Rename, path))
        return describeSystemError(error);
    if (const int error = syncFolder(folder))
        return describeSystemError(error);
    return {};
}

} // namespace

// ---------------------------------------------------------------- public

void setWriteFaultForTests(const QString& error) { setWriteFaultForTests(error, QString()); }

void setWriteFaultForTests(const QString& error, const QString& onlyPath)
{
    seams().error = error;
    seams().errorPath = absolute(onlyPath);
}

void failNextWriteForTests(WriteStage stage, int systemError, const QString& onlyPath)
{
    seams().stage = StageFault{stage, systemError, absolute(onlyPath)};
}

void failNextCopyReadForTests(int systemError, const QString& onlyPath)
{
    seams().read = ReadFault{systemError, absolute(onlyPath)};
}

void setWriteStepHookForTests(WriteStepHook hook) { seams().hook = std::move(hook); }

void clearWriteFaultsForTests()
{
    seams() = Seams();
}

void setProgramFolderForWrites(const QString& folder) { programFolderForWrites() = folder; }

QString outputIntoProgramDataText(const QString& output, const QString& programFolder)
{
    if (output.isEmpty() || programFolder.isEmpty())
        return {};
    const QString data = canonicalOf(absolute(QDir(programFolder).filePath(QStringLiteral("Files"))));
    if (!isInside(canonicalOf(absolute(output)), data))
        return {};
    return QStringLiteral("Файл %1 лежит в папке данных программы %2. Там хранятся банк данных педагогов, копии "
                          "файлов педагогов, методика и шаблон печати, и отчёты и выгрузки туда не сохраняются. "
                          "Выберите другую папку.")
        .arg(nativePath(output), nativePath(data));
}

QString linkOutsideText(const QString& link, const QString& target)
{
    // Without a program folder (the command-line runner) only the link's own folder counts.
    const QString beyond = programFolderForWrites().isEmpty() ? QStringLiteral("за пределы папки, в которой лежит сама ссылка")
                                                              : QStringLiteral("за пределы папки программы");
    return QStringLiteral("Файл %1 является символической ссылкой на %2, %3. "
                          "Запись по такой ссылке не выполняется, ничего не записано.")
        .arg(QDir::toNativeSeparators(link), QDir::toNativeSeparators(target), beyond);
}

QString notAFileText(const QString& path, unsigned statMode)
{
#ifndef Q_OS_WIN
    if (statMode == 0) {
        struct stat st {};
        if (::stat(native(path).constData(), &st) == 0 || ::lstat(native(path).constData(), &st) == 0)
            statMode = unsigned(st.st_mode);
    }
    const mode_t type = mode_t(statMode) & S_IFMT;
    if (type == S_IFDIR)
        return QStringLiteral("На месте файла находится папка: %1").arg(nativePath(path));
    QString kind = QStringLiteral("Особый объект файловой системы");
    if (type == S_IFIFO)
        kind = QStringLiteral("Именованный канал (FIFO)");
    else if (type == S_IFCHR || type == S_IFBLK)
        kind = QStringLiteral("Устройство");
    else if (type == S_IFSOCK)
        kind = QStringLiteral("Сокет");
    else if (type == S_IFLNK)
        kind = QStringLiteral("Символическая ссылка");
    return QStringLiteral("%1 не является файлом: %2").arg(kind, nativePath(path));
#else
    if (QFileInfo(path).isDir() || (statMode & S_IFDIR))
        return QStringLiteral("На месте файла находится папка: %1").arg(nativePath(path));
    return QStringLiteral("Особый объект файловой системы не является файлом: %1").arg(nativePath(path));
#endif
}

QString writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    return writeFileAtomically(path, bytes, WriteOptions());
}

QString writeFileAtomically(const QString& path, const QByteArray& bytes, const WriteOptions& options)
{
    if (fixedFaultApplies(path))
        return seams().error;
    const Destination destination = destinationOf(path);
    if (!destination.refusal.isEmpty())
        return destination.refusal;
    return writeThroughTemporary(destination.path, bytes, options, Fault(takeStageFault(path)));
}

bool readWholeFile(const QString& path, QByteArray& bytes, QString* error)
{
    const auto failed = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
#ifdef Q_OS_WIN
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failed(describeFileError(file));
    const qint64 expected = file.size();
    bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return failed(describeFileError(file));
    // A regular file read short without an error was cut while it was read.
    if (QFileInfo(path).isFile() && bytes.size() < expected)
        return failed(QStringLiteral("Файл прочитан не полностью: %1 байт из %2").arg(bytes.size()).arg(expected));
    return true;
#else
    // Opened without waiting: a named pipe or a device put where a file is
    // expected would otherwise hold the program in open() or read() for good.
    const int fd = ::open(native(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return failed(describeSystemError(errno));
    const Descriptor closer(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return failed(describeSystemError(errno));
    if (!S_ISREG(st.st_mode))
        return failed(notAFileText(path, unsigned(st.st_mode)));
    // A file after all: read as files are, waiting for a slow disk or share.
    if (const int flags = ::fcntl(fd, F_GETFL); flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (const int error = readAll(fd, bytes))
        return failed(describeSystemError(error));
    // A regular file read short without an error was cut while it was read.
    if (bytes.size() < qint64(st.st_size))
        return failed(QStringLiteral("Файл прочитан не полностью: %1 байт из %2").arg(bytes.size()).arg(qint64(st.st_size)));
    return true;
#endif
}

QString copyFileAtomically(const QString& from, const QString& to)
{
    return copyFileAtomically(from, to, WriteOptions());
}

QString copyFileAtomically(const QString& from, const QString& to, const WriteOptions& options)
{
    if (std::optional<ReadFault>& f = seams().read; f && pathMatches(f->path, from)) {
        const int code = f->code;
        f.reset();
        return describeSystemError(code);
    }
    QByteArray bytes;
    QString error;
    if (!readWholeFile(from, bytes, &error))
        return error;
    return writeFileAtomically(to, bytes, options);
}

QString makeFolders(const QString& folder)
{
    const QString target = QDir::cleanPath(absolute(folder));
    QStringList missing;
    for (QString f = target; !QFileInfo(f).isDir();) {
        missing.prepend(f);
        const QString parent = folderOf(f);
        if (parent == f)
            break;
        f = parent;
    }
    const auto failedAt = [](const QString& f, int code) {
        return QStringLiteral("Не удалось создать папку %1: %2").arg(QDir::toNativeSeparators(f), describeSystemError(code));
    };
    for (const QString& f : missing) {
        const int error = makeOneFolder(f);
        if (error == EEXIST) {
            if (!QFileInfo(f).isDir())
                return failedAt(f, ENOTDIR);
            continue; // made meanwhile by another copy of the program
        }
        if (error)
            return failedAt(f, error);
        shareLikeParent(f, folderOf(f));
        // The new entry on the disk before anything is put into it.
        if (const int syncError = syncFolder(folderOf(f)))
            return failedAt(f, syncError);
    }
    return {};
}

QString fileNameProblem(const QString& path)
{
    const QFileInfo info(path);
    const QByteArray name = QFile::encodeName(info.fileName());
    const QByteArray whole = QFile::encodeName(info.absoluteFilePath());
    long nameMax = 255;
    long pathMax = 4096;
#ifndef Q_OS_WIN
    // Asked of the nearest folder that exists, whose file system takes the file.
    QString folder = info.absolutePath();
    while (!QFileInfo(folder).isDir() && folderOf(folder) != folder)
        folder = folderOf(folder);
    errno = 0;
    if (const long n = ::pathconf(native(folder).constData(), _PC_NAME_MAX); n > 0)
        nameMax = n;
    if (const long n = ::pathconf(native(folder).constData(), _PC_PATH_MAX); n > 0)
        pathMax = n;
#endif
    if (name.size() > nameMax)
        return describeSystemError(ENAMETOOLONG)
               + QStringLiteral(": имя файла %1 занимает %2 байт, а файловая система принимает имена не длиннее %3 байт")
                     .arg(info.fileName())
                     .arg(name.size())
                     .arg(nameMax);
    if (whole.size() >= pathMax)
        return describeSystemError(ENAMETOOLONG)
               + QStringLiteral(": путь к файлу %1 занимает %2 байт, а файловая система принимает пути не длиннее %3 байт")
                     .arg(QDir::toNativeSeparators(info.absoluteFilePath()))
                     .arg(whole.size())
                     .arg(pathMax - 1);
    return {};
}

} // namespace limentor
