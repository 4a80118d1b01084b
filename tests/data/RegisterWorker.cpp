// Another copy of the program working on the same register, for the tests
// that run two processes at once on one program folder.
//
//   register_worker add <program folder> <teacher file>...
//       adds each file in turn; prints "added <id> <file>" or "failed <status> <warning>"
//   register_worker delete-odd <program folder> <stop file>
//       deletes the newest teacher with an odd id, again and again, until the
//       stop file exists; prints "removed <id>" or "failed <warning>"
//   register_worker hold <program folder>
//       takes the register's lock, prints "locked" and holds it until its
//       standard input closes or gives a line
//
// add and delete-odd wait for a line on standard input before they start, so
// that the test can start both workers at the same moment. Both end with
// "waits <n>": how many times the other process held the lock.
#include "data/DataError.h"
#include "data/TeacherRegister.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLockFile>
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
        if (waiting)
            ++waits;
    };
    return lock;
}

int add(const QString& folder, const QStringList& files)
{
    int waits = 0;
    TeacherRegister reg(folder, patientLock(waits));
    waitForGo();
    for (const QString& file : files) {
        const RegisterAddOutcome out = reg.add(file);
        if (out.added())
            say(QStringLiteral("added %1 %2").arg(out.entry.idText, file));
        else
            say(QStringLiteral("failed %1 %2").arg(int(out.status)).arg(out.warning.simplified()));
    }
    say(QStringLiteral("waits %1").arg(waits));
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

int hold(const QString& folder)
{
    QLockFile lock(TeacherRegister(folder).lockPath());
    if (!lock.tryLock(10000)) {
        say(QStringLiteral("could not lock: %1").arg(int(lock.error())));
        return 1;
    }
    say(QStringLiteral("locked"));
    waitForGo();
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
        if (args.size() == 3 && args[1] == QLatin1String("hold"))
            return hold(args[2]);
    } catch (const DataError& e) {
        say(QStringLiteral("error %1").arg(e.message()));
        return 1;
    }
    std::cerr << "usage: register_worker add|delete-odd|hold <program folder> ..." << std::endl;
    return 2;
}
