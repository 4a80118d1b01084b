/*
 * Tests the RTF export of a QTextDocument. The output of writeRtf is checked for its header, for
 * pure 7-bit bytes and for specific escapes, then parsed back with readRtf and compared block by
 * block with the source. fillResultsText builds the shared sample of bold, plain and coloured
 * lines, and roundTrip feeds the bytes from writeRtf straight into readRtf. Other tests cover
 * plainTextLines, the multi-format QMimeData from richTextMimeData, and a headless LibreOffice
 * conversion to text guarded by LIMENTOR_REQUIRE_READER.
 */
#include "formats/rtf/RichTextWriter.h"
#include "formats/rtf/RtfReader.h"

#include "Paragraphs.h"
#include "support/TestSupport.h"

#include <QFileInfo>
#include <QMimeData>
#include <QProcess>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <gtest/gtest.h>

using namespace limentor;

namespace {

QStringList blocks(const QTextDocument& doc) { return test::paragraphs(doc); }

// The weight is set only when bold is requested, so non-bold formats carry a foreground colour and
// nothing else.
QTextCharFormat colored(const QColor& color, bool bold = false)
{
    QTextCharFormat f;
    f.setForeground(color);
    if (bold)
        f.setFontWeight(QFont::Bold);
    return f;
}

// A text made the way the results page makes its indicator text: bold
// headings, plain indicator lines and coloured assessments.
void fillResultsText(QTextDocument& doc)
{
    const QColor windowText(0, 0, 0);
    // The rows include braces and a backslash, which the writer has to escape, and one plain row
    // with a default format that has no foreground property at all.
    const struct {
        QString text;
        QTextCharFormat format;
    } lines[] = {
        {QStringLiteral("Общие компетенции"), colored(windowText, true)},
        {QStringLiteral("1.1 Планирование {урока}:"), colored(windowText, true)},
        {QStringLiteral(" - Ставит цели\\задачи"), QTextCharFormat()},
        {QStringLiteral("Вполне владеет компетенцией"), colored(QColor(0, 128, 0))},
        {QStringLiteral("Не вполне владеет компетенцией"), colored(QColor(128, 128, 0))},
        {QStringLiteral("Не владеет компетенцией"), colored(QColor(255, 0, 0))},
    };
    // A new document already holds one empty block, so a block is inserted before every line but
    // the first; six lines give six blocks and no trailing empty one.
    QTextCursor c(&doc);
    bool first = true;
    for (const auto& line : lines) {
        if (!first)
            c.insertBlock(QTextBlockFormat(), QTextCharFormat());
        first = false;
        // Each run carries its own format explicitly, so no line takes the colour or weight of the
        // line before it.
        c.insertText(line.text, line.format);
    }
}

// EXPECT rather than ASSERT: a failed read is recorded with readRtf's message, and the caller
// still compares whatever ended up in out.
QTextDocument* roundTrip(const QTextDocument& doc, QTextDocument& out)
{
    QString error;
    EXPECT_TRUE(rtf::readRtf(rtf::writeRtf(doc), out, &error)) << error.toStdString();
    return &out;
}

} // namespace

TEST(RtfWriter, ResultsTextSurvivesTheRoundTrip)
{
    QTextDocument doc;
    fillResultsText(doc);
    const QByteArray rtf = rtf::writeRtf(doc);
    // The header must name the Windows Cyrillic code page 1251, which the \'xx fallback bytes in
    // the escapes test rely on.
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1251")) << rtf.toStdString();
    // Every byte must be non-zero and below 0x80; the signed check alone would miss high bytes
    // where char is unsigned, hence the second comparison.
    for (const char c : rtf)
        ASSERT_TRUE(c > 0 && static_cast<unsigned char>(c) < 0x80) << "non-ASCII byte in " << rtf.toStdString();

    QTextDocument back;
    roundTrip(doc, back);
    EXPECT_EQ(blocks(back), blocks(doc));
    QTextBlock b = back.begin();
    QTextBlock o = doc.begin();
    // Walks both documents in step and stops at the shorter one; the block texts were already
    // compared above, so the counts match when this passes.
    for (int i = 0; b.isValid() && o.isValid(); b = b.next(), o = o.next(), ++i) {
        const QTextCharFormat got = b.begin().fragment().charFormat();
        const QTextCharFormat want = o.begin().fragment().charFormat();
        EXPECT_EQ(got.fontWeight(), want.fontWeight()) << i;
        // The plain row must come back without a foreground property, not with an explicit black
        // one.
        EXPECT_EQ(got.hasProperty(QTextFormat::ForegroundBrush), want.hasProperty(QTextFormat::ForegroundBrush)) << i;
        EXPECT_EQ(got.foreground().color(), want.foreground().color()) << i;
    }
}

