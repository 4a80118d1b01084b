// The teacher register: numbering, snapshots of teacher files, copies, and
// what is left on disk when a copy or a write fails.
#include "data/AtomicFile.h"
#include "data/DataError.h"
#include "data/TeacherFile.h"
#include "data/TeacherRegister.h"

#include "fixtures/QtPrinters.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

#include <gtest/gtest.h>

using namespace limentor;

namespace {

// Raw bytes of a test data file, so tests can compare copies byte for byte.
QByteArray fixture(const char* name) { return test::readTestData(QStringLiteral("xml/") + QString::fromLatin1(name)); }

// A temporary folder whose name is not ASCII, as program folders often are.
struct NamedFolder {
    // The temporary folder that holds the named subfolder.
    test::TempFolder temp;
    // A folder name with Cyrillic letters, a space and the sign №; the trailing slash lets it be
    // joined in front of relative paths.
    static QString prefix() { return QStringLiteral("Программа №1/"); }
    // chopped(1) drops the trailing slash, giving the folder itself.
    QString path() const { return temp.file(prefix().chopped(1)); }
    QString file(const QString& relative) const { return temp.file(prefix() + relative); }
    void write(const QString& relative, const QByteArray& bytes) const { temp.write(prefix() + relative, bytes); }
    QByteArray read(const QString& relative) const { return temp.read(prefix() + relative); }
    bool exists(const QString& relative) const { return temp.exists(prefix() + relative); }
};

// A program folder with a fresh register and a teacher file beside it.
struct ProgramFolder {
    NamedFolder folder;
    // Declared after folder, so folder is already built when reg reads folder.path(). The register
    // is created before the constructor body writes any files, so its construction does not need
    // the files to exist.
    TeacherRegister reg{folder.path()};

    // Every case starts from the register fixture in Files/AnalysisData.xml and a teacher file in
    // the program folder itself.
    ProgramFolder()
    {
        folder.write(QStringLiteral("Files/AnalysisData.xml"), fixture("register.xml"));
        folder.write(QStringLiteral("Смирнова А.П..xml"), fixture("teacher-interviews.xml"));
    }
    QString teacher() const { return folder.file(QStringLiteral("Смирнова А.П..xml")); }
    QByteArray registerBytes() const { return folder.read(QStringLiteral("Files/AnalysisData.xml")); }
    // Loads the register from the path the register object reports, not from a path built here.
    xml::Document registerDoc() const { return xml::Document::load(reg.path()); }
    QString registerMaxId() const { return registerDoc().root().child("teachers").attr("max_id"); }
    // Uses e.id(), which throws DataError for an id that is not an integer, so this helper only
    // suits registers whose ids are numbers.
    QList<int> ids() const
    {
        QList<int> list;
        for (const RegisterEntry& e : reg.entries())
            list.append(e.id());
        return list;
    }
    // A teacher file with other personal data and a single finished interview.
    QString otherTeacher()
    {
        TeacherFile file = TeacherFile::fromDocument(xml::Document::parse(fixture("teacher.xml"), QStringLiteral("t")));
        file.setPersonalValue(Personal::Lastname, QStringLiteral("Орлов"));
        // An empty first name, so the entry fields must carry empty values too.
        file.setPersonalValue(Personal::Firstname, QString());
        file.setPersonalValue(Personal::NumberSchool, QStringLiteral("7"));
        file.appendInterview(QStringLiteral("02.02.2024"));
        file.lastInterview().setAttr("end_is", QStringLiteral("1"));
        const QString path = folder.file(QStringLiteral("Орлов.xml"));
        // EXPECT, not ASSERT, because GoogleTest's fatal assertions can only be used in functions
        // that return void.
        EXPECT_EQ(file.save(path), QString());
        return path;
    }
};

// Runs the action and fails unless it throws DataError of the given kind. The message is checked
// only when one is given, so an empty expected message means the message is not checked. Any other
// exception escapes to GoogleTest.
void expectDataError(DataError::Kind kind, const std::function<void()>& action, const QString& message = {})
{
    try {
        action();
        ADD_FAILURE() << "no DataError";
    } catch (const DataError& e) {
        // Prints the error's message when the kind does not match.
        EXPECT_EQ(e.kind(), kind) << e.message().toStdString();
        if (!message.isEmpty()) {
            EXPECT_EQ(e.message(), message);
        }
    }
}

} // namespace

