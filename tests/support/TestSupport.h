#pragma once

#include "shell/Messages.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <deque>

class QWidget;

namespace limentor::test {

// Replaces the message dialog for one test: records every message and answers
// from a queue; with the queue empty, each box takes its cancel answer.
class ScriptedMessages {
public:
    ScriptedMessages();
    ~ScriptedMessages();
    ScriptedMessages(const ScriptedMessages&) = delete;
    ScriptedMessages& operator=(const ScriptedMessages&) = delete;

    void answer(Answer a) { m_answers.push_back(a); }
    const QList<Message>& shown() const { return m_shown; }
    QStringList texts() const;
    int count() const { return int(m_shown.size()); }
    void clear() { m_shown.clear(); }

private:
    MessageHandler m_previous;
    std::deque<Answer> m_answers;
    QList<Message> m_shown;
};

// A temporary program folder, removed at the end of the test.
class TempFolder {
public:
    TempFolder();
    QString path() const { return m_dir.path(); }
    QString file(const QString& relative) const;
    void write(const QString& relative, const QByteArray& bytes) const;
    QByteArray read(const QString& relative) const;
    bool exists(const QString& relative) const;

private:
    QTemporaryDir m_dir;
};

// A folder named "Программа" in CP866 bytes, as a Windows archive unpacked
// without converting its names leaves it, inside a temporary folder. Its
// name is not UTF-8, so what lies in it is reached by the name's bytes.
class Cp866Folder {
public:
    Cp866Folder();
    ~Cp866Folder();
    Cp866Folder(const Cp866Folder&) = delete;
    Cp866Folder& operator=(const Cp866Folder&) = delete;

    QByteArray name() const { return m_name; } // full path, in the system's bytes
    QString parent() const { return m_parent.path(); }
    // Writes a file under the folder (relative is ASCII), making its folders.
    void write(const QByteArray& relative, const QByteArray& bytes, unsigned mode = 0644) const;

private:
    QTemporaryDir m_parent;
    QByteArray m_name;
};

// Runs a Python 3 script (Debian's interpreter) with arguments; returns its
// exit code and puts its standard output into out.
int runPython(const QString& script, const QStringList& args, QString* out = nullptr, QString* err = nullptr);
bool pythonHasModule(const QString& module);

// Runs a program to its end (at most two minutes): its exit code (-1 when it
// crashed or did not end), standard output and standard error as UTF-8.
struct ProcessResult {
    int exitCode = -1;
    QString out;
    QString err;
};
ProcessResult runProgram(const QString& program, const QStringList& args);

// LibreOffice, the independent reader of our documents and workbooks. Each
// component is a package of its own, so a Writer-only installation cannot
// convert a workbook. Returns the soffice executable when LibreOffice with that
// component is installed, otherwise an empty text.
enum class Office { Writer, Calc };
QString soffice(Office component);

// True when the suite runs under continuous integration (CI is set): there a
// missing reader fails the test instead of skipping it.
bool underCi();

QByteArray readTestData(const QString& relative);

// Types text into a widget as key presses; QTest::keyClicks takes only
// Latin-1 letters, so Cyrillic needs this.
void typeText(QWidget* widget, const QString& text);

} // namespace limentor::test

// A test that reads our output with another program needs that program. Under
// CI its absence fails the test with a clear message; elsewhere the test is
// skipped with the same message.
#define LIMENTOR_REQUIRE_READER(present, what)                                                              \
    do {                                                                                                    \
        if (!(present)) {                                                                                   \
            if (::limentor::test::underCi())                                                                \
                FAIL() << (what) << " is not installed; it is an independent reader this test needs "       \
                       << "(install the packages of scripts/packages.txt, as ./test does)";                \
            else                                                                                            \
                GTEST_SKIP() << (what) << " is not installed";                                              \
        }                                                                                                   \
    } while (false)
