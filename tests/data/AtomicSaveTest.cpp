// Saves that the disk cuts short, that fail at any step, or that land in a
// folder where files may be changed but not created: the old bytes stay, the
// user is told the system's reason in Russian, and the next save works.
#include "data/AtomicFile.h"
#include "data/DataError.h"
#include "data/ErrorText.h"
#include "data/TeacherFile.h"
#include "data/TeacherRegister.h"
#include "data/Xml.h"

#include "QtPrinters.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace limentor;

namespace {

QByteArray fixture(const char* name) { return test::readTestData(QStringLiteral("data-fixtures/") + QString::fromLatin1(name)); }

bool onCi() { return qEnvironmentVariableIsSet("CI"); }

// Files in a folder, hidden ones (a temporary file left behind) included.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// What the helper process reported.
struct HelperResult {
    bool ran = false;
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
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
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
    file.setPersonalValue("lastname", QString(300, u'Щ'));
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
        EXPECT_EQ(TeacherFile::load(path).personalValue("telephone"), QString(chars, u'Ж'));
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
        file.setPersonalValue("telephone", QString(700, u'Ж'));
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
        file.setPersonalValue("telephone", QString(4000, u'Ж'));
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
    file.setPersonalValue("telephone", QString(4000, u'Ж'));
    EXPECT_EQ(file.save(path), QString());
    EXPECT_EQ(TeacherFile::load(path).personalValue("telephone"), QString(4000, u'Ж'));
}

// ---------------------------------------------------------------- change but not create

// A folder where files may be changed but not created: the save helper runs
// as an unprivileged user, for whom the folder (root's) is read-only while the
// file in it is writable. Root itself is not stopped by permission bits.
class ChangeButNotCreate : public ::testing::Test {
protected:
    static constexpr uid_t kNobody = 65534;

    void SetUp() override
    {
        if (::geteuid() != 0) {
            if (onCi())
                FAIL() << "the test takes another user id, which needs root";
            GTEST_SKIP() << "not root: cannot run the save as another user";
        }
        ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);
        locked = folder.file(QStringLiteral("shared"));
        ASSERT_TRUE(QDir().mkpath(locked));
        ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0755), 0);
        target = QDir(locked).filePath(QStringLiteral("Петрова_А_С.xml"));
        folder.write(QStringLiteral("shared/Петрова_А_С.xml"), fixture("teacher-interviews.xml"));
        old = folder.read(QStringLiteral("shared/Петрова_А_С.xml"));
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0666), 0);
        // The other user may not reach the build tree (a checkout in a private
        // folder): it runs a copy of the helper from this folder.
        helper = folder.file(QStringLiteral("save_helper"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(LIMENTOR_SAVE_HELPER), helper));
        ASSERT_EQ(::chmod(QFile::encodeName(helper).constData(), 0755), 0);
    }

    static void becomeNobody()
    {
        // In the child, before the helper starts.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(97);
    }

    HelperResult save(QStringList args) { return runHelper(args, becomeNobody, helper); }

    test::TempFolder folder;
    QString locked;
    QString target;
    QString helper;
    QByteArray old;
};

TEST_F(ChangeButNotCreate, TheFileIsWrittenInPlace)
{
    for (const int chars : {5, 20000}) {
        SCOPED_TRACE(chars);
        const HelperResult r = save({QStringLiteral("teacher"), target, QString::number(chars)});
        ASSERT_TRUE(r.ran) << r.diagnostics.toStdString();
        EXPECT_TRUE(r.ok) << r.message.toStdString();
        EXPECT_EQ(TeacherFile::load(target).personalValue("telephone"), QString(chars, u'Ж'));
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(u' ').toStdString());
        const HelperResult r = save(c.options + QStringList{QStringLiteral("teacher"), target, QStringLiteral("20000")});
        ASSERT_TRUE(r.ran) << r.diagnostics.toStdString();
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(folder.read(QStringLiteral("shared/Петрова_А_С.xml")), old);
    }
}

TEST_F(ChangeButNotCreate, AFileThatMayNotBeChangedOrMadeIsRefused)
{
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0644), 0);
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

} // namespace
