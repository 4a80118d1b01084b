// Another copy of the program working on the same register, for the tests
// that run two processes at once on one program folder.
//
//   register_worker add <program folder> <teacher file>...
//       adds each file in turn; prints "added <id> <file>" or "failed <status> <warning>"
//   register_worker delete-odd <program folder> <stop file>
//       deletes the newest teacher with an odd id, again and again, until the
//       stop file exists; prints "removed <id>" or "failed <warning>"
//   register_worker hold <program folder> [stale ms]
//       takes the register's lock as the program does (kept fresh), prints
//       "locked" and holds it until its standard input closes or gives a
//       line; then prints "held" or "lost" (another copy took it over)
//   register_worker try-add <program folder> <wait ms> <teacher file>
//       one add that waits no longer than that for the lock
//   register_worker add-pausing <program folder> <teacher file>
//       one add that, holding the lock and having read the register, prints
//       "before writing" and waits for a line before it writes
//
// add and delete-odd wait for a line on standard input before they start, so
// that the test can start both workers at the same moment. Both end with
// "waits <n>": how many times the other process held the lock; each wait
// begins with a line "waiting".
#include "data/DataError.h"
#include "data/RegisterLock.h"
#include "data/TeacherRegister.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QStringList>
#include <QThread>

#include <iostream>
#include <string>

using namespace limentor;

namespace {

void say(const QString& line)
{
    std::cout << line.toStdString() << std::endl; // flushed: the test reads as it goes
}

void waitForGo()
{
    std::string line;
    std::getline(std::cin, line);
}

RegisterLockPolicy patientLock(int& waits)
{
    RegisterLockPolicy lock;
    lock.waitMs = 120000; // never give up: the test is about order, not about giving up
    lock.onWait = [&waits](bool waiting) {
        if (waiting) {
            ++waits;
            say(QStringLiteral("waiting"));
        }
    };
    return lock;
}

void addOne(TeacherRegister& reg, const QString& file)
{
    const RegisterAddOutcome out = reg.add(file);
    if (out.added())
        say(QStringLiteral("added %1 %2").arg(out.entry.idText, file));
    else
        say(QStringLiteral("failed %1 %2").arg(int(out.status)).arg(out.warning.simplified()));
}

int add(const QString& folder, const QStringList& files)
{
    int waits = 0;
    TeacherRegister reg(folder, patientLock(waits));
    waitForGo();
    for (const QString& file : files)
        addOne(reg, file);
    say(QStringLiteral("waits %1").arg(waits));
    return 0;
}

int tryAdd(const QString& folder, int waitMs, const QString& file)
{
    say(QStringLiteral("clock %1").arg(QDateTime::currentMSecsSinceEpoch()));
    RegisterLockPolicy lock;
    lock.waitMs = waitMs;
    TeacherRegister reg(folder, lock);
    addOne(reg, file);
    return 0;
}

int addPausing(const QString& folder, const QString& file)
{
    TeacherRegister::setBeforeWritingForTests([] {
        say(QStringLiteral("before writing"));
        waitForGo();
    });
    TeacherRegister reg(folder);
    addOne(reg, file);
    return 0;
}

int deleteOdd(const QString& folder, const QString& stopFile)
{
    int waits = 0;
    TeacherRegister reg(folder, patientLock(waits));
    waitForGo();
    while (!QFileInfo::exists(stopFile)) {
        int victim = 0;
        const QList<RegisterEntry> entries = reg.entries();
        for (const RegisterEntry& e : entries)
            if (e.id() % 2 == 1)
                victim = e.id();
        if (victim == 0) {
            QThread::msleep(2);
            continue;
        }
        const RegisterRemoveOutcome out = reg.remove(victim);
        if (out.removed)
            say(QStringLiteral("removed %1").arg(victim));
        else if (!out.warning.isEmpty())
            say(QStringLiteral("failed %1").arg(out.warning.simplified()));
    }
    say(QStringLiteral("waits %1").arg(waits));
    return 0;
}

int hold(const QString& folder, int staleMs)
{
    RegisterLockPolicy policy;
    policy.waitMs = 10000;
    if (staleMs > 0)
        policy.staleMs = staleMs;
    RegisterLock lock(TeacherRegister(folder).lockPath(), policy);
    if (const QString problem = lock.lock(); !problem.isEmpty()) {
        say(QStringLiteral("could not lock: %1").arg(problem.simplified()));
        return 1;
    }
    say(QStringLiteral("locked"));
    waitForGo();
    say(lock.held() ? QStringLiteral("held") : QStringLiteral("lost"));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    try {
        if (args.size() >= 3 && args[1] == QLatin1String("add"))
            return add(args[2], args.mid(3));
        if (args.size() == 4 && args[1] == QLatin1String("delete-odd"))
            return deleteOdd(args[2], args[3]);
        if ((args.size() == 3 || args.size() == 4) && args[1] == QLatin1String("hold"))
            return hold(args[2], args.value(3).toInt());
        if (args.size() == 5 && args[1] == QLatin1String("try-add"))
            return tryAdd(args[2], args[3].toInt(), args[4]);
        if (args.size() == 4 && args[1] == QLatin1String("add-pausing"))
            return addPausing(args[2], args[3]);
    } catch (const DataError& e) {
        say(QStringLiteral("error %1").arg(e.message()));
        return 1;
    }
    std::cerr << "usage: register_worker add|delete-odd|hold|try-add|add-pausing <program folder> ..." << std::endl;
    return 2;
}
