/*
 * Tests xls::writeWorkbook and xls::workbookBytes, which write a Sheet of captions, rows of cells
 * and an optional title block and totals row as a one-sheet BIFF8 workbook. Each file is read back
 * through Python scripts: read_cells.py gives the used cells as JSON, read_layout.py gives column
 * widths, row heights and wrapping, and check_records.py checks the record stream. expectedRows
 * rebuilds from a Sheet what read_cells.py must print, and numberHex makes the comparison of
 * numbers exact to the bit. Other tests cover refused sheets, failed writes, determinism, and the
 * page count and CSV output that LibreOffice produces from the file.
 */
#include "formats/xls/XlsWriter.h"

#include "data/DataError.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace limentor {
namespace {

using xls::Cell;
using xls::Sheet;

// Gives the eight bytes of the double in little-endian hex, so 0.0 and −0.0 differ and no rounding
// happens when numbers are compared.
QString numberHex(double v)
{
    quint64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    char b[8];
    qToLittleEndian(bits, b);
    return QString::fromLatin1(QByteArray(b, 8).toHex());
}

// Only an empty QString counts as blank; a number, zero included, never does.
bool blank(const Cell& cell)
{
    const auto* text = std::get_if<QString>(&cell);
    return text && text->isEmpty();
}

// What read_cells.py prints for a sheet: the used rectangle, blanks as "e".
QJsonArray expectedRows(const Sheet& sheet)
{
    QList<QList<Cell>> grid;
    QList<Cell> captions;
    for (const QString& c : sheet.captions)
        captions.append(c);
    grid.append(captions);
    grid.append(sheet.rows);
    int width = 0, height = 0;
    for (int r = 0; r < grid.size(); ++r) {
        for (int c = 0; c < grid[r].size(); ++c) {
            if (!blank(grid[r][c])) {
                width = std::max(width, c + 1);
                height = r + 1;
            }
        }
    }
    QJsonArray rows;
    for (int r = 0; r < height; ++r) {
        QJsonArray row;
        for (int c = 0; c < width; ++c) {
            // Cells past the end of a short row are padded as blanks, the same as empty texts.
            if (c >= grid[r].size() || blank(grid[r][c]))
                row.append(QJsonArray{QStringLiteral("e")});
            else if (const auto* text = std::get_if<QString>(&grid[r][c]))
                row.append(QJsonArray{QStringLiteral("s"), *text});
            else if (const double v = std::get<double>(grid[r][c]); std::isfinite(v))
                row.append(QJsonArray{QStringLiteral("n"), numberHex(v)});
            else
                row.append(QJsonArray{QStringLiteral("x"), QStringLiteral("#NUM!")});
        }
        rows.append(row);
    }
    return rows;
}

QString script(const char* name)
{
    return QString::fromUtf8(test::readTestData(QStringLiteral("xls/") + QLatin1String(name)));
}

struct SheetCase {
    const char* label;
    std::function<Sheet()> make;
    QString expectedName;
    // Set for cases whose shared strings are large enough that they cannot fit in one record.
    bool needsContinue = false; // the shared strings must spill into CONTINUE records
};

void PrintTo(const SheetCase& c, std::ostream* os) { *os << c.label; }

class XlsReadBack : public ::testing::TestWithParam<SheetCase> {};

// Every cell comes back from xlrd with its type and exact value, the captions
// bold, and the record structure Excel relies on checks out.
TEST_P(XlsReadBack, EveryCellComesBack)
{
    ASSERT_TRUE(test::pythonHasModule(QStringLiteral("xlrd")));
    const Sheet sheet = GetParam().make();
    test::TempFolder folder;
    // The file name is the one the program gives its exports.
    const QString path = folder.file(QStringLiteral("print_10122015143005.xls"));
    ASSERT_EQ(xls::writeWorkbook(path, sheet), QString());

    QString out, err;
    ASSERT_EQ(test::runPython(script("read_cells.py"), {path}, &out, &err), 0) << err.toStdString();
    EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    const QJsonObject book = QJsonDocument::fromJson(out.toUtf8()).object();
    // xlrd reports BIFF8 as version 80, and 1200 is the UTF-16 code page.
    EXPECT_EQ(book.value(u"sheets").toInt(), 1);
    EXPECT_EQ(book.value(u"biff").toInt(), 80);
    EXPECT_EQ(book.value(u"codepage").toInt(), 1200);
    EXPECT_EQ(book.value(u"name").toString(), GetParam().expectedName);

    const QJsonArray rows = book.value(u"rows").toArray();
    const QJsonArray expected = expectedRows(sheet);
    ASSERT_EQ(rows.size(), expected.size());
    // Compared row by row so that a failure names the row and shows at most 300 characters of it.
    for (qsizetype r = 0; r < rows.size(); ++r) {
        ASSERT_EQ(rows[r], expected[r]) << "row " << r << ": "
                                        << QJsonDocument(rows[r].toArray()).toJson(QJsonDocument::Compact)
                                               .left(300).toStdString();
    }
    QJsonArray bold;
    // Every non-empty caption in row 0 must be bold, and no other cell.
    for (int c = 0; c < sheet.captions.size(); ++c) {
        if (!sheet.captions[c].isEmpty())
            bold.append(QJsonArray{0, c});
    }
    EXPECT_EQ(book.value(u"bold").toArray(), bold);

    ASSERT_EQ(test::runPython(script("check_records.py"), {path}, &out, &err), 0) << err.toStdString();
    EXPECT_TRUE(out.startsWith(u"ok ")) << out.toStdString();
    if (GetParam().needsContinue) {
        // check_records.py prints "ok" followed by a number, and for these cases that number must
        // be above zero.
        EXPECT_GT(out.mid(3).trimmed().toInt(), 0) << "the case should need CONTINUE records";
    }
}

Sheet statisticsSheet()
{
    Sheet s{QStringLiteral("Блоки собеседования"),
            {QStringLiteral("#"), QStringLiteral("Название блока"), QStringLiteral("Владеет"),
             QStringLiteral("Частично"), QStringLiteral("Не владеет")},
            {}};
    // The rows mix digits kept as text with numbers, quotes and dashes, a newline inside a cell,
    // and characters outside the BMP.
    s.rows.append({QStringLiteral("1"), QStringLiteral("Коммуникативная компетентность"), 3.0, 0.0, 1.0});
    s.rows.append({QStringLiteral("2.1"), QStringLiteral("Ёлка, «кавычки» — тире"), 12.0, 7.0, 0.0});
    s.rows.append({QStringLiteral("3"), QStringLiteral("Café naïve"), 1.0, 1.0, 1.0});       // one byte a character
    s.rows.append({QStringLiteral("4"), QStringLiteral("Две\nстроки"), 0.0, 0.0, 0.0});
    s.rows.append({QStringLiteral("5"), QStringLiteral("Смайлик 😀 и 中文"), 2.0, 2.0, 2.0});
    return s;
}

Sheet numbersSheet()
{
    Sheet s{QStringLiteral("Числа"), {QStringLiteral("Число")}, {}};
    // Includes −0.0, the largest finite double, the smallest denormal, fractions with no exact
    // binary form and integers on both sides of ±2^29, each of which must come back bit for bit.
    const double values[] = {0.0, -0.0, 1.0, -1.0, 42.0, 536870911.0, 536870912.0, -536870912.0, -536870913.0,
                             1099511627776.0, 1e15, 123456789012345.0, 0.5, 0.1, 3.141592653589793, 1.0 / 3,
                             -2.5e-300, std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(),
                             65535.75};
    for (const double v : values)
        s.rows.append(QList<Cell>{v});
    return s;
}

Sheet notFiniteSheet()
{
    return Sheet{QStringLiteral("Ошибки"),
                 {QStringLiteral("a")},
                 {{std::numeric_limits<double>::quiet_NaN()}, {std::numeric_limits<double>::infinity()}, {2.0}}};
}

Sheet longStringSheet()
{
    QString cyrillic;
    for (int i = 0; i < 20000; ++i)
        cyrillic += QChar(u'а' + i % 32);
    QString latin;
    for (int i = 0; i < 300; ++i)
        latin += QChar(u'a' + i % 26);
    return Sheet{QStringLiteral("Длинные"),
                 {QStringLiteral("Текст"), QStringLiteral("Длина")},
                 {{cyrillic, 20000.0}, {latin, 300.0}, {QString(xls::MaxTextLength, u'я'), 32767.0}}};
}

Sheet manyStringsSheet()
{
    Sheet s{QStringLiteral("Темы для переподготовки"), {QStringLiteral("Тема"), QStringLiteral("Кол-во")}, {}};
    for (int i = 0; i < 3000; ++i) {
        // Wide and one-byte strings mixed, so splits fall on both kinds.
        const QString text = i % 3 ? QStringLiteral("Тема для переподготовки номер %1").arg(i)
                                   : QStringLiteral("Topic %1").arg(i);
        s.rows.append({text, double(i % 17)});
    }
    // A repeat of row 1's text, so the shared string table holds one entry used twice.
    s.rows.append({QStringLiteral("Тема для переподготовки номер 1"), 5.0}); // repeated: shared
    return s;
}

Sheet manyRowsSheet()
{
    Sheet s{QStringLiteral("Строки"), {QStringLiteral("№"), QStringLiteral("Тема"), QStringLiteral("Доля")}, {}};
    for (int i = 0; i < 5000; ++i)
        s.rows.append({double(i + 1), i % 2 ? QStringLiteral("нечётная") : QStringLiteral("чётная"), i / 8.0 + 0.01});
    return s;
}

Sheet maxRowsSheet()
{
    Sheet s{QStringLiteral("Max"), {QStringLiteral("n")}, {}};
    // One caption row plus MaxRows − 1 data rows fills exactly MaxRows rows.
    for (int i = 0; i < xls::MaxRows - 1; ++i)
        s.rows.append(QList<Cell>{double(i)});
    return s;
}

Sheet maxColumnsSheet()
{
    // Starts with one empty data row that the loop fills; the 0.25 keeps every value non-integral.
    Sheet s{QStringLiteral("Wide"), {}, {{}}};
    for (int c = 0; c < xls::MaxColumns; ++c) {
        s.captions.append(QStringLiteral("К%1").arg(c));
        s.rows[0].append(double(c) + 0.25);
    }
    return s;
}

// Blank cells, short rows, a blank row in the middle and at the end, a
// blank caption; blank cells are left out, not written as empty texts.
Sheet raggedSheet()
{
    // The expected name shows : [ / ] ? * each replaced by an underscore, with the space kept.
    return Sheet{QStringLiteral("Итоги: [2015/2016]?*"),
                 {QStringLiteral("A"), QString(), QStringLiteral("C")},
                 {{1.0},
                  {QString(), QStringLiteral("x")},
                  {},
                  {QString(), QString(), QString(), 4.0},
                  {QString()}}};
}

INSTANTIATE_TEST_SUITE_P(
    Sheets, XlsReadBack,
    ::testing::Values(
        SheetCase{"cyrillic", statisticsSheet, QStringLiteral("Блоки собеседования")},
        SheetCase{"numbers", numbersSheet, QStringLiteral("Числа")},
        SheetCase{"not_finite", notFiniteSheet, QStringLiteral("Ошибки")},
        SheetCase{"captions_only",
                  [] { return Sheet{QStringLiteral("Темы"), {QStringLiteral("Тема"), QStringLiteral("Кол-во")}, {}}; },
                  QStringLiteral("Темы")},
        SheetCase{"nothing", [] { return Sheet{}; }, QStringLiteral("Лист1")},
        SheetCase{"long_strings", longStringSheet, QStringLiteral("Длинные"), true},
        SheetCase{"many_strings", manyStringsSheet, QStringLiteral("Темы для переподготовки"), true},
        SheetCase{"many_rows", manyRowsSheet, QStringLiteral("Строки")},
        SheetCase{"max_rows", maxRowsSheet, QStringLiteral("Max")},
        SheetCase{"max_columns", maxColumnsSheet, QStringLiteral("Wide")},
        SheetCase{"ragged", raggedSheet, QStringLiteral("Итоги_ _2015_2016___")},
        SheetCase{"long_name",
                  [] { return Sheet{QStringLiteral("'") + QString(40, u'Ж'), {QStringLiteral("a")}, {}}; },
                  QString(31, u'Ж')}),
    [](const auto& info) { return std::string(info.param.label); });

// A title block above the table and a totals row under it: the title lines
// in the first column with a blank row before the captions, the first line
// in a larger bold font; shares stored as numbers shown as percentages; the
// totals in bold; the records still as Excel expects them.
TEST(XlsWriter, TitleBlockSharesAndTotals)
{
    ASSERT_TRUE(test::pythonHasModule(QStringLiteral("xlrd")));
    Sheet sheet{QStringLiteral("Блоки"), {QStringLiteral("Блок"), QStringLiteral("Владеет"), QStringLiteral("%")}, {}};
    // A Percent cell holds the share as a fraction, 0.75 for 75%, and must read back as a number.
    sheet.rows = {{QStringLiteral("1.1"), 3.0, xls::Percent{0.75}}, {QStringLiteral("1.2"), 0.0, QString()}};
    sheet.title = {QStringLiteral("Оценки по блокам собеседования"), QStringLiteral("Педагогов подсчитано: 4")};
    sheet.totals = {QStringLiteral("Итого"), 3.0, xls::Percent{0.6}};
    test::TempFolder folder;
    const QString path = folder.file(QStringLiteral("title.xls"));
    ASSERT_EQ(xls::writeWorkbook(path, sheet), QString());

    QString out, err;
    ASSERT_EQ(test::runPython(script("read_cells.py"), {path}, &out, &err), 0) << err.toStdString();
    const QJsonObject book = QJsonDocument::fromJson(out.toUtf8()).object();
    const QJsonArray rows = book.value(u"rows").toArray();
    const auto text = [](const QString& t) { return QJsonArray{QStringLiteral("s"), t}; };
    const auto number = [](double v) { return QJsonArray{QStringLiteral("n"), numberHex(v)}; };
    const QJsonArray empty{QStringLiteral("e")};
    // Two title lines, a blank row, the captions in row 3, the data in rows 4 and 5, and the
    // totals in row 6; the blank share in row 5 stays an empty cell.
    const QJsonArray expected{
        QJsonArray{text(QStringLiteral("Оценки по блокам собеседования")), empty, empty},
        QJsonArray{text(QStringLiteral("Педагогов подсчитано: 4")), empty, empty},
        QJsonArray{empty, empty, empty},
        QJsonArray{text(QStringLiteral("Блок")), text(QStringLiteral("Владеет")), text(QStringLiteral("%"))},
        QJsonArray{text(QStringLiteral("1.1")), number(3), number(0.75)},
        QJsonArray{text(QStringLiteral("1.2")), number(0), empty},
        QJsonArray{text(QStringLiteral("Итого")), number(3), number(0.6)},
    };
    EXPECT_EQ(rows, expected);
    // Bold cells: the first title line only, every caption and every totals cell.
    EXPECT_EQ(book.value(u"bold").toArray(),
              (QJsonArray{QJsonArray{0, 0}, QJsonArray{3, 0}, QJsonArray{3, 1}, QJsonArray{3, 2}, QJsonArray{6, 0},
                          QJsonArray{6, 1}, QJsonArray{6, 2}}));
    // One decimal and a no-break space before "%", as the program writes shares.
    const QString percent = QStringLiteral("0.0\"\u00a0\"%");
    // Only the two Percent cells carry the percentage format; the blank share cell gets none.
    EXPECT_EQ(book.value(u"formats").toArray(), (QJsonArray{QJsonArray{4, 2, percent}, QJsonArray{6, 2, percent}}));

    // The title runs on over the empty cells beside it rather than widening
    // the first column: the columns are as wide as the table needs.
    ASSERT_EQ(test::runPython(script("read_layout.py"), {path}, &out, &err), 0) << err.toStdString();
    const QJsonObject layout = QJsonDocument::fromJson(out.toUtf8()).object();
    EXPECT_LT(layout.value(u"widths").toArray().at(0).toDouble(), 12);
    EXPECT_FALSE(layout.value(u"wrapped").toArray().at(0).toArray().at(0).toBool());
    // The first title line's larger font makes its row taller than the 255 that the later test
    // counts per line of text.
    EXPECT_GT(layout.value(u"heights").toArray().at(0).toInt(), 255);

    ASSERT_EQ(test::runPython(script("check_records.py"), {path}, &out, &err), 0) << err.toStdString();
    EXPECT_TRUE(out.startsWith(u"ok ")) << out.toStdString();
}

TEST(XlsWriter, SameSheetSameBytes)
{
    EXPECT_EQ(xls::workbookBytes(statisticsSheet()), xls::workbookBytes(statisticsSheet()));
}

// What BIFF8 cannot hold is refused with a message, and no file appears.
TEST(XlsWriter, RefusesWhatTheFormatCannotHold)
{
    Sheet tooManyRows{QStringLiteral("a"), {QStringLiteral("n")}, {}};
    // MaxRows data rows plus the caption row make one row too many.
    for (int i = 0; i < xls::MaxRows; ++i)
        tooManyRows.rows.append(QList<Cell>{1.0});
    Sheet tooManyColumns{QStringLiteral("a"), {}, {}};
    // Similarly MaxColumns + 1 captions and a text of MaxTextLength + 1 characters each go one
    // past the limit.
    for (int c = 0; c <= xls::MaxColumns; ++c)
        tooManyColumns.captions.append(QStringLiteral("c"));
    const Sheet tooLongText{QStringLiteral("a"), {QStringLiteral("t")}, {{QString(xls::MaxTextLength + 1, u'я')}}};

    test::TempFolder folder;
    for (const Sheet& sheet : {tooManyRows, tooManyColumns, tooLongText}) {
        // workbookBytes throws, while writeWorkbook returns the message instead and must leave no
        // file behind.
        EXPECT_THROW(xls::workbookBytes(sheet), DataError);
        const QString path = folder.file(QStringLiteral("big.xls"));
        EXPECT_FALSE(xls::writeWorkbook(path, sheet).isEmpty());
        EXPECT_FALSE(QFile::exists(path));
    }
}

TEST(XlsWriter, ReportsAFailedWrite)
{
    test::TempFolder folder;
    // The folder "missing" does not exist, so the write fails and has to be reported.
    const QString path = folder.file(QStringLiteral("missing/print.xls"));
    EXPECT_FALSE(xls::writeWorkbook(path, statisticsSheet()).isEmpty());
    EXPECT_FALSE(QFile::exists(path));
}

// Tables as the statistics page exports them, with the long names real
// methodologies have.
Sheet longNamesSheet(bool blocks)
{
    const QString name = QStringLiteral("Проектирование и реализация образовательного процесса в соответствии "
                                        "с требованиями федеральных государственных образовательных стандартов");
    Sheet s;
    if (blocks) {
        s = {QStringLiteral("Блоки собеседования"),
             {QStringLiteral("#"), QStringLiteral("Название блока"), QStringLiteral("Владеет"),
              QStringLiteral("Частично"), QStringLiteral("Не владеет")},
             {}};
        for (int i = 1; i <= 8; ++i)
            s.rows.append({QStringLiteral("%1.%2").arg(1 + i / 4).arg(i % 4 + 1), name.left(60 + i * 10), double(i),
                           double(10 - i), 3.0});
    } else {
        s = {QStringLiteral("Темы для переподготовки"), {QStringLiteral("Тема"), QStringLiteral("Кол-во")}, {}};
        for (int i = 1; i <= 12; ++i)
            s.rows.append({name.left(80 + i * 5) + QStringLiteral(" %1").arg(i), double(20 - i)});
    }
    return s;
}

// The pages LibreOffice prints a workbook on, by converting it to PDF.
int printedPages(const QString& xlsPath, const test::TempFolder& folder, QString* error)
{
    QProcess p;
    // Uses the LibreOffice path fixed at build time; the profile is kept inside the temporary
    // folder.
    p.start(QStringLiteral(LIMENTOR_SOFFICE),
            {QStringLiteral("-env:UserInstallation=file://") + folder.file(QStringLiteral("profile")),
             QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
             QStringLiteral("--outdir"), folder.file(QStringLiteral("pdf")), xlsPath});
    // Returns −1 with stderr as the message when soffice times out after five minutes or exits
    // with an error.
    if (!p.waitForFinished(300000) || p.exitCode() != 0) {
        *error = QString::fromUtf8(p.readAllStandardError());
        return -1;
    }
    QFile pdf(folder.file(QStringLiteral("pdf/") + QFileInfo(xlsPath).completeBaseName() + QStringLiteral(".pdf")));
    if (!pdf.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("no PDF written");
        return -1;
    }
    // Each page is one object "/Type /Page" (the page tree is "/Type /Pages").
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![s])"));
    // The lookahead leaves out "/Type /Pages", so only leaf page objects are counted.
    return int(QString::fromLatin1(pdf.readAll()).count(page));
}

