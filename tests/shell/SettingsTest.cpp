#include "shell/WinRegistryUnit.h"
#include "shell/WindowRules.h"

#include <QSettings>
#include <QSize>
#include <QStringList>

#include <gtest/gtest.h>

using namespace limentor;

namespace {
QSettings rawStore()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Velmora"), QStringLiteral("Limentor"));
}
} // namespace

TEST(SettingsStore, FirstReadGivesZero)
{
    QString value = QStringLiteral("unchanged");
    EXPECT_TRUE(ReadSetting(1, QStringLiteral("Norvelle"), QStringLiteral("NeverWritten"), value));
    EXPECT_EQ(value, QStringLiteral("0"));
}

TEST(SettingsStore, ThreeKinds)
{
    struct Case {
        int writeKind;
        QString written;
        bool writeResult;
        int readKind;
        QString expectedRead;
        QString stored; // raw text in the store, empty = nothing stored
    };
    const Case cases[] = {
        {1, QStringLiteral("1024"), true, 1, QStringLiteral("1024"), QStringLiteral("1024")},
        {1, QStringLiteral("-5"), true, 1, QStringLiteral("-5"), QStringLiteral("-5")},
        {1, QStringLiteral("широкий"), false, 1, QStringLiteral("0"), QString()},
        {2, QStringLiteral("Текст с пробелом "), true, 2, QStringLiteral("Текст с пробелом "), QStringLiteral("Текст с пробелом ")},
        {3, QStringLiteral("true"), true, 3, QStringLiteral("true"), QStringLiteral("1")},
        {3, QStringLiteral("true"), true, 1, QStringLiteral("1"), QStringLiteral("1")},
        {3, QStringLiteral("false"), true, 3, QStringLiteral("false"), QStringLiteral("0")},
        {3, QStringLiteral("TRUE"), true, 3, QStringLiteral("false"), QString()},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString name = QStringLiteral("Value%1").arg(n++);
        EXPECT_EQ(WriteSetting(c.writeKind, QStringLiteral("Norvelle"), name, c.written), c.writeResult) << n;
        QString read;
        EXPECT_TRUE(ReadSetting(c.readKind, QStringLiteral("Norvelle"), name, read));
        EXPECT_EQ(read, c.expectedRead) << n;
        QSettings raw = rawStore();
        EXPECT_EQ(raw.value(QStringLiteral("Norvelle/") + name).toString(), c.stored) << n;
    }
}

TEST(SettingsStore, UnknownKindDoesNothing)
{
    EXPECT_TRUE(WriteSetting(7, QStringLiteral("Norvelle"), QStringLiteral("K7"), QStringLiteral("1")));
    QString value = QStringLiteral("keep");
    EXPECT_TRUE(ReadSetting(7, QStringLiteral("Norvelle"), QStringLiteral("K7"), value));
    EXPECT_EQ(value, QStringLiteral("keep"));
    EXPECT_FALSE(rawStore().contains(QStringLiteral("Norvelle/K7")));
}

// The per-user file keeps every value as text: any text a caller writes must
// read back unchanged, also text that the file format gives a meaning of its own.
TEST(SettingsStore, AnyTextReadsBackUnchanged)
{
    const QString texts[] = {
        QStringLiteral("a, b"),        QStringLiteral("a,b,c"),       QStringLiteral("  blanks  "),
        QStringLiteral("@ByteArray(x)"), QStringLiteral("\"quoted\""), QStringLiteral("a;b=c"),
        QStringLiteral("Центральный район"), QStringLiteral("line\nbreak"), QString(),
    };
    int n = 0;
    for (const QString& text : texts) {
        const QString name = QStringLiteral("Text%1").arg(n++);
        EXPECT_TRUE(WriteSetting(2, QStringLiteral("Norvelle"), name, text)) << n;
        QString read = QStringLiteral("unchanged");
        EXPECT_TRUE(ReadSetting(2, QStringLiteral("Norvelle"), name, read)) << n;
        EXPECT_EQ(read, text) << n;
    }
}

