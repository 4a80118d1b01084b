// Two copies of the program on one program folder, as on a shared network
// folder: real processes adding and deleting teachers at the same time, and
// a lock left behind by a copy that is gone or hung.
#include "data/RegisterLock.h"
#include "data/TeacherRegister.h"

#include "fixtures/QtPrinters.h"
#include "fixtures/ReadOnlyFolder.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

#include <signal.h>

using namespace limentor;

namespace {

const QByteArray FreshRegister = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<analysis>\n  <teachers max_id=\"0\"/>\n</analysis>\n";

// A teacher file of some hundred kilobytes, so that an add takes long enough
// (reading, copying) for the adds of two processes to overlap. Every file's
// methodology text is its own, so that a copy of another file cannot pass
// for it.
QByteArray largeTeacherFile(const QString& lastname, int blocks = 150)
{
    const QByteArray who = lastname.toUtf8();
    QByteArray x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings>\n  <personal_info><lastname>" + who
                   + "</lastname><firstname>Анна</firstname><fathername>Павловна</fathername>"
                     "<discipline>Математика</discipline><number_school>12</number_school></personal_info>\n"
                     "  <question_blocks>\n";
    for (int b = 1; b <= blocks; ++b) {
        const QByteArray n = QByteArray::number(b);
        x += "    <block id=\"" + n + "\" main_block=\"Раздел\"><nomer_block>" + n + ".</nomer_block><name_block>Блок "
             + n + " для " + who + "</name_block><questions>";
        for (int q = 1; q <= 6; ++q)
            x += "<q id=\"" + QByteArray::number(q) + "\" active=\"1\"><name_question>Показатель " + n + "."
                 + QByteArray::number(q) + ": педагог " + who + " владеет приёмом</name_question></q>";
        x += "</questions></block>\n";
    }
    x += "  </question_blocks>\n  <results max_id=\"1\"><result id=\"1\" date=\"01.02.2024\" upload_is=\"0\" "
         "end_is=\"1\"><result_blocks/></result></results>\n</settings>\n";
    return x;
}

// Makes a lock file look as if nobody had kept it fresh for ten minutes.
void ageLock(const QString& path)
{
    QFile lock(path);
    ASSERT_TRUE(lock.open(QIODevice::ReadOnly));
    ASSERT_TRUE(lock.setFileTime(QDateTime::currentDateTime().addSecs(-10 * 60), QFileDevice::FileModificationTime));
}

// One worker process (tests/data/RegisterWorker.cpp).
class Worker {
public:
    explicit Worker(const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
    {
        m_process.setProgram(QStringLiteral(LIMENTOR_REGISTER_WORKER));
        m_process.setArguments(args);
        m_process.setProcessEnvironment(env);
        m_process.start();
    }
    ~Worker()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    bool started() { return m_process.waitForStarted(30000); }
    void go()
    {
        m_process.write("go\n");
        m_process.waitForBytesWritten(30000); // now, not when this process next waits on it
    }
    void closeInput() { m_process.closeWriteChannel(); }
    // Waits for the worker to end; false when it did not end well.
    bool finish(int ms = 10 * 60 * 1000)
    {
        const bool ended = m_process.waitForFinished(ms);
        m_out += QString::fromUtf8(m_process.readAllStandardOutput());
        m_err += QString::fromUtf8(m_process.readAllStandardError());
        return ended && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }
    // Waits for a line of output that starts with the text.
    bool waitForLine(const QString& start)
    {
        for (int i = 0; i < 300; ++i) {
            m_out += QString::fromUtf8(m_process.readAllStandardOutput());
            for (const QString& line : lines())
                if (line.startsWith(start))
                    return true;
            if (!m_process.waitForReadyRead(100) && m_process.state() == QProcess::NotRunning)
                break;
        }
        return false;
    }
    QStringList lines() const { return m_out.split(u'\n', Qt::SkipEmptyParts); }
    QString report() const { return m_out + m_err; }
    int waits() const
    {
        for (const QString& line : lines())
            if (line.startsWith(QLatin1String("waits ")))
                return line.mid(6).toInt();
        return -1;
    }
    qint64 pid() const { return m_process.processId(); }
    // Stops the process as a hung one is stopped: none of its threads runs
    // until it is continued.
    bool hang()
    {
        if (::kill(pid_t(pid()), SIGSTOP) != 0)
            return false;
        for (int i = 0; i < 500; ++i) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid()));
            if (stat.open(QIODevice::ReadOnly) && stat.readAll().contains(") T "))
                return true;
            QThread::msleep(2);
        }
        return false;
    }
    bool wake() { return ::kill(pid_t(pid()), SIGCONT) == 0; }
    void kill()
    {
        m_process.kill();
        m_process.waitForFinished(10000);
    }

