/*
 * Checks rtf::readRtf, rtf::readRtfFile and rtf::decodeCodePage by reading RTF into a
 * QTextDocument and comparing each paragraph's text, gathered by test::paragraphs, with expected
 * lists. Formatting is checked at marker text: formatAt takes the character format of the marker's
 * first character, and alignmentAt takes the horizontal alignment of the marker's block.
 * Parameterised suites cover escapes and code pages, character formats and files saved by word
 * processors. Plain tests cover paragraph formats, inputs that must be refused, damaged or extreme
 * input that must still give what was read, and code-page decoding.
 */
#include "formats/rtf/RtfReader.h"

#include "Paragraphs.h"
#include "support/TestSupport.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <ostream>

using namespace limentor;

namespace {

QStringList blocks(const QTextDocument& doc) { return test::paragraphs(doc); }

// A failed read is recorded with its error text, but the blocks are still returned, so the
// caller's comparison also reports what the document holds.
QStringList read(const QByteArray& rtf)
{
    QTextDocument doc;
    QString error;
    EXPECT_TRUE(rtf::readRtf(rtf, doc, &error)) << error.toStdString();
    return blocks(doc);
}

// Format of the first character of the first occurrence of marker.
QTextCharFormat formatAt(const QTextDocument& doc, const QString& marker)
{
    const QTextCursor found = doc.find(marker);
    EXPECT_FALSE(found.isNull()) << marker.toStdString();
    QTextCursor c(const_cast<QTextDocument*>(&doc));
    c.setPosition(found.selectionStart() + 1);
    return c.charFormat();
}

Qt::Alignment alignmentAt(const QTextDocument& doc, const QString& marker)
{
    const QTextCursor found = doc.find(marker);
    EXPECT_FALSE(found.isNull()) << marker.toStdString();
    // Masking keeps vertical bits from spoiling comparisons with plain horizontal flags.
    return found.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
}

// The first family in the format's list, or an empty string when the list is empty.
QString family(const QTextCharFormat& f) { return f.fontFamilies().toStringList().value(0); }

std::string show(const QStringList& l) { return l.join(QStringLiteral(" | ")).toStdString(); }

} // namespace

// ---- text: escapes, code pages, Unicode, special characters ----

struct TextCase {
    const char* name;
    QByteArray rtf;
    QStringList expected;
};

// Lets gtest print the case name instead of the raw bytes when a case fails.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class RtfText : public ::testing::TestWithParam<TextCase> {};

