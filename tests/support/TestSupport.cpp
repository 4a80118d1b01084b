/*
 * Helpers shared by the tests. They cover scripted answers to the program's message boxes,
 * temporary folders reached through the toolkit or through raw system calls, child processes with
 * a two-minute limit, finding an office installation, reading fixtures, and typing text into a
 * widget. ScriptedMessages swaps the message handler in its constructor and swaps it back in its
 * destructor.
 */
#include "TestSupport.h"

#include <stdexcept>

#include <QApplication>
#include <QWidget>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace limentor::test {

ScriptedMessages::ScriptedMessages()
{
    // Answers are used in the order they were queued. Once the queue is empty, each further
    // message gets the cancel answer for its buttons. Every message is recorded, whether or not an
    // answer was queued for it.
    m_previous = setMessageHandler([this](const Message& m) {
        m_shown.append(m);
        if (m_answers.empty())
            return cancelAnswer(m.buttons);
        const Answer a = m_answers.front();
        m_answers.pop_front();
        return a;
    });
}

// Restores whatever handler was active before, so nested instances must be destroyed in reverse
// order of creation.
ScriptedMessages::~ScriptedMessages() { setMessageHandler(std::move(m_previous)); }

QStringList ScriptedMessages::texts() const
{
    QStringList result;
    for (const Message& m : m_shown)
        result.append(m.text);
    return result;
}

TempFolder::TempFolder() { EXPECT_TRUE(m_dir.isValid()); }

QString TempFolder::file(const QString& relative) const { return QDir(m_dir.path()).filePath(relative); }

void TempFolder::write(const QString& relative, const QByteArray& bytes) const
{
    const QString path = file(relative);
    // Creates the missing parent folders, so a path such as "a/b/c.txt" can be written into an
    // empty folder.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A failed assertion returns from this void function, so nothing is written.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

QByteArray TempFolder::read(const QString& relative) const
{
    QFile f(file(relative));
    // A missing file gives an empty array, the same as an empty file.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

Cp866Folder::Cp866Folder()
    : m_name(QFile::encodeName(m_parent.path()) + "/\x8f\xe0\xae\xa3\xe0\xa0\xac\xac\xa0")
{
    EXPECT_TRUE(m_parent.isValid());
    // EXPECT rather than ASSERT, so the test still runs and reports its own failures.
    EXPECT_EQ(::mkdir(m_name.constData(), 0755), 0);
}

Cp866Folder::~Cp866Folder()
{
    // The toolkit's removal cannot name what lies inside; the system's can.
    ::nftw(
        m_name.constData(), [](const char* path, const struct stat*, int, FTW*) { return ::remove(path); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

void Cp866Folder::write(const QByteArray& relative, const QByteArray& bytes, unsigned mode) const
{
    const QByteArray path = m_name + '/' + relative;
    // Starts searching after the folder's own name and creates each intermediate folder. For
    // "a/b/f" it creates "a", then "a/b". mkdir errors are ignored, so folders that already exist
    // pass.
    for (qsizetype slash = m_name.size() + 1; (slash = path.indexOf('/', slash)) > 0; ++slash)
        ::mkdir(path.left(slash).constData(), 0755);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    ASSERT_GE(fd, 0) << relative.constData();
    const ssize_t written = ::write(fd, bytes.constData(), size_t(bytes.size()));
    ::close(fd);
    ASSERT_EQ(written, ssize_t(bytes.size())) << relative.constData();
    // The creation mode is filtered by the umask, and chmod then sets the exact bits asked for.
    ASSERT_EQ(::chmod(path.constData(), mode), 0);
}

bool TempFolder::exists(const QString& relative) const { return QFileInfo::exists(file(relative)); }

int runPython(const QString& script, const QStringList& args, QString* out, QString* err)
{
    QProcess p;
    QStringList all{QStringLiteral("-c"), script};
    all += args;
    p.start(QStringLiteral(LIMENTOR_PYTHON), all);
    // After 120000 ms (two minutes) this gives -1, the same value as a crash.
    if (!p.waitForFinished(120000))
        return -1;
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput());
    if (err)
        *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

ProcessResult runProgram(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    ProcessResult r;
    // On timeout the process is killed and reaped, and the result keeps its default values.
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

bool pythonHasModule(const QString& module)
{
    // The interpreter exits with 0 only if the import succeeded.
    return runPython(QStringLiteral("import %1").arg(module), {}) == 0;
}

bool underCi() { return !qEnvironmentVariableIsEmpty("CI"); }

QString soffice(Office component)
{
    QString path = QStringLiteral(LIMENTOR_SOFFICE);
    // The configured path is tried first, falling back to a search of PATH.
    if (path.isEmpty() || !QFileInfo(path).isExecutable())
        path = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
    if (path.isEmpty())
        return {};
    // The launcher lives beside the program folder of the installation, which
    // holds one core library per component (sc: Calc, sw: Writer).
    const QDir program = QFileInfo(QFileInfo(path).canonicalFilePath()).absoluteDir();
    const QString library = component == Office::Calc ? QStringLiteral("libsclo.so") : QStringLiteral("libswlo.so");
    // "libsclo.so".chopped(3) is "libsclo", so the other name checked is "libsclo.dll".
    if (!program.exists(library) && !program.exists(library.chopped(3) + QStringLiteral(".dll")))
        return {};
    return path;
}

QByteArray readTestData(const QString& relative)
{
    QFile f(QDir(QStringLiteral(LIMENTOR_TEST_DATA)).filePath(relative));
    // A fixture that moved must fail its test loudly, not hand it an empty file.
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("test data not found: " + f.fileName().toStdString());
    return f.readAll();
}

void typeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        // Key_unknown with the character as text reaches widgets that read the event's text, one
        // press and release per character.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

} // namespace limentor::test
