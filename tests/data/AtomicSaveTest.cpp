// Saves that the disk cuts short, that fail at any step, or that land in a
// folder where files may be changed but not created: the old bytes stay, the
// user is told the system's reason in Russian, and the next save works.
#include "data/AtomicFile.h"
#include "data/DataError.h"
#include "data/ErrorText.h"
#include "data/RegisterLock.h"
#include "data/TeacherFile.h"
#include "data/TeacherRegister.h"
#include "data/Xml.h"

#include "fixtures/QtPrinters.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <vector>

#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace limentor;

namespace {

QByteArray fixture(const char* name) { return test::readTestData(QStringLiteral("xml/") + QString::fromLatin1(name)); }

bool onCi() { return qEnvironmentVariableIsSet("CI"); }

// Files in a folder, hidden ones (a temporary file left behind) included.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// What the helper process reported.
struct HelperResult {
    bool ran = false;
    bool killed = false; // ended by a signal, as --stop does
    bool ok = false;
    QString message;
    QString diagnostics; // its standard error, for a failed assertion
};

// Runs the save helper (the built one unless another copy is named);
// childSetup runs in the child before the helper starts (to take another user id).
HelperResult runHelper(const QStringList& args, const std::function<void()>& childSetup = {},
                       const QString& program = QStringLiteral(LIMENTOR_SAVE_HELPER))
{
    QProcess process;
    if (childSetup)
        process.setChildProcessModifier(childSetup);
    process.start(program, args);
    HelperResult r;
    if (!process.waitForFinished(60000)) {
        r.diagnostics = QStringLiteral("did not finish");
        return r;
    }
    r.killed = process.exitStatus() == QProcess::CrashExit;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        r.diagnostics = QString::fromLocal8Bit(process.readAllStandardError())
                        + QStringLiteral(" exit %1").arg(process.exitCode());
        return r;
    }
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    r.ran = true;
    r.ok = out.startsWith(QLatin1String("OK\n"));
    r.message = out.section(u'\n', 1);
    r.diagnostics = QString::fromLocal8Bit(process.readAllStandardError());
    return r;
}

// A register holding `teachers` entries, for a register of about the size wanted.
QByteArray registerWith(int teachers)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<analysis>\n  <teachers max_id=\"" +
                     QByteArray::number(teachers) + "\">\n";
    for (int id = 1; id <= teachers; ++id)
        xml += "    <teacher id=\"" + QByteArray::number(id) +
               "\"><lastname>Смирнова</lastname><firstname>Анна</firstname><fathername>Павловна</fathername>"
               "<discipline>Математика</discipline><number_school>12</number_school>"
               "<results max_id=\"1\"><result_date id=\"1\">15.01.2024</result_date></results></teacher>\n";
    xml += "  </teachers>\n</analysis>\n";
    return xml;
}

// A teacher file with a long name, so that its register entry is large.
QByteArray teacherWithLongName()
{
    TeacherFile file = TeacherFile::fromDocument(xml::Document::parse(fixture("teacher-interviews.xml"), QStringLiteral("t")));
    file.setPersonalValue(Personal::Lastname, QString(300, u'Щ'));
    return file.document().serialize();
}

const QString kFileTooLarge = describeSystemError(EFBIG);
const QString kDiskFull = describeSystemError(ENOSPC);

// ---------------------------------------------------------------- error texts

TEST(SaveErrorText, SystemErrorsReadRussianFirstThenTheSystemsText)
{
    struct Case {
        int code;
        const char* sentence;
    };
    const Case cases[] = {
        {ENOSPC, "На диске не осталось свободного места"},
        {EFBIG, "Файл превысил наибольший допустимый размер"},
        {EACCES, "Нет доступа: не хватает прав на этот файл или папку"},
        {ENAMETOOLONG, "Слишком длинное имя файла или путь к нему"},
    };
    for (const Case& c : cases) {
        const QString system = QString::fromLocal8Bit(strerror(c.code));
        SCOPED_TRACE(system.toStdString());
        const QString expected = QString::fromUtf8(c.sentence) + QStringLiteral(" (") + system + QLatin1Char(')');
        EXPECT_EQ(describeSystemError(c.code), expected);
        // The text alone, as Qt's devices hand it over, finds the same sentence.
        EXPECT_EQ(systemErrorCode(qt_error_string(c.code)), c.code);
        EXPECT_EQ(describeSystemError(qt_error_string(c.code)).section(u'(', 0, 0).trimmed(),
                  QString::fromUtf8(c.sentence));
    }
    EXPECT_EQ(describeSystemError(QStringLiteral("Something odd")), QStringLiteral("Ошибка файловой системы (Something odd)"));
}

