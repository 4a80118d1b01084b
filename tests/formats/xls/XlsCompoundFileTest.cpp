/*
 * Tests cfb::build, which packs named byte streams into a compound document container. Each
 * parameterised case fills its streams with deterministic pseudo-random bytes, builds the file
 * twice to check that the output is byte-identical, and hands it to a Python script using xlrd
 * that must report the SHA-1 of every stream. The cases step across the 4096-byte boundary between
 * mini and regular streams and the sizes that need DIFAT sectors. A separate test checks which
 * stream names build refuses with DataError.
 */
#include "formats/xls/CompoundFile.h"

#include "data/DataError.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <utility>

namespace limentor {
namespace {

// An xorshift generator seeded from the hash of the name, so each stream gets its own fixed
// content and a reordered stream cannot pass for another. The low bit is forced on because a zero
// state would stay zero and yield only zero bytes.
QByteArray pattern(const QString& name, qsizetype size)
{
    QByteArray bytes(size, '\0');
    quint32 state = quint32(qHash(name)) | 1u;
    for (qsizetype i = 0; i < size; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        bytes[i] = char(state);
    }
    return bytes;
}

struct ContainerCase {
    const char* label;
    QList<std::pair<QString, qsizetype>> streams;
};

void PrintTo(const ContainerCase& c, std::ostream* os) { *os << c.label; }

// Parameters are printed by label through PrintTo and used as instance names, so a failure names
// its case.
class CompoundFileRead : public ::testing::TestWithParam<ContainerCase> {};

// Each file is checked by a strict structural reader and read back with
// xlrd's compound-document reader; every stream must come back unchanged.
TEST_P(CompoundFileRead, StreamsComeBackUnchanged)
{
    // The check script relies on xlrd, so its absence is a hard failure rather than a skip.
    ASSERT_TRUE(test::pythonHasModule(QStringLiteral("xlrd")));
    QList<cfb::Stream> streams;
    QJsonObject expected;
    for (const auto& [name, size] : GetParam().streams) {
        streams.append({name, pattern(name, size)});
        // The expected JSON maps each stream name to the hex SHA-1 of its bytes, the same shape
        // the script prints.
        expected.insert(name, QString::fromLatin1(
                                  QCryptographicHash::hash(streams.last().data, QCryptographicHash::Sha1).toHex()));
    }
    const QByteArray file = cfb::build(streams);
    // The output must depend only on the streams, so two builds have to match byte for byte.
    EXPECT_EQ(file, cfb::build(streams)) << "same input, same bytes";

    test::TempFolder folder;
    folder.write(QStringLiteral("c.bin"), file);
    QString out, err;
    const int code = test::runPython(QString::fromUtf8(test::readTestData(QStringLiteral("xls/check_container.py"))),
                                     {folder.file(QStringLiteral("c.bin"))}, &out, &err);
    ASSERT_EQ(code, 0) << err.toStdString();
    // Anything on stderr, such as a warning from xlrd, fails the case even when the exit code is
    // zero.
    EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(out.toUtf8()).object(), expected) << out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, CompoundFileRead,
    ::testing::Values(
        ContainerCase{"empty", {{QStringLiteral("Workbook"), 0}}},
        ContainerCase{"one_byte", {{QStringLiteral("Workbook"), 1}}},
        ContainerCase{"one_mini_sector", {{QStringLiteral("Workbook"), 64}}},
        ContainerCase{"largest_mini", {{QStringLiteral("Workbook"), 4095}}},
        ContainerCase{"smallest_regular", {{QStringLiteral("Workbook"), 4096}}},
        ContainerCase{"regular_odd", {{QStringLiteral("Workbook"), 4097}}},
        // Mini streams spanning several sectors of the mini stream and of the
        // mini FAT, next to regular ones; 7 entries make a full tree, 10 do not.
        ContainerCase{"seven_streams",
                      {{QStringLiteral("Workbook"), 5000}, {QStringLiteral("Beta"), 100},
                       {QStringLiteral("a"), 10}, {QStringLiteral("Gamma"), 70000},
                       {QStringLiteral("delta"), 4000}, {QStringLiteral("Epsilon"), 0},
                       {QStringLiteral("Zeta"), 1}}},
        ContainerCase{"ten_streams",
                      {{QStringLiteral("s0"), 3000}, {QStringLiteral("s1"), 3000}, {QStringLiteral("s2"), 3000},
                       {QStringLiteral("s3"), 3000}, {QStringLiteral("s4"), 3000}, {QStringLiteral("s5"), 3000},
                       {QStringLiteral("s6"), 3000}, {QStringLiteral("s7"), 3000}, {QStringLiteral("s8"), 3000},
                       {QStringLiteral("Поток"), 3000}}},
        // Past 109 FAT sectors (about 6.8 MB) the FAT is listed in DIFAT
        // sectors; 17 MB needs two of them.
        ContainerCase{"one_difat_sector", {{QStringLiteral("Workbook"), 8 * 1024 * 1024}}},
        ContainerCase{"two_difat_sectors",
                      {{QStringLiteral("Workbook"), 17 * 1024 * 1024}, {QStringLiteral("Small"), 200}}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(CompoundFile, RefusesBadNames)
{
    // Refused: two names that differ only in case, an empty name, a 32-character name and a name
    // containing a slash.
    const QList<QList<cfb::Stream>> bad{
        {{QStringLiteral("Workbook"), "a"}, {QStringLiteral("WORKBOOK"), "b"}},
        {{QString(), "a"}},
        {{QString(32, u'x'), "a"}},
        {{QStringLiteral("a/b"), "a"}},
    };
    for (const auto& streams : bad)
        EXPECT_THROW(cfb::build(streams), DataError) << streams.first().name.toStdString();
    // 31 characters is the longest name accepted.
    EXPECT_NO_THROW(cfb::build({{QString(31, u'x'), "a"}}));
}

} // namespace
} // namespace limentor
