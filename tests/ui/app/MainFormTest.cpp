/*
 * Exercises the main window's start-up loading, its pages built on first use, its stored geometry,
 * its close flow and its instruction folding, along with a few helpers it relies on: first-frame
 * scheduling, picture scaling, the embedded translation and the Russian file dialog. Each fixture
 * test starts with the geometry settings zeroed and a fresh temporary folder passed as the program
 * folder. Files are written under Files/ and config.ini before TMainForm is constructed, because
 * the constructor reads them. The test then inspects widgets, the recorded messages and the
 * settings read back. Tests that change process-wide state (environment, current folder,
 * application icon, theme paths, locale, translator) put it back before they end.
 */
#include "data/TextDecoding.h"
#include "fixtures/ReadOnlyFolder.h"
#include "shell/ProgramFolder.h"
#include "shell/WinRegistryUnit.h"
#include "support/TestSupport.h"
#include "ui/app/Application.h"
#include "ui/app/MainForm.h"
#include "ui/app/Translation.h"
#include "ui/card/InfoPage.h"
#include "ui/results/ResultsPage.h"
#include "ui/statistics/StatisticsPage.h"
#include "ui/widgets/ClickableLabel.h"
#include "ui/widgets/Platform.h"

#include <QBuffer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QSplitter>
#include <QToolButton>
#include <QTreeView>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QIcon>
#include <QImage>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTextEdit>
#include <QTranslator>
#include <QProcess>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

using namespace limentor;

namespace {

// Every geometry and fold setting in these tests is written and read under this section. Settings
// outlive a form, so a value left by one test reaches the next unless it is cleared.
const QString Section = QStringLiteral("Norvelle");

// Writes "0" for each geometry and layout key. It is called from SetUp and between cases, so each
// form starts from the default placement, unfolded, with the default splitter width.
void clearGeometry()
{
    for (const char* name : {"FullScreen", "FormWidth", "FormTop", "FormLeft", "FormHeight", "HelpFolded",
                             "RezLeftWidth", "QuesTopicHeight"})
        WriteSetting(1, Section, QString::fromLatin1(name), QStringLiteral("0"));
}

// Reads one key of the shared section into a string, to be compared with the text the form stored
// when it closed.
QString readSetting(const char* name)
{
    QString value;
    ReadSetting(1, Section, QString::fromLatin1(name), value);
    return value;
}

// Collects a combo box's item texts in order, so a whole list, including its leading "Все" entry,
// is checked in one expectation.
QStringList items(QComboBox* combo)
{
    QStringList result;
    for (int i = 0; i < combo->count(); ++i)
        result << combo->itemText(i);
    return result;
}

// Fills every pixel with a colour derived from its coordinates: red is x*4 mod 256, green is y*4
// mod 256, blue is 128. For example, pixel (4, 8) is (16, 32, 128), which the icon test checks.
// The image is encoded in the given format into memory, and the BMP sizes that depend on this are
// asserted where they are used.
QByteArray picture(int w, int h, const char* format)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x * 4 % 256, y * 4 % 256, 128));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Shortcut for writing valid PNG files that the form should accept as pictures.
QByteArray png(int w, int h) { return picture(w, h, "PNG"); }

// Whether anything like black text was drawn.
bool hasDarkPixels(const QImage& image)
{
    // Stops at the first pixel whose grey level is below 80. Run on a grabbed viewport, this shows
    // the text was actually painted and not merely loaded into the document.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 80)
                return true;
    return false;
}

// UTF-8 lists file with a byte order mark and CRLF line ends. It holds two schools (12, 15), one
// discipline and one area, which the start-up tests expect to find in the combos.
const QByteArray Lists = "\xEF\xBB\xBF[school]\r\n12\r\n15\r\n[discipline]\r\nМатематика\r\n[area]\r\nЦентральный район\r\n";
// Minimal RTF document in code page 1251. The tests compare the plain text read from it, trimmed,
// with the word they expect.
const QByteArray Rtf = "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0 Arial;}}\\f0 \\'cf\\'f0\\'e8\\'ec\\'e5\\'f0\\par}";

// SetUp zeroes the stored geometry, so a size or position left by an earlier test cannot change
// where this test's window opens.
class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override { clearGeometry(); }
    // Passed to TMainForm as the program folder; whatever is written into it before construction
    // is what start-up reads.
    test::TempFolder folder;
    // Records every message the form raises. count(), texts() and shown() inspect them, and
    // answer() scripts the reply to the next question.
    test::ScriptedMessages messages;
};

} // namespace

// With an empty folder nothing is reported, the first page is current, and the only list with an
// entry is the statistics school combo with its "Все" item.
TEST_F(MainFormTest, StartsWithoutAnyFiles)
{
    TMainForm form(folder.path());
    form.show();
    EXPECT_EQ(messages.count(), 0);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Лиментор"));
    EXPECT_EQ(form.currentPage(), Page::Info);
    EXPECT_EQ(form.info()->discipline->count(), 0);
    EXPECT_EQ(form.info()->areaname->count(), 0);
    QComboBox* school = form.statistics()->combo_analiz_school;
    EXPECT_EQ(items(school), QStringList{QStringLiteral("Все")});
    EXPECT_EQ(school->currentIndex(), 0);
    EXPECT_TRUE(form.re_instr_1->toPlainText().isEmpty());
    // The panels of the other three pages stay hidden while the first page is current.
    for (QWidget* bar : {static_cast<QWidget*>(form.pnl_ques), static_cast<QWidget*>(form.pnl_rez),
                         static_cast<QWidget*>(form.pnl_analiz)})
        EXPECT_FALSE(bar->isVisible());
    // Lower bounds only, so the test does not depend on the screen size beyond 900x700.
    EXPECT_GE(form.width(), 900);
    EXPECT_GE(form.height(), 700);
}

