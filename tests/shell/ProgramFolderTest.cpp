#include "data/AtomicFile.h"
#include "data/ErrorText.h"
#include "fixtures/ReadOnlyFolder.h"
#include "shell/ProgramFolder.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace limentor;
using limentor::test::ReadOnlyFolder;
using limentor::test::TempFolder;

namespace {

QString native(const QString& path) { return QDir::toNativeSeparators(QDir::cleanPath(path)); }

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Every byte value, and more than one read chunk.
QByteArray binaryBytes()
{
    QByteArray bytes;
    for (int i = 0; i < 300000; ++i)
        bytes.append(char((i * 7 + i / 256) & 0xff));
    return bytes;
}

// An installed program folder like the package's: the executable, config.ini
// and Files/; also a teacher file, which belongs to the folder's own user and
// is not a sample file.
void fillInstalled(ReadOnlyFolder& installed)
{
    installed.write("limentor", "\x7f" "ELF executable");
    installed.write("config.ini", "[place]\r\nschool=15\r\n");
    installed.write("Files/DefaultSettings.xml", "<settings version=\"1\"/>");
    installed.write("Files/lists.txt", "[discipline]\r\nМатематика\r\n");
    installed.write("Files/AnalysisData.xml", "<analysis><teachers max_id=\"0\"/></analysis>");
    installed.write("Files/logo.png", binaryBytes());
    installed.write(QStringLiteral("Files/шаблон плана.docx"), "PK template");
    installed.write("Files/results/1.xml", "<teacher/>");
    installed.write(QStringLiteral("Иванов И.И..xml"), "<teacher/>");
}

const QStringList SampleFiles = {
    "config.ini",        "Files/AnalysisData.xml", "Files/DefaultSettings.xml", "Files/lists.txt",
    "Files/logo.png",    "Files/results/1.xml",    QStringLiteral("Files/шаблон плана.docx"),
};

QStringList hiddenLeftovers(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileName().startsWith(QLatin1Char('.')))
            found.append(path);
    }
    return found;
}

} // namespace

TEST(ProgramFolderChoice, FollowsWhetherTheExecutableFolderIsWritable)
{
    TempFolder home;
    const QString user = home.file("share/Limentor");

    // An unpacked or staged program keeps its data beside the executable.
    TempFolder staged;
    ProgramFolderChoice choice = chooseProgramFolder(staged.path(), user);
    EXPECT_EQ(choice.folder, native(staged.path()));
    EXPECT_FALSE(choice.perUser);
    QString help = commandLineHelp(choice);
    EXPECT_TRUE(help.contains(QStringLiteral("Папка программы: ") + native(staged.path()) + "\n")) << help.toStdString();
    EXPECT_TRUE(help.contains(QStringLiteral("доступна для записи, поэтому данные хранятся\n  рядом с программой")));

    // An installed one, in a folder the user cannot write, works in the user's folder.
    ReadOnlyFolder installed;
    LIMENTOR_REQUIRE(installed.problem().isEmpty(), installed.problem().toStdString());
    ASSERT_TRUE(installed.lock());
    choice = chooseProgramFolder(installed.path(), user);
    EXPECT_EQ(choice.folder, native(user));
    EXPECT_EQ(choice.executableFolder, native(installed.path()));
    EXPECT_TRUE(choice.perUser);
    help = commandLineHelp(choice);
    EXPECT_TRUE(help.contains(QStringLiteral("Папка программы: ") + native(user) + "\n")) << help.toStdString();
    EXPECT_TRUE(help.contains(QStringLiteral("Папка исполняемого файла %1 недоступна для записи").arg(native(installed.path()))))
        << help.toStdString();

    // Without a user folder the installed files are all there is: said, not hidden.
    QStringList errors;
    choice = prepareProgramFolder(installed.path(), QString(), &errors);
    EXPECT_EQ(choice.folder, native(installed.path()));
    EXPECT_FALSE(choice.perUser);
    EXPECT_EQ(errors.size(), 1);
    EXPECT_TRUE(commandLineHelp(choice).contains(QStringLiteral("данные можно только читать")));
}

