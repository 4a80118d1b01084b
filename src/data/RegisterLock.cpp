#include "RegisterLock.h"

#include "AtomicFile.h"
#include "ErrorText.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QThread>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace limentor {

namespace {

std::function<void()>& takeoverPause()
{
    static std::function<void()> pause;
    return pause;
}

QByteArray processName(qint64 pid)
{
    const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    return QFileInfo(exe).fileName().toUtf8();
}

bool processRunning(qint64 pid)
{
    if (pid <= 0 || pid != qint64(pid_t(pid)))
        return false;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

qint64 modifiedMs(const struct stat& st)
{
    return qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
}

// What lies at one of the lock's paths. The lock file and the files beside it
// may be anything that someone else put there: a named pipe or a device is
// never opened in a way that waits, and a link is not followed.
struct SmallFile {
    bool exists = false;
    bool regular = false;
    unsigned mode = 0;
    qint64 modified = 0; // ms since the epoch, by the file system's clock
    QByteArray bytes;    // no more than a lock file ever holds; empty when unreadable
};

SmallFile readSmallFile(const QString& path)
{
    SmallFile f;
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0)
        return f;
    f.exists = true;
    f.mode = unsigned(st.st_mode);
    f.regular = S_ISREG(st.st_mode);
    f.modified = modifiedMs(st);
    if (!f.regular)
        return f;
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return f;
    // Swapped for something else since it was looked at: not a file.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        f.regular = false;
        f.mode = unsigned(st.st_mode);
        ::close(fd);
        return f;
    }
    QByteArray& bytes = f.bytes;
    bytes.resize(4096);
    qsizetype size = 0;
    while (size < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + size, size_t(bytes.size() - size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        size += n;
    }
    ::close(fd);
    bytes.truncate(size);
    return f;
}

// The text for a lock path taken by something that is not a file.
QString lockNotAFileText(const QString& path, unsigned mode)
{
    return QStringLiteral("Банк данных педагогов не изменён: на месте файла блокировки находится не файл. %1. "
                          "Удалите то, что стоит на этом месте, или попросите об этом администратора.")
        .arg(notAFileText(path, mode));
}

// The file system's own "now": the time it stamps on a file written just
// then beside the lock. On a shared folder that is the file server's clock,
// the one that stamped the lock file too. Nothing when it cannot be written;
// a problem text when something that is not a file stands at its place.
std::optional<qint64> fileSystemNowMs(const QString& probe, QString& problem)
{
    const QByteArray name = QFile::encodeName(probe);
    struct stat st {};
    if (::lstat(name.constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        problem = lockNotAFileText(probe, unsigned(st.st_mode));
        return std::nullopt;
    }
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return std::nullopt;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd); // put there meanwhile by someone else: theirs
        return std::nullopt;
    }
    const bool stamped = ::write(fd, "t", 1) == 1 && ::fstat(fd, &st) == 0;
    ::close(fd);
    ::unlink(name.constData());
    if (!stamped)
        return std::nullopt;
    return modifiedMs(st);
}

// Who holds a lock, as its file says.
struct Holder {
    qint64 pid = 0;
    QByteArray program, host, machine, boot;
    bool named = false; // the file names a process at all
};

Holder holderOf(const QByteArray& contents)
{
    const QList<QByteArray> lines = contents.split('\n');
    Holder h;
    if (lines.size() < 3)
        return h;
    bool ok = false;
    h.pid = lines[0].toLongLong(&ok);
    h.named = ok;
    h.program = lines[1];
    h.host = lines[2];
    h.machine = lines.value(3);
    h.boot = lines.value(4);
    return h;
}

// Whether the holder a lock file names is known to be gone: on this computer,
// a process that no longer runs, or whose number now stands for another
// program, or one from before the computer last started.
bool holderGone(const Holder& holder)
{
    if (!holder.named || holder.host != QSysInfo::machineHostName().toUtf8()
        || (!holder.machine.isEmpty() && holder.machine != QSysInfo::machineUniqueId()))
        return false;
    if (!holder.boot.isEmpty() && holder.boot != QSysInfo::bootUniqueId())
        return true;
    if (!processRunning(holder.pid))
        return true;
    const QByteArray running = processName(holder.pid);
    return !holder.program.isEmpty() && !running.isEmpty() && running != holder.program;
}