TEST(RtfWriter, FormattingSurvivesTheRoundTrip)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat f;
    f.setFontItalic(true);
    f.setFontUnderline(true);
    f.setFontStrikeOut(true);
    f.setFontPointSize(14);
    f.setFontFamilies(QStringList{QStringLiteral("Times New Roman")});
    f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    centred.setLeftMargin(48);
    centred.setTextIndent(-16);
    c.setBlockFormat(centred);
    c.insertText(QStringLiteral("Курсив"), f);
    QTextBlockFormat justified;
    justified.setAlignment(Qt::AlignJustify);
    c.insertBlock(justified);
    c.insertText(QStringLiteral("По ширине"));
    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    c.insertBlock(right);
    c.insertText(QStringLiteral("Справа"));

    QTextDocument back;
    roundTrip(doc, back);
    ASSERT_EQ(blocks(back), blocks(doc));
    const QTextCharFormat g = back.begin().begin().fragment().charFormat();
    EXPECT_TRUE(g.fontItalic());
    EXPECT_TRUE(g.fontUnderline());
    EXPECT_TRUE(g.fontStrikeOut());
    EXPECT_EQ(g.fontPointSize(), 14);
    EXPECT_EQ(g.fontFamilies().toStringList(), QStringList{QStringLiteral("Times New Roman")});
    EXPECT_EQ(g.verticalAlignment(), QTextCharFormat::AlignSuperScript);
    const QTextBlockFormat first = back.begin().blockFormat();
    // Only the horizontal bits are compared, so any vertical alignment flags readRtf adds do not
    // matter.
    EXPECT_EQ(first.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_DOUBLE_EQ(first.leftMargin(), 48);
    EXPECT_DOUBLE_EQ(first.textIndent(), -16);
    EXPECT_EQ(back.begin().next().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
    EXPECT_EQ(back.begin().next().next().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
}

TEST(RtfWriter, DefaultFontInPixelsGivesItsPointSize)
{
    QTextDocument doc;
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(16); // the results text box's font
    doc.setDefaultFont(font);
    doc.setPlainText(QStringLiteral("Текст"));
    const QByteArray rtf = rtf::writeRtf(doc);
    EXPECT_TRUE(rtf.contains("{\\f0\\fnil\\fcharset204 Arial;}")) << rtf.toStdString();
    // 16 pixels are taken as 12 points, and RTF's \fs counts half-points, so the default size must
    // appear as \fs24.
    EXPECT_TRUE(rtf.contains("\\fs24 ")) << rtf.toStdString();
}

TEST(RtfWriter, TextEscapes)
{
    const struct {
        QString text;
        QByteArray written; // must occur in the RTF
    } cases[] = {
        {QStringLiteral("Ж"), "\\u1046\\'c6"},
        {QStringLiteral("ё№"), "\\u1105\\'b8\\u8470\\'b9"},
        {QStringLiteral("Ω"), "\\u937?"},
        {QStringLiteral("😀"), "\\u-10179?\\u-8704?"},
        {QStringLiteral("\uFFFF"), "\\u-1?"},
        {QStringLiteral("a{b}c\\d"), "a\\{b\\}c\\\\d"},
        {QStringLiteral("a\tb"), "a\\tab b"},
        {QStringLiteral("a\u2028b"), "a\\line b"},
        {QStringLiteral("a\u00A0b"), "a\\~b"},
    };
    for (const auto& c : cases) {
        QTextDocument doc;
        doc.setPlainText(c.text);
        const QByteArray rtf = rtf::writeRtf(doc);
        EXPECT_TRUE(rtf.contains(c.written)) << c.written.toStdString() << " not in " << rtf.toStdString();
        QTextDocument back;
        roundTrip(doc, back);
        EXPECT_EQ(blocks(back), blocks(doc)) << c.written.toStdString();
    }
}

TEST(RtfWriter, ParagraphCountSurvives)
{
    // Covers the empty document, a trailing newline that makes an empty last block, leading and
    // trailing empty blocks, and spaces at both ends of a line, which must all survive the round
    // trip.
    for (const QString& text : {QString(), QStringLiteral("a"), QStringLiteral("a\n"), QStringLiteral("\n\na\n\n"),
                                QStringLiteral("  leading and trailing  \n b  ")}) {
        QTextDocument doc;
        doc.setPlainText(text);
        QTextDocument back;
        roundTrip(doc, back);
        EXPECT_EQ(blocks(back), blocks(doc)) << text.toStdString();
    }
}

TEST(RtfWriter, PlainTextHasOneLinePerLine)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("Первая"));
    c.insertBlock();
    c.insertText(QStringLiteral("вторая\u2028третья"));
    c.insertBlock();
    c.insertBlock();
    c.insertText(QStringLiteral("пятая\u00A0строка"));
    // A line separator splits a block into two lines, an empty block gives an empty line, and the
    // no-break space turns into an ordinary space.
    EXPECT_EQ(rtf::plainTextLines(doc), QStringLiteral("Первая\nвторая\nтретья\n\nпятая строка"));

    QTextDocument empty;
    // An empty document gives an empty string, not a single newline.
    EXPECT_EQ(rtf::plainTextLines(empty), QString());
}