TEST(SaveErrorText, ParserErrorsNameTheFileAndTheLineInRussian)
{
    struct Case {
        QByteArray bytes;
        int line;
        const char* phrase;
        const char* original; // the start of libxml2's own text
    };
    const Case cases[] = {
        {"<r>\n<a>\n</r>", 3, "закрывающий тег не соответствует открывающему", "Opening and ending tag mismatch"},
        {"<r>\n<a>", 2, "файл обрывается, не закрыв элемент", "Premature end of data in tag"},
        {QByteArray("<r>") + QByteArray(300, 'x').replace("x", "<a>") + "</r>", 1,
         "элементы вложены друг в друга слишком глубоко", "Excessive depth"},
        {"<r>\xff\xfe</r>", 1, "в тексте есть знаки, недопустимые в XML или в кодировке файла",
         "Input is not proper UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phrase);
        try {
            xml::Document::parse(c.bytes, QStringLiteral("Петрова.xml"));
            ADD_FAILURE() << "parsed";
        } catch (const DataError& e) {
            EXPECT_EQ(e.kind(), DataError::Kind::Malformed);
            const QString start = QStringLiteral("Файл Петрова.xml повреждён в строке %1: %2 (%3")
                                      .arg(c.line)
                                      .arg(QString::fromUtf8(c.phrase), QString::fromUtf8(c.original));
            EXPECT_TRUE(e.message().startsWith(start)) << e.message().toStdString();
            EXPECT_TRUE(e.message().endsWith(u')')) << e.message().toStdString();
        }
    }
}

// ---------------------------------------------------------------- every step fails once

class AtomicSave : public ::testing::Test {
protected:
    void TearDown() override { clearWriteFaultsForTests(); }
    test::TempFolder folder;
};

TEST_F(AtomicSave, AFailureAtAnyStepKeepsTheOldBytesAndTheNextSaveWorks)
{
    const WriteStage stages[] = {WriteStage::Open, WriteStage::Write, WriteStage::Sync, WriteStage::Rename};
    // Smaller and larger than a buffered device's write buffer.
    for (const qsizetype size : {qsizetype(9000), qsizetype(70000)}) {
        for (const WriteStage stage : stages) {
            SCOPED_TRACE(testing::Message() << "stage " << int(stage) << ", " << size << " bytes");
            const QString path = folder.file(QStringLiteral("t.xml"));
            const QByteArray old = QByteArray(5000, 'o');
            folder.write(QStringLiteral("t.xml"), old);
            const QByteArray fresh(size, 'n');

            failNextWriteForTests(stage, ENOSPC, path);
            EXPECT_EQ(writeFileAtomically(path, fresh), kDiskFull);
            EXPECT_EQ(folder.read(QStringLiteral("t.xml")), old);
            EXPECT_EQ(filesIn(folder.path()), QStringList{QStringLiteral("t.xml")}) << "a temporary file left behind";

            EXPECT_EQ(writeFileAtomically(path, fresh), QString());
            EXPECT_EQ(folder.read(QStringLiteral("t.xml")), fresh);
        }
    }
}

TEST_F(AtomicSave, AFaultForOneFileLeavesTheOthersAlone)
{
    failNextWriteForTests(WriteStage::Write, EIO, folder.file(QStringLiteral("b.xml")));
    EXPECT_EQ(writeFileAtomically(folder.file(QStringLiteral("a.xml")), "a"), QString());
    EXPECT_EQ(writeFileAtomically(folder.file(QStringLiteral("b.xml")), "b"), describeSystemError(EIO));
    EXPECT_EQ(writeFileAtomically(folder.file(QStringLiteral("b.xml")), "b"), QString());
    EXPECT_EQ(folder.read(QStringLiteral("b.xml")), QByteArray("b"));
}

TEST_F(AtomicSave, ACopyWhoseSourceCannotBeReadLeavesNoFile)
{
    folder.write(QStringLiteral("source.xml"), "<r>исходный</r>");
    const QString source = folder.file(QStringLiteral("source.xml"));
    const QString target = folder.file(QStringLiteral("copy.xml"));

    failNextCopyReadForTests(EIO, source);
    EXPECT_EQ(copyFileAtomically(source, target), describeSystemError(EIO));
    EXPECT_FALSE(QFileInfo::exists(target));

    // A folder is not a file to copy.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("folder.xml")));
    EXPECT_FALSE(copyFileAtomically(folder.file(QStringLiteral("folder.xml")), target).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(target));

    EXPECT_EQ(copyFileAtomically(source, target), QString());
    EXPECT_EQ(folder.read(QStringLiteral("copy.xml")), folder.read(QStringLiteral("source.xml")));
}

// ---------------------------------------------------------------- the steps on the disk

// What the file layer did, each step with the file or folder it concerned.
class StepLog {
public:
    StepLog()
    {
        setWriteStepHookForTests([this](WriteStep step, const QString& path) {
            m_steps.append({step, QFileInfo(path).absoluteFilePath()});
            return 0;
        });
    }
    ~StepLog() { setWriteStepHookForTests({}); }

    // The steps as "step name", with the file named by `names` (a temporary
    // file, whatever its random name, as "temporary in FOLDER").
    QStringList described(const QMap<QString, QString>& names) const
    {
        QStringList out;
        for (const auto& [step, path] : m_steps) {
            QString what = names.value(path);
            if (what.isEmpty() && QFileInfo(path).fileName().startsWith(u'.'))
                what = QStringLiteral("temporary in ") + names.value(QFileInfo(path).absolutePath(), path);
            if (what.isEmpty())
                what = path;
            out.append(stepName(step) + QLatin1Char(' ') + what);
        }
        return out;
    }

private:
    static QString stepName(WriteStep step)
    {
        switch (step) {
        case WriteStep::Write: return QStringLiteral("write");
        case WriteStep::FileSync: return QStringLiteral("file sync");
        case WriteStep::Truncate: return QStringLiteral("truncate");
        case WriteStep::Rename: return QStringLiteral("rename");
        case WriteStep::FolderSync: return QStringLiteral("folder sync");
        }
        return {};
    }
    QList<std::pair<WriteStep, QString>> m_steps;
};

// A save reported done survives a power cut: the new file is synced before
// it replaces the old one, and its folder after.
TEST_F(AtomicSave, TheFileIsSyncedThenRenamedThenItsFolderSynced)
{
    folder.write(QStringLiteral("t.xml"), "old");
    const StepLog log;
    ASSERT_EQ(writeFileAtomically(folder.file(QStringLiteral("t.xml")), "new"), QString());
    EXPECT_EQ(log.described({{QFileInfo(folder.file(QStringLiteral("t.xml"))).absoluteFilePath(), "t.xml"},
                             {QFileInfo(folder.path()).absoluteFilePath(), "folder"}}),
              (QStringList{"write temporary in folder", "file sync temporary in folder", "rename t.xml",
                           "folder sync folder"}));
}

// Adding a teacher: the copy, and the folder it is made in, are on the disk
// before the register that names the copy is even written.
TEST_F(AtomicSave, ARegisterEntryReachesTheDiskOnlyAfterItsCopy)
{
    folder.write(QStringLiteral("Files/AnalysisData.xml"), registerWith(0));
    folder.write(QStringLiteral("Смирнова.xml"), fixture("teacher-interviews.xml"));
    const auto abs = [this](const char* relative) { return QFileInfo(folder.file(QString::fromUtf8(relative))).absoluteFilePath(); };
    const StepLog log;
    ASSERT_TRUE(TeacherRegister(folder.path()).add(folder.file(QStringLiteral("Смирнова.xml"))).added());
    EXPECT_EQ(log.described({{abs("Files"), "Files"},
                             {abs("Files/results"), "results"},
                             {abs("Files/results/1.xml"), "copy"},
                             {abs("Files/AnalysisData.xml"), "register"}}),
              (QStringList{"folder sync Files", // the new folder results
                           "write temporary in results", "file sync temporary in results", "rename copy",
                           "folder sync results", "write temporary in Files", "file sync temporary in Files",
                           "rename register", "folder sync Files"}));
}

// The disk fails the sync itself (the error comes after the real call): the
// save is refused and the old bytes stay.
TEST_F(AtomicSave, AFailedSyncKeepsTheOldBytes)
{
    const QString path = folder.file(QStringLiteral("t.xml"));
    folder.write(QStringLiteral("t.xml"), "old bytes");
    setWriteStepHookForTests([](WriteStep step, const QString&) { return step == WriteStep::FileSync ? EIO : 0; });
    EXPECT_EQ(writeFileAtomically(path, "new bytes"), describeSystemError(EIO));
    EXPECT_EQ(folder.read(QStringLiteral("t.xml")), QByteArray("old bytes"));
    EXPECT_EQ(filesIn(folder.path()), QStringList{QStringLiteral("t.xml")});
}

// A write that reports success but leaves the file shorter than asked (a
// network share that drops the end): the size check refuses the save.
TEST_F(AtomicSave, AFileLeftShortByTheDiskIsRefused)
{
    const QString path = folder.file(QStringLiteral("t.xml"));
    folder.write(QStringLiteral("t.xml"), "old bytes");
    setWriteStepHookForTests([](WriteStep step, const QString& file) {
        if (step == WriteStep::Write) {
            EXPECT_EQ(::truncate(QFile::encodeName(file).constData(), 4), 0);
        }
        return 0;
    });
    EXPECT_EQ(writeFileAtomically(path, QByteArray(10, 'n')),
              QStringLiteral("Файл записан не полностью: на диске 4 байт из 10"));
    EXPECT_EQ(folder.read(QStringLiteral("t.xml")), QByteArray("old bytes"));
    EXPECT_EQ(filesIn(folder.path()), QStringList{QStringLiteral("t.xml")});
}

// ---------------------------------------------------------------- names at the limit

// A name of 255 bytes, the most the file system takes (a surname of some 120
// Cyrillic letters comes close): saves over it work, whatever the temporary
// file is called.
TEST_F(AtomicSave, ANameNearTheFileSystemsLimitIsSavedOver)
{
    const QString name = QString(122, u'Щ') + QStringLiteral("e_А_С.xml");
    ASSERT_EQ(QFile::encodeName(name).size(), 255);
    const QString path = folder.file(name);
    EXPECT_EQ(fileNameProblem(path), QString());
    for (const QByteArray& bytes : {QByteArray("first"), QByteArray("second")}) {
        EXPECT_EQ(writeFileAtomically(path, bytes), QString());
        EXPECT_EQ(folder.read(name), bytes);
    }
    folder.write(QStringLiteral("source"), "copied");
    EXPECT_EQ(copyFileAtomically(folder.file(QStringLiteral("source")), path), QString());
    EXPECT_EQ(folder.read(name), QByteArray("copied"));
    EXPECT_EQ(filesIn(folder.path()), (QStringList{QStringLiteral("source"), name}));

    // One byte more, and the name is refused with the reason.
    const QString longer = folder.file(QString(123, u'Щ') + QStringLiteral("e_А_С.xml"));
    EXPECT_EQ(fileNameProblem(longer),
              describeSystemError(ENAMETOOLONG)
                  + QStringLiteral(": имя файла %1 занимает 257 байт, а файловая система принимает имена не длиннее 255 байт")
                        .arg(QFileInfo(longer).fileName()));
}

// ---------------------------------------------------------------- links

// Anyone who may write a shared folder may plant a link in it. A save never
// follows a link of the file itself out of the program folder; folders on
// the way may be links (a school keeps Files on a network share).
class LinkedFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        program = QFileInfo(base.file(QStringLiteral("program"))).absoluteFilePath();
        outside = QFileInfo(base.file(QStringLiteral("outside"))).absoluteFilePath();
        ASSERT_TRUE(QDir().mkpath(program + QStringLiteral("/Files")));
        ASSERT_TRUE(QDir().mkpath(outside));
        setProgramFolderForWrites(program);
    }
    void TearDown() override { setProgramFolderForWrites(QString()); }

    static void link(const QString& target, const QString& at)
    {
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()), 0) << at.toStdString();
    }
    static void writeAt(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    static QByteArray readAt(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }

    test::TempFolder base;
    QString program;
    QString outside;
};