TEST_F(MainFormTest, LoadsListsSiteConfigurationAndInstructions)
{
    struct Case {
        QByteArray ini;
        QString schoolShown;
        int schoolIndex;
    };
    // Section and key names match regardless of case, and values are trimmed, so "SCHOOL = 12 "
    // selects 12. The index counts the leading "Все", so 12 is index 1 and 15 is index 2. An empty
    // or missing school key falls back to "Все" at index 0.
    const Case cases[] = {
        {"[place]\r\nschool=15\r\narea=Центральный район\r\n", QStringLiteral("15"), 2},
        {"[PLACE]\r\nSCHOOL = 12 \r\nAREA=Центральный район\r\n", QStringLiteral("12"), 1},
        {"[place]\r\nschool=\r\narea=Центральный район\r\n", QStringLiteral("Все"), 0},
        {"[place]\r\narea=Центральный район\r\n", QStringLiteral("Все"), 0},
    };
    // The lists and the first instructions stay the same across cases; only config.ini changes
    // before each new form.
    folder.write(QStringLiteral("Files/lists.txt"), Lists);
    folder.write(QStringLiteral("Files/instr_1.rtf"), Rtf);
    for (const Case& c : cases) {
        folder.write(QStringLiteral("config.ini"), c.ini);
        TMainForm form(folder.path());
        form.show();
        // The joined message texts are printed on failure, so an unexpected report can be read
        // directly.
        EXPECT_EQ(messages.count(), 0) << messages.texts().join(u'|').toStdString();
        QComboBox* school = form.statistics()->combo_analiz_school;
        EXPECT_EQ(items(school), (QStringList{QStringLiteral("Все"), QStringLiteral("12"), QStringLiteral("15")}));
        EXPECT_EQ(school->currentText(), c.schoolShown);
        EXPECT_EQ(school->currentIndex(), c.schoolIndex);
        EXPECT_EQ(items(form.info()->discipline), QStringList{QStringLiteral("Математика")});
        EXPECT_EQ(form.info()->areaname->currentText(), QStringLiteral("Центральный район"));
        EXPECT_EQ(form.re_instr_1->toPlainText().trimmed(), QStringLiteral("Пример"));
        // Read on another thread, the text now lives on the window's, laid
        // out at its box's width and drawn.
        EXPECT_EQ(form.re_instr_1->document()->thread(), form.thread());
        // A page width equal to the viewport width shows the document was laid out for the box
        // that displays it.
        EXPECT_EQ(form.re_instr_1->document()->pageSize().width(), form.re_instr_1->viewport()->width());
        EXPECT_TRUE(hasDarkPixels(form.re_instr_1->viewport()->grab().toImage()));
    }
}

// A damaged start-up file is reported by name, and loading goes on.
TEST_F(MainFormTest, DamagedStartUpFileIsReportedAndTheRestLoads)
{
    // Only logo.png is unreadable here; the lists, the background and config.ini are valid and
    // must still take effect.
    folder.write(QStringLiteral("Files/lists.txt"), Lists);
    folder.write(QStringLiteral("Files/logo.png"), "not a picture at all");
    folder.write(QStringLiteral("Files/back_text_1.bmp"), png(8, 8)); // a PNG under a BMP name still reads
    folder.write(QStringLiteral("config.ini"), "[place]\r\nschool=15\r\n");
    TMainForm form(folder.path());
    // ASSERT rather than EXPECT, because the lines below read front() and need exactly one entry.
    ASSERT_EQ(messages.count(), 1);
    EXPECT_TRUE(messages.shown().front().text.contains(QStringLiteral("logo.png")));
    EXPECT_TRUE(messages.shown().front().errorIcon);
    EXPECT_EQ(items(form.info()->discipline), QStringList{QStringLiteral("Математика")});
    EXPECT_EQ(form.statistics()->combo_analiz_school->currentText(), QStringLiteral("15"));
}

// Only the first page is built with the window; each other page is built
// when first needed and gets what start-up loading read for it then.
// One stray byte in a UTF-8 file: the rest reads as UTF-8, and the user is
// warned once, by file and line.
TEST_F(MainFormTest, StrayBytesInListsAndConfigurationAreWarnedAboutOnce)
{
    folder.write(QStringLiteral("Files/lists.txt"), "[school]\n12\n[discipline]\nМатематика\nФиз\xFFика\n");
    folder.write(QStringLiteral("config.ini"), "[place]\r\n\r\narea=Центральный р\xD0айон\r\n");
    {
        TMainForm form(folder.path());
        form.show();
        // Both files are named in one message, so warnings from several files are gathered into a
        // single box rather than one box each.
        ASSERT_EQ(messages.count(), 1) << messages.texts().join(u'|').toStdString();
        const Message& m = messages.shown().front();
        EXPECT_EQ(m.kind, MsgKind::Warning);
        EXPECT_TRUE(m.text.contains(QDir::toNativeSeparators(folder.file(QStringLiteral("Files/lists.txt"))) +
                                    QStringLiteral(" прочитан в кодировке UTF-8, но в строке 5 ")))
            << m.text.toStdString();
        EXPECT_TRUE(m.text.contains(QDir::toNativeSeparators(folder.file(QStringLiteral("config.ini"))) +
                                    QStringLiteral(" прочитан в кодировке UTF-8, но в строке 3 ")))
            << m.text.toStdString();
        // The bad byte becomes the U+FFFD replacement character, and the rest of the line keeps
        // its UTF-8 reading.
        EXPECT_EQ(items(form.info()->discipline),
                  (QStringList{QStringLiteral("Математика"), QStringLiteral("Физ\uFFFDика")}));
        EXPECT_EQ(form.info()->areaname->currentText(), QStringLiteral("Центральный р\uFFFDайон"));
        // Nothing more while the window lives.
        form.statistics();
        form.results();
        EXPECT_EQ(messages.count(), 1);
    }
    // A windows-1251 file is read as before, without a word.
    messages.clear();
    // Text encoded as windows-1251, including Ё and guillemets, is recognised as not UTF-8 and
    // decoded without any message.
    folder.write(QStringLiteral("Files/lists.txt"),
                 encodeWindows1251(QStringLiteral("[discipline]\r\nМатематика\r\nЁмкость «её»\r\n")));
    folder.write(QStringLiteral("config.ini"), encodeWindows1251(QStringLiteral("[place]\r\narea=Центральный район\r\n")));
    TMainForm form(folder.path());
    form.show();
    EXPECT_EQ(messages.count(), 0) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(items(form.info()->discipline),
              (QStringList{QStringLiteral("Математика"), QStringLiteral("Ёмкость «её»")}));
    EXPECT_EQ(form.info()->areaname->currentText(), QStringLiteral("Центральный район"));
}