// A folder whose name is not UTF-8 (Russian names unpacked as CP866 bytes):
// the toolkit's file names cannot reach it, so it is refused, and shown with
// its odd bytes escaped; a Russian name in UTF-8 is kept.
TEST(ProgramFolderName, ANameThatIsNotUtf8IsRefusedAndShownEscaped)
{
    test::Cp866Folder odd;
    odd.write("config.ini", "[place]\r\nschool=15\r\n");
    ASSERT_FALSE(QFileInfo::exists(QFile::decodeName(odd.name()) + QStringLiteral("/config.ini")))
        << "decoded, the name is another folder's";
    EXPECT_EQ(folderFromSystemName(odd.name()), QString());
    EXPECT_EQ(folderFromSystemName(QByteArray()), QString());
    TempFolder russian;
    const QString utf8 = russian.file(QStringLiteral("Программа"));
    ASSERT_TRUE(QDir().mkpath(utf8));
    EXPECT_EQ(folderFromSystemName(QFile::encodeName(utf8)), utf8);

    const QString parent = odd.parent();
    const struct {
        QByteArray name;
        QString shown;
    } cases[] = {
        {odd.name(), parent + QStringLiteral("/\\x8F\\xE0\\xAE\\xA3\\xE0\\xA0\\xAC\\xAC\\xA0")},
        // Only the name that is not UTF-8 is shown in bytes.
        {QByteArray("/home/u/Загрузки/\xaf\xe0\xae\xa3\xe0\xa0\xac\xac\xa0 1.0/bin"),
         QStringLiteral("/home/u/Загрузки/\\xAF\\xE0\\xAE\\xA3\\xE0\\xA0\\xAC\\xAC\\xA0 1.0/bin")},
        // Overlong forms and control characters are bytes, not letters or line breaks.
        {QByteArray("/opt/a\xc0\xaf" "b"), QStringLiteral("/opt/a\\xC0\\xAFb")},
        {QByteArray("/opt/line\nbreak"), QStringLiteral("/opt/line\\x0Abreak")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(escapedSystemName(c.name), c.shown) << c.name.toHex().constData();

    const QStringList lines = unusableProgramFolderText(odd.name()).split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[1], cases[0].shown);
    const QString help = commandLineHelp(odd.name());
    EXPECT_TRUE(help.contains(QStringLiteral("Папка программы: не определена\n  Имя папки исполняемого файла нельзя прочитать:\n  ")
                              + cases[0].shown + u'\n'))
        << help.toStdString();
}

// A program whose folder is unknown (an empty name) never takes the current
// folder for it: whatever config.ini and Files lie there stay where they are.
TEST(ProgramFolderChoice, AnUnknownExecutableFolderIsNotTheCurrentFolder)
{
    TempFolder current, home;
    current.write("config.ini", "[place]\r\nschool=99\r\n");
    current.write("Files/lists.txt", "[discipline]\r\nчужой список\r\n");
    const QString user = home.file("share/Limentor");
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(current.path()));

    QStringList errors;
    const ProgramFolderChoice choice = prepareProgramFolder(QString(), user, &errors);
    const QStringList filled = fillProgramFolder(QString(), user);
    const QStringList samples = sampleFiles(QString());
    QDir::setCurrent(before);

    EXPECT_EQ(choice.folder, QString());
    EXPECT_FALSE(choice.perUser);
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(filled.size(), 1);
    EXPECT_EQ(samples, QStringList());
    EXPECT_FALSE(QFileInfo::exists(user)) << "nothing is copied or made";
    EXPECT_TRUE(commandLineHelp(choice).contains(QStringLiteral("Папка программы: не определена\n")));
}

TEST(ProgramFolderFill, FirstStartCopiesTheSampleFilesIntoANewFolder)
{
    ReadOnlyFolder installed;
    LIMENTOR_REQUIRE(installed.problem().isEmpty(), installed.problem().toStdString());
    fillInstalled(installed);
    ASSERT_TRUE(installed.lock());
    TempFolder home;
    const QString user = home.file("deep/share/Limentor");

    QStringList errors{"not set"};
    const ProgramFolderChoice choice = prepareProgramFolder(installed.path(), user, &errors);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    ASSERT_EQ(choice.folder, native(user));

    EXPECT_EQ(sampleFiles(user), SampleFiles);
    for (const QString& relative : SampleFiles)
        EXPECT_EQ(readFile(QDir(user).filePath(relative)), readFile(installed.file(relative))) << relative.toStdString();
    // Copies belong to the user, who edits them.
    EXPECT_TRUE(QFileInfo(QDir(user).filePath("Files/lists.txt")).isWritable());
    // Neither the executable nor another user's teacher files come along, nor
    // any temporary file of the copying.
    EXPECT_FALSE(QFileInfo::exists(QDir(user).filePath("limentor")));
    EXPECT_FALSE(QFileInfo::exists(QDir(user).filePath(QStringLiteral("Иванов И.И..xml"))));
    EXPECT_EQ(hiddenLeftovers(user), QStringList());
}