TEST_P(RtfText, ReadsText)
{
    const TextCase& c = GetParam();
    const QStringList got = read(c.rtf);
    EXPECT_EQ(got, c.expected) << c.name << ": " << show(got);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RtfText,
    ::testing::Values(
        // \'hh in the document's code page
        TextCase{"ansicpg1251", "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2, \\'a8\\'b8\\'b9}",
                 {QStringLiteral("Привет, Ёё№")}},
        TextCase{"no code page means 1252", "{\\rtf1\\ansi caf\\'e9 \\'80}", {QStringLiteral("café €")}},
        TextCase{"upper-case hex", "{\\rtf1\\ansi\\ansicpg1251 \\'CF\\'D0}", {QStringLiteral("ПР")}},
        TextCase{"raw 8-bit bytes", "{\\rtf1\\ansi\\ansicpg1251 \xcf\xf0\xe8}", {QStringLiteral("При")}},
        TextCase{"fcharset204 font is cp1251", "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset204 Arial;}}\\f0 \\'cc\\'e8\\'f0}",
                 {QStringLiteral("Мир")}},
        TextCase{"fcharset0 font takes the document's code page",
                 "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset0 Arial;}}\\f0 \\'cc}", {QStringLiteral("М")}},
        TextCase{"code page changes with the font",
                 "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset0 A;}{\\f1\\fcharset204 B;}}\\f0\\'e9\\f1\\'e9{\\f0\\'e9}\\'e9}",
                 {QStringLiteral("éйéй")}},
        TextCase{"default font's charset", "{\\rtf1\\ansi\\deff1{\\fonttbl{\\f1\\fcharset204 B;}}\\'e9}",
                 {QStringLiteral("й")}},
        TextCase{"cpg of a font", "{\\rtf1\\ansi{\\fonttbl{\\f0\\cpg1251 A;}}\\f0\\'e9}", {QStringLiteral("й")}},
        TextCase{"ansicpg65001", "{\\rtf1\\ansi\\ansicpg65001 \\'d0\\'96\xd0\xbb}", {QStringLiteral("Жл")}},
        // \uN and its fallback
        TextCase{"\\u with ? fallback", "{\\rtf1 \\u1055?\\u1088?}", {QStringLiteral("Пр")}},
        TextCase{"\\u with \\'hh fallback", "{\\rtf1 \\u1055\\'cf\\u1088\\'f0x}", {QStringLiteral("Прx")}},
        TextCase{"negative \\u", "{\\rtf1 \\u-255?}", {QStringLiteral("！")}},
        TextCase{"\\uc2 skips two", "{\\rtf1\\uc2 \\u1055\\'84\\'50x}", {QStringLiteral("Пx")}},
        TextCase{"\\uc0 skips nothing", "{\\rtf1\\uc0 \\u1055 x}", {QStringLiteral("Пx")}},
        TextCase{"a control word counts as one", "{\\rtf1 \\u1055\\tab x}", {QStringLiteral("Пx")}},
        TextCase{"\\uc is scoped to its group", "{\\rtf1 {\\uc2\\u1055??}\\u1056?x}", {QStringLiteral("ПРx")}},
        TextCase{"a brace ends the skip", "{\\rtf1\\uc3 \\u1055{\\b x}y}", {QStringLiteral("Пxy")}},
        TextCase{"surrogate pair, signed", "{\\rtf1 \\u-10179?\\u-8704?}", {QStringLiteral("😀")}},
        TextCase{"surrogate pair, unsigned as LibreOffice writes it", "{\\rtf1 \\uc0 \\u55357\\uc1 \\u56832\\'3f.}",
                 {QStringLiteral("😀.")}},
        TextCase{"lone surrogate", "{\\rtf1 \\u55357?x\\u-8704?}",
                 {QStringLiteral("\uFFFDx\uFFFD")}},
        TextCase{"\\u without a number skips nothing", "{\\rtf1 a\\u b}", {QStringLiteral("ab")}},
        TextCase{"\\u out of range and control codes", "{\\rtf1 a\\u70000?b\\u0?c\\u13?d}", {QStringLiteral("abcd")}},
        // symbols and special characters
        TextCase{"escaped braces and backslash", "{\\rtf1 a\\{b\\}c\\\\d}", {QStringLiteral("a{b}c\\d")}},
        TextCase{"\\~ \\- \\_", "{\\rtf1 a\\~b\\-c\\_d}", {QStringLiteral("a\u00A0b\u00ADc\u2011d")}},
        TextCase{"typographic words",
                 "{\\rtf1 \\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote\\enspace\\emspace}",
                 {QStringLiteral("—–•‘’“”\u2002\u2003")}},
        TextCase{"\\tab and a literal tab", "{\\rtf1 a\\tab b\tc}", {QStringLiteral("a\tb\tc")}},
        TextCase{"\\line", "{\\rtf1 a\\line b}", {QStringLiteral("a\u2028b")}},
        TextCase{"line ends in the source carry nothing", "{\\rtf1 ab\r\ncd\ne}", {QStringLiteral("abcde")}},
        TextCase{"the delimiting space is eaten, the next one is text", "{\\rtf1\\b  a\\b0  b}",
                 {QStringLiteral(" a b")}},
        TextCase{"unknown control words are ignored", "{\\rtf1 a\\foo123 b\\bar-5c}", {QStringLiteral("abc")}},
        TextCase{"hidden text", "{\\rtf1 a{\\v hidden}b\\v c\\v0 d}", {QStringLiteral("abd")}},
        // paragraphs
        TextCase{"closing \\par leaves no empty paragraph", "{\\rtf1 a\\par b\\par}", {"a", "b"}},
        TextCase{"empty paragraphs in between", "{\\rtf1 a\\par\\par b}", {"a", "", "b"}},
        TextCase{"backslash before a line end is \\par", "{\\rtf1 a\\\nb}", {"a", "b"}},
        TextCase{"table rows become lines", "{\\rtf1 \\trowd\\cellx100\\cellx200\\intbl a\\cell b\\cell\\row c}",
                 {"a\tb", "c"}},
        TextCase{"\\sect and \\page end a paragraph that has text",
                 "{\\rtf1 a\\sect b\\par\\page c}", {"a", "b", "c"}},
        // destinations that are not body text
        TextCase{"skipped destinations",
                 "{\\rtf1{\\info{\\title T}{\\author A}}{\\stylesheet{\\s0 Normal;}}{\\*\\generator G;}"
                 "{\\header H}{\\footer F}{\\*\\unknown U}{\\pict\\wmetafile8 7b7d}a{\\footnote N}"
                 "{\\*\\bkmkstart m}b}",
                 {"ab"}},
        TextCase{"fields show their result", "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}}}",
                 {"link"}},
        TextCase{"numbering text is shown", "{\\rtf1 {\\listtext\\pard\\plain 1.\\tab}item}", {"1.\titem"}},
        TextCase{"\\bin data is skipped even with braces in it", "{\\rtf1 a{\\pict\\bin4 }{{\\}b}", {"ab"}},
        TextCase{"\\* inside a skipped group", "{\\rtf1 a{\\pict{\\*\\blipuid 00}{\\x}}b}", {"ab"}},
        TextCase{"text after the document is ignored", "{\\rtf1 a}b{\\rtf1 c}", {"a"}},
        TextCase{"leading white space and byte-order mark", "\xEF\xBB\xBF \r\n{\\rtf1 a}", {"a"}}),
    [](const auto& info) {
        std::string s = std::to_string(info.index) + "_";
        for (const char* p = info.param.name; *p; ++p)
            s += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return s;
    });