TEST_F(LinkedFiles, ALinkOutOfTheProgramFolderIsRefusedAndNothingIsWritten)
{
    const QString victim = outside + QStringLiteral("/victim.xml");
    writeAt(victim, "the user's own file");
    const QString source = program + QStringLiteral("/Files/DefaultSettings.xml");
    writeAt(source, "<settings/>");
    ASSERT_TRUE(QDir().mkpath(program + QStringLiteral("-old")));
    writeAt(program + QStringLiteral("-old/victim.xml"), "the old folder's file");
    // A folder link out of the program folder, used to climb out of a link's text.
    ASSERT_TRUE(QDir().mkpath(outside + QStringLiteral("/deep/deeper")));
    link(outside + QStringLiteral("/deep/deeper"), program + QStringLiteral("/d"));

    struct Case {
        const char* what;
        QString linkAt;  // under the program folder
        QString target;  // the link's text
        QString lands;   // where a write through it would land
    };
    const Case cases[] = {
        {"to an existing file", "Петрова_А_С.xml", victim, victim},
        {"dangling", "Files/AnalysisData.xml", outside + QStringLiteral("/new.xml"), outside + QStringLiteral("/new.xml")},
        {"relative", "Files/1.xml", QStringLiteral("../../outside/victim.xml"), victim},
        {"inside on paper, outside in fact", "print_01032024090507.xls", QStringLiteral("d/../x.xls"),
         outside + QStringLiteral("/deep/x.xls")},
        {"a chain", "chain.xml", QStringLiteral("Петрова_А_С.xml"), victim},
        // Beside the program folder, under a name that begins with the folder's.
        {"a sibling named like the folder", "Files/old.xml", QStringLiteral("../../program-old/victim.xml"),
         program + QStringLiteral("-old/victim.xml")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString at = program + u'/' + c.linkAt;
        link(c.target, at);
        for (const bool copy : {false, true}) {
            const QString error = copy ? copyFileAtomically(source, at) : writeFileAtomically(at, "personal data");
            EXPECT_EQ(error, linkOutsideText(at, c.lands));
        }
        EXPECT_TRUE(QFileInfo(at).isSymLink()) << "the link itself is left alone";
    }
    EXPECT_EQ(readAt(victim), QByteArray("the user's own file"));
    EXPECT_EQ(readAt(program + QStringLiteral("-old/victim.xml")), QByteArray("the old folder's file"));
    EXPECT_FALSE(QFileInfo::exists(outside + QStringLiteral("/new.xml")));
    EXPECT_FALSE(QFileInfo::exists(outside + QStringLiteral("/deep/x.xls")));
    EXPECT_EQ(filesIn(outside), QStringList{QStringLiteral("victim.xml")});
}

TEST_F(LinkedFiles, LinksInsideTheFolderAndFoldersReachedByLinksKeepWorking)
{
    // Files kept on a share elsewhere, reached through a folder link.
    const QString share = outside + QStringLiteral("/share-Files");
    ASSERT_TRUE(QDir().mkpath(share));
    ASSERT_TRUE(QDir(program + QStringLiteral("/Files")).removeRecursively());
    link(share, program + QStringLiteral("/Files"));
    EXPECT_EQ(writeFileAtomically(program + QStringLiteral("/Files/AnalysisData.xml"), "register"), QString());
    EXPECT_EQ(readAt(share + QStringLiteral("/AnalysisData.xml")), QByteArray("register"));

    // A link to another file of the folder, dangling or not: written at its end.
    link(QStringLiteral("AnalysisData.xml"), program + QStringLiteral("/Files/alias.xml"));
    link(QStringLiteral("later.xml"), program + QStringLiteral("/soon.xml"));
    EXPECT_EQ(writeFileAtomically(program + QStringLiteral("/Files/alias.xml"), "through the alias"), QString());
    EXPECT_EQ(writeFileAtomically(program + QStringLiteral("/soon.xml"), "made"), QString());
    EXPECT_EQ(readAt(share + QStringLiteral("/AnalysisData.xml")), QByteArray("through the alias"));
    EXPECT_EQ(readAt(program + QStringLiteral("/later.xml")), QByteArray("made"));
    EXPECT_TRUE(QFileInfo(program + QStringLiteral("/Files/alias.xml")).isSymLink());

    // The program folder itself reached through a link.
    const QString reached = base.file(QStringLiteral("reached"));
    link(program, reached);
    setProgramFolderForWrites(reached);
    EXPECT_EQ(writeFileAtomically(reached + QStringLiteral("/soon.xml"), "via the folder link"), QString());
    EXPECT_EQ(readAt(program + QStringLiteral("/later.xml")), QByteArray("via the folder link"));
    link(outside + QStringLiteral("/x.xml"), program + QStringLiteral("/out.xml"));
    EXPECT_EQ(writeFileAtomically(reached + QStringLiteral("/out.xml"), "no"),
              linkOutsideText(reached + QStringLiteral("/out.xml"), outside + QStringLiteral("/x.xml")));
}

// ---------------------------------------------------------------- a file-size limit

// The limit a nearly full disk or a quota puts on a write, set in a child
// process a little above the present size of the file, with a larger document
// saved over it.
TEST(SaveUnderASizeLimit, TheTeacherFileKeepsItsBytesAndTheReasonIsTold)
{
    // New documents smaller and larger than a buffered device's write buffer.
    for (const int chars : {3000, 20000}) {
        SCOPED_TRACE(chars);
        test::TempFolder folder;
        folder.write(QStringLiteral("Петрова_А_С.xml"), fixture("teacher-interviews.xml"));
        const QString path = folder.file(QStringLiteral("Петрова_А_С.xml"));
        const QByteArray old = folder.read(QStringLiteral("Петрова_А_С.xml"));

        const HelperResult r = runHelper({QStringLiteral("--limit"), QString::number(old.size() + 100),
                                          QStringLiteral("teacher"), path, QString::number(chars)});
        ASSERT_TRUE(r.ran) << r.diagnostics.toStdString();
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, kFileTooLarge);
        EXPECT_EQ(folder.read(QStringLiteral("Петрова_А_С.xml")), old);
        EXPECT_EQ(filesIn(folder.path()), QStringList{QStringLiteral("Петрова_А_С.xml")});

        // Without the limit the same save goes through.
        const HelperResult again = runHelper({QStringLiteral("teacher"), path, QString::number(chars)});
        ASSERT_TRUE(again.ran) << again.diagnostics.toStdString();
        EXPECT_TRUE(again.ok) << again.message.toStdString();
        EXPECT_EQ(TeacherFile::load(path).personalValue(Personal::Telephone), QString(chars, u'Ж'));
    }
}