private:
    QProcess m_process;
    QString m_out, m_err;
};

class RegisterProcessesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QFileInfo(QStringLiteral(LIMENTOR_REGISTER_WORKER)).isExecutable())
            FAIL() << "the worker program is missing: " << LIMENTOR_REGISTER_WORKER;
        folder.write(QStringLiteral("Files/AnalysisData.xml"), FreshRegister);
    }

    // count teacher files named <tag>-<k>, k from 1.
    QStringList makeTeachers(const QString& tag, int count)
    {
        QStringList files;
        for (int k = 1; k <= count; ++k) {
            const QString name = QStringLiteral("%1-%2").arg(tag).arg(k);
            folder.write(name + QStringLiteral(".xml"), largeTeacherFile(name));
            files.append(folder.file(name + QStringLiteral(".xml")));
        }
        return files;
    }

    // "added <id> <file>" lines of a worker: file -> id.
    static QHash<QString, int> addedIds(const Worker& w)
    {
        QHash<QString, int> ids;
        for (const QString& line : w.lines()) {
            if (!line.startsWith(QLatin1String("added ")))
                continue;
            const qsizetype space = line.indexOf(u' ', 6);
            ids.insert(line.mid(space + 1), line.mid(6, space - 6).toInt());
        }
        return ids;
    }

    // Every entry of the register has its copy, byte for byte the file it
    // was made from (found by the entry's lastname), and no other copy lies
    // in Files/results/. Returns the entries' ids in register order.
    QList<int> checkEntriesAgainstCopies(const QHash<QString, int>& idOfFile)
    {
        const TeacherRegister reg(folder.path());
        QList<int> ids;
        int mismatches = 0;
        for (const RegisterEntry& e : reg.entries()) {
            const int id = e.id();
            ids.append(id);
            const QString source = folder.file(e.lastname + QStringLiteral(".xml"));
            EXPECT_EQ(idOfFile.value(source), id) << e.lastname.toStdString() << " is listed under another id";
            const QString copy = reg.copyPath(id);
            if (!QFileInfo::exists(copy)) {
                ADD_FAILURE() << "entry " << id << " has no copy";
                continue;
            }
            if (folder.read(QStringLiteral("Files/results/%1.xml").arg(id)) != folder.read(e.lastname + QStringLiteral(".xml")))
                ++mismatches;
        }
        EXPECT_EQ(mismatches, 0) << "copies holding another teacher's file";
        QStringList copies = QDir(reg.resultsFolder()).entryList(QDir::Files);
        EXPECT_EQ(copies.size(), ids.size()) << copies.join(u' ').toStdString();
        EXPECT_FALSE(QFileInfo::exists(reg.lockPath())) << "the lock file is left behind";
        lastMismatches = mismatches;
        return ids;
    }

    test::TempFolder folder;
    int lastMismatches = 0;
};