// ---- character formatting ----

struct CharCase {
    const char* name;
    // The marker "X" is the text whose format is checked.
    QByteArray body; // after the font and colour tables; marker text "X"
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    // Compared with 0 when the format has no point size, so 0 also means "must not be set".
    qreal points = 0;    // 0: not set
    QColor color = {};   // invalid: not set
    // A default {} is a null QString and means Arial is expected. QStringLiteral("") is empty but
    // not null, so it asks for no family at all.
    QString family = {}; // empty: not set
    QTextCharFormat::VerticalAlignment vertical = QTextCharFormat::AlignNormal;
};

void PrintTo(const CharCase& c, std::ostream* os) { *os << c.name; }

class RtfCharFormat : public ::testing::TestWithParam<CharCase> {};

TEST_P(RtfCharFormat, AppliesFormatting)
{
    const CharCase& c = GetParam();
    // \deff0 makes Arial the default font. The colour table's first entry is empty, giving index 0
    // as automatic, 1 as red and 2 as (0, 128, 0), so \cf9 points past the table. Font 2 has no
    // name.
    const QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman"
                           "{\\*\\falt TNR};}{\\f2 ;}}{\\colortbl;\\red255\\green0\\blue0;\\red0\\green128\\blue0;}"
        + c.body + "}";
    QTextDocument doc;
    ASSERT_TRUE(rtf::readRtf(rtf, doc));
    const QTextCharFormat f = formatAt(doc, QStringLiteral("X"));
    // Any weight from Bold upward counts as bold.
    EXPECT_EQ(f.fontWeight() >= QFont::Bold, c.bold) << c.name;
    EXPECT_EQ(f.fontItalic(), c.italic) << c.name;
    EXPECT_EQ(f.fontUnderline(), c.underline) << c.name;
    EXPECT_EQ(f.fontStrikeOut(), c.strike) << c.name;
    EXPECT_EQ(f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize() : 0, c.points) << c.name;
    const QColor color = f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color() : QColor();
    EXPECT_EQ(color, c.color) << c.name;
    EXPECT_EQ(family(f), c.family.isNull() ? QStringLiteral("Arial") : c.family) << c.name;
    EXPECT_EQ(f.verticalAlignment(), c.vertical) << c.name;
}