// The first add creates Files/results, numbers the entry 1, copies the teacher file there
// unchanged and raises max_id to 1, without changing the teacher file itself.
TEST(TeacherRegister, FirstAddNumbersOneAndCopiesTheFileByteForByte)
{
    ProgramFolder p;
    EXPECT_FALSE(p.folder.exists(QStringLiteral("Files/results")));
    // The add reads the teacher file's personal data into the entry and copies the file.
    const RegisterAddOutcome out = p.reg.add(p.teacher());
    ASSERT_TRUE(out.added()) << out.warning.toStdString();
    EXPECT_EQ(out.warning, QString());
    EXPECT_EQ(out.entry.idText, QStringLiteral("1"));
    // copyPath(1) is the file 1.xml inside Files/results.
    EXPECT_EQ(p.reg.copyPath(1), p.folder.file(QStringLiteral("Files/results/1.xml")));
    EXPECT_EQ(p.folder.read(QStringLiteral("Files/results/1.xml")), fixture("teacher-interviews.xml"));
    EXPECT_EQ(p.folder.read(QStringLiteral("Смирнова А.П..xml")), fixture("teacher-interviews.xml")) << "the teacher file is never changed";
    EXPECT_EQ(p.registerMaxId(), QStringLiteral("1"));

    const QList<RegisterEntry> entries = p.reg.entries();
    ASSERT_EQ(entries.size(), 1);
    const RegisterEntry& e = entries.first();
    EXPECT_EQ(e.id(), 1);
    EXPECT_EQ(e.lastname, QStringLiteral("Смирнова"));
    EXPECT_EQ(e.firstname, QStringLiteral("Анна"));
    EXPECT_EQ(e.fathername, QStringLiteral("Павловна"));
    EXPECT_EQ(e.discipline, QStringLiteral("Математика"));
    EXPECT_EQ(e.numberSchool, QStringLiteral("12"));
    // copyPath taking an entry gives the same path as taking its number.
    EXPECT_EQ(p.reg.copyPath(e), p.reg.copyPath(1));

    // The children of the entry, in their fixed order.
    const xml::Document doc = p.registerDoc();
    // childAt counts from 1, so this is the first teacher entry.
    const xml::Node teacher = doc.root().child("teachers").childAt(1);
    QStringList names;
    for (const xml::Node& c : teacher.children())
        names.append(c.name());
    // The entry's children are written in a fixed order, whatever the order in the teacher file.
    EXPECT_EQ(names.join(u','), QStringLiteral("lastname,firstname,fathername,discipline,number_school,results"));
}

// An entry takes max_id from the teacher file and lists only its finished interviews, each with
// its date.
TEST(TeacherRegister, EntryListsTheFinishedInterviewsWithTheirDates)
{
    ProgramFolder p;
    ASSERT_TRUE(p.reg.add(p.teacher()).added());
    const RegisterEntry e = p.reg.entries().first();
    EXPECT_EQ(e.maxIdText, QStringLiteral("3"));
    EXPECT_EQ(e.latestInterview(), 3);
    // The fixture's interview 2 is left out because it is not finished and still to be uploaded.
    EXPECT_EQ(e.resultDates, (QList<RegisterResultDate>{{QStringLiteral("1"), QStringLiteral("15.01.2024")},
                                                         {QStringLiteral("3"), QStringLiteral("05.03.2024")}}));
    EXPECT_EQ(e.interviewIds(), (QList<int>{1, 3}));
}

TEST(TeacherRegister, OnlyInterviewsWithUploadZeroAndEndOneAreListed)
{
    ProgramFolder p;
    // Attributes compared as numbers; an absent one matches neither value.
    p.folder.write(QStringLiteral("t.xml"),
                   "<s><personal_info/><results max_id=\"9\">"
                   "<result id=\"1\" date=\"a\" upload_is=\"0\" end_is=\"1\"/>"
                   "<result id=\"2\" date=\"b\" upload_is=\"1\" end_is=\"1\"/>"
                   "<result id=\"3\" date=\"c\" end_is=\"1\"/>"
                   "<result id=\"4\" date=\"d\" upload_is=\"0\"/>"
                   "<result id=\"5\" date=\"e\" upload_is=\"0\" end_is=\"0\"/>"
                   "<result id=\"6\" date=\"f\" upload_is=\"00\" end_is=\"01\"/>"
                   "<result id=\"7\" date=\"g\" upload_is=\"0\" end_is=\"1 \"/>"
                   "<result id=\"8\" upload_is=\"0\" end_is=\"1\"/>"
                   "</results></s>");
    // Traced: 1 is listed. 2 (upload_is 1), 3 (no upload_is), 4 (no end_is) and 5 (end_is 0) are
    // not. 6 is listed, as "00" and "01" read as 0 and 1. 7 is not, as "1 " with a trailing blank
    // does not match. 8 is listed with an empty date.
    const RegisterAddOutcome out = p.reg.add(p.folder.file(QStringLiteral("t.xml")));
    ASSERT_TRUE(out.added());
    const RegisterEntry e = p.reg.entries().first();
    // maxIdText is copied as the teacher file's text, 9, though only eight results exist.
    EXPECT_EQ(e.maxIdText, QStringLiteral("9"));
    EXPECT_EQ(e.resultDates, (QList<RegisterResultDate>{{QStringLiteral("1"), QStringLiteral("a")},
                                                         {QStringLiteral("6"), QStringLiteral("f")},
                                                         {QStringLiteral("8"), QString()}}));
    // Missing personal data reads empty.
    EXPECT_EQ(e.lastname, QString());
    // A teacher file with an empty personal_info gives empty names and an empty school number.
    EXPECT_EQ(e.numberSchool, QString());
}

