// Hand-edited text files: decoding, lists.txt and config.ini.
#include "data/DataError.h"
#include "data/IniFile.h"
#include "data/ReferenceLists.h"
#include "data/TextDecoding.h"

#include "fixtures/QtPrinters.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QStringEncoder>

#include <gtest/gtest.h>

using namespace limentor;

namespace {

// Prepends the UTF-8 byte order mark, so decoding must take the mark route and report Utf8Bom.
QByteArray utf8Bom(const QString& s) { return "\xEF\xBB\xBF" + s.toUtf8(); }
// The two-byte little-endian mark is prepended by hand before the encoded text; utf16be below does
// the same with the big-endian mark.
QByteArray utf16le(const QString& s) { return QByteArray("\xFF\xFE", 2) + QByteArray(QStringEncoder(QStringEncoder::Utf16LE).encode(s)); }
QByteArray utf16be(const QString& s) { return QByteArray("\xFE\xFF", 2) + QByteArray(QStringEncoder(QStringEncoder::Utf16BE).encode(s)); }

// Builds expected lists from UTF-8 literals, so Cyrillic items in the cases compare as the same
// QString the parsers return.
QStringList L(std::initializer_list<const char*> items)
{
    QStringList list;
    for (const char* i : items)
        list.append(QString::fromUtf8(i));
    return list;
}

} // namespace

// Checks the windows-1251 table against Python's cp1251 codec for every high byte, then checks
// that encoding reverses decoding for all 256 bytes.
TEST(TextDecoding, Windows1251TableMatchesPython)
{
    QByteArray high;
    // Byte 0x98 is left out of the Python comparison and checked alone below, where it must decode
    // to U+0098.
    for (int b = 0x80; b <= 0xFF; ++b)
        if (b != 0x98) // unassigned; Python refuses it
            high.append(char(b));
    QString out;
    ASSERT_EQ(test::runPython(QStringLiteral("import sys; sys.stdout.buffer.write(bytes.fromhex(sys.argv[1]).decode('cp1251').encode('utf-8'))"),
                              {QString::fromLatin1(high.toHex())}, &out),
              0);
    // The Python script writes its decoded text as UTF-8, so the whole high half of the table is
    // compared in one string.
    EXPECT_EQ(decodeWindows1251(high), out);
    EXPECT_EQ(decodeWindows1251("\x98"), QString(QChar(0x98)));
    // Encoding goes back byte for byte, and ASCII is unchanged.
    QByteArray all;
    for (int b = 0; b <= 0xFF; ++b)
        all.append(char(b));
    EXPECT_EQ(encodeWindows1251(decodeWindows1251(all)), all);
    // Characters outside the table each encode as one '?', so the four characters ë, space, 中 and
    // the rest give "Zo? ?".
    EXPECT_EQ(encodeWindows1251(QStringLiteral("Zoë 中")), QByteArray("Zo? ?"));
}