// A lock whose holder is gone that this user may not remove: another user's
// file in a folder that lets only its owner remove it (sticky), or a folder
// this user may not change.
QString unremovableLockText(const QString& path, int error)
{
    const QString file = QDir::toNativeSeparators(path);
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && st.st_uid != ::geteuid())
        return QStringLiteral("Банк данных педагогов не изменён: файл блокировки %1 оставила копия программы, "
                              "которая уже не работает, но удалить его нельзя: он принадлежит другому пользователю. "
                              "Попросите этого пользователя или администратора удалить файл %1.")
            .arg(file);
    return QStringLiteral("Банк данных педагогов не изменён: файл блокировки %1 оставила копия программы, которая уже "
                          "не работает, но удалить его нельзя (%2). Попросите администратора удалить этот файл.")
        .arg(file, describeSystemError(error));
}

// Guards the removal of a stale lock, so that two takers of one stale lock
// never remove each other's new lock. Made as the lock itself is (a link is
// never followed, what stands there is never waited on), with the same
// contents, which Qt's lock files of older copies of the program read too.
// One left behind by a taker that is gone is removed.
class RemovalLock {
public:
    RemovalLock(QString path, QByteArray contents) : m_path(std::move(path)), m_contents(std::move(contents)) {}
    ~RemovalLock()
    {
        if (m_held)
            ::unlink(QFile::encodeName(m_path).constData());
    }
    RemovalLock(const RemovalLock&) = delete;
    RemovalLock& operator=(const RemovalLock&) = delete;

    // Whether it is held now; `problem` is set when it never can be.
    bool tryLock(QString& problem)
    {
        const QByteArray name = QFile::encodeName(m_path);
        for (int attempt = 0; attempt < 2; ++attempt) {
            const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
            if (fd >= 0) {
                const bool written = ::write(fd, m_contents.constData(), size_t(m_contents.size())) == m_contents.size();
                ::close(fd);
                if (!written) {
                    ::unlink(name.constData());
                    return false;
                }
                m_held = true;
                return true;
            }
            if (errno != EEXIST)
                return false;
            const SmallFile f = readSmallFile(m_path);
            if (!f.exists)
                continue;
            if (!f.regular) {
                problem = lockNotAFileText(m_path, f.mode);
                return false;
            }
            const qint64 now = fileSystemNowMs(m_path + QStringLiteral(".now"), problem)
                                   .value_or(QDateTime::currentMSecsSinceEpoch());
            if (!problem.isEmpty())
                return false;
            if (!holderGone(holderOf(f.bytes)) && std::abs(now - f.modified) <= kStaleMs)
                return false;
            if (::unlink(name.constData()) != 0 && errno != ENOENT) {
                if (errno == EPERM || errno == EACCES)
                    problem = unremovableLockText(m_path, errno);
                return false;
            }
        }
        return false;
    }

private:
    static constexpr qint64 kStaleMs = 30 * 1000; // it is held for a moment only
    QString m_path;
    QByteArray m_contents;
    bool m_held = false;
};

} // namespace

QString registerSaveWarningPrefix()
{
    return QStringLiteral("Возникли ошибки при сохранении файла банка данных педагогов:\r\n");
}

QString registerBusyText()
{
    return QStringLiteral("Банк данных педагогов сейчас изменяет другая копия программы.\r\n"
                          "Ничего не изменено. Повторите действие через несколько секунд.");
}

void RegisterLock::setTakeoverPauseForTests(std::function<void()> pause) { takeoverPause() = std::move(pause); }

RegisterLock::RegisterLock(const QString& path, RegisterLockPolicy policy) : m_path(path), m_policy(std::move(policy))
{
    const qint64 pid = ::getpid();
    m_contents = QByteArray::number(pid) + '\n' + processName(pid) + '\n' + QSysInfo::machineHostName().toUtf8() + '\n'
                 + QSysInfo::machineUniqueId() + '\n' + QSysInfo::bootUniqueId() + '\n'
                 + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + '\n';
}

RegisterLock::~RegisterLock() { unlock(); }

