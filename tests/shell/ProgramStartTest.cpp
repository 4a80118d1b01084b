// The real executable, started as a user starts it: from a staged folder
// and from an installed one that the user cannot write.
#include "fixtures/ReadOnlyFolder.h"
#include "shell/ProgramFolder.h"
#include "support/TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace limentor;
using limentor::test::ReadOnlyFolder;
using limentor::test::TempFolder;

namespace {

const QString Executable = QStringLiteral(LIMENTOR_EXECUTABLE);
const QString StagedFolder = QFileInfo(Executable).absolutePath();

QString native(const QString& path) { return QDir::toNativeSeparators(QDir::cleanPath(path)); }

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// A user's session: own home, data and settings folders, no display unless asked.
QProcessEnvironment userEnvironment(const TempFolder& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
        env.remove(QString::fromLatin1(name));
    env.insert("HOME", home.path());
    env.insert("XDG_DATA_HOME", home.file(".local/share"));
    env.insert("XDG_CONFIG_HOME", home.file(".config"));
    return env;
}

struct Outcome {
    int exitCode = -1;
    QString out, err;
};

Outcome runHelp(const QString& executable, const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(executable, {QStringLiteral("--help")});
    Outcome run;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return run;
    }
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.out = QString::fromUtf8(p.readAllStandardOutput());
    run.err = QString::fromUtf8(p.readAllStandardError());
    return run;
}

// The staged program copied into a folder the user cannot write, as the
// package puts it into /opt/limentor.
void installInto(ReadOnlyFolder& installed)
{
    ASSERT_TRUE(QFile::copy(Executable, installed.file("limentor")));
    QFile::setPermissions(installed.file("limentor"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                          | QFile::ReadOther | QFile::ExeOther);
    for (const QString& relative : sampleFiles(StagedFolder))
        installed.write(relative, readFile(QDir(StagedFolder).filePath(relative)));
    ASSERT_TRUE(installed.lock());
}

// Waits until the started program has filled the user's folder with the
// expected files, then checks that its window stays up and waits for the
// user instead of the program stopping on its own; stops it. Returns whether
// it had stopped, and what it wrote to its error output.
struct WindowRun {
    bool stopped = true;
    QString err;
};

WindowRun waitForOpenWindow(QProcess& program, const QString& userFolder, const QStringList& expected)
{
    QDeadlineTimer deadline(120000);
    while (!deadline.hasExpired() && program.state() == QProcess::Running && sampleFiles(userFolder) != expected)
        QThread::msleep(100);
    WindowRun run;
    run.stopped = program.state() != QProcess::Running || program.waitForFinished(3000);
    program.kill();
    program.waitForFinished(30000);
    run.err = QString::fromLocal8Bit(program.readAllStandardError());
    return run;
}

} // namespace

TEST(ProgramStart, HelpSaysWhichFolderIsInUseAndWhyWithoutADisplay)
{
    TempFolder home;
    const QString user = home.file(".local/share/Limentor");

    Outcome run = runHelp(Executable, userEnvironment(home));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith(QStringLiteral("Использование: limentor [--help]\n"))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("Папка программы: ") + native(StagedFolder) + "\n")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("доступна для записи"))) << run.out.toStdString();

    ReadOnlyFolder installed;
    LIMENTOR_REQUIRE(installed.problem().isEmpty(), installed.problem().toStdString());
    installInto(installed);
    run = runHelp(installed.file("limentor"), userEnvironment(home));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("Папка программы: ") + native(user) + "\n")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("Папка исполняемого файла %1 недоступна для записи").arg(native(installed.path()))))
        << run.out.toStdString();
    // Asking for help changes nothing on disk.
    EXPECT_FALSE(QFileInfo::exists(user));
}

TEST(ProgramStart, InstalledProgramFillsTheUsersFolderAndKeepsTheUsersFiles)
{
    ReadOnlyFolder installed;
    LIMENTOR_REQUIRE(installed.problem().isEmpty(), installed.problem().toStdString());
    installInto(installed);
    TempFolder home;
    const QDir user(home.file(".local/share/Limentor"));
    // The user's lists, from an earlier version.
    home.write(".local/share/Limentor/Files/lists.txt", "[discipline]\r\nФизика\r\n");

    QProcess program;
    QProcessEnvironment env = userEnvironment(home);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(env);
    program.start(installed.file("limentor"), {});
    ASSERT_TRUE(program.waitForStarted(30000));

    const QStringList expected = sampleFiles(installed.path());
    ASSERT_TRUE(expected.contains("Files/DefaultSettings.xml"));
    // The window is up and waits for the user: the program does not stop on its own.
    const WindowRun run = waitForOpenWindow(program, user.path(), expected);
    EXPECT_FALSE(run.stopped) << run.err.toStdString();

    ASSERT_EQ(sampleFiles(user.path()), expected);
    for (const QString& relative : expected) {
        if (relative != QLatin1String("Files/lists.txt")) {
            EXPECT_EQ(readFile(user.filePath(relative)), readFile(installed.file(relative))) << relative.toStdString();
        }
    }
    EXPECT_EQ(readFile(user.filePath("Files/lists.txt")), QByteArray("[discipline]\r\nФизика\r\n"));
}