TEST(SaveUnderASizeLimit, TheRegisterKeepsItsBytesAndTheReasonIsTold)
{
    // A register smaller and one larger than a buffered device's write buffer.
    for (const int teachers : {15, 80}) {
        SCOPED_TRACE(teachers);
        test::TempFolder folder;
        folder.write(QStringLiteral("Files/AnalysisData.xml"), registerWith(teachers));
        folder.write(QStringLiteral("Смирнова.xml"), teacherWithLongName());
        const QByteArray old = folder.read(QStringLiteral("Files/AnalysisData.xml"));
        ASSERT_EQ(old.size() > 16384, teachers == 80);

        const HelperResult r = runHelper({QStringLiteral("--limit"), QString::number(old.size() + 100),
                                          QStringLiteral("register"), folder.path(),
                                          folder.file(QStringLiteral("Смирнова.xml"))});
        ASSERT_TRUE(r.ran) << r.diagnostics.toStdString();
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, registerSaveWarningPrefix() + kFileTooLarge);
        EXPECT_EQ(folder.read(QStringLiteral("Files/AnalysisData.xml")), old);
        EXPECT_EQ(filesIn(folder.file(QStringLiteral("Files"))), QStringList{QStringLiteral("AnalysisData.xml")});
    }
}

// ---------------------------------------------------------------- a full disk

// A small tmpfs of its own, mounted for the test and unmounted after it.
class SmallDisk {
public:
    explicit SmallDisk(const char* size)
    {
        if (!m_dir.isValid())
            return;
        const QByteArray where = QFile::encodeName(m_dir.path());
        const QByteArray options = QByteArray("size=") + size;
        if (::mount("limentor-test", where.constData(), "tmpfs", 0, options.constData()) == 0)
            m_mounted = true;
        else
            m_error = QString::fromLocal8Bit(strerror(errno));
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    QString error() const { return m_error; }
    QString file(const QString& name) const { return QDir(m_dir.path()).filePath(name); }
    QString path() const { return m_dir.path(); }

    // Takes all the space left but `keep` bytes (or as close as the file
    // system's blocks allow).
    void fill(qint64 keep)
    {
        QFile filler(file(QStringLiteral("filler")));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'f');
        while (freeBytes() > keep + block.size())
            ASSERT_EQ(filler.write(block), block.size());
        filler.close();
    }
    void release() { QFile::remove(file(QStringLiteral("filler"))); }

private:
    qint64 freeBytes() const
    {
        struct statvfs st;
        if (::statvfs(QFile::encodeName(m_dir.path()).constData(), &st) != 0)
            return 0;
        return qint64(st.f_bavail) * qint64(st.f_frsize);
    }

    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_error;
};