TEST(ProgramFolderFill, NeverReplacesTheUsersFilesAndAddsNewOnes)
{
    ReadOnlyFolder installed;
    LIMENTOR_REQUIRE(installed.problem().isEmpty(), installed.problem().toStdString());
    fillInstalled(installed);
    // An upgrade brought a file the user's folder does not have yet.
    installed.write("Files/instr_5.rtf", "{\\rtf1 new}");
    ASSERT_TRUE(installed.lock());

    TempFolder user;
    const QByteArray edited[][2] = {
        {"config.ini", "[place]\r\nschool=42\r\n"},
        {"Files/lists.txt", "[discipline]\r\nФизика\r\n"},
        {"Files/AnalysisData.xml", "<analysis><teachers max_id=\"3\"/></analysis>"},
        {"Files/results/1.xml", "<teacher name=\"registered\"/>"},
    };
    for (const auto& file : edited)
        user.write(QString::fromUtf8(file[0]), file[1]);

    for (int start = 0; start < 2; ++start) {
        QStringList errors;
        prepareProgramFolder(installed.path(), user.path(), &errors);
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        for (const auto& file : edited)
            EXPECT_EQ(user.read(QString::fromUtf8(file[0])), file[1]) << file[0].constData();
        EXPECT_EQ(user.read("Files/instr_5.rtf"), QByteArray("{\\rtf1 new}"));
        EXPECT_EQ(user.read("Files/DefaultSettings.xml"), readFile(installed.file("Files/DefaultSettings.xml")));
    }
}

TEST(ProgramFolderFill, FailuresNameTheFileAndTheRestIsStillCopied)
{
    ReadOnlyFolder installed;
    LIMENTOR_REQUIRE(installed.problem().isEmpty(), installed.problem().toStdString());
    fillInstalled(installed);
    ASSERT_TRUE(installed.lock());

    // Files cannot be made: a plain file stands where the folder should be.
    TempFolder blocked;
    blocked.write("Files", "not a folder");
    QStringList errors;
    prepareProgramFolder(installed.path(), blocked.path(), &errors);
    EXPECT_EQ(errors.size(), SampleFiles.size() - 1) << errors.join('\n').toStdString();
    for (const QString& error : errors)
        EXPECT_TRUE(error.startsWith(QDir::toNativeSeparators("Files/"))) << error.toStdString();
    EXPECT_EQ(blocked.read("config.ini"), readFile(installed.file("config.ini")));
    EXPECT_EQ(blocked.read("Files"), QByteArray("not a folder"));
    const QString text = programFolderFailureText(blocked.path(), errors);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Не удалось подготовить папку программы ") + native(blocked.path())
                                + QStringLiteral(":\r\n")))
        << text.toStdString();

    // The folder itself cannot be made.
    TempFolder home;
    home.write("share", "not a folder");
    prepareProgramFolder(installed.path(), home.file("share/Limentor"), &errors);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.at(0).contains(native(home.file("share/Limentor")))) << errors.at(0).toStdString();
}