// A value that is not stored as text (written by another program or by hand)
// makes the read fail, whatever the kind asked for.
TEST(SettingsStore, NonTextValueFailsTheRead)
{
    {
        QSettings raw = rawStore();
        raw.setValue(QStringLiteral("Norvelle/Binary"), QByteArray("\x01\x02", 2));
        raw.setValue(QStringLiteral("Norvelle/List"), QStringList{QStringLiteral("1"), QStringLiteral("2")});
        raw.setValue(QStringLiteral("Norvelle/Size"), QSize(3, 4));
        raw.sync();
    }
    for (const char* name : {"Binary", "List", "Size"}) {
        for (int kind = 1; kind <= 3; ++kind) {
            QString value = QStringLiteral("unchanged");
            EXPECT_FALSE(ReadSetting(kind, QStringLiteral("Norvelle"), QString::fromLatin1(name), value)) << name << kind;
        }
    }
}

// The window's inner layout is kept beside its geometry: the folded
// instructions as 1 or 0, and a splitter only once it has a size.
TEST(SettingsStore, WindowLayoutIsKeptBesideTheGeometry)
{
    EXPECT_FALSE(readStoredLayout().helpFolded);
    storeLayout({true, 280, 190});
    StoredLayout read = readStoredLayout();
    EXPECT_TRUE(read.helpFolded);
    EXPECT_EQ(read.rezLeftWidth, 280);
    EXPECT_EQ(read.quesTopicHeight, 190);
    QString text;
    ASSERT_TRUE(ReadSetting(1, QStringLiteral("Norvelle"), QStringLiteral("HelpFolded"), text));
    EXPECT_EQ(text, QStringLiteral("1"));

    // A page never built this run leaves its splitter's stored size alone.
    storeLayout({false, 0, 0});
    read = readStoredLayout();
    EXPECT_FALSE(read.helpFolded);
    EXPECT_EQ(read.rezLeftWidth, 280);
    EXPECT_EQ(read.quesTopicHeight, 190);

    // A size that is no number, or below nothing, counts as never set.
    WriteSetting(2, QStringLiteral("Norvelle"), QStringLiteral("RezLeftWidth"), QStringLiteral("широко"));
    WriteSetting(1, QStringLiteral("Norvelle"), QStringLiteral("QuesTopicHeight"), QStringLiteral("-40"));
    read = readStoredLayout();
    EXPECT_EQ(read.rezLeftWidth, 0);
    EXPECT_EQ(read.quesTopicHeight, 0);
}

namespace limentor {
namespace {

// A stored or default frame comes back where its title bar can be taken and
// nothing is cut off: moved in, shrunk only where it is larger than the
// screen's free area, never below the smallest window.
TEST(WindowFit, FrameIsFittedIntoTheAvailableArea)
{
    const QRect laptop(0, 0, 1366, 728); // 1366x768 less a 40-pixel panel
    const QSize minimum(904, 600);
    struct Case {
        const char* name;
        QRect frame;
        QRect fitted;
    } cases[] = {
        {"inside: left alone", {100, 20, 1000, 700}, {100, 20, 1000, 700}},
        {"closed at the left edge", {-1, 0, 1000, 700}, {0, 0, 1000, 700}},
        {"title bar above the screen", {50, -30, 1000, 700}, {50, 0, 1000, 700}},
        {"off the right and bottom", {900, 500, 1000, 700}, {366, 28, 1000, 700}},
        {"the whole screen high", {0, 0, 1366, 800}, {0, 0, 1366, 728}},
        {"taller and wider than the screen", {-50, -50, 2000, 1500}, {0, 0, 1366, 728}},
        {"on a second screen to the right", {1500, 20, 1000, 700}, {366, 20, 1000, 700}},
        {"smaller than the smallest window", {10, 10, 800, 500}, {10, 10, 904, 600}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fitFrame(c.frame, laptop, minimum), c.fitted) << c.name;
    // A panel at the top: the frame goes under it.
    EXPECT_EQ(fitFrame({10, 0, 1000, 700}, QRect(0, 32, 1366, 736), minimum), QRect(10, 32, 1000, 700));
    // The smallest window larger than the screen keeps its title bar on it.
    EXPECT_EQ(fitFrame({10, 10, 1000, 700}, QRect(0, 0, 800, 600), QSize(904, 732)), QRect(0, 0, 904, 732));
}

} // namespace
} // namespace limentor
