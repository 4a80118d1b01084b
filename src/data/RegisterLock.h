#pragma once

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace limentor {

// The fixed start of the warning shown when the register cannot be saved;
// the system's error text follows it.
QString registerSaveWarningPrefix();
// Text of the warning shown when another copy of the program keeps the
// register locked for longer than an add or a delete waits.
QString registerBusyText();

// How an add or a delete waits for the register's lock file, which every
// change of the register and its copies holds, so that two copies of the
// program on one shared folder never work on the register at once.
struct RegisterLockPolicy {
    int waitMs = 5000;            // a lock held by another copy is waited for this long
    int staleMs = 3 * 60 * 1000;  // a lock that nobody kept fresh for this long is taken
                                  // over (its holder is gone or hung); so is one whose
                                  // holder on this computer no longer runs
    // Called with true when the wait for another copy begins and with false
    // when it ends, so that the window can show the busy cursor meanwhile.
    std::function<void(bool waiting)> onWait;
};

// The lock file of the register. It names its holder the way Qt's own lock
// files do (process, program, computer), so that a holder on this computer
// that has exited is seen at once, and adds a token of its own, so that a
// holder can tell its lock from one another copy made after taking it over.
//
// While held, the file is rewritten at a sixth of the stale time, so that the
// file server stamps it fresh: a long add is never taken for a hung one. Its
// age is measured against the file server's clock (the time of a file written
// just then in the same folder), so that the clocks of the computers sharing
// the folder play no part.
class RegisterLock {
public:
    RegisterLock(const QString& path, RegisterLockPolicy policy);
    ~RegisterLock(); // unlocks
    RegisterLock(const RegisterLock&) = delete;
    RegisterLock& operator=(const RegisterLock&) = delete;

    // Takes the lock, waiting for another holder as the policy says; a stale
    // lock is taken over. Returns an empty text on success, otherwise the
    // warning to show: registerBusyText() while another copy holds it, or
    // what is wrong (and the file to remove) when no wait can help: a lock
    // path taken by something that is no file, or a stale lock of another
    // user that this one may not remove.
    QString lock();
    // Whether the lock file is still the one this holder made: a holder that
    // was taken over (it hung for longer than the stale time) must not write.
    bool held() const;
    // Removes the lock file, only if it is still this holder's.
    void unlock();

    QString path() const { return m_path; }

    // Called by a taker that found a stale lock, before it takes the lock
    // that guards the removal of a stale one: lets a test make two takers
    // meet there.
    static void setTakeoverPauseForTests(std::function<void()> pause);

private:
    enum class Attempt { Locked, Busy, Failed };
    Attempt attempt();
    Attempt create();
    bool isStale(); // sets m_problem when what stands at a lock path is no lock
    void refreshLoop();

    QString m_path;
    RegisterLockPolicy m_policy;
    QByteArray m_contents;
    int m_fd = -1;
    int m_error = 0; // errno of a failed creation
    QString m_problem; // a lock that no wait can take: the message to show
    std::thread m_refresher;
    std::mutex m_mutex;
    std::condition_variable m_stop;
    bool m_stopping = false;
};

} // namespace limentor