TEST_F(RegisterProcessesTest, TwoCopiesAddingAtOnceKeepEveryTeacherWithItsOwnIdAndCopy)
{
    const int perWorker = 40;
    const QStringList a = makeTeachers(QStringLiteral("А"), perWorker);
    const QStringList b = makeTeachers(QStringLiteral("Б"), perWorker);
    // A third copy holds the register until both adders wait for it, so that
    // they meet at the lock however the system runs them.
    Worker holder({QStringLiteral("hold"), folder.path()});
    ASSERT_TRUE(holder.waitForLine(QStringLiteral("locked"))) << holder.report().toStdString();
    Worker first(QStringList{QStringLiteral("add"), folder.path()} + a);
    Worker second(QStringList{QStringLiteral("add"), folder.path()} + b);
    ASSERT_TRUE(first.started() && second.started());
    QElapsedTimer clock;
    clock.start();
    first.go();
    second.go();
    ASSERT_TRUE(first.waitForLine(QStringLiteral("waiting"))) << first.report().toStdString();
    ASSERT_TRUE(second.waitForLine(QStringLiteral("waiting"))) << second.report().toStdString();
    holder.closeInput();
    ASSERT_TRUE(holder.finish()) << holder.report().toStdString();
    EXPECT_TRUE(holder.lines().contains(QStringLiteral("held")));
    ASSERT_TRUE(first.finish()) << first.report().toStdString();
    ASSERT_TRUE(second.finish()) << second.report().toStdString();
    const qint64 ms = clock.elapsed();

    QHash<QString, int> idOfFile = addedIds(first);
    EXPECT_EQ(idOfFile.size(), perWorker) << first.report().toStdString();
    const QHash<QString, int> secondIds = addedIds(second);
    EXPECT_EQ(secondIds.size(), perWorker) << second.report().toStdString();
    idOfFile.insert(secondIds);
    const QList<int> given = idOfFile.values();
    EXPECT_EQ(QSet<int>(given.begin(), given.end()).size(), 2 * perWorker) << "an id was given out twice";

    const QList<int> ids = checkEntriesAgainstCopies(idOfFile);
    EXPECT_EQ(ids.size(), 2 * perWorker);
    EXPECT_EQ(TeacherRegister(folder.path()).entries().size(), 2 * perWorker);
    EXPECT_GE(first.waits(), 1);
    EXPECT_GE(second.waits(), 1);
    const xml::Document doc = xml::Document::load(TeacherRegister(folder.path()).path());
    EXPECT_EQ(doc.root().child("teachers").attr("max_id"), QString::number(2 * perWorker));

    std::cout << "two processes, " << perWorker << " adds each, files of "
              << largeTeacherFile(QStringLiteral("А-1")).size() / 1024 << " KB: " << ids.size()
              << " entries, " << lastMismatches << " mismatched copies, waits for the lock " << first.waits() << " + "
              << second.waits() << ", " << ms << " ms" << std::endl;
    RecordProperty("adds", 2 * perWorker);
    RecordProperty("entries", int(ids.size()));
    RecordProperty("lock_waits", first.waits() + second.waits());
    RecordProperty("ms", int(ms));
}

TEST_F(RegisterProcessesTest, AnAddRacingADeleteLeavesNoEntryWithoutItsCopyAndUndoesNoDelete)
{
    const int adds = 40;
    const QStringList files = makeTeachers(QStringLiteral("В"), adds);
    const QString stop = folder.file(QStringLiteral("stop"));
    Worker adder(QStringList{QStringLiteral("add"), folder.path()} + files);
    Worker deleter({QStringLiteral("delete-odd"), folder.path(), stop});
    ASSERT_TRUE(adder.started() && deleter.started());
    QElapsedTimer clock;
    clock.start();
    adder.go();
    deleter.go();
    ASSERT_TRUE(adder.finish()) << adder.report().toStdString();
    folder.write(QStringLiteral("stop"), "");
    ASSERT_TRUE(deleter.finish()) << deleter.report().toStdString();
    const qint64 ms = clock.elapsed();

    const QHash<QString, int> idOfFile = addedIds(adder);
    ASSERT_EQ(idOfFile.size(), adds) << adder.report().toStdString();
    QSet<int> removed;
    for (const QString& line : deleter.lines()) {
        EXPECT_FALSE(line.startsWith(QLatin1String("failed"))) << line.toStdString();
        if (!line.startsWith(QLatin1String("removed ")))
            continue;
        const int id = line.mid(8).toInt();
        EXPECT_FALSE(removed.contains(id)) << "deleted twice: " << id;
        removed.insert(id);
    }
    EXPECT_FALSE(removed.isEmpty()) << "the delete never met an add: the test proves nothing";

    // The register holds exactly the adds that were not deleted, in the order
    // of adding: a delete undone by a later add would bring its id back.
    QList<int> expected;
    for (int id : idOfFile.values())
        if (!removed.contains(id))
            expected.append(id);
    std::sort(expected.begin(), expected.end());
    for (int id : removed)
        EXPECT_TRUE(id % 2 == 1 && idOfFile.values().contains(id)) << id;
    const QList<int> ids = checkEntriesAgainstCopies(idOfFile);
    EXPECT_EQ(ids, expected);

    std::cout << "add racing delete: " << adds << " adds, " << removed.size() << " deletes, " << ids.size()
              << " entries left, " << lastMismatches << " mismatched copies, waits for the lock " << adder.waits()
              << " + " << deleter.waits() << ", " << ms << " ms" << std::endl;
}