// Start-up reads the files of every page, but only the Info page's widgets exist until a page
// accessor builds the rest.
TEST_F(MainFormTest, OtherPagesAreBuiltWhenFirstNeededWithWhatStartUpRead)
{
    folder.write(QStringLiteral("Files/lists.txt"), Lists);
    folder.write(QStringLiteral("config.ini"), "[place]\r\nschool=15\r\n");
    folder.write(QStringLiteral("Files/instr_2.rtf"), Rtf);
    folder.write(QStringLiteral("Files/instr_4.rtf"), Rtf);
    folder.write(QStringLiteral("Files/back_text_2.bmp"), png(8, 8));
    folder.write(QStringLiteral("Files/logo.png"), png(20, 20));
    TMainForm form(folder.path());
    form.show();
    EXPECT_TRUE(form.pageBuilt(Page::Info));
    for (const Page p : {Page::Questions, Page::Results, Page::Analiz})
        EXPECT_FALSE(form.pageBuilt(p)) << int(p);
    // This box belongs to the Questions page and stays null until that page is built, so any code
    // touching it must check it first.
    EXPECT_EQ(form.re_instr_2, nullptr);
    // The logo shows on the first page through img_back_1, the same widget the damaged-picture
    // test checks for logo.png.
    EXPECT_TRUE(form.img_back_1->hasPicture());

    // Calling statistics() builds the Analiz page alone. Its school combo must then hold the lists
    // and the school 15 selected from config.ini read earlier.
    QComboBox* school = form.statistics()->combo_analiz_school;
    EXPECT_TRUE(form.pageBuilt(Page::Analiz));
    EXPECT_FALSE(form.pageBuilt(Page::Questions));
    EXPECT_EQ(items(school), (QStringList{QStringLiteral("Все"), QStringLiteral("12"), QStringLiteral("15")}));
    EXPECT_EQ(school->currentText(), QStringLiteral("15"));
    ASSERT_NE(form.re_instr_4, nullptr);
    EXPECT_EQ(form.re_instr_4->toPlainText().trimmed(), QStringLiteral("Пример"));
    EXPECT_TRUE(form.img_back_4->hasPicture());

    // interview() builds the Questions page. Its instructions come from instr_2.rtf, and
    // back_text_2.bmp becomes the texture of the viewport's Base brush.
    form.interview();
    ASSERT_NE(form.re_instr_2, nullptr);
    EXPECT_EQ(form.re_instr_2->toPlainText().trimmed(), QStringLiteral("Пример"));
    EXPECT_EQ(form.re_instr_2->document()->thread(), form.thread());
    EXPECT_FALSE(form.re_instr_2->viewport()->palette().brush(QPalette::Base).texture().isNull()) << "the background";
    EXPECT_TRUE(form.img_back_2->hasPicture());
    // No instr_3.rtf was written, so the results page's box is empty, and a missing file raises no
    // message.
    form.results();
    ASSERT_NE(form.re_instr_3, nullptr);
    EXPECT_TRUE(form.re_instr_3->toPlainText().isEmpty());
    EXPECT_EQ(messages.count(), 0) << messages.texts().join(u'|').toStdString();
}

// Damaged files of pages built later are still reported at start-up, each
// by name, in the order the files are read.
TEST_F(MainFormTest, DamagedFilesOfLaterPagesAreReportedAtStartUpInOrder)
{
    // Damaged files for three different pages. The expected order of the messages is the order in
    // which start-up reads these files, not the order in which their pages are built.
    folder.write(QStringLiteral("Files/back_text_2.bmp"), "not a picture");
    folder.write(QStringLiteral("Files/instr_1.rtf"), Rtf);
    folder.write(QStringLiteral("Files/instr_3.rtf"), "plain text, not RTF");
    folder.write(QStringLiteral("Files/logo.png"), "not a picture at all");
    TMainForm form(folder.path());
    // The results page is still unbuilt, yet its damaged instr_3.rtf is already among the
    // messages.
    EXPECT_FALSE(form.pageBuilt(Page::Results));
    ASSERT_EQ(messages.count(), 3) << messages.texts().join(u'|').toStdString();
    EXPECT_TRUE(messages.texts()[0].contains(QStringLiteral("back_text_2.bmp")));
    EXPECT_TRUE(messages.texts()[1].contains(QStringLiteral("instr_3.rtf")));
    EXPECT_TRUE(messages.texts()[2].contains(QStringLiteral("logo.png")));
    form.show();
    form.results();
    form.statistics();
    form.interview();
    EXPECT_EQ(messages.count(), 3) << "nothing more when the pages are built";
    EXPECT_EQ(form.re_instr_1->toPlainText().trimmed(), QStringLiteral("Пример"));
}