// Without a mark, text is read as UTF-8 only when it passes as UTF-8; anything else, pure ASCII
// and the empty input included, is reported as windows-1251.
TEST(TextDecoding, ByteOrderMarkChoosesTheEncoding)
{
    const QString text = QStringLiteral("Математика\r\nЁж № «1»");
    struct Case {
        const char* name;
        QByteArray bytes;
        TextEncoding encoding;
        QString expected;
    };
    const Case cases[] = {
        {"UTF-8 with mark", utf8Bom(text), TextEncoding::Utf8Bom, text},
        {"UTF-16 LE", utf16le(text), TextEncoding::Utf16Le, text},
        {"UTF-16 BE", utf16be(text), TextEncoding::Utf16Be, text},
        {"windows-1251", encodeWindows1251(text), TextEncoding::Windows1251, text},
        {"UTF-8 without mark", text.toUtf8(), TextEncoding::Utf8, text},
        {"ASCII", "school=15", TextEncoding::Windows1251, QStringLiteral("school=15")},
        {"empty", "", TextEncoding::Windows1251, QString()},
        {"only a mark", "\xEF\xBB\xBF", TextEncoding::Utf8Bom, QString()},
        {"UTF-16 LE, odd last byte", QByteArray("\xFF\xFE" "a\0b", 5), TextEncoding::Utf16Le,
         QStringLiteral("a") + QChar(QChar::ReplacementCharacter)},
        {"broken UTF-8 after a mark", "\xEF\xBB\xBF" "a\xFF", TextEncoding::Utf8Bom, QStringLiteral("a") + QChar(QChar::ReplacementCharacter)},
        // Cut in the middle of a two-byte sequence: not UTF-8, so windows-1251.
        {"almost UTF-8", "\xD0\x9C\xD0", TextEncoding::Windows1251, QStringLiteral("РњР")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Initialised so that the comparison below never reads an indeterminate value if
        // decodeTextFile leaves it unset.
        TextEncoding detected{};
        EXPECT_EQ(decodeTextFile(c.bytes, &detected), c.expected);
        EXPECT_EQ(detected, c.encoding);
    }
}

TEST(TextDecoding, StrayBytesInUtf8BecomeReplacementsAndTheirLineIsReported)
{
    const QChar bad(QChar::ReplacementCharacter);
    const QString subject = QStringLiteral("Математика");
    struct Case {
        const char* name;
        QByteArray bytes;
        TextEncoding encoding;
        QString expected;
        int damagedLine;
    };
    const Case cases[] = {
        {"one stray byte in UTF-8 without a mark", "[discipline]\r\nФизика\r\nМат\xFF" "ематика\r\n",
         TextEncoding::Utf8, QStringLiteral("[discipline]\r\nФизика\r\nМат") + bad + QStringLiteral("ематика\r\n"), 3},
        {"each invalid byte is one replacement",
         "Математика и информатика \xE5\xB8 \xC0\xAF \xED\xA0\x80 \xF4\x90\x80\x80", TextEncoding::Utf8,
         QStringLiteral("Математика и информатика ") + QString(2, bad) + u' ' + QString(2, bad) + u' ' + QString(3, bad) + u' ' + QString(4, bad), 1},
        {"a cut sequence at the end", "Физика\nХимия\xD0", TextEncoding::Utf8, QStringLiteral("Физика\nХимия") + bad, 2},
        // The shortest form only: E0 90 80 would otherwise read as "Ѐ", F0 8F BF BF as U+FFFF.
        {"an overlong three-byte form", "Математика и информатика \xE0\x90\x80", TextEncoding::Utf8,
         QStringLiteral("Математика и информатика ") + QString(3, bad), 1},
        {"an overlong four-byte form", "Математика и информатика \xF0\x8F\xBF\xBF", TextEncoding::Utf8,
         QStringLiteral("Математика и информатика ") + QString(4, bad), 1},
        {"any line end counts", "a\rb\r\n\nc\xFFМир", TextEncoding::Utf8,
         QStringLiteral("a\rb\r\n\nc") + bad + QStringLiteral("Мир"), 4},
        {"four-byte characters are valid", "\xF0\x9F\x93\x9A Мир \xFF", TextEncoding::Utf8,
         QString::fromUtf8("\xF0\x9F\x93\x9A Мир ") + bad, 1},
        {"with a mark", "\xEF\xBB\xBF[area]\nСевер\x80ный\n", TextEncoding::Utf8Bom,
         QStringLiteral("[area]\nСевер") + bad + QStringLiteral("ный\n"), 2},
        {"UTF-16, odd last byte", QByteArray("\xFF\xFE" "a\0\n\0b", 7), TextEncoding::Utf16Le,
         QStringLiteral("a\n") + bad, 2},
        // Invalid bytes as many as valid sequences: not UTF-8.
        {"a tie is windows-1251", "\xD0\x9C\xD0", TextEncoding::Windows1251, QStringLiteral("РњР"), 0},
        {"a real windows-1251 file", encodeWindows1251(QStringLiteral("[discipline]\r\nМатематика\r\nЁлочка №1 «её»\r\n")),
         TextEncoding::Windows1251, QStringLiteral("[discipline]\r\nМатематика\r\nЁлочка №1 «её»\r\n"), 0},
        {"valid UTF-8", subject.toUtf8(), TextEncoding::Utf8, subject, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedText decoded = decodeText(c.bytes);
        EXPECT_EQ(decoded.text, c.expected);
        EXPECT_EQ(decoded.encoding, c.encoding);
        EXPECT_EQ(decoded.damage.line, c.damagedLine);
        // The damage encoding is compared only for damaged text, where it must name the encoding
        // that was used to decode.
        if (c.damagedLine > 0) {
            EXPECT_EQ(decoded.damage.encoding, c.encoding);
        }
    }
}

// CR, LF and CRLF each end one line, and a final line end adds no empty line. "a\n\rb" holds two
// ends, since LF then CR is not a pair, and "a\r\r\nb" is a CR followed by a CRLF; both give an
// empty middle line. "\n" gives one empty line, and "" gives none.
TEST(TextDecoding, AnyLineEndSplitsLines)
{
    struct Case {
        const char* text;
        QStringList lines;
    };
    const Case cases[] = {
        {"a\r\nb\r\n", L({"a", "b"})},
        {"a\nb", L({"a", "b"})},
        {"a\rb\r", L({"a", "b"})},
        {"a\r\n\r\nb", L({"a", "", "b"})},
        {"a\n\rb", L({"a", "", "b"})},
        {"a\r\r\nb", L({"a", "", "b"})},
        {"\n", L({""})},
        {"", {}},
        {"one", L({"one"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // fromLatin1 is enough here because every case is plain ASCII.
        EXPECT_EQ(splitLines(QString::fromLatin1(c.text)), c.lines);
    }
}

// The three sections fill subjects, districts and schools, in the order the expected lists are
// written. A header must be exactly one lowercase name in brackets, with blanks allowed only
// around it. Any other line under a header, bracketed or not, becomes an item with its own blanks
// kept. Lines that hold only blanks or control characters are dropped, and so are lines before the
// first known header.
TEST(ReferenceLists, SectionsAndItems)
{
    struct Case {
        const char* name;
        const char* text;
        ReferenceLists expected;
    };
    const Case cases[] = {
        {"sections in any order", "[area]\nСеверный\nЮжный\n[discipline]\nФизика\n[school]\n12\n15\n",
         {L({"Физика"}), L({"Северный", "Южный"}), L({"12", "15"})}},
        {"blank lines and lines of blanks add nothing", "[discipline]\n\n   \n\t\nХимия\n \x01 \n",
         {L({"Химия"}), {}, {}}},
        {"items keep their blanks", "[discipline]\n  История  \n\tБиология\n", {L({"  История  ", "\tБиология"}), {}, {}}},
        {"a repeated header continues its list", "[discipline]\nА\n[area]\nБ\n[discipline]\nВ\n",
         {L({"А", "В"}), L({"Б"}), {}}},
        {"headers only in lower case", "[discipline]\n[Area]\n[SCHOOL]\n[area ]\n[ area]x\n",
         {L({"[Area]", "[SCHOOL]", "[area ]", "[ area]x"}), {}, {}}},
        {"blanks around a header", "  [school]  \n7\n\t[area]\r\nЗападный\n", {{}, L({"Западный"}), L({"7"})}},
        {"lines before the first header are ignored", "Физика\n[unknown]\n[discipline]\nМузыка\n", {L({"Музыка"}), {}, {}}},
        {"other bracketed words are items", "[school]\n[unknown]\n5\n", {{}, {}, L({"[unknown]", "5"})}},
        {"duplicates stay, nothing is sorted", "[school]\n15\n12\n15\n", {{}, {}, L({"15", "12", "15"})}},
        {"no line end at the end", "[area]\nВосточный", {{}, L({"Восточный"}), {}}},
        {"empty file", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The parser takes raw bytes, so each case goes through the same decoding as a file read
        // from disk. Only the three lists are compared here; damage is covered in its own test.
        const ReferenceLists got = parseReferenceLists(QString::fromUtf8(c.text).toUtf8());
        EXPECT_EQ(got.subjects, c.expected.subjects);
        EXPECT_EQ(got.districts, c.expected.districts);
        EXPECT_EQ(got.schools, c.expected.schools);
    }
}

// Each of the three line-end styles is tried in all five encodings, and every one must give the
// same lists, blanks inside items included.
TEST(ReferenceLists, EveryEncodingAndLineEnd)
{
    const QString lf = QStringLiteral("[discipline]\nРусский язык\n  Литература \n[area]\nЦентральный район\n[school]\n12\n");
    const ReferenceLists expected{{QStringLiteral("Русский язык"), QStringLiteral("  Литература ")},
                                  {QStringLiteral("Центральный район")},
                                  {QStringLiteral("12")}};
    QString crlf = lf;
    crlf.replace(u'\n', QStringLiteral("\r\n"));
    QString cr = lf;
    cr.replace(u'\n', u'\r');
    for (const QString& text : {lf, crlf, cr}) {
        const QByteArray variants[] = {utf8Bom(text), utf16le(text), utf16be(text), encodeWindows1251(text), text.toUtf8()};
        int n = 0;
        for (const QByteArray& bytes : variants) {
            // The trace number is the variant's index: 0 UTF-8 with mark, 1 UTF-16 LE, 2 UTF-16
            // BE, 3 windows-1251, 4 UTF-8 without mark.
            SCOPED_TRACE(n++);
            EXPECT_EQ(parseReferenceLists(bytes), expected);
        }
    }
}

TEST(ReferenceLists, AStrayByteSpoilsOnlyItsOwnItem)
{
    const QByteArray bytes = "[discipline]\nМатематика\nФиз\xFF" "ика\n[area]\nЦентральный район\n";
    const ReferenceLists lists = parseReferenceLists(bytes);
    EXPECT_EQ(lists.subjects, (QStringList{QStringLiteral("Математика"), QStringLiteral("Физ\uFFFDика")}));
    EXPECT_EQ(lists.districts, QStringList{QStringLiteral("Центральный район")});
    EXPECT_EQ(lists.damage, (TextDamage{TextEncoding::Utf8, 3}));

    const SiteConfig site = parseSiteConfig("[place]\nschool=15\narea=Центр\xC3альный\n");
    EXPECT_EQ(site.area, QStringLiteral("Центр\uFFFDальный"));
    EXPECT_EQ(site.damage, (TextDamage{TextEncoding::Utf8, 3}));
    // A clean windows-1251 file reports no damage, tested through the damage value's conversion to
    // bool.
    EXPECT_FALSE(parseSiteConfig(encodeWindows1251(QStringLiteral("[place]\narea=Центральный\n"))).damage);

    // The warning must name the file in native separators, the line number and the encoding.
    const QString warning =
        textDamageWarning(QStringLiteral("/p/Files/lists.txt"), TextDamage{TextEncoding::Utf8, 3});
    EXPECT_TRUE(warning.contains(QDir::toNativeSeparators(QStringLiteral("/p/Files/lists.txt"))));
    EXPECT_TRUE(warning.contains(QStringLiteral("в строке 3")));
    EXPECT_TRUE(warning.contains(QStringLiteral("UTF-8")));
}

// A missing lists.txt is not an error and gives empty lists; the file is looked for at
// Files/lists.txt under the given folder.
TEST(ReferenceLists, FromTheProgramFolder)
{
    test::TempFolder folder;
    EXPECT_EQ(loadReferenceLists(folder.path()), ReferenceLists{});
    EXPECT_EQ(referenceListsPath(folder.path()), folder.file(QStringLiteral("Files/lists.txt")));

    folder.write(QStringLiteral("Files/lists.txt"), encodeWindows1251(QStringLiteral("[school]\r\n12\r\n15\r\n")));
    EXPECT_EQ(loadReferenceLists(folder.path()).schools, L({"12", "15"}));

    // Something named lists.txt that cannot be read as a file.
    QFile::remove(folder.file(QStringLiteral("Files/lists.txt")));
    // A folder put where the file should be makes reading fail, so loading must throw an Io
    // DataError that names the path.
    ASSERT_TRUE(QDir().mkpath(folder.file(QStringLiteral("Files/lists.txt"))));
    try {
        loadReferenceLists(folder.path());
        // Reached only when loadReferenceLists returned instead of throwing.
        ADD_FAILURE();
    } catch (const DataError& e) {
        EXPECT_EQ(e.kind(), DataError::Kind::Io);
        EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(folder.file(QStringLiteral("Files/lists.txt")))))
            << e.message().toStdString();
    }
}

// Section and key names match without regard to case, Cyrillic too, and blanks around names and
// values are trimmed. The value is everything after the first '=', and one matching pair of quotes
// around it is removed. The first occurrence of a key wins, even over a later repeat of its
// section. Keys before any section, lines starting with ';', and lines without '=' are skipped. A
// header with no closing bracket is ignored, so "school=3" still belongs to [place].
TEST(IniFile, ProfileRules)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* section;
        const char* key;
        const char* expected;
        bool present;
    };
    // 3000 two-byte UTF-8 characters: the cut below counts characters, not bytes.
    const QString longValue(3000, u'я');
    const QByteArray longLine = "[place]\nschool=" + longValue.toUtf8() + "\n";
    const Case cases[] = {
        {"plain", "[place]\nschool=15\n", "place", "school", "15", true},
        {"names in capitals", "[PLACE]\nSCHOOL=15\n", "place", "school", "15", true},
        {"asked in capitals", "[place]\nschool=15\n", "Place", "School", "15", true},
        {"blanks around names and value", "  [ place ]  \n  school \t=   15 \t\n", "place", "school", "15", true},
        {"blanks inside the value stay", "[place]\narea=  Центральный   район  \n", "place", "area", "Центральный   район", true},
        {"empty value", "[place]\nschool=\n", "place", "school", "", true},
        {"value with =", "[place]\narea=a=b\n", "place", "area", "a=b", true},
        {"quotes removed", "[place]\narea=\" Северный \"\n", "place", "area", " Северный ", true},
        {"single quotes removed", "[place]\narea='Южный'\n", "place", "area", "Южный", true},
        {"unmatched quote kept", "[place]\narea=\"Южный\n", "place", "area", "\"Южный", true},
        {"first occurrence wins", "[place]\nschool=1\nschool=2\n", "place", "school", "1", true},
        {"first occurrence wins over a repeated section", "[place]\nschool=1\n[other]\n[place]\nschool=2\narea=A\n", "place", "school", "1", true},
        {"a repeated section adds its keys", "[place]\nschool=1\n[other]\n[place]\narea=A\n", "place", "area", "A", true},
        {"key in another section", "[other]\nschool=15\n", "place", "school", "", false},
        {"key before any section", "school=15\n[place]\n", "place", "school", "", false},
        {"comment", "[place]\n;school=15\n", "place", "school", "", false},
        {"line without =", "[place]\nschool\n", "place", "school", "", false},
        {"section without closing bracket", "[place]\n[other\nschool=3\n", "place", "school", "3", true},
        {"Cyrillic names ignore case", "[Место]\nШкола=5\n", "МЕСТО", "школа", "5", true},
        {"windows-1251", encodeWindows1251(QStringLiteral("[place]\r\narea=Заречный\r\n")), "place", "area", "Заречный", true},
        {"UTF-16 with mark", utf16le(QStringLiteral("[place]\r\narea=Заречный\r\n")), "place", "area", "Заречный", true},
        {"CR line ends", "[place]\rschool=9\rarea=x\r", "place", "school", "9", true},
        {"empty file", "", "place", "school", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const IniFile ini = IniFile::parse(c.bytes);
        const QString section = QString::fromUtf8(c.section), key = QString::fromUtf8(c.key);
        EXPECT_EQ(ini.value(section, key), QString::fromUtf8(c.expected));
        EXPECT_EQ(ini.contains(section, key), c.present);
        // The default is returned only for an absent key; a key present with an empty value gives
        // the empty string.
        if (!c.present) {
            EXPECT_EQ(ini.value(section, key, QStringLiteral("def")), QStringLiteral("def"));
        }
    }

    const QString cut = IniFile::parse(longLine).value(QStringLiteral("place"), QStringLiteral("school"));
    // Values longer than 2047 characters are cut to their first 2047.
    EXPECT_EQ(cut.size(), 2047);
    EXPECT_EQ(cut, longValue.left(2047));
    const QString exact(2047, u'x');
    // A value of exactly 2047 characters, on a last line with no line end, is kept whole.
    EXPECT_EQ(IniFile::parse("[place]\nschool=" + exact.toUtf8()).value(QStringLiteral("place"), QStringLiteral("school")), exact);
}

// readSiteConfig gives nullopt when config.ini is missing, but an engaged, empty SiteConfig for an
// empty file, so callers can tell the two apart.
TEST(SiteConfig, FromTheProgramFolder)
{
    test::TempFolder folder;
    EXPECT_EQ(readSiteConfig(folder.path()), std::nullopt);

    folder.write(QStringLiteral("config.ini"), utf8Bom(QStringLiteral("[place]\r\nschool=15\r\narea=Центральный район\r\n")));
    EXPECT_EQ(readSiteConfig(folder.path()), (SiteConfig{QStringLiteral("15"), QStringLiteral("Центральный район")}));

    // Upper-case section and key names, and blanks around '=', still fill the area, while the
    // absent school stays empty.
    folder.write(QStringLiteral("config.ini"), encodeWindows1251(QStringLiteral("[PLACE]\r\nAREA = Северный\r\n")));
    EXPECT_EQ(readSiteConfig(folder.path()), (SiteConfig{QString(), QStringLiteral("Северный")}));

    folder.write(QStringLiteral("config.ini"), "");
    EXPECT_EQ(readSiteConfig(folder.path()), SiteConfig{});

    QFile::remove(folder.file(QStringLiteral("config.ini")));
    // As with lists.txt, a folder named config.ini cannot be read, and reading must throw an Io
    // DataError.
    ASSERT_TRUE(QDir().mkpath(folder.file(QStringLiteral("config.ini"))));
    try {
        readSiteConfig(folder.path());
        ADD_FAILURE();
    } catch (const DataError& e) {
        EXPECT_EQ(e.kind(), DataError::Kind::Io);
        // Only the file name is checked here, not the whole native path.
        EXPECT_TRUE(e.message().contains(QStringLiteral("config.ini")));
    }
}
