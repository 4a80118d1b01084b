// A child process for the save tests: performs one save under conditions the
// test process cannot take on itself (a file-size limit, another user id set
// by the parent) and prints what the save reported.
//
//   save_helper [--limit BYTES] [--fail STAGE:ERRNO] teacher  FILE CHARS
//       loads a teacher file, puts CHARS Cyrillic letters into its telephone
//       field and saves it over itself
//   save_helper [--limit BYTES] [--fail STAGE:ERRNO] register FOLDER TEACHER_FILE
//       adds a teacher file to the register of a program folder
//   save_helper [--limit BYTES] [--fail STAGE:ERRNO] bytes    FILE SIZE
//       writes SIZE bytes over a file
//
// Output: "OK" or "ERROR" on the first line, then the message (UTF-8).

#include "data/AtomicFile.h"
#include "data/DataError.h"
#include "data/TeacherFile.h"
#include "data/TeacherRegister.h"

#include <QCoreApplication>
#include <QStringList>

#include <csignal>
#include <cstdio>

#include <sys/resource.h>

using namespace limentor;

namespace {

int usage()
{
    std::fputs("usage: save_helper [--limit BYTES] [--fail STAGE:ERRNO] teacher|register|bytes ARGS\n", stderr);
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
        } else {
            return usage();
        }
    }
    if (args.size() != 3)
        return usage();
    const QString command = args[0];
    try {
        if (command == QLatin1String("teacher")) {
            TeacherFile file = TeacherFile::load(args[1]);
            file.setPersonalValue("telephone", QString(args[2].toInt(), u'Ж'));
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