TEST(SaveOnAFullDisk, TheTeacherFileAndTheRegisterKeepTheirBytes)
{
    SmallDisk disk("64k");
    if (!disk.mounted()) {
        if (onCi())
            FAIL() << "a small tmpfs is needed for the full-disk case: " << disk.error().toStdString();
        GTEST_SKIP() << "mounting a tmpfs is not allowed here (" << disk.error().toStdString() << ")";
    }
    // A teacher file of about 5,000 bytes, saved as a document of about 12,000.
    const QString path = disk.file(QStringLiteral("Петрова_А_С.xml"));
    {
        TeacherFile file = TeacherFile::fromDocument(xml::Document::parse(fixture("teacher-interviews.xml"), QStringLiteral("t")));
        file.setPersonalValue(Personal::Telephone, QString(700, u'Ж'));
        ASSERT_EQ(file.save(path), QString());
    }
    QByteArray before;
    ASSERT_TRUE(readWholeFile(path, before));
    ASSERT_GT(before.size(), 4500);

    // The register beside it, below Qt's write buffer.
    ASSERT_TRUE(QDir(disk.path()).mkpath(QStringLiteral("Files")));
    ASSERT_EQ(writeFileAtomically(disk.file(QStringLiteral("Files/AnalysisData.xml")), registerWith(15)), QString());
    QByteArray registerBefore;
    ASSERT_TRUE(readWholeFile(disk.file(QStringLiteral("Files/AnalysisData.xml")), registerBefore));

    disk.fill(6000);
    {
        TeacherFile file = TeacherFile::load(path);
        file.setPersonalValue(Personal::Telephone, QString(4000, u'Ж'));
        EXPECT_EQ(file.save(path), kDiskFull);
    }
    QByteArray after;
    ASSERT_TRUE(readWholeFile(path, after));
    EXPECT_EQ(after, before);

    // The register grown past what is left.
    {
        xml::Document reg = xml::Document::load(disk.file(QStringLiteral("Files/AnalysisData.xml")));
        xml::Node teachers = reg.root().child("teachers");
        for (int i = 0; i < 40; ++i)
            teachers.appendChild("teacher").setChildText("lastname", QString(100, u'Щ'));
        EXPECT_EQ(reg.save(disk.file(QStringLiteral("Files/AnalysisData.xml"))), kDiskFull);
    }
    QByteArray registerAfter;
    ASSERT_TRUE(readWholeFile(disk.file(QStringLiteral("Files/AnalysisData.xml")), registerAfter));
    EXPECT_EQ(registerAfter, registerBefore);
    EXPECT_EQ(filesIn(disk.path()), (QStringList{QStringLiteral("filler"), QStringLiteral("Петрова_А_С.xml")}));
    EXPECT_EQ(filesIn(disk.file(QStringLiteral("Files"))), QStringList{QStringLiteral("AnalysisData.xml")});

    // Space freed: the same save goes through.
    disk.release();
    TeacherFile file = TeacherFile::load(path);
    file.setPersonalValue(Personal::Telephone, QString(4000, u'Ж'));
    EXPECT_EQ(file.save(path), QString());
    EXPECT_EQ(TeacherFile::load(path).personalValue(Personal::Telephone), QString(4000, u'Ж'));
}

// ---------------------------------------------------------------- change but not create

// Saves by other users: the save helper runs in a child process under another
// user id, with the groups given. Root itself is not stopped by permission bits.
class OtherUsers : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0) {
            if (onCi())
                FAIL() << "the test takes other user ids, which needs root";
            GTEST_SKIP() << "not root: cannot run the save as another user";
        }
        ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);
        // The other user may not reach the build tree (a checkout in a private
        // folder): it runs a copy of the helper from this folder.
        helper = folder.file(QStringLiteral("save_helper"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(LIMENTOR_SAVE_HELPER), helper));
        ASSERT_EQ(::chmod(QFile::encodeName(helper).constData(), 0755), 0);
    }

    HelperResult saveAs(uid_t user, std::vector<gid_t> groups, const QStringList& args)
    {
        return runHelper(
            args,
            [user, groups] {
                // In the child, before the helper starts.
                ::umask(022);
                if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0)
                    ::_exit(97);
            },
            helper);
    }

    // Runs a shell script as another user, with the groups given and no
    // umask, as that user would make their files and links.
    void shellAs(uid_t user, std::vector<gid_t> groups, const QString& script)
    {
        QProcess process;
        process.setChildProcessModifier([user, groups] {
            ::umask(0);
            if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0)
                ::_exit(97);
        });
        process.setWorkingDirectory(folder.path());
        process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-ec"), script});
        ASSERT_TRUE(process.waitForFinished(60000));
        ASSERT_EQ(process.exitCode(), 0) << script.toStdString() << ": " << process.readAllStandardError().toStdString();
    }

    test::TempFolder folder;
    QString helper;
};

// A folder where files may be changed but not created: for an unprivileged
// user the folder (root's) is read-only while the file in it is writable.
class ChangeButNotCreate : public OtherUsers {
protected:
    static constexpr uid_t kNobody = 65534;

    void SetUp() override
    {
        OtherUsers::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        locked = folder.file(QStringLiteral("shared"));
        ASSERT_TRUE(QDir().mkpath(locked));
        ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0755), 0);
        target = QDir(locked).filePath(QStringLiteral("Петрова_А_С.xml"));
        folder.write(QStringLiteral("shared/Петрова_А_С.xml"), fixture("teacher-interviews.xml"));
        old = folder.read(QStringLiteral("shared/Петрова_А_С.xml"));
        giveToSaver();
    }

    // The saver's own file, in a folder (root's) where the saver may create nothing.
    void giveToSaver()
    {
        ASSERT_EQ(::chown(QFile::encodeName(target).constData(), kNobody, kNobody), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0644), 0);
    }

    HelperResult save(const QStringList& args) { return saveAs(kNobody, {}, args); }

    QString locked;
    QString target;
    QByteArray old;
};

TEST_F(ChangeButNotCreate, TheFileIsWrittenInPlace)
{
    for (const int chars : {5, 20000}) {
        SCOPED_TRACE(chars);
        const HelperResult r = save({QStringLiteral("teacher"), target, QString::number(chars)});
        ASSERT_TRUE(r.ran) << r.diagnostics.toStdString();
        EXPECT_TRUE(r.ok) << r.message.toStdString();
        EXPECT_EQ(TeacherFile::load(target).personalValue(Personal::Telephone), QString(chars, u'Ж'));
        EXPECT_EQ(filesIn(locked), QStringList{QStringLiteral("Петрова_А_С.xml")});
    }
    // Shorter than before: nothing of the longer content is left at the end.
    const HelperResult r = save({QStringLiteral("bytes"), target, QStringLiteral("10")});
    ASSERT_TRUE(r.ran) << r.diagnostics.toStdString();
    EXPECT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(folder.read(QStringLiteral("shared/Петрова_А_С.xml")), QByteArray(10, 'x'));
}

TEST_F(ChangeButNotCreate, AFailedWriteInPlacePutsTheOldBytesBack)
{
    struct Case {
        QStringList options;
        QString message;
    };
    const Case cases[] = {
        {{QStringLiteral("--limit"), QString::number(old.size() + 100)}, kFileTooLarge},
        {{QStringLiteral("--fail"), QStringLiteral("write:%1").arg(ENOSPC)}, kDiskFull},
        {{QStringLiteral("--fail"), QStringLiteral("sync:%1").arg(EIO)}, describeSystemError(EIO)},
        // The write reports success but leaves the file shorter than asked.
        {{QStringLiteral("--cut-short"), QStringLiteral("write")}, QStringLiteral("Файл записан не полностью")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(u' ').toStdString());
        const HelperResult r = save(c.options + QStringList{QStringLiteral("teacher"), target, QStringLiteral("20000")});
        ASSERT_TRUE(r.ran) << r.diagnostics.toStdString();
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.message.startsWith(c.message)) << r.message.toStdString();
        EXPECT_EQ(folder.read(QStringLiteral("shared/Петрова_А_С.xml")), old);
    }
}