// A picture cut short is reported by name and not shown: the toolkit reads a
// cut BMP without complaint and fills the missing rows with whatever memory held.
TEST_F(MainFormTest, PicturesCutShortAreReportedAndNotShown)
{
    // A 64-pixel row takes 192 bytes with no padding, so the whole BMP is 54 + 64*192 = 12342
    // bytes, which the next line asserts.
    const QByteArray bmp = picture(64, 64, "BMP");
    const QByteArray pngBytes = picture(64, 64, "PNG");
    ASSERT_EQ(bmp.size(), 54 + 64 * 64 * 3);
    // Rows of 63 pixels take 189 bytes, each padded to 192.
    const QByteArray oddBmp = picture(63, 64, "BMP");
    // This file is also 12342 bytes: padding makes each 63-pixel row as long as a 64-pixel one.
    ASSERT_EQ(oddBmp.size(), 54 + 192 * 64);
    struct Case {
        const char* name;
        const char* file;
        QByteArray bytes;
        bool damaged;
    };
    // The case whose length ignores row padding is 54 + 189*64 = 12150 bytes. A size check that
    // forgot the padding would take it as whole.
    const Case cases[] = {
        {"whole BMP", "back_text_1.bmp", bmp, false},
        {"BMP cut after its header and three rows", "back_text_1.bmp", bmp.left(54 + 3 * 64 * 3), true},
        {"BMP one byte short", "back_text_2.bmp", bmp.left(bmp.size() - 1), true},
        {"whole BMP 63 pixels wide", "back_text_1.bmp", oddBmp, false},
        {"BMP 63 pixels wide, as long as its rows without padding", "back_text_1.bmp", oddBmp.left(54 + 189 * 64),
         true},
        {"PNG cut in the middle", "logo.png", pngBytes.left(pngBytes.size() / 2), true},
        {"whole PNG", "logo.png", pngBytes, false},
        {"developer's logo, a BMP cut short", "dev_logo.png", bmp.left(bmp.size() / 2), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The Files folder is emptied each time, so the case's file is the only picture present
        // and any message must come from it.
        QDir(folder.file(QStringLiteral("Files"))).removeRecursively();
        folder.write(QStringLiteral("Files/") + QString::fromLatin1(c.file), c.bytes);
        messages.clear();
        TMainForm form(folder.path());
        const QString file = QString::fromLatin1(c.file);
        // The second background is shown on the pages built later.
        if (file == QStringLiteral("back_text_2.bmp"))
            form.interview();
        // A background counts as shown when the viewport's Base brush has a texture; the logos
        // count as shown when their boxes hold a picture.
        const QBrush background = (file == QStringLiteral("back_text_2.bmp") ? form.re_instr_2 : form.re_instr_1)
                                      ->viewport()->palette().brush(QPalette::Base);
        const bool shown = file == QStringLiteral("logo.png")       ? form.img_back_1->hasPicture()
                           : file == QStringLiteral("dev_logo.png") ? form.img_dev->hasPicture()
                                                                    : !background.texture().isNull();
        if (c.damaged) {
            // Each damaged case yields exactly one error-icon message naming its file, and nothing
            // is displayed in place of the picture.
            ASSERT_EQ(messages.count(), 1);
            EXPECT_TRUE(messages.shown().front().text.contains(file));
            EXPECT_TRUE(messages.shown().front().errorIcon);
            EXPECT_FALSE(shown);
        } else {
            EXPECT_EQ(messages.count(), 0);
            EXPECT_TRUE(shown);
        }
    }
}

// Each block builds a new form over the settings written just before it, and the blocks run in
// order: the third keeps the top and left stored by the second.
TEST_F(MainFormTest, GeometryRules)
{
    {
        // A stored FullScreen of 1 maximises the window even when a width is stored too.
        WriteSetting(1, Section, QStringLiteral("FullScreen"), QStringLiteral("1"));
        WriteSetting(1, Section, QStringLiteral("FormWidth"), QStringLiteral("1000"));
        TMainForm form(folder.path());
        form.show();
        EXPECT_TRUE(form.isMaximized());
    }
    {
        clearGeometry();
        // With all four values stored and FullScreen zero, size and position come back exactly.
        WriteSetting(1, Section, QStringLiteral("FormWidth"), QStringLiteral("1010"));
        WriteSetting(1, Section, QStringLiteral("FormTop"), QStringLiteral("40"));
        WriteSetting(1, Section, QStringLiteral("FormLeft"), QStringLiteral("30"));
        WriteSetting(1, Section, QStringLiteral("FormHeight"), QStringLiteral("720"));
        TMainForm form(folder.path());
        form.show();
        EXPECT_FALSE(form.isMaximized());
        EXPECT_EQ(form.size(), QSize(1010, 720));
        EXPECT_EQ(form.pos(), QPoint(30, 40));
    }
    {
        // Sizes below the limits still give a 900x700 window.
        WriteSetting(1, Section, QStringLiteral("FormWidth"), QStringLiteral("300"));
        WriteSetting(1, Section, QStringLiteral("FormHeight"), QStringLiteral("200"));
        TMainForm form(folder.path());
        form.show();
        EXPECT_EQ(form.size(), QSize(900, 700));
    }
    // Each pass starts from cleared settings. With no usable width, the stored left of 333 is
    // ignored as well, and the size given before show() stays.
    for (const char* width : std::initializer_list<const char*>{"0", nullptr}) {
        clearGeometry();
        if (width)
            WriteSetting(1, Section, QStringLiteral("FormWidth"), QString::fromLatin1(width));
        WriteSetting(1, Section, QStringLiteral("FormLeft"), QStringLiteral("333"));
        TMainForm form(folder.path());
        form.resize(950, 750);
        form.show();
        EXPECT_EQ(form.size(), QSize(950, 750)); // the system's geometry is kept
        EXPECT_NE(form.x(), 333);
    }
}

TEST_F(MainFormTest, CloseFlowStoresGeometryAndAsksOnlyWithUnsavedResults)
{
    // unsaved sets BOk's enabled state, which the form treats as results not yet saved. questions
    // is the number of messages the close must raise.
    struct Case {
        bool unsaved;
        Answer answer;
        bool closes;
        int questions;
    };
    // Without unsaved results no question is asked and the window closes, even though Cancel is
    // listed. With them, Yes and No both close and Cancel keeps the window open.
    const Case cases[] = {
        {false, Answer::Cancel, true, 0},
        {true, Answer::Yes, true, 1},
        {true, Answer::No, true, 1},
        {true, Answer::Cancel, false, 1},
    };
    for (const Case& c : cases) {
        clearGeometry();
        messages.clear();
        TMainForm form(folder.path());
        form.show();
        form.resize(987, 765);
        // The enabled state of BOk is what the close flow reads to decide whether to ask.
        form.BOk->setEnabled(c.unsaved);
        // The answer is scripted only when a question is expected, so an unexpected question fails
        // the count rather than taking a reply.
        if (c.questions)
            messages.answer(c.answer);
        // close() returns false when the close event was refused, which the Cancel case relies on.
        const bool closed = form.close();
        EXPECT_EQ(closed, c.closes);
        EXPECT_EQ(messages.count(), c.questions);
        if (c.questions) {
            const Message& m = messages.shown().front();
            EXPECT_EQ(m.text, QStringLiteral("Данные были отредактированы, сохранить эти изменения?"));
            EXPECT_EQ(m.kind, MsgKind::Confirmation);
            EXPECT_EQ(m.buttons, Buttons::YesNoCancel);
        }
        // The geometry is stored on every close request, also a cancelled one.
        EXPECT_EQ(readSetting("FormWidth"), QStringLiteral("987"));
        EXPECT_EQ(readSetting("FormHeight"), QStringLiteral("765"));
        EXPECT_EQ(readSetting("FullScreen"), QStringLiteral("0"));
        if (c.answer == Answer::Yes) {
            EXPECT_FALSE(form.BOk->isEnabled()); // saved through BOkClick
        }
    }
}

// BBack sits on the results page and BBack1 on the Analiz page; each case starts from the page
// that owns its button.
TEST_F(MainFormTest, BackButtonsReturnToTheFirstPage)
{
    TMainForm form(folder.path());
    form.show();
    for (QPushButton* back : {form.BBack, form.BBack1}) {
        const bool fromResults = back == form.BBack;
        form.switchPage(fromResults ? Page::Results : Page::Analiz);
        EXPECT_TRUE((fromResults ? form.pnl_rez : form.pnl_analiz)->isVisible());
        // A teacher file and an enabled BOk are set before the click, to check what going back
        // keeps and what it resets.
        form.state().currentTeacherFile = QStringLiteral("teacher.xml");
        form.BOk->setEnabled(fromResults);
        QTest::mouseClick(back, Qt::LeftButton);
        EXPECT_EQ(form.currentPage(), Page::Info);
        EXPECT_FALSE(form.pnl_rez->isVisible());
        EXPECT_FALSE(form.pnl_analiz->isVisible());
        // Both keep the card as it was: one rule for "В начало".
        EXPECT_EQ(form.state().currentTeacherFile, QStringLiteral("teacher.xml"));
        // BOk ends disabled even after the pass where it was enabled, so going back drops the
        // unsaved flag.
        EXPECT_FALSE(form.BOk->isEnabled());
    }
    EXPECT_EQ(messages.count(), 0);
}

// A window stored at the screen's edge, or larger than the screen, comes
// back with its frame in the screen's free area; one stored well inside it
// comes back where it was.
TEST_F(MainFormTest, StoredGeometryIsFittedIntoTheScreen)
{
    // Negative offsets, a position past the bottom right, and a height larger than any usual
    // screen are each pulled inside the available area.
    struct Case {
        const char* name;
        int left, top, width, height;
    } cases[] = {
        {"closed at the left edge", -1, 0, 1010, 720},
        {"title bar above the screen", 40, -25, 1010, 720},
        {"off the bottom right", 1500, 900, 1010, 720},
        {"higher than the screen", 10, 10, 1010, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearGeometry();
        WriteSetting(1, Section, QStringLiteral("FormWidth"), QString::number(c.width));
        WriteSetting(1, Section, QStringLiteral("FormTop"), QString::number(c.top));
        WriteSetting(1, Section, QStringLiteral("FormLeft"), QString::number(c.left));
        WriteSetting(1, Section, QStringLiteral("FormHeight"), QString::number(c.height));
        TMainForm form(folder.path());
        form.show();
        // The frame geometry includes the window system's decorations only once the window is
        // exposed, so the check waits for it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        const QRect available = form.screen()->availableGeometry();
        EXPECT_TRUE(available.contains(form.frameGeometry())) << available.width() << 'x' << available.height();
        // The width stays 1010 in every case, so fitting moves the window or trims its height but
        // keeps its stored width.
        EXPECT_EQ(form.width(), 1010);
    }
}

// At first start on a laptop's 1366x768 screen the window leaves room for
// its title bar and its bottom buttons: run in a copy of this program with
// such a screen.
TEST_F(MainFormTest, FirstStartFitsASmallScreen)
{
    // Outside the child, the test reruns its own executable with the variable set and only this
    // test selected. It passes only if the child exits with 0 and reports one passed test.
    if (qEnvironmentVariable("LIMENTOR_TEST_SCREEN") != u"1366x768") {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LIMENTOR_TEST_SCREEN"), QStringLiteral("1366x768"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=MainFormTest.FirstStartFitsASmallScreen")});
        // The child is given up to 120 seconds before the test fails.
        ASSERT_TRUE(child.waitForFinished(120000));
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        EXPECT_EQ(child.exitCode(), 0) << out.toStdString() << child.readAllStandardError().toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << out.toStdString();
        return;
    }
    clearGeometry();
    TMainForm form(folder.path());
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QRect available = form.screen()->availableGeometry();
    // The child asserts that it really got a 1366x768 available area before checking the fit.
    ASSERT_EQ(available.size(), QSize(1366, 768));
    EXPECT_TRUE(available.contains(form.frameGeometry()));
    // Room for a title bar above the window, as the window system adds one.
    EXPECT_LE(form.height() + 30, available.height());
    // The bottom bar's buttons within the screen.
    form.switchPage(Page::Analiz);
    // Events are processed so that the Analiz page is laid out before BCancel3's global position
    // is read.
    QApplication::processEvents();
    const QRect close(form.BCancel3->mapToGlobal(QPoint()), form.BCancel3->size());
    EXPECT_TRUE(available.contains(close));
}