// Names are indexes only, since these case names would need the same cleaning as the text cases.
INSTANTIATE_TEST_SUITE_P(
    Cases, RtfCharFormat,
    ::testing::Values(CharCase{"plain", "X"}, CharCase{"bold", "{\\b X}", true},
                      CharCase{"bold off", "\\b\\b0 X"}, CharCase{"bold ends with its group", "{\\b a}X"},
                      CharCase{"italic", "\\i X", false, true}, CharCase{"underline", "\\ul X", false, false, true},
                      CharCase{"double underline", "\\uldb X", false, false, true},
                      CharCase{"underline colour is not an underline", "\\ulc1 X"},
                      CharCase{"underline with its colour", "\\ul\\ulc1 X", false, false, true},
                      CharCase{"ulnone", "\\ul\\ulnone X"}, CharCase{"ul0", "\\ul\\ul0 X"},
                      CharCase{"strike", "\\strike X", false, false, false, true},
                      CharCase{"font size in half-points", "\\fs32 X", false, false, false, false, 16},
                      CharCase{"odd half-points", "\\fs21 X", false, false, false, false, 10.5},
                      CharCase{"colour", "\\cf2 X", false, false, false, false, 0, QColor(0, 128, 0)},
                      CharCase{"automatic colour", "\\cf1\\cf0 X"},
                      CharCase{"colour beyond the table", "\\cf9 X"},
                      CharCase{"font", "\\f1 X", false, false, false, false, 0, {}, QStringLiteral("Times New Roman")},
                      CharCase{"font without a name keeps none", "\\f2 X", false, false, false, false, 0, {},
                               QStringLiteral("")},
                      CharCase{"plain resets everything",
                               "\\b\\i\\ul\\strike\\fs40\\cf1\\f1\\super\\plain X"},
                      CharCase{"pard keeps character formatting", "\\b\\pard X", true},
                      CharCase{"superscript", "\\super X", false, false, false, false, 0, {}, {},
                               QTextCharFormat::AlignSuperScript},
                      CharCase{"subscript", "\\sub X", false, false, false, false, 0, {}, {},
                               QTextCharFormat::AlignSubScript},
                      CharCase{"all at once", "{\\b\\i\\ul\\fs28\\cf1\\f1 X}", true, true, true, false, 14,
                               QColor(255, 0, 0), QStringLiteral("Times New Roman")}),
    [](const auto& info) { return std::to_string(info.index); });

// ---- paragraph formatting ----

TEST(RtfParagraphs, AlignmentIsThatInForceAtTheParagraphEnd)
{
    // Alignment is taken when \par closes the paragraph: "e\qc\par" centres e even though \qc
    // follows its text, and \pard sets the next paragraph back to left.
    QTextDocument doc;
    ASSERT_TRUE(rtf::readRtf("{\\rtf1 \\qc a\\par \\qr b\\par\\pard c\\par \\qj d\\par e\\qc\\par\\pard f}", doc));
    EXPECT_EQ(blocks(doc), (QStringList{"a", "b", "c", "d", "e", "f"}));
    const Qt::Alignment expected[] = {Qt::AlignHCenter, Qt::AlignRight, Qt::AlignLeft,
                                      Qt::AlignJustify, Qt::AlignHCenter, Qt::AlignLeft};
    int i = 0;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next(), ++i)
        EXPECT_EQ(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, expected[i]) << i;
}

// Twips become pixels at 15 per pixel (1440 per inch, 96 dpi): \li1440 → 96, \ri720 → 48, \fi-360
// → -24, \sb240 → 16, \sa120 → 8. \pard clears them for b.
TEST(RtfParagraphs, IndentsAndSpacingInTwips)
{
    QTextDocument doc;
    ASSERT_TRUE(rtf::readRtf("{\\rtf1 \\li1440\\ri720\\fi-360\\sb240\\sa120 a\\par\\pard b}", doc));
    const QTextBlockFormat a = doc.begin().blockFormat();
    EXPECT_DOUBLE_EQ(a.leftMargin(), 96);
    EXPECT_DOUBLE_EQ(a.rightMargin(), 48);
    EXPECT_DOUBLE_EQ(a.textIndent(), -24);
    EXPECT_DOUBLE_EQ(a.topMargin(), 16);
    EXPECT_DOUBLE_EQ(a.bottomMargin(), 8);
    const QTextBlockFormat b = doc.begin().next().blockFormat();
    EXPECT_DOUBLE_EQ(b.leftMargin(), 0);
    EXPECT_DOUBLE_EQ(b.textIndent(), 0);
}