// The program killed in the middle of a rewrite in place, between writing
// the bytes and cutting the file to length: the file still loads, in every
// encoding a teacher file may come in, as the new document or, when the
// rewrite had failed and was being undone, as the old one.
TEST_F(ChangeButNotCreate, AKillBetweenTheWriteAndTheCutLeavesADocumentThatLoads)
{
    const char* const fixtures[] = {"small-utf8.xml",    "small-utf8-bom.xml", "small-utf8-crlf.xml",
                                    "small-utf16le.xml", "small-utf16be.xml",  "small-cp1251.xml",
                                    "small-ibm037.xml"};
    struct Case {
        const char* what;
        int oldChars;         // letters in the telephone field before
        QStringList options;  // how the save is stopped
        int newChars;         // letters asked for
        int loadsWith;        // letters found after the stop
    };
    const Case cases[] = {
        {"a shorter document", 600, {QStringLiteral("--stop"), QStringLiteral("write:1")}, 1, 1},
        {"a longer one that fails and is put back", 0,
         {QStringLiteral("--fail"), QStringLiteral("sync:%1").arg(EIO), QStringLiteral("--stop"), QStringLiteral("write:2")},
         600, 0},
    };
    for (const char* name : fixtures) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << name << ", " << c.what);
            TeacherFile before = TeacherFile::fromDocument(xml::Document::parse(fixture(name), QString::fromLatin1(name)));
            before.setPersonalValue(Personal::Telephone, QString(c.oldChars, u'Ж'));
            ASSERT_EQ(before.save(target), QString());
            giveToSaver();
            const qint64 oldSize = QFileInfo(target).size();

            const HelperResult r = save(c.options + QStringList{QStringLiteral("teacher"), target, QString::number(c.newChars)});
            ASSERT_TRUE(r.killed) << r.diagnostics.toStdString() << r.message.toStdString();
            try {
                EXPECT_EQ(TeacherFile::load(target).personalValue(Personal::Telephone), QString(c.loadsWith, u'Ж'));
            } catch (const DataError& e) {
                ADD_FAILURE() << e.message().toStdString();
            }
            // Padded with white space to the length it had, not cut yet.
            EXPECT_EQ(QFileInfo(target).size(), c.oldChars > c.newChars ? oldSize : QFileInfo(target).size());
            EXPECT_EQ(filesIn(locked), QStringList{QStringLiteral("Петрова_А_С.xml")});
        }
    }
}

// The white space a rewrite in place pads a shorter document with reads back,
// after the root element, as the same document in every encoding of a
// teacher file, also UTF-16 without a byte-order mark.
TEST(InPlacePadding, EveryEncodingReadsThePaddedDocumentAsItself)
{
    struct Case {
        const char* file;
        bool withoutBom;
    };
    const Case cases[] = {
        {"small-utf8.xml", false},      {"small-utf8-bom.xml", false},    {"small-utf8-nodecl.xml", false},
        {"small-utf8-crlf.xml", false}, {"small-utf16le.xml", false},     {"small-utf16be.xml", false},
        {"small-utf16le.xml", true},    {"small-utf16be.xml", true},      {"small-cp1251.xml", false},
        {"small-cp1251-crlf.xml", false}, {"small-windows.1252.xml", false}, {"small-ibm037.xml", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << (c.withoutBom ? " without its byte-order mark" : ""));
        QByteArray bytes = fixture(c.file);
        if (c.withoutBom)
            bytes = bytes.mid(2);
        const xml::Document doc = xml::Document::parse(bytes, QString::fromLatin1(c.file));
        const QByteArray padding = doc.writeOptions().padding;
        ASSERT_FALSE(padding.isEmpty());
        const QByteArray saved = doc.serialize();
        const xml::Document again = xml::Document::parse(saved + padding.repeated(25), QStringLiteral("padded"));
        EXPECT_EQ(again.root().child("personal_info").childText("lastname"),
                  doc.root().child("personal_info").childText("lastname"));
        EXPECT_EQ(again.root().childCount(), doc.root().childCount());
        // The padding is not carried into the next save's content.
        EXPECT_EQ(again.serialize().left(saved.size() - 8), saved.left(saved.size() - 8));
    }
}

TEST_F(ChangeButNotCreate, AFileThatMayNotBeChangedOrMadeIsRefused)
{
    ASSERT_EQ(::chown(QFile::encodeName(target).constData(), 0, 0), 0);
    const HelperResult r = save({QStringLiteral("teacher"), target, QStringLiteral("5")});
    ASSERT_TRUE(r.ran) << r.diagnostics.toStdString();
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.startsWith(describeSystemError(EACCES).section(u'(', 0, 0))) << r.message.toStdString();
    EXPECT_EQ(folder.read(QStringLiteral("shared/Петрова_А_С.xml")), old);

    // A new file cannot be made there at all: the message names the folder.
    const HelperResult created = save({QStringLiteral("bytes"), QDir(locked).filePath(QStringLiteral("new.xml")),
                                       QStringLiteral("10")});
    ASSERT_TRUE(created.ran) << created.diagnostics.toStdString();
    EXPECT_FALSE(created.ok);
    EXPECT_EQ(created.message, QStringLiteral("В папке %1 нельзя создавать файлы: не хватает прав (%2)")
                                   .arg(locked, QString::fromLocal8Bit(strerror(EACCES))));
    EXPECT_EQ(filesIn(locked), QStringList{QStringLiteral("Петрова_А_С.xml")});
}

// ---------------------------------------------------------------- shared folders

// Several users on one folder, with the folder's group among a user's groups
// when the user is a member.
class SharedFolder : public OtherUsers {
protected:
    static constexpr gid_t kStaff = 4242;   // the group that shares the folder
    static constexpr uid_t kAnna = 65533;   // members of it
    static constexpr uid_t kBoris = 65534;
    static constexpr uid_t kVera = 65532;   // not a member

    // A folder or file with this owner, group and mode.
    void own(const QString& path, uid_t user, gid_t group, mode_t mode)
    {
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), user, group), 0) << path.toStdString();
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
    }

    static struct stat statOf(const QString& path)
    {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
        return st;
    }
};

