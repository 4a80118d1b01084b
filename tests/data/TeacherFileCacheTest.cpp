// The teacher file kept between operations: read again exactly when another
// program changed the file, and never kept when a save failed.
#include "data/AtomicFile.h"
#include "data/DataError.h"
#include "data/TeacherFileCache.h"

#include "fixtures/QtPrinters.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

using namespace limentor;

namespace {

const QByteArray Teacher = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<settings><personal_info><lastname>Иванова</lastname></personal_info>"
                           "<results max_id=\"1\"><result id=\"1\"><result_blocks/></result></results></settings>\n";

QString lastname(const TeacherFileCache::Held& held) { return held.file.personalValue(Personal::Lastname); }

void writeInPlace(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

void setModified(const QString& path, const QDateTime& when)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
}

class TeacherFileCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder.write(QStringLiteral("t.xml"), Teacher);
        path = folder.file(QStringLiteral("t.xml"));
    }
    void TearDown() override { setWriteFaultForTests(QString()); }

    // Takes the file into the cache, as an operation that read it leaves it.
    void takeAndKeep()
    {
        TeacherFileCache::Held held = cache.take(path);
        cache.keep(path, std::move(held));
    }

    test::TempFolder folder;
    QString path;
    TeacherFileCache cache;
};

} // namespace

TEST_F(TeacherFileCacheTest, UnchangedFileIsNotReadAgain)
{
    takeAndKeep();
    EXPECT_TRUE(cache.lastTakeParsed());
    TeacherFileCache::Held held = cache.take(path);
    EXPECT_FALSE(cache.lastTakeParsed());
    EXPECT_EQ(lastname(held), QStringLiteral("Иванова"));

    // After a save the document written is kept.
    held.file.setPersonalValue(Personal::Lastname, QStringLiteral("Петрова"));
    ASSERT_EQ(TeacherFileCache::save(path, held), QString());
    cache.keep(path, std::move(held));
    held = cache.take(path);
    EXPECT_FALSE(cache.lastTakeParsed());
    EXPECT_EQ(lastname(held), QStringLiteral("Петрова"));
    EXPECT_TRUE(folder.read(QStringLiteral("t.xml")).contains("Петрова"));
}

// Whatever another program does to the file, the next take reads it again.
TEST_F(TeacherFileCacheTest, FileChangedByAnotherProgramIsReadAgain)
{
    // Another spelling of the same length, so only the way of writing differs.
    QByteArray other = Teacher;
    other.replace("Иванова", "Сидоров");
    ASSERT_EQ(other.size(), Teacher.size());

    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"rewritten in place, another size", [&] { writeInPlace(path, other + "\n"); }},
        {"rewritten in place, same size, another time",
         [&] {
             const QDateTime before = QFileInfo(path).lastModified();
             writeInPlace(path, other);
             setModified(path, before.addSecs(3600));
         }},
        {"replaced by another file of the same size and time",
         [&] {
             const QDateTime before = QFileInfo(path).lastModified();
             folder.write(QStringLiteral("new.xml"), other);
             setModified(folder.file(QStringLiteral("new.xml")), before);
             ASSERT_TRUE(QFile::remove(path));
             ASSERT_TRUE(QFile::rename(folder.file(QStringLiteral("new.xml")), path));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        folder.write(QStringLiteral("t.xml"), Teacher);
        cache.clear();
        takeAndKeep();
        c.change();
        TeacherFileCache::Held held = cache.take(path);
        EXPECT_TRUE(cache.lastTakeParsed());
        EXPECT_EQ(lastname(held), QStringLiteral("Сидоров"));
    }
}

TEST_F(TeacherFileCacheTest, FailedSaveOrFailedReadKeepsNothing)
{
    takeAndKeep();
    TeacherFileCache::Held held = cache.take(path);
    held.file.setPersonalValue(Personal::Lastname, QStringLiteral("Петрова"));
    setWriteFaultForTests(QStringLiteral("Диск переполнен"));
    EXPECT_EQ(TeacherFileCache::save(path, held), QStringLiteral("Диск переполнен"));
    setWriteFaultForTests(QString());
    // The caller drops what it could not save; the file as it is on disk is read.
    held = cache.take(path);
    EXPECT_TRUE(cache.lastTakeParsed());
    EXPECT_EQ(lastname(held), QStringLiteral("Иванова"));

    // A file that became malformed fails to load, and nothing stays kept.
    cache.keep(path, std::move(held));
    folder.write(QStringLiteral("t.xml"), "<settings><oops");
    EXPECT_THROW(cache.take(path), DataError);
    folder.write(QStringLiteral("t.xml"), Teacher);
    EXPECT_EQ(lastname(cache.take(path)), QStringLiteral("Иванова"));
    EXPECT_TRUE(cache.lastTakeParsed());

    // Another path is another file.
    takeAndKeep();
    folder.write(QStringLiteral("u.xml"), Teacher);
    cache.take(folder.file(QStringLiteral("u.xml")));
    EXPECT_TRUE(cache.lastTakeParsed());
}