// Old content is replaced rather than appended, and the document must not be left marked as
// modified.
TEST(RtfParagraphs, ReplacesTheDocumentContent)
{
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("old\ntext"));
    ASSERT_TRUE(rtf::readRtf("{\\rtf1 new}", doc));
    EXPECT_EQ(blocks(doc), QStringList{"new"});
    EXPECT_FALSE(doc.isModified());
}

// ---- documents written by word processors ----

// Documents written by word processors, read from the file or from its
// bytes: every paragraph's text, and the formats that the instructions use.
struct FixtureCase {
    const char* file;
    // With readRtfFile the path goes under LIMENTOR_TEST_DATA; otherwise the bytes come from
    // test::readTestData.
    bool fromFile; // read with readRtfFile rather than from the bytes
    QStringList blocks;
    // The fonts of the title and of the text; empty: the text only.
    QString titleFamily;
    QString plainFamily;
    std::function<void(const QTextDocument&)> moreFormats = {}; // what only this writer does
};

void PrintTo(const FixtureCase& c, std::ostream* os) { *os << c.file; }

// The paragraphs of the sample instruction, which both writers saved;
// LibreOffice kept its table, as two lines.
QStringList instructionParagraphs(bool withTable)
{
    QStringList paragraphs{
        QStringLiteral("Инструкция по работе с программой"),
        QStringLiteral("Заполните фамилию, имя и отчество педагога. Зелёный и красный цвет.\u2028"
                       "Вторая строка абзаца.\tПосле табуляции."),
        QStringLiteral("Справа: «кавычки» — тире, № 5, ёлка Ёж, €"),
        QStringLiteral("Вне cp1251: Ω ☺ 😀 конец"),
        QStringLiteral("Braces { } and backslash \\ latin."),
    };
    // Each table row becomes one paragraph with its cells joined by a tab.
    if (withTable)
        paragraphs << QStringLiteral("Ячейка 1\tЯчейка 2") << QStringLiteral("Ячейка 3\tЯчейка 4");
    paragraphs << QStringLiteral("Последний абзац.");
    return paragraphs;
}