TEST_F(MainFormTest, InfoBoxIsCentredOnlyOnTheFirstPage)
{
    TMainForm form(folder.path());
    form.show();
    form.resize(1200, 800);
    QApplication::processEvents();
    // Integer halves of both widths are used, so a 1000-pixel page and a 400-pixel box give x =
    // 500 - 200 = 300.
    auto centred = [&] { return form.tab_0_info->width() / 2 - form.gb_info->width() / 2; };
    EXPECT_EQ(form.gb_info->x(), centred());
    // At 264 the box sits below the unfolded instructions; the fold test expects it well above 100
    // once they are folded.
    EXPECT_EQ(form.gb_info->y(), 264);

    form.switchPage(Page::Analiz);
    // On another page the box keeps its x through a resize, and it is centred again only when the
    // first page returns.
    const int before = form.gb_info->x();
    form.resize(1500, 800);
    QApplication::processEvents();
    EXPECT_EQ(form.gb_info->x(), before);

    QTest::mouseClick(form.BBack1, Qt::LeftButton);
    EXPECT_EQ(form.gb_info->x(), centred());
}

TEST_F(MainFormTest, DeveloperLogoOpensTheSiteThroughTheShell)
{
    QList<QUrl> opened;
    // The handler records each URL and reports success, so no real browser is started.
    const ShellOpenHandler previous = setShellOpenHandler([&](const QUrl& url) {
        opened << url;
        return true;
    });
    TMainForm form(folder.path());
    form.show();
    QTest::mouseClick(form.img_dev, Qt::LeftButton);
    // The previous handler is restored before the asserts, since a failing ASSERT returns at once
    // and would leave the recorder installed.
    setShellOpenHandler(previous);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.front(), QUrl(TMainForm::developerSite()));
}

