#include "AtomicFile.h"

#include "ErrorText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <optional>

#ifdef Q_OS_WIN
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>
#else
#include <sys/stat.h>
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
};

Seams& seams()
{
    static Seams s;
    return s;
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

// ---------------------------------------------------------------- descriptors

// Plain system calls on the file's descriptor: they tell the exact error
// number, where a buffered device may lose it (Qt's QSaveFile reports a short
// write inside commit() as success).
#ifdef Q_OS_WIN
int writeSome(int fd, const char* data, qint64 size)
{
    return _write(fd, data, unsigned(qMin<qint64>(size, 1 << 30)));
}
int seekTo(int fd, qint64 pos) { return _lseeki64(fd, pos, SEEK_SET) < 0 ? errno : 0; }
int syncFd(int fd) { return _commit(fd) != 0 ? errno : 0; }
int truncateFd(int fd, qint64 size) { return _chsize_s(fd, size); }
qint64 sizeOfFd(int fd)
{
    struct _stat64 st;
    return _fstat64(fd, &st) == 0 ? qint64(st.st_size) : -1;
}
#else
qint64 writeSome(int fd, const char* data, qint64 size) { return ::write(fd, data, size_t(size)); }
int seekTo(int fd, qint64 pos) { return ::lseek(fd, off_t(pos), SEEK_SET) < 0 ? errno : 0; }
int syncFd(int fd) { return ::fsync(fd) != 0 ? errno : 0; }
int truncateFd(int fd, qint64 size) { return ::ftruncate(fd, off_t(size)) != 0 ? errno : 0; }
qint64 sizeOfFd(int fd)
{
    struct stat st;
    return ::fstat(fd, &st) == 0 ? qint64(st.st_size) : -1;
}
#endif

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

// The bytes, written from the start of the file; a Write fault lets half of
// them through first, as a disk that fills up midway does.
int writeBytes(int fd, const QByteArray& bytes, const Fault& fault)
{
    if (int error = seekTo(fd, 0))
        return error;
    if (const int code = fault.at(WriteStage::Write)) {
        writeAll(fd, bytes.constData(), bytes.size() / 2);
        return code;
    }
    return writeAll(fd, bytes.constData(), bytes.size());
}

int syncBytes(int fd, const Fault& fault)
{
    if (const int code = fault.at(WriteStage::Sync))
        return code;
    return syncFd(fd);
}

QString shortFileText(qint64 onDisk, qint64 meant)
{
    return QStringLiteral("Файл записан не полностью: на диске %1 байт из %2").arg(onDisk).arg(meant);
}

QString folderOf(const QString& path) { return QFileInfo(path).absolutePath(); }

bool isPermissionError(int code) { return code == EACCES || code == EPERM; }

// ---------------------------------------------------------------- in place

// For a folder where files may be changed but not created: the target is
// rewritten through its own descriptor. The old bytes are kept in memory and
// written back if anything fails, so a full disk still leaves the old file.
QString writeInPlace(const QString& path, const QByteArray& bytes, const Fault& fault)
{
    QFile file(path);
    // ReadWrite does not truncate: the old content stays until it is overwritten.
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        return describeFileError(file);
    const QByteArray old = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return describeFileError(file);
    const int fd = file.handle();

    int error = writeBytes(fd, bytes, fault);
    if (!error && bytes.size() < old.size())
        error = truncateFd(fd, bytes.size());
    QString failure;
    if (error) {
        failure = describeSystemError(error);
    } else if (const qint64 size = sizeOfFd(fd); size != bytes.size()) {
        failure = shortFileText(size, bytes.size());
    } else if (const int syncError = syncBytes(fd, fault)) {
        failure = describeSystemError(syncError);
    } else {
        return {};
    }

    // Put the old bytes back: they fit where they were.
    const bool restored = seekTo(fd, 0) == 0 && writeAll(fd, old.constData(), old.size()) == 0
                          && truncateFd(fd, old.size()) == 0 && syncFd(fd) == 0 && sizeOfFd(fd) == old.size();
    if (!restored)
        failure += QStringLiteral(". Прежнее содержимое файла восстановить не удалось");
    return failure;
}

// ---------------------------------------------------------------- atomic

QString writeThroughTemporary(const QString& path, const QByteArray& bytes, const Fault& fault)
{
    const QFileInfo target(path);
    if (target.isDir())
        return describeSystemError(EISDIR);
    if (const int code = fault.at(WriteStage::Open))
        return describeSystemError(code);

    QSaveFile file(path);
    file.setDirectWriteFallback(false); // the in-place write below keeps the old bytes on failure
    if (!file.open(QIODevice::WriteOnly)) {
        const QString text = file.errorString();
        if (target.exists() && !target.isWritable())
            return describeSystemError(EACCES, text);
        const int code = systemErrorCode(text);
        const bool denied = isPermissionError(code) || file.error() == QFileDevice::PermissionsError;
        // Files may be changed here but not created: write the target itself.
        if (denied && target.isFile() && target.isWritable())
            return writeInPlace(path, bytes, fault);
        if (denied && !QFileInfo(folderOf(path)).isWritable())
            return withOriginalText(QStringLiteral("В папке %1 нельзя создавать файлы: не хватает прав")
                                        .arg(QDir::toNativeSeparators(folderOf(path))),
                                    text);
        return describeSystemError(code, text);
    }
    const int fd = file.handle();
    const auto cancel = [&file](const QString& failure) {
        file.cancelWriting();
        return failure;
    };
    if (const int error = writeBytes(fd, bytes, fault))
        return cancel(describeSystemError(error));
    // The temporary file must hold exactly these bytes before it replaces the old one.
    if (const qint64 size = sizeOfFd(fd); size != bytes.size())
        return cancel(shortFileText(size, bytes.size()));
    if (const int error = syncBytes(fd, fault))
        return cancel(describeSystemError(error));
    if (const int code = fault.at(WriteStage::Rename))
        return cancel(describeSystemError(code));
    if (!file.commit())
        return describeFileError(file);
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

void clearWriteFaultsForTests()
{
    seams() = Seams();
}

QString writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    if (fixedFaultApplies(path))
        return seams().error;
    return writeThroughTemporary(path, bytes, Fault(takeStageFault(path)));
}

bool readWholeFile(const QString& path, QByteArray& bytes, QString* error)
{
    const auto failed = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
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
}

QString copyFileAtomically(const QString& from, const QString& to)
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
    return writeFileAtomically(to, bytes);
}

} // namespace limentor