// Where the user may start no more threads (a process limit), the program
// reads its start-up files and font configuration on its one thread and
// opens as usual.
TEST(ProgramStart, OpensWhereNoThreadCanBeStarted)
{
    LIMENTOR_REQUIRE(::geteuid() == 0, "the test runs the program as another user, which needs root");
    // A user id that no process on the machine has, so that the limit is its own.
    static constexpr uid_t kUser = 61234;
    TempFolder installed, home;
    for (const TempFolder* f : {&installed, &home})
        ASSERT_EQ(::chmod(QFile::encodeName(f->path()).constData(), f == &home ? 0777 : 0755), 0);
    const QString executable = installed.file("limentor");
    ASSERT_TRUE(QFile::copy(Executable, executable));
    ASSERT_EQ(::chmod(QFile::encodeName(executable).constData(), 0755), 0);
    const QStringList samples = sampleFiles(StagedFolder);
    for (const QString& relative : samples) {
        installed.write(relative, readFile(QDir(StagedFolder).filePath(relative)));
        ASSERT_EQ(::chmod(QFile::encodeName(installed.file(relative)).constData(), 0644), 0);
    }
    ASSERT_EQ(::chmod(QFile::encodeName(installed.file("Files")).constData(), 0755), 0);

    QProcess program;
    QProcessEnvironment env = userEnvironment(home);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(env);
    program.setChildProcessModifier([] {
        const rlimit one{1, 1};
        if (::setrlimit(RLIMIT_NPROC, &one) != 0 || ::setgroups(0, nullptr) != 0 || ::setgid(kUser) != 0
            || ::setuid(kUser) != 0)
            ::_exit(97);
    });
    program.start(executable, {});
    ASSERT_TRUE(program.waitForStarted(30000));

    // The user's folder filled, then the window up and waiting.
    const QDir user(home.file(".local/share/Limentor"));
    const WindowRun run = waitForOpenWindow(program, user.path(), samples);
    EXPECT_FALSE(run.stopped) << run.err.toStdString();
    EXPECT_EQ(sampleFiles(user.path()), samples);
    EXPECT_TRUE(run.err.contains(QStringLiteral("Thread creation error"))) << "the limit held: " << run.err.toStdString();
}

// A Windows archive unpacked with its Russian names as CP866 bytes: the
// program's folder has a name that is not UTF-8. Started there through a link
// from another folder, the program refuses to work, says why with the odd
// bytes escaped, and neither copies nor writes anything: not the current
// folder's files into a folder of the user's, nor anything else. The help
// says the same.
TEST(ProgramStart, AFolderWhoseNameIsNotUtf8IsRefusedAndNothingIsCopied)
{
    test::Cp866Folder odd;
    odd.write("limentor", readFile(Executable), 0755);
    for (const QString& relative : sampleFiles(StagedFolder))
        odd.write(relative.toUtf8(), readFile(QDir(StagedFolder).filePath(relative)));
    TempFolder current, home;
    current.write("config.ini", "[place]\r\nschool=99\r\n");
    current.write("Files/lists.txt", "[discipline]\r\nчужой список\r\n");
    const QString link = current.file("limentor");
    ASSERT_EQ(::symlink((odd.name() + "/limentor").constData(), QFile::encodeName(link).constData()), 0);
    const QString shown = odd.parent() + QStringLiteral("/\\x8F\\xE0\\xAE\\xA3\\xE0\\xA0\\xAC\\xAC\\xA0");
    const auto homeIsEmpty = [&] {
        return QDir(home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty();
    };

    const Outcome help = runHelp(link, userEnvironment(home));
    EXPECT_EQ(help.exitCode, 0) << help.err.toStdString();
    EXPECT_TRUE(help.out.contains(QStringLiteral("Папка программы: не определена\n")
                                  + QStringLiteral("  Имя папки исполняемого файла нельзя прочитать:\n  ") + shown + u'\n'))
        << help.out.toStdString();
    EXPECT_TRUE(homeIsEmpty());

    QProcess program;
    QProcessEnvironment env = userEnvironment(home);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(current.path());
    program.start(link, {});
    ASSERT_TRUE(program.waitForStarted(30000));
    // Until the program has said why it stops, or (as it did) filled a
    // folder of the user's from the current folder.
    const QString said = QStringLiteral("Имя папки программы нельзя прочитать:\n") + shown + u'\n';
    QString err;
    QDeadlineTimer deadline(120000);
    while (!deadline.hasExpired() && program.state() == QProcess::Running && !err.contains(said) && homeIsEmpty()) {
        program.waitForReadyRead(100);
        err += QString::fromUtf8(program.readAllStandardError());
    }
    // The error box waits for the user; closing it ends the program.
    const bool waiting = program.state() == QProcess::Running;
    program.kill();
    program.waitForFinished(30000);
    err += QString::fromUtf8(program.readAllStandardError());

    EXPECT_TRUE(err.contains(said)) << err.toStdString();
    EXPECT_TRUE(waiting) << "the error is shown, not passed over";
    EXPECT_TRUE(homeIsEmpty()) << "nothing is copied or written for the user";
    EXPECT_EQ(current.read("config.ini"), QByteArray("[place]\r\nschool=99\r\n"));
}