RegisterLock::Attempt RegisterLock::create()
{
    const QByteArray name = QFile::encodeName(m_path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        m_error = errno;
        return m_error == EEXIST ? Attempt::Busy : Attempt::Failed;
    }
    qsizetype written = 0;
    while (written < m_contents.size()) {
        const ssize_t n = ::write(fd, m_contents.constData() + written, size_t(m_contents.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_error = n < 0 ? errno : ENOSPC;
            ::close(fd);
            ::unlink(name.constData());
            return Attempt::Failed;
        }
        written += n;
    }
    // Older copies of the program take over a lock only when they can lock
    // the file itself as well.
    ::flock(fd, LOCK_EX | LOCK_NB);
    m_fd = fd;
    m_stopping = false;
    if (m_policy.staleMs > 0)
        m_refresher = std::thread([this] { refreshLoop(); });
    return Attempt::Locked;
}

void RegisterLock::refreshLoop()
{
    const auto interval = std::chrono::milliseconds(std::max(m_policy.staleMs / 6, 10));
    std::unique_lock<std::mutex> guard(m_mutex);
    while (!m_stop.wait_for(guard, interval, [this] { return m_stopping; })) {
        // Rewriting the same bytes makes the file server stamp the file anew.
        if (::pwrite(m_fd, m_contents.constData(), size_t(m_contents.size()), 0) < 0) {
            // Nothing to do: a holder that cannot refresh is taken over in
            // time, and its writes check that it still holds the lock.
        }
    }
}

bool RegisterLock::isStale()
{
    const SmallFile file = readSmallFile(m_path);
    if (!file.exists)
        return false; // gone: the next try creates it
    if (!file.regular) {
        m_problem = lockNotAFileText(m_path, file.mode);
        return false;
    }
    if (holderGone(holderOf(file.bytes)))
        return true;
    if (m_policy.staleMs <= 0)
        return false;
    QString problem;
    const qint64 now =
        fileSystemNowMs(m_path + QStringLiteral(".now"), problem).value_or(QDateTime::currentMSecsSinceEpoch());
    if (!problem.isEmpty()) {
        m_problem = problem;
        return false;
    }
    // Either way: a lock dated ahead (a clock set back, a file copied in with
    // its times) is as old as one dated that far behind.
    return std::abs(now - file.modified) > m_policy.staleMs;
}

RegisterLock::Attempt RegisterLock::attempt()
{
    const Attempt first = create();
    if (first != Attempt::Busy)
        return first;
    const bool stale = isStale();
    if (!m_problem.isEmpty())
        return Attempt::Failed;
    if (!stale)
        return first;
    if (const std::function<void()>& pause = takeoverPause())
        pause();
    // Two takers of one stale lock must not remove each other's new lock: the
    // second check and the removal happen under a lock of their own.
    RemovalLock removal(m_path + QStringLiteral(".rmlock"), m_contents);
    const bool mayRemove = removal.tryLock(m_problem);
    if (mayRemove && isStale() && ::unlink(QFile::encodeName(m_path).constData()) != 0
        && (errno == EPERM || errno == EACCES))
        m_problem = unremovableLockText(m_path, errno);
    if (!m_problem.isEmpty())
        return Attempt::Failed;
    return create();
}

QString RegisterLock::lock()
{
    m_problem.clear();
    Attempt result = attempt();
    if (result == Attempt::Busy) {
        // Polled at a short fixed step rather than with a growing back-off,
        // so that a copy adding one teacher after another cannot keep this
        // one out until the wait runs out.
        if (m_policy.onWait)
            m_policy.onWait(true);
        const QDeadlineTimer deadline(m_policy.waitMs);
        while (result == Attempt::Busy && !deadline.hasExpired()) {
            QThread::msleep(unsigned(std::clamp<qint64>(deadline.remainingTime(), 1, 20)));
            result = attempt();
        }
        if (m_policy.onWait)
            m_policy.onWait(false);
    }
    switch (result) {
    case Attempt::Locked: return {};
    case Attempt::Busy: return registerBusyText();
    case Attempt::Failed: break;
    }
    // Something no wait mends: said as it is, with the file to remove.
    if (!m_problem.isEmpty())
        return m_problem;
    const QString file = QDir::toNativeSeparators(m_path);
    if (m_error == EACCES || m_error == EPERM || m_error == EROFS)
        return registerSaveWarningPrefix() + QStringLiteral("нет прав на создание файла %1").arg(file);
    return registerSaveWarningPrefix() + QStringLiteral("не удалось создать файл %1").arg(file);
}

bool RegisterLock::held() const
{
    if (m_fd < 0)
        return false;
    struct stat mine {};
    struct stat named {};
    if (::fstat(m_fd, &mine) != 0 || ::lstat(QFile::encodeName(m_path).constData(), &named) != 0)
        return false;
    // The same file, and not merely a new one under a freed number: its token is this holder's.
    return mine.st_dev == named.st_dev && mine.st_ino == named.st_ino && readSmallFile(m_path).bytes == m_contents;
}

void RegisterLock::unlock()
{
    if (m_fd < 0)
        return;
    if (m_refresher.joinable()) {
        {
            const std::lock_guard<std::mutex> guard(m_mutex);
            m_stopping = true;
        }
        m_stop.notify_all();
        m_refresher.join();
    }
    // A lock taken over meanwhile is the new holder's: it stays.
    if (held())
        ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);
    m_fd = -1;
}

} // namespace limentor
