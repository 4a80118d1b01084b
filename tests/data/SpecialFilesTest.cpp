// What someone may put at the names the program reads and locks: a named pipe,
// a device, a folder. Each is named in a clear message at once; nothing
// waits on a pipe for a writer that never comes.
#include "data/AtomicFile.h"
#include "data/DataError.h"
#include "data/ReferenceLists.h"
#include "data/RegisterLock.h"
#include "data/TeacherRegister.h"
#include "data/Xml.h"

#include "fixtures/QtPrinters.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace limentor;

namespace {

QByteArray native(const QString& path) { return QFile::encodeName(path); }

void makeFifo(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_EQ(::mkfifo(native(path).constData(), 0666), 0) << path.toStdString();
}

// Runs `action` on a thread of its own. Still running after ten seconds, it
// waits on one of the pipes for good: the pipes are opened from here, which
// frees it, and the test fails.
QString withoutHang(const QStringList& pipes, const std::function<QString()>& action)
{
    std::future<QString> done = std::async(std::launch::async, action);
    if (done.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
        ADD_FAILURE() << "waits on a named pipe";
        QList<int> opened;
        for (const QString& p : pipes)
            opened.append(::open(native(p).constData(), O_RDWR | O_NONBLOCK));
        done.wait();
        for (int fd : opened)
            if (fd >= 0)
                ::close(fd);
    }
    return done.get();
}

QString messageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const DataError& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

// Every small file the program reads at a fixed name, with a pipe or a device
// at its place: the message names it, and nothing hangs.
TEST(SpecialFiles, APipeOrADeviceAtAFixedNameIsNamedAtOnce)
{
    test::TempFolder folder;
    const QString program = folder.path();
    folder.write(QStringLiteral("t.xml"), test::readTestData(QStringLiteral("xml/teacher-interviews.xml")));
    struct Case {
        const char* what;
        QString at;                       // relative to the program folder
        bool device;                      // a link to /dev/zero instead of a pipe
        std::function<void()> read;
    };
    const Case cases[] = {
        {"config.ini", QStringLiteral("config.ini"), false, [&] { readSiteConfig(program); }},
        {"config.ini linked to /dev/zero", QStringLiteral("config.ini"), true, [&] { readSiteConfig(program); }},
        {"lists.txt", QStringLiteral("Files/lists.txt"), false, [&] { loadReferenceLists(program); }},
        {"the register", QStringLiteral("Files/AnalysisData.xml"), false, [&] { TeacherRegister(program).entries(); }},
        {"the register, on add", QStringLiteral("Files/AnalysisData.xml"), false,
         [&] { TeacherRegister(program).add(folder.file(QStringLiteral("t.xml"))); }},
        {"a copy", QStringLiteral("Files/results/3.xml"), true,
         [&] { xml::Document::load(folder.file(QStringLiteral("Files/results/3.xml"))); }},
        {"the methodology", QStringLiteral("Files/DefaultSettings.xml"), false,
         [&] { xml::Document::load(folder.file(QStringLiteral("Files/DefaultSettings.xml"))); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = folder.file(c.at);
        QFile::remove(path);
        if (c.device) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            ASSERT_EQ(::symlink("/dev/zero", native(path).constData()), 0);
        } else {
            makeFifo(path);
        }
        const QString message = withoutHang({path}, [&] { return messageOf(c.read); });
        const QString kind = c.device ? QStringLiteral("Устройство") : QStringLiteral("Именованный канал (FIFO)");
        EXPECT_TRUE(message.contains(QStringLiteral("%1 не является файлом: %2").arg(kind, path)))
            << message.toStdString();
        QFile::remove(path);
    }

    // Swapped in after the program looked: the read itself refuses it.
    const QString pipe = folder.file(QStringLiteral("Петрова.xml"));
    makeFifo(pipe);
    QString error;
    const QString result = withoutHang({pipe}, [&] {
        QByteArray bytes;
        return readWholeFile(pipe, bytes, &error) ? QStringLiteral("read") : error;
    });
    EXPECT_EQ(result, notAFileText(pipe));

    // A folder where a file must go is named with its path.
    const QString copy = folder.file(QStringLiteral("Files/results/13.xml"));
    ASSERT_TRUE(QDir().mkpath(copy));
    EXPECT_EQ(writeFileAtomically(copy, "x"), QStringLiteral("На месте файла находится папка: %1").arg(copy));
}

// ---------------------------------------------------------------- the lock

class LockPaths : public ::testing::Test {
protected:
    QString lockPath() const { return folder.file(QStringLiteral("Files/AnalysisData.xml.lock")); }
    // A lock file as another copy leaves it, naming its holder.
    void writeLock(const QByteArray& host, qint64 pid, const QByteArray& program = "limentor")
    {
        folder.write(QStringLiteral("Files/AnalysisData.xml.lock"),
                     QByteArray::number(pid) + '\n' + program + '\n' + host + '\n' + QSysInfo::machineUniqueId() + '\n'
                         + QSysInfo::bootUniqueId() + "\ntoken\n");
    }
    void dateLock(qint64 secondsFromNow)
    {
        QFile lock(lockPath());
        ASSERT_TRUE(lock.open(QIODevice::ReadOnly));
        ASSERT_TRUE(lock.setFileTime(QDateTime::currentDateTime().addSecs(secondsFromNow), QFileDevice::FileModificationTime));
    }
    static QByteArray thisHost() { return QSysInfo::machineHostName().toUtf8(); }
    static RegisterLockPolicy quick()
    {
        RegisterLockPolicy p;
        p.waitMs = 300;
        return p;
    }

    test::TempFolder folder;
};

// No process has this number: the kernel gives out none so high.
constexpr qint64 kDeadProcess = 2147483000;

// A pipe at the lock's place, or at one of the files a taker of a stale lock
// uses beside it, or a folder at the lock's place: no wait mends that, so
// the message says what stands where, at once, and nothing is removed.
TEST_F(LockPaths, WhatIsNoFileAtALockPathIsNamedAtOnce)
{
    struct Case {
        const char* what;
        const char* at;          // beside AnalysisData.xml
        QByteArray host;         // the lock's holder, when there is a lock file
        qint64 pid;
        bool folder;
    };
    const Case cases[] = {
        {"a pipe as the lock", ".lock", {}, 0, false},
        {"a folder as the lock", ".lock", {}, 0, true},
        {"a pipe for the clock probe, the lock of another computer", ".lock.now", "another-computer", 4242, false},
        {"a pipe for the removal's lock, the lock of a dead process here", ".lock.rmlock", thisHost(), kDeadProcess, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        folder.write(QStringLiteral("Files/AnalysisData.xml"), "<analysis><teachers max_id=\"0\"/></analysis>");
        if (!c.host.isEmpty()) {
            writeLock(c.host, c.pid);
            dateLock(-600);
        }
        const QString at = folder.file(QStringLiteral("Files/AnalysisData.xml") + QLatin1String(c.at));
        if (c.folder)
            ASSERT_TRUE(QDir().mkpath(at));
        else
            makeFifo(at);
        const QByteArray lockBefore = c.host.isEmpty() ? QByteArray() : folder.read(QStringLiteral("Files/AnalysisData.xml.lock"));

        int waits = 0;
        RegisterLockPolicy policy = quick();
        policy.onWait = [&](bool waiting) { waits += waiting ? 1 : 0; };
        RegisterLock lock(lockPath(), policy);
        const QString message = withoutHang({at}, [&] { return lock.lock(); });
        EXPECT_EQ(waits, 0) << "waited as for a live holder";
        EXPECT_TRUE(message.contains(notAFileText(at))) << message.toStdString();
        EXPECT_TRUE(QFileInfo::exists(at));
        if (!c.host.isEmpty()) {
            EXPECT_EQ(folder.read(QStringLiteral("Files/AnalysisData.xml.lock")), lockBefore);
        }

        // The same through an add, which says it and copies nothing.
        folder.write(QStringLiteral("t.xml"), test::readTestData(QStringLiteral("xml/teacher-interviews.xml")));
        RegisterAddOutcome out;
        withoutHang({at}, [&] {
            out = TeacherRegister(folder.path(), quick()).add(folder.file(QStringLiteral("t.xml")));
            return QString();
        });
        EXPECT_EQ(out.status, RegisterAddOutcome::Status::Busy);
        EXPECT_TRUE(out.warning.contains(notAFileText(at))) << out.warning.toStdString();
        EXPECT_FALSE(folder.exists(QStringLiteral("Files/results")));

        QDir().rmdir(at);
        QFile::remove(at);
        QFile::remove(lockPath());
    }
}

// A lock's age counts either way: one dated ten minutes ahead of the file
// system's clock (a server's clock set back, a lock copied in with its times)
// is as stale as one ten minutes old.
TEST_F(LockPaths, ALockDatedAheadIsAsStaleAsOneDatedBehind)
{
    for (const qint64 seconds : {-600, 600}) {
        SCOPED_TRACE(seconds);
        writeLock("another-computer", 4242);
        dateLock(seconds);
        RegisterLock lock(lockPath(), quick());
        EXPECT_EQ(lock.lock(), QString());
        EXPECT_TRUE(lock.held());
        lock.unlock();
        EXPECT_FALSE(QFileInfo::exists(lockPath()));
    }
    // A fresh one of another computer is waited for.
    writeLock("another-computer", 4242);
    RegisterLock lock(lockPath(), quick());
    EXPECT_EQ(lock.lock(), registerBusyText());
}

// The number a dead holder had now stands for another running program (here
// this test): the lock is the dead holder's, taken at once without a wait.
TEST_F(LockPaths, AProcessNumberReusedByAnotherProgramFreesTheLockAtOnce)
{
    writeLock(thisHost(), ::getpid(), "limentor");
    int waits = 0;
    RegisterLockPolicy policy = quick();
    policy.onWait = [&](bool waiting) { waits += waiting ? 1 : 0; };
    RegisterLock lock(lockPath(), policy);
    EXPECT_EQ(lock.lock(), QString());
    EXPECT_EQ(waits, 0);
    EXPECT_TRUE(lock.held());
}

// A lock file rewritten in place by another copy (the same file, so the same
// inode, but another holder's token): no longer this holder's, and its
// unlock leaves it to the other.
TEST_F(LockPaths, ALockRewrittenInPlaceIsNoLongerHeld)
{
    folder.write(QStringLiteral("Files/placeholder"), "");
    RegisterLock lock(lockPath(), quick());
    ASSERT_EQ(lock.lock(), QString());
    ASSERT_TRUE(lock.held());
    struct stat before {};
    ASSERT_EQ(::stat(native(lockPath()).constData(), &before), 0);
    {
        const int fd = ::open(native(lockPath()).constData(), O_WRONLY | O_TRUNC);
        ASSERT_GE(fd, 0);
        const QByteArray other = QByteArray::number(::getpid()) + "\nlimentor\nanother-computer\n\n\nanother token\n";
        ASSERT_EQ(::write(fd, other.constData(), size_t(other.size())), other.size());
        ::close(fd);
    }
    struct stat after {};
    ASSERT_EQ(::stat(native(lockPath()).constData(), &after), 0);
    ASSERT_EQ(after.st_ino, before.st_ino);
    EXPECT_FALSE(lock.held());
    lock.unlock();
    EXPECT_TRUE(QFileInfo::exists(lockPath())) << "the other holder's lock was removed";
}

} // namespace
