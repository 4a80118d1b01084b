// The register's lock file within one process: two takers of one stale lock.
#include "data/RegisterLock.h"
#include "data/TeacherRegister.h"

#include "support/TestSupport.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace limentor;

namespace {

// Two copies find one stale lock at once. The first to look is held up after
// it judged the lock stale; meanwhile the other takes the lock over. When the
// first goes on, it must see that the lock is now fresh and leave it: never
// may both hold it.
TEST(RegisterLock, TwoTakersOfOneStaleLockNeverBothHoldIt)
{
    test::TempFolder folder;
    const QString path = folder.file(QStringLiteral("AnalysisData.xml.lock"));
    // Left by a copy on another computer, and not kept fresh for ten minutes.
    folder.write(QStringLiteral("AnalysisData.xml.lock"), "4242\nlimentor\nanother-computer\n\n\n");
    {
        QFile lock(path);
        ASSERT_TRUE(lock.open(QIODevice::ReadOnly));
        ASSERT_TRUE(lock.setFileTime(QDateTime::currentDateTime().addSecs(-600), QFileDevice::FileModificationTime));
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool firstHeldUp = false;
    bool goOn = false;
    std::atomic<int> takers{0};
    RegisterLock::setTakeoverPauseForTests([&] {
        if (takers++ != 0)
            return;
        std::unique_lock<std::mutex> guard(mutex);
        firstHeldUp = true;
        changed.notify_all();
        changed.wait(guard, [&] { return goOn; });
    });
    RegisterLockPolicy quick;
    quick.waitMs = 200;
    RegisterLock first(path, quick);
    QString firstResult = QStringLiteral("not run");
    std::thread firstTaker([&] { firstResult = first.lock(); });
    {
        std::unique_lock<std::mutex> guard(mutex);
        changed.wait(guard, [&] { return firstHeldUp; });
    }
    RegisterLock second(path, quick);
    const QString secondResult = second.lock();
    {
        const std::lock_guard<std::mutex> guard(mutex);
        goOn = true;
    }
    changed.notify_all();
    firstTaker.join();
    RegisterLock::setTakeoverPauseForTests({});

    EXPECT_EQ(secondResult, QString());
    EXPECT_EQ(firstResult, registerBusyText());
    EXPECT_TRUE(second.held());
    EXPECT_FALSE(first.held());
    first.unlock();
    EXPECT_TRUE(QFileInfo::exists(path)) << "the first taker's unlock removed the second one's lock";
    second.unlock();
    EXPECT_FALSE(QFileInfo::exists(path));
}

} // namespace