// The window opens at once; its icon, decoded from the logo, follows the
// first frame.
TEST_F(MainFormTest, OpensTheWindowAndThenSetsItsIcon)
{
    folder.write(QStringLiteral("Files/logo.png"), png(32, 32));
    const QIcon before = QApplication::windowIcon();
    // The application icon is cleared, so that the icon found later can only have been set by the
    // form.
    QApplication::setWindowIcon(QIcon());
    // An installed package's icon in the desktop's theme would win over the logo.
    const QStringList themePaths = QIcon::themeSearchPaths();
    QIcon::setThemeSearchPaths({});
    QStringList folderErrors;
    // openMainWindow returns the window already shown, and collects any folder problems in
    // folderErrors.
    const std::unique_ptr<TMainForm> form = openMainWindow(folder.path(), folderErrors);
    EXPECT_TRUE(folderErrors.isEmpty()) << folderErrors.join(u'|').toStdString();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(QDir(form->state().programFolder), QDir(folder.path()));
    // Checked right after opening: the icon must still be null here, because it is set only after
    // the first frame.
    EXPECT_TRUE(QApplication::windowIcon().isNull()) << "not before the first frame";
    // Waits for the icon to appear, polling the event loop.
    QTRY_VERIFY(!QApplication::windowIcon().isNull());
    const QImage icon = QApplication::windowIcon().pixmap(32, 32).toImage();
    // Pixel (4, 8) of the 32x32 logo is (16, 32, 128) by picture()'s formula, so a match shows the
    // icon is the logo unscaled.
    EXPECT_EQ(icon.pixel(4, 8), qRgb(16, 32, 128)) << "the logo's own pixels";
    QApplication::setWindowIcon(before);
    QIcon::setThemeSearchPaths(themePaths);
}

// The program's start warns about its folder only when preparing it
// failed, and the warning names what failed: here the user's own folder
// cannot be made, for an installed program whose folder nobody may write.
TEST_F(MainFormTest, StartWarnsOnlyAboutAProgramFolderThatFailed)
{
    {
        // A writable temporary program folder: starting succeeds with no message at all.
        const std::unique_ptr<TMainForm> form = startMainWindow(folder.path());
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(messages.count(), 0) << messages.texts().join(u'|').toStdString();
    }

    test::ReadOnlyFolder installed;
    LIMENTOR_REQUIRE(installed.problem().isEmpty(), installed.problem().toStdString());
    installed.write(QStringLiteral("config.ini"), "[place]\r\nschool=\r\n");
    ASSERT_TRUE(installed.lock());
    // The user's folder lies under the home folder (the tests' own part of
    // it), where a plain file stands in the way.
    test::TempFolder home;
    // Plain files named .qttest and .local sit where the user's folder path must pass, so creating
    // that folder fails.
    home.write(QStringLiteral(".qttest"), "not a folder");
    home.write(QStringLiteral(".local"), "not a folder");
    const QByteArray homeBefore = qgetenv("HOME");
    const QByteArray dataBefore = qgetenv("XDG_DATA_HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    // With XDG_DATA_HOME unset, the user's folder is derived from HOME, which now points at the
    // temporary home.
    qunsetenv("XDG_DATA_HOME");
    // Computed while HOME is redirected, so it names the folder that start-up tried and failed to
    // make.
    const QString user = QDir::toNativeSeparators(userProgramFolder());
    const std::unique_ptr<TMainForm> form = startMainWindow(installed.path());
    // HOME is restored right after the start, and XDG_DATA_HOME only if it was set before, so the
    // rest of the run sees the real environment.
    qputenv("HOME", homeBefore);
    if (!dataBefore.isNull())
        qputenv("XDG_DATA_HOME", dataBefore);
    ASSERT_TRUE(user.startsWith(QDir::toNativeSeparators(home.path()))) << user.toStdString();

    ASSERT_EQ(messages.count(), 1);
    const Message& warning = messages.shown()[0];
    EXPECT_EQ(warning.kind, MsgKind::Warning);
    // Message lines are separated by CRLF: the first names the folder, and the second gives the
    // reason, which must mention the same path.
    const QStringList lines = warning.text.split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 2) << warning.text.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Не удалось подготовить папку программы %1:").arg(user));
    EXPECT_TRUE(lines[1].contains(user)) << "the reason names the folder: " << lines[1].toStdString();
}