// Two copies of the program started at the same moment by the same user fill
// the same folder: neither reports a failure, and every file is whole.
TEST(ProgramFolderFill, TwoCopiesStartingTogetherBothSucceed)
{
    ReadOnlyFolder installed;
    LIMENTOR_REQUIRE(installed.problem().isEmpty(), installed.problem().toStdString());
    const QByteArray big = binaryBytes();
    for (int i = 0; i < 200; ++i)
        installed.write(QStringLiteral("Files/f%1.bin").arg(i, 3, 10, QLatin1Char('0')), big.left(1000 + i * 997));
    ASSERT_TRUE(installed.lock());
    TempFolder user;

    for (int round = 0; round < 3; ++round) {
        QDir(user.file("Files")).removeRecursively();
        QStringList first, second;
        std::thread other([&] { first = fillProgramFolder(installed.path(), user.path()); });
        second = fillProgramFolder(installed.path(), user.path());
        other.join();
        EXPECT_TRUE(first.isEmpty()) << first.join('\n').toStdString();
        EXPECT_TRUE(second.isEmpty()) << second.join('\n').toStdString();
        for (int i = 0; i < 200; ++i)
            ASSERT_EQ(user.read(QStringLiteral("Files/f%1.bin").arg(i, 3, 10, QLatin1Char('0'))), big.left(1000 + i * 997));
        EXPECT_EQ(hiddenLeftovers(user.path()), QStringList());
    }
}

// Permission bits, as the system keeps them.
unsigned modeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0xFFFFu;
}

// The umask of an ordinary desktop session for one test.
class UsualUmask {
public:
    UsualUmask() : m_old(::umask(022)) {}
    ~UsualUmask() { ::umask(m_old); }

private:
    mode_t m_old;
};

// Teacher files hold names, telephone numbers and e-mail addresses: the
// user's folder and everything copied into it are the user's alone, whatever
// the umask and the installed files' own bits.
TEST(ProgramFolderFill, TheUsersFolderAndItsCopiesAreTheUsersAlone)
{
    ReadOnlyFolder installed;
    LIMENTOR_REQUIRE(installed.problem().isEmpty(), installed.problem().toStdString());
    fillInstalled(installed);
    ASSERT_TRUE(installed.lock());
    const UsualUmask umask;

    TempFolder home;
    ASSERT_EQ(::chmod(QFile::encodeName(home.path()).constData(), 0755), 0);
    // A folder new at this start, and one made by an earlier start with the umask's bits.
    const QString fresh = home.file("share/Limentor");
    const QString earlier = home.file("earlier/Limentor");
    ASSERT_TRUE(QDir().mkpath(earlier));
    ASSERT_EQ(::chmod(QFile::encodeName(earlier).constData(), 0755), 0);
    for (const QString& user : {fresh, earlier}) {
        SCOPED_TRACE(user.toStdString());
        QStringList errors;
        prepareProgramFolder(installed.path(), user, &errors);
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        EXPECT_EQ(modeOf(user), 0700u);
        for (const QString& relative : SampleFiles)
            EXPECT_EQ(modeOf(QDir(user).filePath(relative)), 0600u) << relative.toStdString();
        EXPECT_EQ(modeOf(QDir(user).filePath("Files")), 0700u);
    }
}

// Each copy is synced to the disk before it takes its name, and the folder
// after; a copy that the disk leaves short while reporting success is
// refused, named in Russian, and leaves nothing behind.
TEST(ProgramFolderFill, EveryCopyIsSyncedAndCheckedLikeEverySave)
{
    ReadOnlyFolder installed;
    LIMENTOR_REQUIRE(installed.problem().isEmpty(), installed.problem().toStdString());
    fillInstalled(installed);
    ASSERT_TRUE(installed.lock());
    TempFolder user;
    const QString lists = QFileInfo(user.file("Files/lists.txt")).absoluteFilePath();
    const QString files = QFileInfo(user.file("Files")).absoluteFilePath();

    QStringList steps;
    setWriteStepHookForTests([&](WriteStep step, const QString& path) {
        const QFileInfo info(path);
        const QString name = info.fileName().startsWith(u'.') ? QStringLiteral("temporary") : info.fileName();
        if (info.absolutePath() == files || info.absoluteFilePath() == files)
            steps.append(QString::number(int(step)) + u' ' + name);
        // The disk drops the end of the lists while the write reports success.
        if (step == WriteStep::Write && info.absolutePath() == files && name == QLatin1String("temporary")
            && info.size() == readFile(installed.file("Files/lists.txt")).size())
            ::truncate(QFile::encodeName(path).constData(), 3);
        return 0;
    });
    QStringList errors;
    prepareProgramFolder(installed.path(), user.path(), &errors);
    setWriteStepHookForTests({});

    const qint64 size = readFile(installed.file("Files/lists.txt")).size();
    EXPECT_EQ(errors, QStringList{QStringLiteral("Files/lists.txt: Файл записан не полностью: на диске 3 байт из %1").arg(size)});
    EXPECT_FALSE(QFileInfo::exists(lists));
    EXPECT_EQ(hiddenLeftovers(user.path()), QStringList());
    EXPECT_EQ(user.read("Files/logo.png"), binaryBytes());
    // The logo: written, synced, renamed, the folder synced.
    const QString write = QString::number(int(WriteStep::Write)), sync = QString::number(int(WriteStep::FileSync)),
                  rename = QString::number(int(WriteStep::Rename)),
                  folderSync = QString::number(int(WriteStep::FolderSync));
    const qsizetype logo = steps.indexOf(rename + QStringLiteral(" logo.png"));
    ASSERT_GE(logo, 2) << steps.join(", ").toStdString();
    EXPECT_EQ(steps.mid(logo - 2, 4), (QStringList{write + QStringLiteral(" temporary"), sync + QStringLiteral(" temporary"),
                                                   rename + QStringLiteral(" logo.png"), folderSync + QStringLiteral(" Files")}));
}