// A sticky folder open to all (mode 1777) holds a file of another user that
// the saver may write, because that user (or the saver's group) lets them:
// the folder refuses to let it be replaced, and the file is not rewritten in
// place either, since the personal data would then sit in another user's
// file. The save is refused and names the file; nothing is written.
TEST_F(SharedFolder, AnotherUsersFileInAStickyFolderIsRefused)
{
    const QString sticky = folder.file(QStringLiteral("sticky"));
    ASSERT_TRUE(QDir().mkpath(sticky));
    own(sticky, 0, 0, 01777);
    struct Case {
        const char* what;
        gid_t group;
        mode_t mode;
        std::vector<gid_t> saverGroups;
    };
    const Case cases[] = {
        {"writable by all", 0, 0666, {}},
        {"writable by the group", kStaff, 0664, {kStaff}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = QDir(sticky).filePath(QStringLiteral("Петрова_А_С.xml"));
        folder.write(QStringLiteral("sticky/Петрова_А_С.xml"), fixture("teacher-interviews.xml"));
        own(file, kAnna, c.group, c.mode);

        const HelperResult r = saveAs(kBoris, c.saverGroups, {QStringLiteral("teacher"), file, QStringLiteral("7")});
        ASSERT_TRUE(r.ran) << r.diagnostics.toStdString();
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.message.contains(QStringLiteral("Файл %1 принадлежит другому пользователю").arg(file)))
            << r.message.toStdString();
        EXPECT_TRUE(r.message.contains(QStringLiteral("Ничего не записано"))) << r.message.toStdString();
        EXPECT_EQ(folder.read(QStringLiteral("sticky/Петрова_А_С.xml")), fixture("teacher-interviews.xml"));
        const struct stat st = statOf(file);
        EXPECT_EQ(st.st_uid, kAnna);
        EXPECT_EQ(filesIn(sticky), QStringList{QStringLiteral("Петрова_А_С.xml")});
    }
}

// A group's own folder that keeps each member's files (sticky, 1770, not open
// to others): another member's file of the group is rewritten in place and
// stays that member's.
TEST_F(SharedFolder, AMembersFileInTheGroupsStickyFolderIsRewrittenInPlace)
{
    const QString shared = folder.file(QStringLiteral("group"));
    ASSERT_TRUE(QDir().mkpath(shared));
    own(shared, 0, kStaff, 01770);
    const QString file = QDir(shared).filePath(QStringLiteral("Петрова_А_С.xml"));
    folder.write(QStringLiteral("group/Петрова_А_С.xml"), fixture("teacher-interviews.xml"));
    own(file, kAnna, kStaff, 0660);

    const HelperResult r = saveAs(kBoris, {kStaff}, {QStringLiteral("teacher"), file, QStringLiteral("7")});
    ASSERT_TRUE(r.ran) << r.diagnostics.toStdString();
    EXPECT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(TeacherFile::load(file).personalValue(Personal::Telephone), QString(7, u'Ж'));
    const struct stat st = statOf(file);
    EXPECT_EQ(st.st_uid, kAnna);
    EXPECT_EQ(st.st_gid, kStaff);
    EXPECT_EQ(st.st_mode & 07777, 0660u);
    EXPECT_EQ(filesIn(shared), QStringList{QStringLiteral("Петрова_А_С.xml")});
}

// A file with a second name elsewhere (a hard link another user made to a
// file in their home) is never rewritten in place: the report or the
// teacher's data would land in that other file, still theirs to read.
TEST_F(SharedFolder, AHardLinkToAnotherUsersFileIsNeverWrittenThrough)
{
    const QString home = folder.file(QStringLiteral("home-anna"));
    ASSERT_TRUE(QDir().mkpath(home));
    own(home, kAnna, kAnna, 0755);
    const QString sticky = folder.file(QStringLiteral("sticky"));
    ASSERT_TRUE(QDir().mkpath(sticky));
    own(sticky, 0, 0, 01777);
    const QString group = folder.file(QStringLiteral("group"));
    folder.write(QStringLiteral("group/Смирнова.xml"), fixture("teacher-interviews.xml"));
    own(group, 0, kStaff, 02770);
    own(group + QStringLiteral("/Смирнова.xml"), kBoris, kStaff, 0660);

    struct Case {
        const char* what;
        QString script;  // run by Anna: her file and the link to it
        QString mine;    // her file, in her home
        QString saved;   // saved by Boris
        std::vector<gid_t> groups;
    };
    const Case cases[] = {
        {"a report in a sticky folder", QStringLiteral("echo Anna > home-anna/mine.pdf; ln home-anna/mine.pdf sticky/report.pdf"),
         QStringLiteral("home-anna/mine.pdf"), sticky + QStringLiteral("/report.pdf"), {}},
        {"a teacher file of the group's folder, replaced by a member",
         QStringLiteral("echo Anna > home-anna/mine.xml; ln -f home-anna/mine.xml group/Смирнова.xml"),
         QStringLiteral("home-anna/mine.xml"), group + QStringLiteral("/Смирнова.xml"), {kStaff}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shellAs(kAnna, {kStaff}, c.script);
        ASSERT_EQ(folder.read(c.mine), QByteArray("Anna\n"));
        const HelperResult r = saveAs(kBoris, c.groups, {QStringLiteral("bytes"), c.saved, QStringLiteral("10")});
        ASSERT_TRUE(r.ran) << r.diagnostics.toStdString();
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.message.contains(QStringLiteral("Файл %1 заменить нельзя").arg(c.saved))) << r.message.toStdString();
        EXPECT_TRUE(r.message.contains(QStringLiteral("жёсткие ссылки"))) << r.message.toStdString();
        EXPECT_EQ(folder.read(c.mine), QByteArray("Anna\n"));
    }
}