// A program folder whose name the toolkit's file names cannot hold (Russian
// names unpacked as CP866 bytes), or that the system did not name at all, is
// refused with an error that shows it, before anything is read, copied or
// written: the current folder's files stay there and the user's own folder
// is not even made.
TEST_F(MainFormTest, StartRefusesAProgramFolderItCannotName)
{
    // Folder whose name bytes are CP866, not UTF-8. It holds valid files, so any failure can only
    // come from its name.
    test::Cp866Folder odd;
    odd.write("config.ini", "[place]\r\nschool=15\r\n");
    odd.write("Files/lists.txt", "[discipline]\r\nМатематика\r\n");
    // The current folder gets a different config and lists. Starting must not read them, and
    // config.ini must be unchanged afterwards.
    folder.write(QStringLiteral("config.ini"), "[place]\r\nschool=99\r\n");
    folder.write(QStringLiteral("Files/lists.txt"), "[discipline]\r\nчужой список\r\n");
    test::TempFolder home;
    const QByteArray homeBefore = qgetenv("HOME");
    const QByteArray dataBefore = qgetenv("XDG_DATA_HOME");
    const QString currentBefore = QDir::currentPath();
    qputenv("HOME", QFile::encodeName(home.path()));
    qunsetenv("XDG_DATA_HOME");
    // The current folder is moved so that a start which fell back to it would find these files.
    ASSERT_TRUE(QDir::setCurrent(folder.path()));

    const QString cannotRead = QStringLiteral("Имя папки программы нельзя прочитать:");
    const QString unknown =
        QStringLiteral("Не удалось определить папку программы: система не сообщила, где лежит исполняемый файл.");
    // The first case passes raw name bytes; the second passes no name; the third passes an empty
    // path to the window directly.
    const struct {
        const char* what;
        std::function<std::unique_ptr<TMainForm>()> start;
        QStringList firstLines;
    } cases[] = {
        {"not UTF-8", [&] { return startProgram(odd.name()); },
         {cannotRead, odd.parent() + QStringLiteral("/\\x8F\\xE0\\xAE\\xA3\\xE0\\xA0\\xAC\\xAC\\xA0")}},
        {"not named", [] { return startProgram(QByteArray()); }, {unknown}},
        {"empty", [] { return startMainWindow(QString()); }, {unknown}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        const std::unique_ptr<TMainForm> form = c.start();
        // Each case refuses to start: no window is returned, and exactly one error is shown.
        EXPECT_EQ(form, nullptr);
        ASSERT_EQ(messages.count(), 1);
        const Message& error = messages.shown()[0];
        EXPECT_EQ(error.kind, MsgKind::Error);
        const QStringList lines = error.text.split(QStringLiteral("\r\n"));
        // Only the leading lines are compared; the last line must always announce that the program
        // will close.
        EXPECT_EQ(lines.mid(0, c.firstLines.size()), c.firstLines) << error.text.toStdString();
        EXPECT_EQ(lines.last(), QStringLiteral("Программа будет закрыта."));
    }
    // Read before HOME is restored, so the expected path lies under the temporary home whose
    // emptiness is checked below.
    const QString user = userProgramFolder();
    qputenv("HOME", homeBefore);
    if (!dataBefore.isNull())
        qputenv("XDG_DATA_HOME", dataBefore);
    QDir::setCurrent(currentBefore);

    ASSERT_TRUE(user.startsWith(home.path())) << user.toStdString();
    // Hidden entries are listed too, so even a dot folder made under the temporary home would fail
    // this check.
    EXPECT_EQ(QDir(home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList())
        << "nothing is made for the user";
    EXPECT_EQ(folder.read(QStringLiteral("config.ini")), QByteArray("[place]\r\nschool=99\r\n"));
}

// Work after the first frame runs once: after the expose of a shown window,
// or after a while for a window that is never drawn.
TEST(AfterFirstFrame, RunsOnceAfterTheFrameOrAfterAWhile)
{
    // The same scheduling is checked for a window that is shown and for one that never is.
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "shown" : "never drawn");
        QWidget window;
        window.resize(200, 100);
        int runs = 0;
        bool exposedFirst = false;
        // The callback records whether the window was exposed at the moment it ran, which tells
        // the frame path from the timed one.
        afterFirstFrame(&window, [&] {
            ++runs;
            exposedFirst = window.windowHandle() && window.windowHandle()->isExposed();
        });
        if (shown)
            window.show();
        // Waits until the callback has run once, by whichever path applies.
        QTRY_COMPARE(runs, 1);
        EXPECT_EQ(exposedFirst, shown);
        QTest::qWait(700); // past the fallback
        EXPECT_EQ(runs, 1);
    }
    // A window closed and destroyed before its frame runs nothing.
    int runs = 0;
    {
        // The window is destroyed at the end of this block, before any frame or timer, so its
        // pending work must be dropped.
        QWidget window;
        afterFirstFrame(&window, [&] { ++runs; });
    }
    // Waits beyond the fallback delay, so a callback still pending after destruction would have
    // run by now.
    QTest::qWait(700);
    EXPECT_EQ(runs, 0);
}

// A picture is scaled again only when the box or the picture changes.
TEST(PictureBox, KeepsItsScaledPictureUntilBoxOrPictureChanges)
{
    // A 100x100 picture in a 50x50 box scales to 50x50. After a resize to 20x40 it becomes 20x20,
    // so the aspect ratio is kept and the shorter side decides the size.
    PictureBox box;
    box.resize(50, 50);
    QPixmap red(100, 100), blue(100, 100);
    red.fill(Qt::red);
    blue.fill(Qt::blue);
    box.setPicture(red);
    EXPECT_EQ(box.pixmap().size(), QSize(50, 50));
    EXPECT_EQ(box.pixmap().toImage().pixel(25, 25), QColor(Qt::red).rgb());
    // Same box size, new picture: the cached scaled picture must be dropped, or the red one would
    // still show.
    box.setPicture(blue);
    EXPECT_EQ(box.pixmap().toImage().pixel(25, 25), QColor(Qt::blue).rgb()) << "a new picture at the same size";
    box.resize(20, 40);
    box.show();
    EXPECT_EQ(box.pixmap().size(), QSize(20, 20));
    EXPECT_EQ(box.pixmap().toImage().pixel(10, 10), QColor(Qt::blue).rgb());
}

// The toolkit's own texts come from the translation embedded in the program.
TEST(RegionalSettings, ToolkitTextsAreRussian)
{
    QTranslator translator;
    // The translation is loaded from the path built into the program, not from files on the
    // machine.
    ASSERT_TRUE(translator.load(embeddedTranslationPath()));
    EXPECT_EQ(translator.translate("QPlatformTheme", "Cancel"), QStringLiteral("Отмена"));
    // Only non-empty is required for the copy action, whose text may carry its own accelerator
    // mark.
    EXPECT_FALSE(translator.translate("QLineEdit", "&Copy").isEmpty());
}

