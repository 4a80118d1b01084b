#include "RegisterLock.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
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

// The whole of a small file; the lock file may be anything another program
// left there, so no more than a lock file ever holds is read.
QByteArray readSmallFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray bytes(4096, Qt::Uninitialized);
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
    return bytes;
}

// The file system's own "now": the time it stamps on a file written just
// then beside the lock. On a shared folder that is the file server's clock,
// the one that stamped the lock file too. Nothing when it cannot be written.
std::optional<qint64> fileSystemNowMs(const QString& probe)
{
    const QByteArray name = QFile::encodeName(probe);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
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

bool RegisterLock::isStale() const
{
    struct stat st {};
    if (::lstat(QFile::encodeName(m_path).constData(), &st) != 0)
        return false; // gone: the next try creates it
    const Holder holder = holderOf(readSmallFile(m_path));
    // On this computer a holder that no longer runs is known at once; the
    // process number may since stand for another program.
    if (holder.named && holder.host == QSysInfo::machineHostName().toUtf8()
        && (holder.machine.isEmpty() || holder.machine == QSysInfo::machineUniqueId())) {
        if (!holder.boot.isEmpty() && holder.boot != QSysInfo::bootUniqueId())
            return true;
        if (!processRunning(holder.pid))
            return true;
        const QByteArray running = processName(holder.pid);
        if (!holder.program.isEmpty() && !running.isEmpty() && running != holder.program)
            return true;
    }
    if (m_policy.staleMs <= 0)
        return false;
    const qint64 now =
        fileSystemNowMs(m_path + QStringLiteral(".now")).value_or(QDateTime::currentMSecsSinceEpoch());
    return std::abs(now - modifiedMs(st)) > m_policy.staleMs;
}

RegisterLock::Attempt RegisterLock::attempt()
{
    const Attempt first = create();
    if (first != Attempt::Busy || !isStale())
        return first;
    if (const std::function<void()>& pause = takeoverPause())
        pause();
    // Two takers of one stale lock must not remove each other's new lock: the
    // second check and the removal happen under a lock of their own.
    QLockFile removal(m_path + QStringLiteral(".rmlock"));
    if (removal.tryLock(0) && isStale())
        ::unlink(QFile::encodeName(m_path).constData());
    return create();
}

QString RegisterLock::lock()
{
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
    return mine.st_dev == named.st_dev && mine.st_ino == named.st_ino && readSmallFile(m_path) == m_contents;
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