// Removing an entry never lowers max_id, so a number once given out is not given again, even after
// its entry and copy are gone.
TEST(TeacherRegister, IdsAreNeverGivenOutTwice)
{
    ProgramFolder p;
    for (int k = 1; k <= 3; ++k)
        ASSERT_EQ(p.reg.add(p.teacher()).entry.idText, decimal(k));
    EXPECT_EQ(p.ids(), (QList<int>{1, 2, 3}));

    // Removing an entry also deletes its copy.
    const RegisterRemoveOutcome removed = p.reg.remove(3);
    EXPECT_TRUE(removed.removed);
    EXPECT_EQ(removed.warning, QString());
    EXPECT_FALSE(p.folder.exists(QStringLiteral("Files/results/3.xml")));
    // max_id stays at 3 after 3 is removed.
    EXPECT_EQ(p.registerMaxId(), QStringLiteral("3"));

    // The next add takes 4, not the freed 3.
    EXPECT_EQ(p.reg.add(p.teacher()).entry.idText, QStringLiteral("4"));
    EXPECT_EQ(p.ids(), (QList<int>{1, 2, 4}));
    EXPECT_TRUE(p.folder.exists(QStringLiteral("Files/results/4.xml")));

    // Deleting from the middle keeps the order of the others.
    EXPECT_TRUE(p.reg.remove(1).removed);
    // Removing 1 from the middle keeps the remaining entries in their order.
    EXPECT_EQ(p.ids(), (QList<int>{2, 4}));
    EXPECT_FALSE(p.folder.exists(QStringLiteral("Files/results/1.xml")));
    EXPECT_TRUE(p.folder.exists(QStringLiteral("Files/results/2.xml")));
    // The next number after 4 is 5, even though 1 and 3 are free.
    EXPECT_EQ(p.reg.add(p.teacher()).entry.idText, QStringLiteral("5"));
}

// Adding the same file twice is not refused: two entries with two numbers, each with its own
// byte-identical copy.
TEST(TeacherRegister, SameFileTwiceGivesTwoEntriesAndTwoCopies)
{
    ProgramFolder p;
    const QString other = p.otherTeacher();
    EXPECT_TRUE(p.reg.add(other).added());
    EXPECT_TRUE(p.reg.add(other).added());
    const QList<RegisterEntry> entries = p.reg.entries();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries.at(0).idText, QStringLiteral("1"));
    EXPECT_EQ(entries.at(1).idText, QStringLiteral("2"));
    for (const RegisterEntry& e : entries) {
        EXPECT_EQ(e.lastname, QStringLiteral("Орлов"));
        EXPECT_EQ(e.firstname, QString());
        EXPECT_EQ(e.numberSchool, QStringLiteral("7"));
        // maxIdText is "1": the other teacher has its single appended interview.
        EXPECT_EQ(e.maxIdText, QStringLiteral("1"));
        EXPECT_EQ(e.interviewIds(), QList<int>{1});
    }
    const QByteArray original = p.folder.read(QStringLiteral("Орлов.xml"));
    EXPECT_EQ(p.folder.read(QStringLiteral("Files/results/1.xml")), original);
    EXPECT_EQ(p.folder.read(QStringLiteral("Files/results/2.xml")), original);
}