// Long names wrap within columns of sensible width, rows grow to hold them,
// and a table prints on A4 with its counts on the page of their names.
TEST(XlsWriter, LongNamesWrapAndTheTableFitsThePageWidth)
{
    ASSERT_TRUE(test::pythonHasModule(QStringLiteral("xlrd")));
    const QString soffice = QStringLiteral(LIMENTOR_SOFFICE);
    for (const bool blocks : {true, false}) {
        SCOPED_TRACE(blocks ? "block table" : "topic table");
        const Sheet sheet = longNamesSheet(blocks);
        test::TempFolder folder;
        const QString path = folder.file(QStringLiteral("print_10122015143005.xls"));
        ASSERT_EQ(xls::writeWorkbook(path, sheet), QString());

        QString out, err;
        ASSERT_EQ(test::runPython(script("read_layout.py"), {path}, &out, &err), 0) << err.toStdString();
        const QJsonObject layout = QJsonDocument::fromJson(out.toUtf8()).object();
        const QJsonArray widths = layout.value(u"widths").toArray();
        // read_layout.py returns one width per caption column.
        ASSERT_EQ(widths.size(), sheet.captions.size());
        double total = 0;
        for (int c = 0; c < widths.size(); ++c) {
            total += widths[c].toDouble();
            // A caption is never narrower than its longest word.
            int longestWord = 0;
            for (const QString& word : sheet.captions[c].split(u' '))
                longestWord = std::max(longestWord, int(word.size()));
            EXPECT_GE(widths[c].toDouble(), longestWord) << c;
        }
        EXPECT_LE(total, 90); // about the width of A4 in characters of the default font
        const int nameColumn = blocks ? 1 : 0;
        const double nameWidth = widths[nameColumn].toDouble();
        EXPECT_GE(nameWidth, 16);

        const QJsonArray wrapped = layout.value(u"wrapped").toArray();
        const QJsonArray heights = layout.value(u"heights").toArray();
        for (int r = 0; r < sheet.rows.size(); ++r) {
            const QString name = std::get<QString>(sheet.rows[r][nameColumn]);
            // Row r of the sheet is layout row r + 1, because row 0 holds the captions.
            EXPECT_TRUE(wrapped[r + 1].toArray()[nameColumn].toBool()) << r;
            // At least as many lines as the text is longer than its column.
            const int lines = int(std::ceil(name.size() / nameWidth));
            EXPECT_GE(heights[r + 1].toInt(), lines * 255) << r;
        }

        // Without LibreOffice the page check is skipped locally but fails when CI is set.
        if (soffice.isEmpty()) {
            if (qEnvironmentVariableIsSet("CI"))
                FAIL() << "LibreOffice is needed to check the printed pages";
            continue;
        }
        QString error;
        // Both tables must print on one page.
        EXPECT_EQ(printedPages(path, folder, &error), 1) << error.toStdString();
    }
}