// A link that another user planted in a sticky folder open to all, leading
// to a file of the saver's beside it: not followed, whether the kernel's own
// protection of such links is on or not. The saver's own link, and one of
// the folder's owner, still are.
TEST_F(SharedFolder, ALinkOfAnotherUserInAStickyFolderIsNotFollowed)
{
    const QString sticky = folder.file(QStringLiteral("pub"));
    ASSERT_TRUE(QDir().mkpath(sticky));
    own(sticky, 0, 0, 01777);
    shellAs(kBoris, {}, QStringLiteral("echo thesis > pub/thesis.odt; chmod 644 pub/thesis.odt"));
    struct Case {
        const char* what;
        uid_t linkOwner;
        bool followed;
    };
    const Case cases[] = {
        {"another user's link", kAnna, false},
        {"the saver's own link", kBoris, true},
        {"the folder owner's link", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString link = sticky + QStringLiteral("/report.docx");
        QFile::remove(link);
        if (c.linkOwner == 0)
            ASSERT_TRUE(QFile::link(QStringLiteral("thesis.odt"), link));
        else
            shellAs(c.linkOwner, {}, QStringLiteral("ln -s thesis.odt pub/report.docx"));
        folder.write(QStringLiteral("pub/thesis.odt"), "thesis\n");
        own(sticky + QStringLiteral("/thesis.odt"), kBoris, kBoris, 0644);

        const HelperResult r = saveAs(kBoris, {}, {QStringLiteral("bytes"), link, QStringLiteral("10")});
        ASSERT_TRUE(r.ran) << r.diagnostics.toStdString();
        EXPECT_EQ(r.ok, c.followed) << r.message.toStdString();
        EXPECT_EQ(folder.read(QStringLiteral("pub/thesis.odt")), c.followed ? QByteArray(10, 'x') : QByteArray("thesis\n"));
        if (!c.followed) {
            EXPECT_TRUE(r.message.startsWith(QStringLiteral("Файл %1 является символической ссылкой, которую оставил "
                                                            "другой пользователь").arg(link)))
                << r.message.toStdString();
        }
        EXPECT_TRUE(QFileInfo(link).isSymLink());
    }
}

// A program folder shared by a group (0770, no setgid bit): one member's add
// leaves the register, the new results folder and its files to the group, so
// that the next member's add works too.
TEST_F(SharedFolder, AGroupsRegisterStaysTheGroupsAfterEveryMembersAdd)
{
    const QString program = folder.file(QStringLiteral("program"));
    folder.write(QStringLiteral("program/Files/AnalysisData.xml"), registerWith(0));
    folder.write(QStringLiteral("program/Смирнова.xml"), fixture("teacher-interviews.xml"));
    own(program, 0, kStaff, 0770);
    own(program + QStringLiteral("/Files"), 0, kStaff, 0770);
    own(program + QStringLiteral("/Files/AnalysisData.xml"), 0, kStaff, 0660);
    own(program + QStringLiteral("/Смирнова.xml"), 0, kStaff, 0660);

    for (const uid_t member : {kBoris, kAnna}) {
        SCOPED_TRACE(member);
        const HelperResult r = saveAs(member, {kStaff}, {QStringLiteral("register"), program,
                                                         program + QStringLiteral("/Смирнова.xml")});
        ASSERT_TRUE(r.ran) << r.diagnostics.toStdString();
        EXPECT_TRUE(r.ok) << r.message.toStdString();
        const struct stat reg = statOf(program + QStringLiteral("/Files/AnalysisData.xml"));
        EXPECT_EQ(reg.st_gid, kStaff);
        EXPECT_EQ(reg.st_mode & 07777, 0660u);
        const struct stat results = statOf(program + QStringLiteral("/Files/results"));
        EXPECT_EQ(results.st_gid, kStaff);
        EXPECT_EQ(results.st_mode & 07777, 0770u);
    }
    EXPECT_EQ(TeacherRegister(program).entries().size(), 2);
}

// A copy of the program run by another user is killed while it holds the
// register's lock in a sticky Files folder. The lock is stale at once (its
// process is gone), but only its owner may remove it there: every later add
// by someone else says so and names the file, instead of "try again in a
// few seconds".
TEST_F(SharedFolder, AStaleLockThatOnlyAnotherUserMayRemoveIsNamed)
{
    const QString program = folder.file(QStringLiteral("program"));
    folder.write(QStringLiteral("program/Files/AnalysisData.xml"), registerWith(0));
    folder.write(QStringLiteral("program/Смирнова.xml"), fixture("teacher-interviews.xml"));
    own(program, 0, 0, 0755);
    own(program + QStringLiteral("/Files"), 0, 0, 01777);
    own(program + QStringLiteral("/Files/AnalysisData.xml"), 0, 0, 0666);
    own(program + QStringLiteral("/Смирнова.xml"), 0, 0, 0644);
    const QString lock = TeacherRegister(program).lockPath();

    QProcess holder;
    holder.setChildProcessModifier([] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kAnna) != 0 || ::setuid(kAnna) != 0)
            ::_exit(97);
    });
    holder.start(helper, {QStringLiteral("hold"), program});
    ASSERT_TRUE(holder.waitForReadyRead(60000)) << holder.readAllStandardError().toStdString();
    ASSERT_EQ(holder.readAllStandardOutput(), QByteArray("OK\n"));
    holder.kill();
    holder.waitForFinished(10000);
    ASSERT_EQ(statOf(lock).st_uid, kAnna);

    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        const HelperResult r = saveAs(kBoris, {}, {QStringLiteral("register"), program, program + QStringLiteral("/Смирнова.xml")});
        ASSERT_TRUE(r.ran) << r.diagnostics.toStdString();
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.message.contains(QStringLiteral("файл блокировки %1").arg(lock))) << r.message.toStdString();
        EXPECT_TRUE(r.message.contains(QStringLiteral("принадлежит другому пользователю"))) << r.message.toStdString();
        EXPECT_TRUE(r.message.contains(QStringLiteral("удалить файл %1").arg(lock))) << r.message.toStdString();
        EXPECT_NE(r.message, registerBusyText());
        EXPECT_TRUE(QFileInfo::exists(lock));
        EXPECT_FALSE(QFileInfo::exists(program + QStringLiteral("/Files/results")));
    }
    EXPECT_EQ(folder.read(QStringLiteral("program/Files/AnalysisData.xml")), registerWith(0));
}

// In a folder open to all, a user outside the file's group may write the file
// but not give a new one that group. The user's own file is rewritten in
// place and keeps owner, group and mode; another user's is refused.
TEST_F(SharedFolder, AGroupThatCannotBeGivenIsKeptByARewriteInPlaceOfTheUsersOwnFile)
{
    const QString open = folder.file(QStringLiteral("open"));
    ASSERT_TRUE(QDir().mkpath(open));
    own(open, 0, kStaff, 0777);
    const QString file = QDir(open).filePath(QStringLiteral("AnalysisData.xml"));
    struct Case {
        const char* what;
        uid_t owner;
        bool written;
    };
    const Case cases[] = {{"the saver's own file", kVera, true}, {"root's file", 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        folder.write(QStringLiteral("open/AnalysisData.xml"), registerWith(3));
        own(file, c.owner, kStaff, 0666);

        const HelperResult r = saveAs(kVera, {}, {QStringLiteral("bytes"), file, QStringLiteral("10")});
        ASSERT_TRUE(r.ran) << r.diagnostics.toStdString();
        EXPECT_EQ(r.ok, c.written) << r.message.toStdString();
        EXPECT_EQ(folder.read(QStringLiteral("open/AnalysisData.xml")), c.written ? QByteArray(10, 'x') : registerWith(3));
        const struct stat st = statOf(file);
        EXPECT_EQ(st.st_uid, c.owner);
        EXPECT_EQ(st.st_gid, kStaff);
        EXPECT_EQ(st.st_mode & 07777, 0666u);
        EXPECT_EQ(filesIn(open), QStringList{QStringLiteral("AnalysisData.xml")});
    }
}

} // namespace
