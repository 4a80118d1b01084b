#include "shell/WinRegistryUnit.h"

#include <QSettings>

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