// LibreOffice reads the same file: one conversion to CSV of a sheet with
// Cyrillic, numbers, a long text and a shared string table in several records.
TEST(XlsWriter, LibreOfficeReadsTheWorkbook)
{
    const QString soffice = test::soffice(test::Office::Calc);
    LIMENTOR_REQUIRE_READER(!soffice.isEmpty(), "LibreOffice Calc (libreoffice-calc-nogui)");

    Sheet sheet{QStringLiteral("Темы"), {QStringLiteral("№"), QStringLiteral("Тема"), QStringLiteral("Доля")}, {}};
    QStringList expected{QStringLiteral("№,Тема,Доля")};
    for (int i = 1; i <= 2000; ++i) {
        const QString topic = QStringLiteral("Тема для переподготовки %1").arg(i);
        sheet.rows.append({double(i), topic, i / 2.0});
        // QString::number gives "1.5" for i = 3 and "1" for i = 2, which is how the CSV shows
        // these shares.
        expected.append(QStringLiteral("%1,%2,%3").arg(i).arg(topic, QString::number(i / 2.0)));
    }
    QString longText;
    for (int i = 0; i < 9000; ++i)
        longText += QChar(u'а' + i % 32);
    sheet.rows.append({0.0, longText, 0.0});
    expected.append(QStringLiteral("0,%1,0").arg(longText));
    sheet.rows.append({-1.0, QStringLiteral("Café naïve"), 0.25}); // stored one byte a character
    expected.append(QStringLiteral("-1,Café naïve,0.25"));

    test::TempFolder folder;
    const QString xlsPath = folder.file(QStringLiteral("print.xls"));
    ASSERT_EQ(xls::writeWorkbook(xlsPath, sheet), QString());

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A C.UTF-8 locale makes soffice write numbers with a point as the decimal separator, matching
    // the expected lines.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    p.setProcessEnvironment(env);
    p.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + folder.file(QStringLiteral("profile")),
                      QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                      QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), QStringLiteral("--outdir"),
                      folder.file(QStringLiteral("out")), xlsPath});
    ASSERT_TRUE(p.waitForFinished(300000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

    // The CSV takes the base name of the workbook.
    QFile csv(folder.file(QStringLiteral("out/print.csv")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly)) << p.readAllStandardOutput().toStdString();
    QStringList lines = QString::fromUtf8(csv.readAll()).split(u'\n');
    // A final line end leaves an empty last part, which is dropped before the lines are counted.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    ASSERT_EQ(lines.size(), expected.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        ASSERT_EQ(lines[i].trimmed(), expected[i]) << "line " << i;
}

} // namespace
} // namespace limentor
