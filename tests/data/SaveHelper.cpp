// A child process for the save tests: performs one save under conditions the
// test process cannot take on itself (a file-size limit, another user id set
// by the parent) and prints what the save reported.
//
// Options, before the command:
//   --limit BYTES        a file-size limit, as a nearly full disk or a quota puts
//   --fail STAGE:ERRNO   the next save fails at that stage (open, write, sync, rename)
//   --stop STEP:N        the process is killed at once after the N-th step of that
//                        kind (write, sync, truncate, rename, foldersync)
//   --cut-short STEP     after the first step of that kind the file just written is
//                        cut to half its length, while the step reports success
//
//   save_helper [OPTIONS] teacher  FILE CHARS
//       loads a teacher file, puts CHARS Cyrillic letters into its telephone
//       field and saves it over itself
//   save_helper [OPTIONS] register FOLDER TEACHER_FILE
//       adds a teacher file to the register of a program folder
//   save_helper [OPTIONS] bytes    FILE SIZE
//       writes SIZE bytes over a file
//   save_helper hold FOLDER
//       takes the register's lock of a program folder as an add does, prints
//       "locked" and waits to be killed, as a copy of the program killed in
//       the middle of an add leaves its lock
//
// Output: "OK" or "ERROR" on the first line, then the message (UTF-8).

#include "data/AtomicFile.h"
#include "data/DataError.h"
#include "data/TeacherFile.h"
#include "data/TeacherRegister.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <csignal>
#include <cstdio>

#include <sys/resource.h>
#include <unistd.h>

using namespace limentor;

namespace {

int usage()
{
    std::fputs("usage: save_helper [--limit BYTES] [--fail STAGE:ERRNO] [--stop STEP:N] [--cut-short STEP] "
               "teacher|register|bytes ARGS\n",
               stderr);
    return 2;
}

void report(const QString& error)
{
    const QByteArray out = (error.isEmpty() ? QStringLiteral("OK\n") : QStringLiteral("ERROR\n") + error).toUtf8();
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
}

bool parseStage(const QString& name, WriteStage& stage)
{
    const QStringList names = {"open", "write", "sync", "rename"};
    const qsizetype i = names.indexOf(name);
    if (i < 0)
        return false;
    stage = WriteStage(i);
    return true;
}

bool parseStep(const QString& name, WriteStep& step)
{
    const QStringList names = {"write", "sync", "truncate", "rename", "foldersync"};
    const WriteStep steps[] = {WriteStep::Write, WriteStep::FileSync, WriteStep::Truncate, WriteStep::Rename,
                               WriteStep::FolderSync};
    const qsizetype i = names.indexOf(name);
    if (i < 0)
        return false;
    step = steps[i];
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    while (args.size() >= 2 && args.first().startsWith(QLatin1String("--"))) {
        const QString option = args.takeFirst();
        const QString value = args.takeFirst();
        if (option == QLatin1String("--limit")) {
            // The limit a nearly full disk or a quota puts on a write; the
            // signal would otherwise end the process instead of failing the write.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlim_t limit = value.toULongLong();
            const struct rlimit rl = {limit, limit};
            if (setrlimit(RLIMIT_FSIZE, &rl) != 0)
                return 3;
        } else if (option == QLatin1String("--fail")) {
            WriteStage stage;
            if (!parseStage(value.section(u':', 0, 0), stage))
                return usage();
            failNextWriteForTests(stage, value.section(u':', 1).toInt());
        } else if (option == QLatin1String("--stop")) {
            WriteStep stop;
            if (!parseStep(value.section(u':', 0, 0), stop))
                return usage();
            // Killed, not ended: nothing of the program runs after the step.
            setWriteStepHookForTests([stop, left = value.section(u':', 1).toInt()](WriteStep step, const QString&) mutable {
                if (step == stop && --left == 0)
                    ::kill(::getpid(), SIGKILL);
                return 0;
            });
        } else if (option == QLatin1String("--cut-short")) {
            WriteStep cut;
            if (!parseStep(value, cut))
                return usage();
            setWriteStepHookForTests([cut, done = false](WriteStep step, const QString& path) mutable {
                if (step == cut && !done) {
                    done = true;
                    ::truncate(QFile::encodeName(path).constData(), QFileInfo(path).size() / 2);
                }
                return 0;
            });
        } else {
            return usage();
        }
    }
    if (args.size() == 2 && args[0] == QLatin1String("hold")) {
        RegisterLock lock(TeacherRegister(args[1]).lockPath(), RegisterLockPolicy());
        const QString error = lock.lock();
        report(error.isEmpty() ? QString() : error);
        std::fflush(stdout);
        if (error.isEmpty())
            for (;;)
                ::pause();
        return 0;
    }
    if (args.size() != 3)
        return usage();
    const QString command = args[0];
    try {
        if (command == QLatin1String("teacher")) {
            TeacherFile file = TeacherFile::load(args[1]);
            file.setPersonalValue(Personal::Telephone, QString(args[2].toInt(), u'Ж'));
            report(file.save(args[1]));
        } else if (command == QLatin1String("register")) {
            const RegisterAddOutcome outcome = TeacherRegister(args[1]).add(args[2]);
            report(outcome.status == RegisterAddOutcome::Status::Added ? QString() : outcome.warning);
        } else if (command == QLatin1String("bytes")) {
            report(writeFileAtomically(args[1], QByteArray(args[2].toLongLong(), 'x')));
        } else {
            return usage();
        }
    } catch (const DataError& e) {
        report(QStringLiteral("DataError: ") + e.message());
    }
    return 0;
}