// A lock left by a copy of the program that was killed, and one whose holder
// still runs but has held it for far longer than any change takes, are
// taken over; a live, recent lock is waited for and then reported.
TEST_F(RegisterProcessesTest, StaleLocksAreTakenOverAndALiveOneIsWaitedFor)
{
    folder.write(QStringLiteral("Иванова.xml"), largeTeacherFile(QStringLiteral("Иванова"), 2));
    const QString teacher = folder.file(QStringLiteral("Иванова.xml"));
    int waits = 0;
    RegisterLockPolicy policy;
    policy.waitMs = 300;
    policy.onWait = [&](bool waiting) { waits += waiting ? 1 : 0; };
    TeacherRegister reg(folder.path(), policy);

    {
        SCOPED_TRACE("a live holder");
        Worker holder({QStringLiteral("hold"), folder.path()});
        ASSERT_TRUE(holder.waitForLine(QStringLiteral("locked"))) << holder.report().toStdString();
        const QByteArray before = folder.read(QStringLiteral("Files/AnalysisData.xml"));
        const RegisterAddOutcome out = reg.add(teacher);
        EXPECT_EQ(out.status, RegisterAddOutcome::Status::Busy);
        EXPECT_EQ(out.warning, registerBusyText());
        EXPECT_EQ(waits, 1);
        EXPECT_EQ(folder.read(QStringLiteral("Files/AnalysisData.xml")), before);
        EXPECT_FALSE(folder.exists(QStringLiteral("Files/results")));
        holder.closeInput();
        ASSERT_TRUE(holder.finish());
    }
    {
        SCOPED_TRACE("a holder that was killed");
        Worker holder({QStringLiteral("hold"), folder.path()});
        ASSERT_TRUE(holder.waitForLine(QStringLiteral("locked"))) << holder.report().toStdString();
        holder.kill();
        ASSERT_TRUE(QFileInfo::exists(reg.lockPath()));
        const RegisterAddOutcome out = reg.add(teacher);
        EXPECT_TRUE(out.added()) << out.warning.toStdString();
        EXPECT_EQ(out.entry.idText, QStringLiteral("1"));
    }
    {
        SCOPED_TRACE("a holder that hangs");
        Worker holder({QStringLiteral("hold"), folder.path()});
        ASSERT_TRUE(holder.waitForLine(QStringLiteral("locked"))) << holder.report().toStdString();
        ASSERT_TRUE(holder.hang());
        ageLock(reg.lockPath());
        const RegisterRemoveOutcome out = reg.remove(1);
        EXPECT_TRUE(out.removed) << out.warning.toStdString();
        EXPECT_TRUE(reg.entries().isEmpty());
        EXPECT_FALSE(folder.exists(QStringLiteral("Files/results/1.xml")));
        ASSERT_TRUE(holder.wake());
        holder.closeInput();
        ASSERT_TRUE(holder.finish()) << holder.report().toStdString();
        EXPECT_TRUE(holder.lines().contains(QStringLiteral("lost")));
    }
}

// A copy of the program that holds the register for longer than the stale
// time (a long add) keeps its lock fresh: another copy waits and gives up,
// and takes nothing over.
TEST_F(RegisterProcessesTest, ALockKeptFreshIsNotTakenOverHoweverLongItIsHeld)
{
    folder.write(QStringLiteral("Иванова.xml"), largeTeacherFile(QStringLiteral("Иванова"), 2));
    Worker holder({QStringLiteral("hold"), folder.path(), QStringLiteral("1000")});
    ASSERT_TRUE(holder.waitForLine(QStringLiteral("locked"))) << holder.report().toStdString();
    QThread::msleep(2500);
    RegisterLockPolicy policy;
    policy.staleMs = 1000;
    policy.waitMs = 300;
    TeacherRegister reg(folder.path(), policy);
    const QByteArray before = folder.read(QStringLiteral("Files/AnalysisData.xml"));
    const RegisterAddOutcome out = reg.add(folder.file(QStringLiteral("Иванова.xml")));
    EXPECT_EQ(out.status, RegisterAddOutcome::Status::Busy);
    EXPECT_EQ(folder.read(QStringLiteral("Files/AnalysisData.xml")), before);
    EXPECT_FALSE(folder.exists(QStringLiteral("Files/results")));
    holder.closeInput();
    ASSERT_TRUE(holder.finish()) << holder.report().toStdString();
    EXPECT_TRUE(holder.lines().contains(QStringLiteral("held")));
    EXPECT_FALSE(QFileInfo::exists(reg.lockPath()));
}