TEST(RtfWriter, MimeDataCarriesEveryFormat)
{
    QTextDocument doc;
    fillResultsText(doc);
    const std::unique_ptr<QMimeData> mime = rtf::richTextMimeData(doc);
    const QByteArray rtf = rtf::writeRtf(doc);
    // The same RTF bytes are stored under every RTF MIME name.
    EXPECT_EQ(mime->data(QString::fromLatin1(rtf::kRtfMime)), rtf);
    EXPECT_EQ(mime->data(QString::fromLatin1(rtf::kRtfMimeAlt)), rtf);
    // Only the Windows clipboard format gets a terminating NUL byte after the RTF.
    EXPECT_EQ(mime->data(QString::fromLatin1(rtf::kRtfMimeWindows)), rtf + '\0');
    EXPECT_EQ(rtf::kRtfMimeWindows, std::string_view("application/x-qt-windows-mime;value=\"Rich Text Format\""));
    EXPECT_EQ(mime->text(), rtf::plainTextLines(doc));
    // Six blocks from fillResultsText give five newlines.
    EXPECT_EQ(mime->text().count(u'\n'), 5);
    ASSERT_TRUE(mime->hasHtml());
    EXPECT_TRUE(mime->html().contains(QStringLiteral("Не владеет компетенцией")));
    // The red of the last line must appear in the HTML as #ff0000.
    EXPECT_TRUE(mime->html().contains(QStringLiteral("#ff0000")));

    // The HTML, read back by Qt, still has the colours.
    QTextDocument html;
    html.setHtml(mime->html());
    EXPECT_EQ(blocks(html), blocks(doc));
    EXPECT_EQ(html.lastBlock().begin().fragment().charFormat().foreground().color(), QColor(255, 0, 0));
}

// A word processor reads the written RTF: LibreOffice converts it to text.
TEST(RtfWriter, LibreOfficeReadsTheRtf)
{
    const QString soffice = test::soffice(test::Office::Writer);
    LIMENTOR_REQUIRE_READER(!soffice.isEmpty(), "LibreOffice Writer (libreoffice-writer-nogui)");
    test::TempFolder folder;
    QTextDocument doc;
    fillResultsText(doc);
    folder.write(QStringLiteral("copy.rtf"), rtf::writeRtf(doc));

    QProcess p;
    p.setWorkingDirectory(folder.path());
    // A user profile inside the temporary folder keeps soffice off the real user's settings and
    // lets it run alongside another instance.
    p.start(soffice, {QStringLiteral("--headless"),
                      QStringLiteral("-env:UserInstallation=")
                          + QUrl::fromLocalFile(folder.file(QStringLiteral("profile"))).toString(),
                      QStringLiteral("--convert-to"), QStringLiteral("txt:Text (encoded):UTF8"),
                      QStringLiteral("--outdir"), folder.path(), folder.file(QStringLiteral("copy.rtf"))});
    // Waits up to three minutes, since a first start with a fresh profile can be slow.
    ASSERT_TRUE(p.waitForFinished(180000)) << "soffice did not finish";
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QString text = QString::fromUtf8(folder.read(QStringLiteral("copy.txt")));
    // The text export may start with a byte order mark and use CRLF line ends; both are stripped
    // before the lines are compared.
    text.remove(QChar(0xFEFF));
    text.remove(u'\r');
    // Empty lines are dropped; none of the sample's blocks is empty, so the remaining lines must
    // equal the blocks exactly.
    EXPECT_EQ(text.split(u'\n', Qt::SkipEmptyParts), blocks(doc)) << text.toStdString();
}