// The instructions fold away on every page at once, by their button or F1,
// and the teacher's box moves up under the strip that is left; the state and
// the results page's splitter are kept with the window for the next run.
TEST_F(MainFormTest, InstructionsFoldAwayAndStaySoWithTheSplitters)
{
    // Kept outside the first block, so the width dragged before closing can be compared with the
    // width after a new start.
    int leftWidth = 0;
    {
        TMainForm form(folder.path());
        form.show();
        form.resize(1024, 700);
        form.activateWindow();
        // The window must be active for the F1 key clicks below to reach it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        ASSERT_FALSE(form.helpFolded());
        EXPECT_TRUE(form.re_instr_1->isVisible());
        EXPECT_EQ(form.gb_info->y(), 264);
        QToolButton* fold = form.helpButton(Page::Info);
        ASSERT_TRUE(fold && fold->isVisible());
        EXPECT_TRUE(fold->toolTip().contains(QStringLiteral("F1")));

        QTest::mouseClick(fold, Qt::LeftButton);
        EXPECT_TRUE(form.helpFolded());
        EXPECT_FALSE(form.re_instr_1->isVisible());
        EXPECT_FALSE(form.img_back_1->isVisible());
        EXPECT_TRUE(fold->isVisible()) << "the strip keeps the way back";
        // Folded, the teacher's box moves from 264 to just under the fold button, and so above
        // 100.
        EXPECT_GT(form.gb_info->y(), fold->geometry().bottom());
        EXPECT_LT(form.gb_info->y(), 100);

        form.switchPage(Page::Results);
        QApplication::processEvents();
        EXPECT_FALSE(form.re_instr_3->isVisible());
        // The results page's work area starts under 40 when folded and at 146 when unfolded, so
        // the fold applies to every page at once.
        EXPECT_LT(form.workArea(Page::Results)->y(), 40) << "the page's work starts under the strip";
        QTest::keyClick(&form, Qt::Key_F1);
        QApplication::processEvents();
        EXPECT_FALSE(form.helpFolded());
        EXPECT_TRUE(form.re_instr_3->isVisible());
        EXPECT_EQ(form.workArea(Page::Results)->y(), 146);
        QTest::keyClick(&form, Qt::Key_F1);
        EXPECT_TRUE(form.helpFolded());

        // The splitter dragged by the mouse.
        QSplitterHandle* handle = form.results()->spl_rez->handle(1);
        const int before = form.results()->leftPanelWidth();
        const QPoint start = handle->rect().center();
        const QPoint end = start - QPoint(70, 0);
        // The drag is made from a press, a move event sent directly with the left button held, and
        // a release 70 pixels to the left.
        QTest::mousePress(handle, Qt::LeftButton, {}, start);
        QMouseEvent move(QEvent::MouseMove, QPointF(end), QPointF(handle->mapToGlobal(end)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(handle, &move);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, end);
        leftWidth = form.results()->leftPanelWidth();
        // A 2-pixel tolerance allows for the splitter's own rounding of the new width.
        EXPECT_NEAR(leftWidth, before - 70, 2);
        // Closing stores the folded state and the splitter width; the next form must read them
        // back.
        EXPECT_TRUE(form.close());
    }
    EXPECT_EQ(readSetting("HelpFolded"), QStringLiteral("1"));
    TMainForm form(folder.path());
    form.show();
    form.resize(1024, 700);
    QApplication::processEvents();
    EXPECT_TRUE(form.helpFolded());
    EXPECT_FALSE(form.re_instr_1->isVisible());
    EXPECT_LT(form.gb_info->y(), 100);
    form.switchPage(Page::Results);
    QApplication::processEvents();
    EXPECT_FALSE(form.re_instr_3->isVisible());
    EXPECT_EQ(form.results()->leftPanelWidth(), leftWidth);
    // Cleared at the end, so tests without the fixture's SetUp do not start with folded
    // instructions or a moved splitter.
    clearGeometry();
}

// The file dialog is the toolkit's own, in Russian: its texts, the sizes
// and the dates of the files, whatever the machine's regional settings.
TEST(FileDialog, RussianTextsSizesAndDates)
{
    const QLocale previous;
    // A Russian default locale makes the size and date columns follow Russian formats, whatever
    // the machine uses.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QTranslator translator;
    ASSERT_TRUE(translator.load(embeddedTranslationPath()));
    // Installed for the whole application, so the dialog's own captions come out translated; it is
    // removed after the dialog is destroyed.
    QApplication::installTranslator(&translator);

    test::TempFolder folder;
    // A teacher file of exactly 787 bytes, so the size column can be compared with an exact text.
    folder.write(QStringLiteral("Петрова_А_С.xml"), QByteArray(787, 'x'));
    folder.write(QStringLiteral("results/1.xml"), "<settings/>");
    {
        QFile file(folder.file(QStringLiteral("Петрова_А_С.xml")));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // A fixed modification time gives the date column a known value.
        ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2024, 3, 5), QTime(14, 30)), QFileDevice::FileModificationTime));
    }
    OpenFileRequest request;
    request.title = teacherFileDialogTitle();
    request.folder = folder.path();
    request.filter = teacherFileFilter();
    std::unique_ptr<QFileDialog> dialog(makeOpenFileDialog(request));
    // The dialog must be the toolkit's own, as the native one would not use these translations or
    // formats.
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_TRUE(list);
    const QAbstractItemModel* model = list->model();
    auto rowOf = [&](const QString& name) {
        for (int row = 0; row < model->rowCount(list->rootIndex()); ++row)
            if (model->index(row, 0, list->rootIndex()).data().toString() == name)
                return row;
        return -1;
    };
    // The file system model fills in asynchronously, so this polls up to 100 times at 20 ms until
    // both entries appear.
    for (int i = 0; i < 100 && (rowOf(QStringLiteral("Петрова_А_С.xml")) < 0 || rowOf(QStringLiteral("results")) < 0); ++i)
        QTest::qWait(20);
    const int file = rowOf(QStringLiteral("Петрова_А_С.xml"));
    const int subfolder = rowOf(QStringLiteral("results"));
    ASSERT_GE(file, 0);
    ASSERT_GE(subfolder, 0);
    auto text = [&](int row, int column) { return model->index(row, column, list->rootIndex()).data().toString(); };
    // In the dialog's list, column 1 holds the size, column 2 the type and column 3 the
    // modification date.
    EXPECT_EQ(text(file, 1), QStringLiteral("787 байт"));
    EXPECT_EQ(text(file, 3), QStringLiteral("05.03.2024 14:30"));
    EXPECT_EQ(text(subfolder, 2), QStringLiteral("Папка"));
    EXPECT_EQ(model->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Дата изменения"));
    QStringList captions;
    for (const QPushButton* b : dialog->findChildren<QPushButton*>())
        captions << b->text();
    EXPECT_TRUE(captions.contains(QStringLiteral("Отмена"))) << captions.join(u'|').toStdString();
    auto* name = dialog->findChild<QLabel*>(QStringLiteral("fileNameLabel"));
    ASSERT_TRUE(name);
    EXPECT_TRUE(name->text().remove(u'&').startsWith(QStringLiteral("Имя файла"))) << name->text().toStdString();

    // The dialog is destroyed before the translator is removed and the locale restored, so nothing
    // still shown depends on them.
    dialog.reset();
    QApplication::removeTranslator(&translator);
    QLocale::setDefault(previous);
}