// A copy of the program on a computer whose clock is ten minutes ahead finds
// a lock that another copy holds and keeps fresh: by the file system's clock
// the lock is new, so it waits and gives up instead of taking it over.
TEST_F(RegisterProcessesTest, ACopyWhoseClockIsAheadDoesNotTakeALiveLock)
{
    const QString faketime = QStringLiteral("/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1");
    LIMENTOR_REQUIRE(QFileInfo::exists(faketime), "libfaketime (package faketime) shifts the other copy's clock");
    folder.write(QStringLiteral("Иванова.xml"), largeTeacherFile(QStringLiteral("Иванова"), 2));
    Worker holder({QStringLiteral("hold"), folder.path()});
    ASSERT_TRUE(holder.waitForLine(QStringLiteral("locked"))) << holder.report().toStdString();

    QProcessEnvironment ahead = QProcessEnvironment::systemEnvironment();
    ahead.insert(QStringLiteral("LD_PRELOAD"), faketime);
    ahead.insert(QStringLiteral("FAKETIME"), QStringLiteral("+10m"));
    ahead.insert(QStringLiteral("NO_FAKE_STAT"), QStringLiteral("1")); // file times stay the file system's
    ahead.insert(QStringLiteral("ASAN_OPTIONS"),
                 ahead.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":verify_asan_link_order=0"));
    const QByteArray before = folder.read(QStringLiteral("Files/AnalysisData.xml"));
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    Worker skewed({QStringLiteral("try-add"), folder.path(), QStringLiteral("500"), folder.file(QStringLiteral("Иванова.xml"))},
                  ahead);
    ASSERT_TRUE(skewed.finish()) << skewed.report().toStdString();
    const QStringList lines = skewed.lines();
    ASSERT_EQ(lines.size(), 2) << skewed.report().toStdString();
    ASSERT_TRUE(lines[0].startsWith(QLatin1String("clock ")));
    EXPECT_GT(lines[0].mid(6).toLongLong() - now, 9 * 60 * 1000) << "the other copy's clock is not ahead";
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("failed %1").arg(int(RegisterAddOutcome::Status::Busy))))
        << lines[1].toStdString();
    EXPECT_EQ(folder.read(QStringLiteral("Files/AnalysisData.xml")), before);
    holder.closeInput();
    ASSERT_TRUE(holder.finish()) << holder.report().toStdString();
    EXPECT_TRUE(holder.lines().contains(QStringLiteral("held")));
}

// A copy hangs in the middle of an add, holding the lock, for longer than the
// stale time, and another copy takes the lock over. When the first copy goes
// on, it writes nothing, and its unlock leaves the other copy's lock alone.
TEST_F(RegisterProcessesTest, ACopyThatLostTheLockWritesNothingAndLeavesTheNewLock)
{
    folder.write(QStringLiteral("Иванова.xml"), largeTeacherFile(QStringLiteral("Иванова"), 2));
    const TeacherRegister reg(folder.path());
    Worker stalled({QStringLiteral("add-pausing"), folder.path(), folder.file(QStringLiteral("Иванова.xml"))});
    ASSERT_TRUE(stalled.waitForLine(QStringLiteral("before writing"))) << stalled.report().toStdString();
    ASSERT_TRUE(stalled.hang());
    ageLock(reg.lockPath());

    RegisterLockPolicy policy;
    policy.waitMs = 2000;
    RegisterLock mine(reg.lockPath(), policy);
    ASSERT_EQ(mine.lock(), QString());
    const QByteArray before = folder.read(QStringLiteral("Files/AnalysisData.xml"));
    ASSERT_TRUE(stalled.wake());
    stalled.go();
    ASSERT_TRUE(stalled.finish()) << stalled.report().toStdString();
    EXPECT_TRUE(stalled.lines().last().startsWith(QStringLiteral("failed %1").arg(int(RegisterAddOutcome::Status::Busy))))
        << stalled.report().toStdString();
    EXPECT_EQ(folder.read(QStringLiteral("Files/AnalysisData.xml")), before);
    EXPECT_FALSE(folder.exists(QStringLiteral("Files/results/1.xml")));
    EXPECT_TRUE(mine.held());
    mine.unlock();
    EXPECT_FALSE(QFileInfo::exists(reg.lockPath()));
}

} // namespace