// The layout the register is written in depends on how it looked before. Indented text stays
// indented, a self-closed teachers element is opened and indented, and text with no line breaks
// stays on one line.
TEST(TeacherRegister, EntriesAreIndentedAndRemovedWithoutTrace)
{
    const QByteArray indentedTwo = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<analysis>\n  <teachers max_id=\"2\">\n"
                                   "    <teacher id=\"1\">E1</teacher>\n    <teacher id=\"2\">E2</teacher>\n  </teachers>\n</analysis>\n";
    struct Case {
        const char* name;
        QByteArray fresh;
        QByteArray afterTwo; // E1, E2 stand for the entries' content
    };
    const Case cases[] = {
        {"open and close tags", fixture("register.xml"), indentedTwo},
        {"empty element", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<analysis>\n  <teachers max_id=\"0\"/>\n</analysis>\n",
         indentedTwo},
        {"no line breaks", "<analysis><teachers max_id=\"0\"></teachers></analysis>",
         "<analysis><teachers max_id=\"2\"><teacher id=\"1\">E1</teacher><teacher id=\"2\">E2</teacher></teachers></analysis>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFolder p;
        p.folder.write(QStringLiteral("Files/AnalysisData.xml"), c.fresh);
        ASSERT_TRUE(p.reg.add(p.teacher()).added());
        ASSERT_TRUE(p.reg.add(p.teacher()).added());
        // Both entries come from the same teacher, so they share the lastname used below to find
        // each entry's content.
        QByteArray withTwo = p.registerBytes();
        const xml::Document doc = p.registerDoc();
        // Each entry's content starts with its lastname element, so everything from there to the
        // closing teacher tag is replaced by a placeholder.
        const QByteArray content = "<lastname>" + doc.root().child("teachers").childAt(1).childText("lastname").toUtf8();
        QByteArray shown = withTwo;
        const qsizetype first = shown.indexOf(content);
        ASSERT_GE(first, 0);
        // Replaces the first entry's content with E1, so the next search finds the second entry.
        shown.replace(first, shown.indexOf("</teacher>", first) - first, "E1");
        const qsizetype second = shown.indexOf(content);
        ASSERT_GE(second, 0);
        shown.replace(second, shown.indexOf("</teacher>", second) - second, "E2");
        // With the contents replaced, the rest of the file must match the expected layout byte for
        // byte.
        EXPECT_EQ(shown, c.afterTwo);

        // A third entry added and removed again leaves only max_id changed.
        ASSERT_TRUE(p.reg.add(p.teacher()).added());
        // The third entry is removed again right after it is added.
        ASSERT_TRUE(p.reg.remove(3).removed);
        // The only difference left is max_id, which stays at 3 after the removal.
        withTwo.replace("max_id=\"2\"", "max_id=\"3\"");
        EXPECT_EQ(p.registerBytes(), withTwo);
    }
}

// The fixture teacher.xml has no finished interview, so the add is refused with a status: the
// register bytes stay the same and no results folder is made.
TEST(TeacherRegister, TeacherWithoutFinishedInterviewIsNotAdded)
{
    ProgramFolder p;
    p.folder.write(QStringLiteral("new.xml"), fixture("teacher.xml"));
    const QByteArray before = p.registerBytes();
    const RegisterAddOutcome out = p.reg.add(p.folder.file(QStringLiteral("new.xml")));
    EXPECT_EQ(out.status, RegisterAddOutcome::Status::NoFinishedInterview);
    EXPECT_FALSE(out.added());
    EXPECT_EQ(p.registerBytes(), before);
    EXPECT_FALSE(p.folder.exists(QStringLiteral("Files/results")));
}

TEST(TeacherRegister, RegisterWithoutUsableMaxIdStopsTheAdd)
{
    // Each of these has no integer max_id, or no teachers element at all, and the add throws
    // NotInteger.
    const char* registers[] = {
        "<analysis><teachers/></analysis>",
        "<analysis><teachers max_id=\"\"/></analysis>",
        "<analysis><teachers max_id=\"x1\"/></analysis>",
        "<analysis><teachers max_id=\"1.0\"/></analysis>",
        "<analysis/>",
    };
    for (const char* text : registers) {
        SCOPED_TRACE(text);
        ProgramFolder p;
        p.folder.write(QStringLiteral("Files/AnalysisData.xml"), text);
        expectDataError(DataError::Kind::NotInteger, [&] { p.reg.add(p.teacher()); });
        // The register is left byte for byte as it was.
        EXPECT_EQ(p.registerBytes(), QByteArray(text));
        // No results folder, so the add stops before any copy is made.
        EXPECT_FALSE(p.folder.exists(QStringLiteral("Files/results")));
    }
    // Integers that give no valid next id (a negative value, and the largest int with nothing
    // after it) throw Format instead. Again nothing is written and no folder is made.
    for (const char* text : {"<a><teachers max_id=\"-1\"/></a>", "<a><teachers max_id=\"2147483647\"/></a>"}) {
        SCOPED_TRACE(text);
        ProgramFolder p;
        p.folder.write(QStringLiteral("Files/AnalysisData.xml"), text);
        expectDataError(DataError::Kind::Format, [&] { p.reg.add(p.teacher()); });
        EXPECT_EQ(p.registerBytes(), QByteArray(text));
        EXPECT_FALSE(p.folder.exists(QStringLiteral("Files/results")));
    }
}

TEST(TeacherRegister, MissingOrBrokenFilesAreDataErrors)
{
    ProgramFolder p;
    const QString teacher = p.teacher();
    // Removes the register file, so every operation must report it missing.
    QFile::remove(p.reg.path());
    EXPECT_FALSE(p.reg.exists());
    const QString missing = QStringLiteral("Не удалось найти файл банка данных педагогов!");
    EXPECT_EQ(registerMissingText(), missing);
    // Reading, adding and removing all throw MissingFile with the same message that
    // registerMissingText gives.
    expectDataError(DataError::Kind::MissingFile, [&] { p.reg.entries(); }, missing);
    expectDataError(DataError::Kind::MissingFile, [&] { p.reg.add(teacher); }, missing);
    expectDataError(DataError::Kind::MissingFile, [&] { p.reg.remove(1); }, missing);
    EXPECT_FALSE(p.folder.exists(QStringLiteral("Files/results")));

    // A register cut off mid-element cannot be parsed and gives Malformed for reading and for
    // adding.
    p.folder.write(QStringLiteral("Files/AnalysisData.xml"), "<analysis><teachers max_id=\"0\">");
    expectDataError(DataError::Kind::Malformed, [&] { p.reg.entries(); });
    expectDataError(DataError::Kind::Malformed, [&] { p.reg.add(teacher); });

    p.folder.write(QStringLiteral("Files/AnalysisData.xml"), fixture("register.xml"));
    p.folder.write(QStringLiteral("broken.xml"), "<settings><results>");
    // A teacher file that cannot be parsed gives Malformed, and one that does not exist gives
    // MissingFile.
    expectDataError(DataError::Kind::Malformed, [&] { p.reg.add(p.folder.file(QStringLiteral("broken.xml"))); });
    expectDataError(DataError::Kind::MissingFile, [&] { p.reg.add(p.folder.file(QStringLiteral("gone.xml"))); });
    // After both failed adds the register is still the fixture, byte for byte.
    EXPECT_EQ(p.registerBytes(), fixture("register.xml"));
}

// A copy that cannot be made must not leave an entry without its copy: the
// register stays as it was and the failure comes back as a warning.
TEST(TeacherRegister, FailedCopyLeavesTheRegisterUntouched)
{
    // The warning prefix ends in CR LF, and the error text follows it.
    const QString prefix = QStringLiteral("Возникли ошибки при сохранении файла банка данных педагогов:\r\n");
    EXPECT_EQ(registerSaveWarningPrefix(), prefix);
    {
        ProgramFolder p;
        // A plain file in place of the results folder makes the copy fail.
        p.folder.write(QStringLiteral("Files/results"), "a plain file where the folder should be");
        const QByteArray before = p.registerBytes();
        const RegisterAddOutcome out = p.reg.add(p.teacher());
        EXPECT_EQ(out.status, RegisterAddOutcome::Status::CopyFailed);
        EXPECT_FALSE(out.added());
        EXPECT_TRUE(out.warning.startsWith(prefix));
        // The system's error text follows the prefix.
        EXPECT_GT(out.warning.size(), prefix.size()) << "the system's error text follows";
        EXPECT_EQ(p.registerBytes(), before);
        // The register is unchanged, with no entry left without a copy.
        EXPECT_TRUE(p.reg.entries().isEmpty());
    }
    {
        ProgramFolder p;
        const QByteArray before = p.registerBytes();
        // Injects the given error text for writes to the first copy's path only.
        setWriteFaultForTests(QStringLiteral("Нет места на диске"), p.reg.copyPath(1));
        const RegisterAddOutcome out = p.reg.add(p.teacher());
        setWriteFaultForTests(QString());
        EXPECT_EQ(out.status, RegisterAddOutcome::Status::CopyFailed);
        // The warning is the prefix followed by exactly the injected text.
        EXPECT_EQ(out.warning, prefix + QStringLiteral("Нет места на диске"));
        EXPECT_EQ(p.registerBytes(), before);
        // No partial copy is left where the write failed.
        EXPECT_FALSE(p.folder.exists(QStringLiteral("Files/results/1.xml")));
        // The next add works and still gets the first number.
        EXPECT_EQ(p.reg.add(p.teacher()).entry.idText, QStringLiteral("1"));
    }
}

// The copy is made, but writing the register fails. The add reports SaveFailed, the register keeps
// its old bytes and no copy is left behind.
TEST(TeacherRegister, FailedRegisterWriteOnAddKeepsTheOldRegister)
{
    ProgramFolder p;
    const QByteArray before = p.registerBytes();
    // Injects the error for the register's own path, so only the register write fails.
    setWriteFaultForTests(QStringLiteral("Отказано в доступе"), p.reg.path());
    const RegisterAddOutcome out = p.reg.add(p.teacher());
    setWriteFaultForTests(QString());
    EXPECT_EQ(out.status, RegisterAddOutcome::Status::SaveFailed);
    EXPECT_FALSE(out.added());
    EXPECT_EQ(out.warning, registerSaveWarningPrefix() + QStringLiteral("Отказано в доступе"));
    EXPECT_EQ(p.registerBytes(), before);
    // Nothing was written, and no copy is left: the next add takes the number.
    EXPECT_FALSE(p.folder.exists(QStringLiteral("Files/results/1.xml")));
    // A different teacher added next still gets number 1, and its copy takes the name 1.xml.
    const RegisterAddOutcome again = p.reg.add(p.otherTeacher());
    EXPECT_TRUE(again.added());
    EXPECT_EQ(again.entry.idText, QStringLiteral("1"));
    // 1.xml now holds the second teacher's file, so nothing of the failed add remains in it.
    EXPECT_EQ(p.folder.read(QStringLiteral("Files/results/1.xml")), p.folder.read(QStringLiteral("Орлов.xml")));
    EXPECT_EQ(p.registerMaxId(), QStringLiteral("1"));
}

// A register that is a link out of the folder is never written through, and
// an add refused so leaves no copy behind, however often it is tried.
TEST(TeacherRegister, ARefusedRegisterWriteLeavesNoCopy)
{
    ProgramFolder p;
    // A register placed outside the program folder.
    const QString outside = p.folder.temp.file(QStringLiteral("elsewhere/AnalysisData.xml"));
    p.folder.temp.write(QStringLiteral("elsewhere/AnalysisData.xml"), fixture("register.xml"));
    ASSERT_TRUE(QFile::remove(p.reg.path()));
    // Replaces the register with a link to that outside file.
    ASSERT_TRUE(QFile::link(outside, p.reg.path()));
    for (int attempt = 0; attempt < 3; ++attempt) {
        SCOPED_TRACE(attempt);
        const RegisterAddOutcome out = p.reg.add(p.teacher());
        EXPECT_EQ(out.status, RegisterAddOutcome::Status::SaveFailed);
        // Each try is refused the same way, with the link text after the warning prefix.
        EXPECT_EQ(out.warning, registerSaveWarningPrefix() + linkOutsideText(p.reg.path(), outside));
        // The results folder has no entries, hidden ones included; a missing folder also lists
        // none. So repeated tries leave nothing behind.
        EXPECT_EQ(QDir(p.reg.resultsFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList());
    }
    // The file the link points to is never written.
    EXPECT_EQ(p.folder.temp.read(QStringLiteral("elsewhere/AnalysisData.xml")), fixture("register.xml"));
}

// Whatever stands at a copy's name, a folder too, keeps its number: the add
// passes it rather than fail at it on every try.
TEST(TeacherRegister, AFolderAtACopysNameIsPassed)
{
    ProgramFolder p;
    // Creates a directory named 1.xml where the first copy would go.
    ASSERT_TRUE(QDir().mkpath(p.folder.file(QStringLiteral("Files/results/1.xml"))));
    const RegisterAddOutcome out = p.reg.add(p.teacher());
    EXPECT_TRUE(out.added()) << out.warning.toStdString();
    // The add passes the number taken by the directory and uses 2.
    EXPECT_EQ(out.entry.idText, QStringLiteral("2"));
    EXPECT_EQ(p.folder.read(QStringLiteral("Files/results/2.xml")), fixture("teacher-interviews.xml"));
    // The directory is left in place.
    EXPECT_TRUE(QFileInfo(p.folder.file(QStringLiteral("Files/results/1.xml"))).isDir());
}

// A hand-damaged register or a copy left behind must never make an add take
// a number in use: the new id passes max_id, every id in the register and
// every copy's number, and nothing already there is overwritten.
TEST(TeacherRegister, NewIdPassesEveryNumberInUse)
{
    struct Case {
        const char* name;
        QByteArray teachers;   // the content of <teachers>
        const char* maxId;
        QStringList copies;    // files already in Files/results/
        const char* newId;
    };
    // Traced: max(2, 4, 2, copies 4 and 2) + 1 = 5. max(3, 9) + 1 = 10, though 9 has no copy.
    // max(0, copy 6) + 1 = 7. 08.xml counts as 8 and 11.XML as 11, so the result is 12. In the
    // last case, 30.txt, a5.xml, -40.xml, 7.xml.bak and the id "x" are not numbers in use, so it
    // is max_id 1 + 1 = 2.
    const Case cases[] = {
        {"max_id behind an id in the register", "<teacher id=\"4\"/><teacher id=\"2\"/>", "2", {"4.xml", "2.xml"}, "5"},
        {"max_id behind an id without its copy", "<teacher id=\"9\"/>", "3", {}, "10"},
        {"a copy without an entry", "", "0", {"6.xml"}, "7"},
        {"copies named with leading zeros or in capitals", "", "1", {"08.xml", "11.XML"}, "12"},
        {"files that are not copies", "<teacher id=\"x\"/>", "1", {"30.txt", "a5.xml", "-40.xml", "7.xml.bak"}, "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFolder p;
        p.folder.write(QStringLiteral("Files/AnalysisData.xml"),
                       "<analysis><teachers max_id=\"" + QByteArray(c.maxId) + "\">" + c.teachers + "</teachers></analysis>");
        for (const QString& copy : c.copies)
            p.folder.write(QStringLiteral("Files/results/") + copy, "copy " + copy.toUtf8());
        const RegisterAddOutcome out = p.reg.add(p.teacher());
        ASSERT_TRUE(out.added()) << out.warning.toStdString();
        EXPECT_EQ(out.entry.idText, QString::fromLatin1(c.newId));
        // max_id is raised to the new id, not just by one.
        EXPECT_EQ(p.registerMaxId(), QString::fromLatin1(c.newId));
        EXPECT_EQ(p.folder.read(QStringLiteral("Files/results/%1.xml").arg(QString::fromLatin1(c.newId))),
                  fixture("teacher-interviews.xml"));
        for (const QString& copy : c.copies)
            EXPECT_EQ(p.folder.read(QStringLiteral("Files/results/") + copy), "copy " + copy.toUtf8()) << "overwritten";
        // out.entries is the register as written, with the new entry last and the same count as a
        // fresh read.
        ASSERT_FALSE(out.entries.isEmpty());
        EXPECT_EQ(out.entries.last().idText, QString::fromLatin1(c.newId)) << "the entries as written, the new one last";
        EXPECT_EQ(out.entries.size(), p.reg.entries().size());
    }
    // At the top of the range there is no number left: nothing is written.
    ProgramFolder p;
    // An id at the largest int leaves no number above it, so the add throws Format before anything
    // is written or copied.
    const QByteArray full = "<analysis><teachers max_id=\"5\"><teacher id=\"2147483647\"/></teachers></analysis>";
    p.folder.write(QStringLiteral("Files/AnalysisData.xml"), full);
    expectDataError(DataError::Kind::Format, [&] { p.reg.add(p.teacher()); });
    EXPECT_EQ(p.registerBytes(), full);
    EXPECT_FALSE(p.folder.exists(QStringLiteral("Files/results")));
}

// Deleting writes the register first: when that fails, the entry and its copy both stay.
TEST(TeacherRegister, FailedRegisterWriteOnRemoveKeepsTheCopy)
{
    ProgramFolder p;
    ASSERT_TRUE(p.reg.add(p.teacher()).added());
    ASSERT_TRUE(p.reg.add(p.teacher()).added());
    const QByteArray before = p.registerBytes();
    // The fault is given without a path, so it applies to the register write here.
    setWriteFaultForTests(QStringLiteral("Ошибка записи"));
    const RegisterRemoveOutcome out = p.reg.remove(2);
    setWriteFaultForTests(QString());
    EXPECT_FALSE(out.removed);
    EXPECT_EQ(out.warning, registerSaveWarningPrefix() + QStringLiteral("Ошибка записи"));
    EXPECT_EQ(p.registerBytes(), before);
    EXPECT_TRUE(p.folder.exists(QStringLiteral("Files/results/2.xml")));
    EXPECT_EQ(p.ids(), (QList<int>{1, 2}));

    // With the fault cleared, removing the same id works and deletes its copy.
    const RegisterRemoveOutcome retry = p.reg.remove(2);
    EXPECT_TRUE(retry.removed);
    EXPECT_EQ(retry.warning, QString());
    EXPECT_FALSE(p.folder.exists(QStringLiteral("Files/results/2.xml")));
}

// A copy left over for an id the register does not list (an add whose
// register write failed) is not the copy of anything removed: it stays.
TEST(TeacherRegister, RemovingAnUnknownIdChangesNothingAndDeletesNothing)
{
    ProgramFolder p;
    ASSERT_TRUE(p.reg.add(p.teacher()).added());
    // A leftover copy for an id the register does not list.
    p.folder.write(QStringLiteral("Files/results/9.xml"), "left over");
    const QByteArray before = p.registerBytes();
    const RegisterRemoveOutcome out = p.reg.remove(9);
    EXPECT_FALSE(out.removed);
    EXPECT_EQ(out.warning, QString());
    EXPECT_EQ(p.registerBytes(), before);
    EXPECT_TRUE(p.folder.exists(QStringLiteral("Files/results/1.xml")));
    EXPECT_EQ(p.folder.read(QStringLiteral("Files/results/9.xml")), "left over");
}

TEST(TeacherRegister, IdsAreReadAsNumbers)
{
    // max_id 9 with ids "abc", "07" and "7", to show how entries match a number.
    ProgramFolder p;
    p.folder.write(QStringLiteral("Files/AnalysisData.xml"),
                   "<analysis><teachers max_id=\"9\"><teacher id=\"abc\"/><teacher id=\"07\"><lastname>A</lastname>"
                   "</teacher><teacher id=\"7\"><lastname>B</lastname></teacher></teachers></analysis>");
    const QList<RegisterEntry> entries = p.reg.entries();
    ASSERT_EQ(entries.size(), 3);
    // An id that is not a number matches no number, not even 0.
    EXPECT_FALSE(entries.at(0).hasId(0));
    // Reading it as a number throws NotInteger.
    expectDataError(DataError::Kind::NotInteger, [&] { entries.at(0).id(); });
    // "07" matches 7 as a number.
    EXPECT_TRUE(entries.at(1).hasId(7));
    // The copy path keeps the id text as written, so "07" gives 07.xml, not 7.xml.
    EXPECT_EQ(p.reg.copyPath(entries.at(1)), p.folder.file(QStringLiteral("Files/results/07.xml")));
}

// A hand-edited register with "07" beside "7", each with its own copy, and
// one id written twice: removing an entry removes that entry, named by its
// id text and its place among equal ids, and its own copy; a copy that
// another entry still names stays.
TEST(TeacherRegister, AnEntryIsRemovedByItsOwnIdTextWithItsOwnCopy)
{
    struct Case {
        const char* what;
        QString idText;
        int repeat;
        QStringList left;      // lastnames still in the register
        QStringList copiesLeft;
    };
    // Traced: "7" removes B and 7.xml, and "07" removes A and 07.xml. Either 5 removes its own
    // entry but keeps 5.xml, which the other 5 still names. A third 5 (place 2) matches nothing,
    // so nothing changes.
    const Case cases[] = {
        {"the 7", QStringLiteral("7"), 0, {"A", "C", "D"}, {"07.xml", "5.xml"}},
        {"the 07", QStringLiteral("07"), 0, {"B", "C", "D"}, {"5.xml", "7.xml"}},
        {"the second 5", QStringLiteral("5"), 1, {"A", "B", "C"}, {"07.xml", "5.xml", "7.xml"}},
        {"the first 5", QStringLiteral("5"), 0, {"A", "B", "D"}, {"07.xml", "5.xml", "7.xml"}},
        {"a third 5 that is not there", QStringLiteral("5"), 2, {"A", "B", "C", "D"}, {"07.xml", "5.xml", "7.xml"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramFolder p;
        p.folder.write(QStringLiteral("Files/AnalysisData.xml"),
                       "<analysis><teachers max_id=\"9\"><teacher id=\"07\"><lastname>A</lastname></teacher>"
                       "<teacher id=\"7\"><lastname>B</lastname></teacher><teacher id=\"5\"><lastname>C</lastname>"
                       "</teacher><teacher id=\"5\"><lastname>D</lastname></teacher></teachers></analysis>");
        for (const char* copy : {"07", "7", "5"})
            p.folder.write(QStringLiteral("Files/results/%1.xml").arg(QLatin1String(copy)), copy);

        const RegisterRemoveOutcome out = p.reg.remove(c.idText, c.repeat);
        // Exactly one entry is removed when three remain.
        EXPECT_EQ(out.removed, c.left.size() == 3);
        // copyError stays empty in every case: a kept copy is not an error.
        EXPECT_EQ(out.copyError, QString());
        QStringList left;
        for (const RegisterEntry& e : p.reg.entries())
            left.append(e.lastname);
        EXPECT_EQ(left, c.left);
        // The copies left, sorted by name.
        EXPECT_EQ(QDir(p.reg.resultsFolder()).entryList(QDir::Files, QDir::Name), c.copiesLeft);
        // Also checks the content of 07.xml, the copy the first two cases tell apart from 7.xml.
        EXPECT_EQ(p.folder.read(QStringLiteral("Files/results/07.xml")).isEmpty(), !c.copiesLeft.contains("07.xml"));
    }
}

// Any id text that is not a plain number makes copyPath throw NotInteger, so a path built from it
// cannot point outside the results folder.
TEST(TeacherRegister, CopyPathNeverLeavesTheResultsFolder)
{
    ProgramFolder p;
    // A default entry whose id text is set by hand for each case.
    RegisterEntry e;
    // Path parts, an empty text and a lone minus sign are all not numbers.
    for (const char* id : {"../AnalysisData", "..", "", "1/../../x", "-"}) {
        SCOPED_TRACE(id);
        e.idText = QString::fromLatin1(id);
        expectDataError(DataError::Kind::NotInteger, [&] { p.reg.copyPath(e); });
    }
    e.idText = QStringLiteral("12");
    // A numeric id gives a file whose folder is the results folder itself.
    EXPECT_EQ(QFileInfo(p.reg.copyPath(e)).absolutePath(), QFileInfo(p.reg.resultsFolder()).absoluteFilePath());
}