// An ordinary user, for whom an installed sample file cannot be read: the
// failure is reported in Russian, not passed over, and the rest is copied.
TEST(ProgramFolderFill, ASampleFileThatCannotBeReadIsReported)
{
    LIMENTOR_REQUIRE(::geteuid() == 0, "the test runs the filling as another user, which needs root");
    static constexpr uid_t kUser = 61235;
    TempFolder installed, home;
    ASSERT_EQ(::chmod(QFile::encodeName(installed.path()).constData(), 0755), 0);
    ASSERT_EQ(::chown(QFile::encodeName(home.path()).constData(), kUser, kUser), 0);
    installed.write("config.ini", "[place]\r\nschool=15\r\n");
    installed.write("Files/DefaultSettings.xml", "<settings/>");
    installed.write("Files/lists.txt", "[discipline]\r\nМатематика\r\n");
    for (const char* f : {"config.ini", "Files/DefaultSettings.xml"})
        ASSERT_EQ(::chmod(QFile::encodeName(installed.file(f)).constData(), 0644), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(installed.file("Files/lists.txt")).constData(), 0600), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(installed.file("Files")).constData(), 0755), 0);
    const QString helper = installed.file("program_folder_helper");
    ASSERT_TRUE(QFile::copy(QStringLiteral(LIMENTOR_FILL_HELPER), helper));
    ASSERT_EQ(::chmod(QFile::encodeName(helper).constData(), 0755), 0);

    QProcess fill;
    fill.setChildProcessModifier([] {
        ::umask(022);
        if (::setgroups(0, nullptr) != 0 || ::setgid(kUser) != 0 || ::setuid(kUser) != 0)
            ::_exit(97);
    });
    const QString user = home.file("share/Limentor");
    fill.start(helper, {installed.path(), user});
    ASSERT_TRUE(fill.waitForFinished(60000));
    ASSERT_EQ(fill.exitCode(), 0) << fill.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(fill.readAllStandardOutput()),
              QStringLiteral("Files/lists.txt: ") + describeSystemError(EACCES));
    EXPECT_EQ(readFile(QDir(user).filePath("config.ini")), QByteArray("[place]\r\nschool=15\r\n"));
    EXPECT_EQ(readFile(QDir(user).filePath("Files/DefaultSettings.xml")), QByteArray("<settings/>"));
    EXPECT_FALSE(QFileInfo::exists(QDir(user).filePath("Files/lists.txt")));
    EXPECT_EQ(modeOf(user), 0700u);
    EXPECT_EQ(modeOf(QDir(user).filePath("config.ini")), 0600u);
}

TEST(CommandLine, HelpIsAskedOnlyByItsOptions)
{
    const struct {
        QStringList arguments;
        bool help;
    } cases[] = {
        {{}, false},
        {{"--help"}, true},
        {{"-h"}, true},
        {{"-?"}, true},
        {{"-platform", "offscreen", "--help"}, true},
        {{"-platform", "offscreen"}, false},
        {{"--helpful"}, false},
        {{"--", "--help"}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(asksForHelp(c.arguments), c.help) << c.arguments.join(' ').toStdString();
}