// The formats of the sample instruction, which both writers keep.
void checkInstructionFormats(const QTextDocument& doc, const QString& titleFamily, const QString& plainFamily)
{
    const QTextCharFormat title = formatAt(doc, QStringLiteral("Инструкция"));
    EXPECT_EQ(title.fontWeight(), QFont::Bold);
    EXPECT_EQ(title.fontPointSize(), 16);
    EXPECT_EQ(title.foreground().color(), QColor(192, 0, 0));
    EXPECT_EQ(family(title), titleFamily);
    EXPECT_EQ(alignmentAt(doc, QStringLiteral("Инструкция")), Qt::AlignHCenter);

    const QTextCharFormat plain = formatAt(doc, QStringLiteral("Заполните"));
    EXPECT_EQ(plain.fontWeight(), QFont::Normal);
    EXPECT_EQ(plain.fontPointSize(), 12);
    EXPECT_EQ(family(plain), plainFamily);
    EXPECT_EQ(alignmentAt(doc, QStringLiteral("Заполните")), Qt::AlignJustify);
    EXPECT_EQ(formatAt(doc, QStringLiteral("фамилию")).fontWeight(), QFont::Bold);
    EXPECT_TRUE(formatAt(doc, QStringLiteral("имя")).fontItalic());
    EXPECT_TRUE(formatAt(doc, QStringLiteral("отчество")).fontUnderline());
    EXPECT_EQ(formatAt(doc, QStringLiteral("Зелёный")).foreground().color(), QColor(0, 128, 0));
    EXPECT_EQ(formatAt(doc, QStringLiteral("красный")).foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(alignmentAt(doc, QStringLiteral("Справа")), Qt::AlignRight);
}

class RtfFixtures : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(RtfFixtures, ReadAsWritten)
{
    const FixtureCase& c = GetParam();
    QTextDocument doc;
    QString error;
    const QString name = QStringLiteral("rtf/") + QString::fromLatin1(c.file);
    if (c.fromFile)
        ASSERT_TRUE(rtf::readRtfFile(QStringLiteral(LIMENTOR_TEST_DATA "/") + name, doc, &error)) << error.toStdString();
    else
        ASSERT_TRUE(rtf::readRtf(test::readTestData(name), doc, &error)) << error.toStdString();
    EXPECT_EQ(blocks(doc), c.blocks) << show(blocks(doc));
    // An empty title family skips the shared instruction checks, as for the uc2 file, which holds
    // different text.
    if (!c.titleFamily.isEmpty())
        checkInstructionFormats(doc, c.titleFamily, c.plainFamily);
    // moreFormats is optional; an empty std::function is skipped.
    if (c.moreFormats)
        c.moreFormats(doc);
}

INSTANTIATE_TEST_SUITE_P(
    WordProcessors, RtfFixtures,
    ::testing::Values(
        FixtureCase{"libreoffice_unicode.rtf", false,
                    instructionParagraphs(true),
                    QStringLiteral("Liberation Sans"), QStringLiteral("Liberation Serif"),
                    [](const QTextDocument& doc) {
                        // In the LibreOffice file the italic and underline must stop at their own
                        // words.
                        EXPECT_FALSE(formatAt(doc, QStringLiteral("Заполните")).fontItalic());
                        EXPECT_FALSE(formatAt(doc, QStringLiteral("цвет")).fontUnderline());
                        EXPECT_EQ(alignmentAt(doc, QStringLiteral("Последний")), Qt::AlignLeft);
                    }},
        FixtureCase{"wordpad_cp1251.rtf", true,
                    instructionParagraphs(false),
                    QStringLiteral("Arial CYR"), QStringLiteral("Times New Roman CYR"),
                    [](const QTextDocument& doc) {
                        // WordPad's plain text is expected to carry no foreground brush at all,
                        // not a black one.
                        EXPECT_FALSE(formatAt(doc, QStringLiteral("Заполните")).hasProperty(QTextFormat::ForegroundBrush));
                        EXPECT_FALSE(formatAt(doc, QStringLiteral(", имя")).fontItalic());
                        EXPECT_EQ(alignmentAt(doc, QStringLiteral("Вне")), Qt::AlignLeft);
                    }},
        // LibreOffice's fallbacks of two bytes per character (uc2).
        FixtureCase{"libreoffice_uc2.rtf", false,
                    {QStringLiteral("Первая строка текста, ёлка."), QStringLiteral("Вторая «строка» — №1 €")}}));

// ---- input that is not RTF, or damaged ----

TEST(RtfErrors, NotRtfIsAnErrorAndLeavesTheDocument)
{
    // Each input must be refused with a non-empty error and must leave the document as it was. A
    // space between "{" and "\rtf1" is refused, and a missing opening brace is refused too, while
    // leading white space and a byte-order mark are accepted in the text cases.
    for (const QByteArray& bytes : {QByteArray(), QByteArray("Hello"), QByteArray("<html>{\\rtf1 a}</html>"),
                                    QByteArray("{\\rt"), QByteArray("{ \\rtf1 a}"), QByteArray("\\rtf1 a}"),
                                    QByteArray("PK\x03\x04", 4)}) {
        QTextDocument doc;
        doc.setPlainText(QStringLiteral("before"));
        QString error;
        EXPECT_FALSE(rtf::readRtf(bytes, doc, &error)) << bytes.toStdString();
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(doc.toPlainText(), QStringLiteral("before"));
    }
}

// Errors for a missing file and for a file that is not RTF must both contain the file name.
TEST(RtfErrors, FileErrorsNameTheFile)
{
    test::TempFolder folder;
    folder.write(QStringLiteral("plain.rtf"), "just text");
    QTextDocument doc;
    QString error;
    EXPECT_FALSE(rtf::readRtfFile(folder.file(QStringLiteral("missing.rtf")), doc, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("missing.rtf"))) << error.toStdString();
    error.clear();
    EXPECT_FALSE(rtf::readRtfFile(folder.file(QStringLiteral("plain.rtf")), doc, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("plain.rtf"))) << error.toStdString();
}

TEST(RtfErrors, DamagedInputGivesWhatWasRead)
{
    const struct {
        QByteArray rtf;
        QStringList expected;
    } cases[] = {
        {"{\\rtf1 {\\b bold {\\i more", {"bold more"}},
        {"{\\rtf1 a}}}}} b", {"a"}},
        {"{\\rtf1 a}}{{{", {"a"}},
        {"{\\rtf1 ab\\", {"ab"}},
        {"{\\rtf1 ab\\'c", {"ab"}},
        {"{\\rtf1 ab\\'", {"ab"}},
        {"{\\rtf1 ab\\u12", {"ab"}}, // a control code: dropped
        {"{\\rtf1 ab\\u1055", {"abП"}},
        {"{\\rtf1 ab\\par", {"ab"}},
        {"{\\rtf1 ab{\\fonttbl{\\f0 Ari", {"ab"}},
        {"{\\rtf1 ab{\\pict 0102", {"ab"}},
        {"{\\rtf1 a{\\pict\\bin999999999 xyz}}", {"a"}},
        {"{\\rtf1 a\\'zz b}", {"azz b"}},
        {"{\\rtf1 a\\fs99999999999999999999 b\\cf-99999999999 c\\u99999999999 ?d\\uc99999 \\li-99999999999 e}",
         {"abcde"}},
        {"{\\rtf1 a\\\x01\\\xff\\\x80" "b}", {"ab"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(read(c.rtf), c.expected) << c.rtf.toStdString();
}

// Huge values are clamped, not rejected: at most 1638 points, and indents within ±31680 / 15 =
// 2112 pixels.
TEST(RtfErrors, AbsurdNumbersAreClamped)
{
    QTextDocument doc;
    ASSERT_TRUE(rtf::readRtf("{\\rtf1 \\fs99999999\\li99999999\\fi-99999999 a}", doc));
    EXPECT_LE(formatAt(doc, QStringLiteral("a")).fontPointSize(), 1638);
    EXPECT_LE(doc.begin().blockFormat().leftMargin(), 31680 / 15);
    EXPECT_GE(doc.begin().blockFormat().textIndent(), -31680 / 15);
}

// Depth 100 keeps x, depth 100000 drops the whole group, a million unclosed groups keep only a,
// and a million groups inside a \* destination are skipped with it.
TEST(RtfErrors, VeryDeepNesting)
{
    // Moderate nesting is read; beyond what any document needs the group is
    // skipped; a million unclosed groups neither crash nor take long.
    const auto nested = [](int depth) {
        return "{\\rtf1 a" + QByteArray(depth, '{') + "x" + QByteArray(depth, '}') + "b}";
    };
    EXPECT_EQ(read(nested(100)), QStringList{"axb"});
    EXPECT_EQ(read(nested(100000)), QStringList{"ab"});
    EXPECT_EQ(read("{\\rtf1 a" + QByteArray(1000000, '{') + "x"), QStringList{"a"});
    EXPECT_EQ(read("{\\rtf1 a{\\*\\x" + QByteArray(1000000, '{') + "x" + QByteArray(1000000, '}') + "}b}"),
              QStringList{"ab"});
}

// For every byte b this writes a backslash followed by b, then b itself, then \' followed by b as
// a bad hex digit. Reading must succeed and give valid UTF-16 whatever the bytes do to the group
// nesting.
TEST(RtfErrors, EveryByteValueAfterTheHeader)
{
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1251 ";
    for (int b = 0; b < 256; ++b)
        rtf += "\\" + QByteArray(1, char(b)) + QByteArray(1, char(b)) + "\\'" + QByteArray(1, char(b));
    QTextDocument doc;
    EXPECT_TRUE(rtf::readRtf(rtf, doc));
    EXPECT_TRUE(doc.toRawText().isValidUtf16());
}

// ---- code pages ----

TEST(RtfCodePages, Decode)
{
    // Byte 0x98 has no character in 1251 and is expected to come out as U+0098, the code point of
    // the same value.
    const struct {
        QByteArray bytes;
        int codePage;
        QString expected;
    } cases[] = {
        {"\xc0\xdf\xe0\xff\xa8\xb8\xb9\x96\x97\xab\xbb", 1251, QStringLiteral("АЯаяЁё№–—«»")},
        {"\x80\x88\x98\xa0", 1251, QStringLiteral("Ђ€\u0098\u00A0")},
        {"\x80\x9c\xe9\xff", 1252, QStringLiteral("€œéÿ")},
        {"abc", 1251, QStringLiteral("abc")},
        {"\xd0\x96", 65001, QStringLiteral("Ж")},
        {"\xe9", 999999, QStringLiteral("é")}, // unknown code page: read as 1252
    };
    for (const auto& c : cases)
        EXPECT_EQ(rtf::decodeCodePage(c.bytes, c.codePage), c.expected) << c.codePage;
}
