/*
 * Tests fillTemplate, which writes a teacher's values into a template's bookmarks and the plan
 * records into its first table, starting at the cell marked by the TABL bookmark. Each test builds
 * a body of WordprocessingML from the small string helpers, turns it into a package with
 * writeDocx, fills it, and reads the result back through a Python script (python-docx and lxml)
 * that prints JSON. Bookmark ids come from one counter shared by the whole file. Some tests
 * replace the LibreOffice lookup through ConverterGuard for their duration. The RTF and "opens in
 * LibreOffice" tests depend on LibreOffice Writer being found.
 */
#include "DocxFixture.h"
#include "formats/docx/DocxTemplate.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>

using namespace limentor;
using namespace limentor::docx;
using namespace limentor::test::docx;

namespace {

// ------------------------------------------------------------ template fixtures

QString esc(const QString& s) { return s.toHtmlEscaped(); }

// Builds one run holding the escaped text, so "<" or "&" in a value cannot break the XML.
// xml:space="preserve" keeps leading and trailing spaces such as the one after "ФИО педагога:".
// With bold the run gets an rPr holding w:b, which the inspector reports as 'bold'.
QString run(const QString& text, bool bold = false)
{
    return QStringLiteral("<w:r>%1<w:t xml:space=\"preserve\">%2</w:t></w:r>")
        .arg(bold ? QStringLiteral("<w:rPr><w:b/></w:rPr>") : QString(), esc(text));
}

// Shared by every test in this file and never reset, so each bookmark() call gets a fresh id from
// 100 upward. Start and end markers are paired by id, so two bookmarks with one id would be
// confused. The markers written by hand further down use ids 7 and 9, below this range.
int nextBookmarkId = 100;

// Puts inner between a start and an end marker that share one id. With no inner content the two
// markers are adjacent, which gives an empty bookmark that the filler must write into rather than
// replace.
QString bookmark(const QString& name, const QString& inner = {})
{
    const int id = nextBookmarkId++;
    return QStringLiteral("<w:bookmarkStart w:id=\"%1\" w:name=\"%2\"/>%3<w:bookmarkEnd w:id=\"%1\"/>")
        .arg(id)
        .arg(name, inner);
}

QString para(const QString& content) { return QStringLiteral("<w:p>%1</w:p>").arg(content); }

// A cell is written as "options|text": span=N (grid columns), vmr (starts a
// vertical merge), vm (continues one). "@TABL" in the text places the bookmark.
QString cellXml(const QString& layout, int* gridColumns)
{
    // Everything after the last '|' is the text. So "vm|" gives the option "vm" and empty text,
    // and a layout with no '|' is all text with no options.
    QStringList parts = layout.split(u'|');
    const QString text = parts.takeLast();
    // Every cell gets this exact width element. The 64 MB error case searches for this string to
    // inject content into each cell, so changing it here silently weakens that case.
    QString props = QStringLiteral("<w:tcW w:w=\"1000\" w:type=\"dxa\"/>");
    int span = 1;
    for (const QString& option : parts) {
        if (option.startsWith(QLatin1String("span="))) {
            // "span=2|1." gives a span of 2, and that cell counts as two grid columns. A number
            // that does not parse gives 0.
            span = option.mid(5).toInt();
            props += QStringLiteral("<w:gridSpan w:val=\"%1\"/>").arg(span);
        } else if (option == QLatin1String("vmr")) {
            props += QStringLiteral("<w:vMerge w:val=\"restart\"/>");
        } else if (option == QLatin1String("vm")) {
            props += QStringLiteral("<w:vMerge/>");
        }
    }
    *gridColumns += span;
    QString content;
    // The span has already been added to the row's column count, which table() uses to size
    // tblGrid. Only the first "@TABL" is looked for. Its five characters are cut out and the
    // bookmark takes their place: "Тема: @TABL" gives the run "Тема: ", then the empty bookmark,
    // and nothing after it.
    const qsizetype at = text.indexOf(QLatin1String("@TABL"));
    if (at < 0) {
        // Empty text writes no run, so the cell reads back as "".
        content = text.isEmpty() ? QString() : run(text);
    } else {
        const QString before = text.left(at), after = text.mid(at + 5);
        content = (before.isEmpty() ? QString() : run(before)) + bookmark(QStringLiteral("TABL"))
            + (after.isEmpty() ? QString() : run(after));
    }
    // Each cell holds exactly one left-aligned paragraph, which is where the filler appends its
    // text.
    return QStringLiteral("<w:tc><w:tcPr>%1</w:tcPr><w:p><w:pPr><w:jc w:val=\"left\"/></w:pPr>%2</w:p></w:tc>")
        .arg(props, content);
}

// Rows are written in the given order. The grid is the widest row measured in grid columns, not in
// cells. For example, "span=2|№" plus six headings is 8 columns, which matches a "span=8|План" row
// above it.
QString table(const QList<QStringList>& rows)
{
    QString body;
    int grid = 0;
    for (const QStringList& row : rows) {
        int columns = 0;
        body += QStringLiteral("<w:tr w14:paraId=\"1A2B3C4D\">");
        for (const QString& layout : row)
            body += cellXml(layout, &columns);
        body += QStringLiteral("</w:tr>");
        // Narrower rows are left short and are not padded with cells, which the "a later row too
        // short" error case relies on.
        grid = qMax(grid, columns);
    }
    QString gridXml;
    // One gridCol of width 1000 for each grid column of the widest row.
    for (int i = 0; i < grid; ++i)
        gridXml += QStringLiteral("<w:gridCol w:w=\"1000\"/>");
    return QStringLiteral("<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid>%1</w:tblGrid>%2</w:tbl>")
        .arg(gridXml, body);
}

// The row always has at least one cell holding first. With cells of 0 or 1 the loop adds nothing,
// so emptyRow(0) still has one cell. emptyRow(6, "@TABL") is the usual plan row, with the bookmark
// in column 1.
QStringList emptyRow(int cells, const QString& first = {})
{
    QStringList row{first};
    for (int i = 1; i < cells; ++i)
        row.append(QString());
    return row;
}

// The usual top of a template: three of the four bookmarks (no DT_NEXT).
QString labels()
{
    // All three bookmarks are empty, so the filler has to insert text after each label rather than
    // replace a placeholder.
    return para(run(QStringLiteral("ФИО педагога: ")) + bookmark(QStringLiteral("FIO")))
        + para(run(QStringLiteral("Предмет: ")) + bookmark(QStringLiteral("DISC")))
        + para(run(QStringLiteral("Дата заполнения: ")) + bookmark(QStringLiteral("DT_NOW")));
}

// ------------------------------------------------------------ reading the result

// Reads a produced package with python-docx and lxml: paragraphs, the tables'
// cell texts and spans, bookmarks with the text they enclose, and every part.
const char* kInspect = R"PY(
import sys, json, zipfile, hashlib
import docx
from lxml import etree
W = '{http://schemas.openxmlformats.org/wordprocessingml/2006/main}'
path = sys.argv[1]
z = zipfile.ZipFile(path)
try:
    d = docx.Document(path)  # python-docx opens documents, not templates
except ValueError:
    d = None
body = etree.fromstring(z.read('word/document.xml')).find(W + 'body')

def piece(el):
    if el.tag == W + 't': return el.text or ''
    if el.getparent() is None or el.getparent().tag != W + 'r': return ''
    if el.tag == W + 'tab': return '\t'
    if el.tag == W + 'br': return '\n'
    return ''

def cell_text(tc):
    return '\n'.join(''.join(piece(e) for e in p.iter()) for p in tc.iter(W + 'p'))

def span(tc):
    g = tc.find(W + 'tcPr/' + W + 'gridSpan')
    return int(g.get(W + 'val')) if g is not None else 1

def vmerge(tc):
    v = tc.find(W + 'tcPr/' + W + 'vMerge')
    return '' if v is None else (v.get(W + 'val') or 'continue')

tables = []
for tbl in body.iterchildren(W + 'tbl'):
    rows = tbl.findall(W + 'tr')
    tables.append({'texts': [[cell_text(tc) for tc in tr.findall(W + 'tc')] for tr in rows],
                   'spans': [[span(tc) for tc in tr.findall(W + 'tc')] for tr in rows],
                   'vmerge': [[vmerge(tc) for tc in tr.findall(W + 'tc')] for tr in rows]})

order = list(body.iter())
bookmarks = {}
for s in body.iter(W + 'bookmarkStart'):
    name, ident = s.get(W + 'name'), s.get(W + 'id')
    ends = [e for e in body.iter(W + 'bookmarkEnd') if e.get(W + 'id') == ident]
    entry = bookmarks.setdefault(name, {'count': 0})
    entry['count'] += 1
    entry['ends'] = len(ends)
    if ends:
        a, b = order.index(s), order.index(ends[0])
        inside = order[a + 1:b]
        entry['text'] = ''.join(piece(e) for e in inside)
        runs = [e for e in inside if e.tag == W + 'r']
        entry['bold'] = bool(runs) and runs[0].find(W + 'rPr/' + W + 'b') is not None

parts = [[i.filename, hashlib.sha256(z.read(i.filename)).hexdigest(), i.compress_type, i.compress_size]
         for i in z.infolist()]
main = z.read('word/document.xml').decode('utf-8')
print(json.dumps({'opens': d is not None,
                  'paragraphs': [p.text for p in d.paragraphs] if d else [],
                  'docxTables': [len(t.rows) for t in d.tables] if d else [],
                  'tables': tables, 'bookmarks': bookmarks, 'parts': parts,
                  'contentTypes': z.read('[Content_Types].xml').decode('utf-8'),
                  'wDeclarations': main.count('xmlns:w=')}))
)PY";

// Runs the script with the package path as its only argument. A nonzero exit fails the current
// test with the script's stderr, but the function still returns. The output then parses to an
// empty object, so later lookups read empty values instead of crashing.
QJsonObject inspect(const QString& path)
{
    QString out, err;
    const int rc = test::runPython(QString::fromUtf8(kInspect), {path}, &out, &err);
    EXPECT_EQ(rc, 0) << err.toStdString();
    return QJsonDocument::fromJson(out.toUtf8()).object();
}

// index picks among the tables directly in the body only, because the script skips nested tables.
// Each row becomes its cells' texts, with the paragraphs of a cell joined by '\n'.
QList<QStringList> tableTexts(const QJsonObject& result, int index = 0)
{
    QList<QStringList> rows;
    for (const QJsonValue& row : result[QStringLiteral("tables")].toArray()[index][QStringLiteral("texts")].toArray()) {
        QStringList cells;
        for (const QJsonValue& c : row.toArray())
            cells.append(c.toString());
        rows.append(cells);
    }
    return rows;
}

// Always reads the first table. key names one of the per-cell lists the script emits, and each
// value goes through toInt, so it suits the integer 'spans' list.
QList<QList<int>> tableInts(const QJsonObject& result, const char* key)
{
    QList<QList<int>> rows;
    for (const QJsonValue& row : result[QStringLiteral("tables")].toArray()[0][QLatin1String(key)].toArray()) {
        QList<int> cells;
        for (const QJsonValue& c : row.toArray())
            cells.append(c.toInt());
        rows.append(cells);
    }
    return rows;
}

// A name the document lacks yields an empty object, whose fields then read as 0, "" or false.
// Checks on such a name fail rather than throw.
QJsonObject bookmarkInfo(const QJsonObject& result, const QString& name)
{
    return result[QStringLiteral("bookmarks")].toObject()[name].toObject();
}

// Prints one bracketed line per row, with cells separated by " | ", so a failed comparison shows
// the whole table.
std::string show(const QList<QStringList>& rows)
{
    QString s;
    for (const QStringList& r : rows)
        s += QStringLiteral("[") + r.join(QStringLiteral(" | ")) + QStringLiteral("]\n");
    return s.toStdString();
}

// Six fields in the column order of the plan heading. n makes the topic and comment distinct, and
// the hours are 4n: record(3) has "12".
QStringList record(int n)
{
    return {QStringLiteral("Тема %1").arg(n), QStringLiteral("Курсы; Семинар"), QString::number(n * 4),
            QStringLiteral("Сертификат"), QStringLiteral("2025"), QStringLiteral("Комментарий %1").arg(n)};
}

// Counts from record(1). A count of zero or less gives an empty plan.
QList<QStringList> records(int count)
{
    QList<QStringList> list;
    for (int i = 1; i <= count; ++i)
        list.append(record(i));
    return list;
}

// The positions matter: the bookmarks test replaces entry 1, DISC, and looks bookmarks up by index
// in this order.
QList<QPair<QString, QString>> teacherBookmarks()
{
    return {{QStringLiteral("FIO"), QStringLiteral("Иванова Мария Петровна")},
            {QStringLiteral("DISC"), QStringLiteral("Математика")},
            {QStringLiteral("DT_NOW"), QStringLiteral("01.09.2024")},
            {QStringLiteral("DT_NEXT"), QStringLiteral("01.09.2029")}};
}

// The teacher's bookmarks and the district's: the plan's hours, the school, the district.
QList<QPair<QString, QString>> allBookmarks()
{
    return teacherBookmarks()
         + QList<QPair<QString, QString>>{{QStringLiteral("HOURS"), QStringLiteral("44")},
                                          {QStringLiteral("SCHOOL"), QStringLiteral("12")},
                                          {QStringLiteral("AREA"), QStringLiteral("Центральный")}};
}

// Restores the real LibreOffice lookup when a test ends.
struct ConverterGuard {
    explicit ConverterGuard(ConverterLookup lookup) { setConverterLookupForTests(std::move(lookup)); }
    ~ConverterGuard() { setConverterLookupForTests({}); }
};

// An empty path means Writer was not found. The LibreOffice tests use that as their requirement.
QString writer() { return test::soffice(test::Office::Writer); }

// Runs LibreOffice with a profile of its own (other tests may run it at the same time).
int runSoffice(const QStringList& args, const QString& profile, QString* output)
{
    // Merged channels put any error text into output for the failure message. The profile folder
    // is passed as a file URL through -env:UserInstallation. The wait is 300000 ms, five minutes;
    // on timeout the result is -1, otherwise it is the exit code.
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(writer(),
            QStringList{QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(),
                        QStringLiteral("--headless"), QStringLiteral("--norestore")}
                + args);
    if (!p.waitForFinished(300000))
        return -1;
    *output = QString::fromLocal8Bit(p.readAll());
    return p.exitCode();
}

} // namespace

// ------------------------------------------------------------ the plan table

struct PlanCase {
    const char* name;
    QList<QStringList> table;
    // How many records are passed, as record(1) up to record(records).
    int records;
    QList<QStringList> expected; // texts of the first table after filling
    // An empty list skips the span check for that case.
    QList<QList<int>> spans;     // grid spans of the cells, when checked
};

// Records fill consecutive rows from the TABL row, beginning at the cell that holds TABL. Each
// record after the first adds one copy of the table's last row, with its texts emptied. The row
// count afterwards is therefore template rows + max(records − 1, 0). Case 1: 2 + 2 = 4. Case 2: 4
// + 2 = 6, where rows 2 to 4 take the records and the two added rows stay empty. Case 5, with 0
// records: 2 rows.
TEST(DocxTemplate, WritesPlanRecordsIntoTheFirstTable)
{
    const QStringList heading{QStringLiteral("Тема"), QStringLiteral("Форма обучения"), QStringLiteral("Часы"),
                              QStringLiteral("Форма результата"), QStringLiteral("Год"), QStringLiteral("Комментарии")};
    // Every field gets prefix, and the first field is then rebuilt as first + topic. filled(1,
    // "x", "x") gives {"xТема 1", "xКурсы; Семинар", "x4", …}: the new text is appended after what
    // the cell already held.
    auto filled = [](int n, const QString& prefix = {}, const QString& first = {}) {
        QStringList r = record(n);
        for (QString& t : r)
            t.prepend(prefix);
        r[0] = first + record(n)[0];
        return r;
    };
    // A template row whose six cells already hold text, so appending can be told apart from
    // replacing.
    const QStringList old{QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("x"),
                          QStringLiteral("x"), QStringLiteral("x")};
    // In case 3, TABL sits in the second cell while the first cell spans two grid columns. The six
    // fields therefore go into cells 2 to 7, which shows that columns are counted in cells. The
    // first cell of the added row reads "" because copies are emptied. In case 4 the last row
    // continues a vertical merge, and its copies must lose the merge.
    const QList<PlanCase> cases{
        {"two rows, TABL in row 2 column 1, three records: two rows added",
         {heading, emptyRow(6, QStringLiteral("@TABL"))},
         3,
         {heading, record(1), record(2), record(3)},
         {}},
        {"four rows holding text: texts appended in rows 2-4, rows 5 and 6 added empty",
         {heading, {QStringLiteral("x@TABL"), QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("x"),
                    QStringLiteral("x"), QStringLiteral("x")},
          old, old},
         3,
         {heading, filled(1, QStringLiteral("x"), QStringLiteral("x")), filled(2, QStringLiteral("x"), QStringLiteral("x")),
          filled(3, QStringLiteral("x"), QStringLiteral("x")), emptyRow(6), emptyRow(6)},
         {}},
        {"merged heading and a leading cell over two grid columns: columns count cells",
         {{QStringLiteral("span=8|План")},
          QStringList{QStringLiteral("span=2|№")} + heading,
          {QStringLiteral("span=2|1."), QStringLiteral("Тема: @TABL"), {}, {}, {}, {}, {}}},
         2,
         {{QStringLiteral("План")},
          QStringList{QStringLiteral("№")} + heading,
          QStringList{QStringLiteral("1.")} + filled(1, {}, QStringLiteral("Тема: ")),
          QStringList{QString()} + record(2)},
         {{8}, {2, 1, 1, 1, 1, 1, 1}, {2, 1, 1, 1, 1, 1, 1}, {2, 1, 1, 1, 1, 1, 1}}},
        {"vertically merged first column keeps its cells",
         {QStringList{QStringLiteral("№")} + heading,
          {QStringLiteral("vmr|1"), QStringLiteral("@TABL"), {}, {}, {}, {}, {}},
          {QStringLiteral("vm|"), {}, {}, {}, {}, {}, {}}},
         3,
         {QStringList{QStringLiteral("№")} + heading, QStringList{QStringLiteral("1")} + record(1),
          QStringList{QString()} + record(2), QStringList{QString()} + record(3), emptyRow(7)},
         {}},
        {"empty plan: nothing written, no row added",
         {heading, emptyRow(6, QStringLiteral("@TABL"))},
         0,
         {heading, emptyRow(6)},
         {}},
    };
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder dir;
        // The layout is the labels, a paragraph, the plan table, an empty paragraph, and a second
        // table. The second table must come back unchanged, which shows that only the first table
        // is filled.
        writeDocx(dir.file(QStringLiteral("t.docx")), labels() + para(run(QStringLiteral("План"))) + table(c.table)
                                                          + para(QString()) + table({{QStringLiteral("другая")}}));
        const QString error = fillTemplate({dir.file(QStringLiteral("t.docx")), dir.file(QStringLiteral("out.docx")),
                                            teacherBookmarks(), records(c.records)});
        // An empty string means success. The ASSERT stops this test at the first failing case.
        ASSERT_EQ(error, QString()) << error.toStdString();
        const QJsonObject result = inspect(dir.file(QStringLiteral("out.docx")));
        const QList<QStringList> texts = tableTexts(result);
        EXPECT_EQ(texts, c.expected) << show(texts);
        // python-docx's own row count for the first table must match, so a second reader also sees
        // the added rows as real rows.
        EXPECT_EQ(result[QStringLiteral("docxTables")].toArray().at(0).toInt(), c.expected.size());
        EXPECT_EQ(tableTexts(result, 1), QList<QStringList>{{QStringLiteral("другая")}});
        if (!c.spans.isEmpty()) {
            EXPECT_EQ(tableInts(result, "spans"), c.spans);
        }
        // Added rows are not vertically merged into the rows above.
        const QJsonArray merges = result[QStringLiteral("tables")].toArray()[0][QStringLiteral("vmerge")].toArray();
        // Starts at the template's row count, so only the rows the filler added are checked.
        // vmerge holds "" for a cell that is not merged.
        for (qsizetype r = c.table.size(); r < merges.size(); ++r)
            for (const QJsonValue& m : merges[r].toArray())
                EXPECT_EQ(m.toString(), QString()) << "row " << r + 1;
        // The teacher's data is written although the template has no DT_NEXT.
        EXPECT_EQ(bookmarkInfo(result, QStringLiteral("FIO"))[QStringLiteral("text")].toString(),
                  QStringLiteral("Иванова Мария Петровна"));
        EXPECT_EQ(bookmarkInfo(result, QStringLiteral("DT_NOW"))[QStringLiteral("text")].toString(),
                  QStringLiteral("01.09.2024"));
        EXPECT_FALSE(result[QStringLiteral("bookmarks")].toObject().contains(QStringLiteral("DT_NEXT")));
        // In case 1 the TABL row is also the last row, so its copies must drop the bookmark rather
        // than repeat it.
        EXPECT_EQ(bookmarkInfo(result, QStringLiteral("TABL"))[QStringLiteral("count")].toInt(), 1);
        // document.xml has exactly one xmlns:w= occurrence, so copied row fragments must not carry
        // their own namespace declarations.
        EXPECT_EQ(result[QStringLiteral("wDeclarations")].toInt(), 1) << "namespaces declared again in copies";
    }
}

TEST(DocxTemplate, AppendedTextTakesTheFormattingOfTheCellsLastRun)
{
    test::TempFolder dir;
    // A bare cell with no tcPr, inside a table whose tblGrid is empty. The filler must cope
    // without the grid and cell properties that table() writes.
    const QString cell = QStringLiteral("<w:tc><w:p>%1</w:p></w:tc>");
    // TABL comes first and is followed by the bold run, so the cell's last run is the bold "Было:
    // ".
    QString row = cell.arg(bookmark(QStringLiteral("TABL")) + run(QStringLiteral("Было: "), true));
    for (int i = 0; i < 5; ++i)
        row += cell.arg(QString());
    writeDocx(dir.file(QStringLiteral("t.docx")),
              QStringLiteral("<w:tbl><w:tblGrid/><w:tr>%1</w:tr></w:tbl><w:p/>").arg(row));
    ASSERT_EQ(fillTemplate({dir.file(QStringLiteral("t.docx")), dir.file(QStringLiteral("out.docx")), {}, records(1)}),
              QString());
    QString out;
    // Prints each run of the cell's last paragraph as a (text, bold) pair. The expected list shows
    // the first field added in a new run that copies the bold property.
    ASSERT_EQ(test::runPython(QStringLiteral("import docx,sys\n"
                                             "c=docx.Document(sys.argv[1]).tables[0].cell(0,0)\n"
                                             "print([(r.text, bool(r.bold)) for r in c.paragraphs[-1].runs])"),
                              {dir.file(QStringLiteral("out.docx"))}, &out),
              0);
    EXPECT_EQ(out.trimmed(), QStringLiteral("[('Было: ', True), ('Тема 1', True)]"));
}

// ------------------------------------------------------------ bookmarks

TEST(DocxTemplate, BookmarksTakeTheirTextsAndStayAroundThem)
{
    test::TempFolder dir;
    // The four bookmarks cover four variants: a bold placeholder, a name in another letter case
    // with no content, a placeholder split over two runs, and a bookmark that starts in one
    // paragraph and ends in the next.
    const QString body =
        // A placeholder in bold replaced by the name, in bold.
        para(run(QStringLiteral("ФИО педагога: ")) + bookmark(QStringLiteral("FIO"), run(QStringLiteral("________"), true))
             + run(QStringLiteral(" (полностью)")))
        // Another letter case, an empty bookmark.
        + para(run(QStringLiteral("Предмет: ")) + bookmark(QStringLiteral("Disc")))
        // A placeholder of two runs.
        + para(run(QStringLiteral("Дата заполнения: "))
               + bookmark(QStringLiteral("DT_NOW"), run(QStringLiteral("__.")) + run(QStringLiteral("__.____")))
               + run(QStringLiteral(" г.")))
        // A bookmark over two paragraphs: they are joined.
        + QStringLiteral("<w:p>%1<w:bookmarkStart w:id=\"7\" w:name=\"DT_NEXT\"/>%2</w:p><w:p>%3<w:bookmarkEnd w:id=\"7\"/>%4</w:p>")
              .arg(run(QStringLiteral("Дата следующей аттестации: ")), run(QStringLiteral("стар")),
                   run(QStringLiteral("ое")), run(QStringLiteral(" конец")))
        + table({emptyRow(6, QStringLiteral("@TABL"))});
    writeDocx(dir.file(QStringLiteral("t.docx")), body);
    auto marks = teacherBookmarks();
    // The DISC value holds a tab, CR LF and a control character. The expected texts below show the
    // tab kept as a tab, CR LF turned into one line break (read as "\n"), and the control
    // character dropped.
    marks[1].second = QStringLiteral("Математика\tи\r\nинформатика\x01");
    ASSERT_EQ(fillTemplate({dir.file(QStringLiteral("t.docx")), dir.file(QStringLiteral("out.docx")), marks, {}}),
              QString());

    const QJsonObject result = inspect(dir.file(QStringLiteral("out.docx")));
    QStringList paragraphs;
    for (const QJsonValue& p : result[QStringLiteral("paragraphs")].toArray())
        paragraphs.append(p.toString());
    // python-docx renders w:tab as "\t" and w:br as "\n". In the last paragraph the old text
    // "старое" is gone, " конец" is kept, and the two paragraphs have become one.
    EXPECT_EQ(paragraphs, (QStringList{QStringLiteral("ФИО педагога: Иванова Мария Петровна (полностью)"),
                                       QStringLiteral("Предмет: Математика\tи\nинформатика"),
                                       QStringLiteral("Дата заполнения: 01.09.2024 г."),
                                       QStringLiteral("Дата следующей аттестации: 01.09.2029 конец")}));
    const QStringList expectedTexts{QStringLiteral("Иванова Мария Петровна"), QStringLiteral("Математика\tи\nинформатика"),
                                    QStringLiteral("01.09.2024"), QStringLiteral("01.09.2029")};
    for (int i = 0; i < 4; ++i) {
        const QJsonObject info = bookmarkInfo(result, marks[i].first);
        SCOPED_TRACE(marks[i].first.toStdString());
        EXPECT_EQ(info[QStringLiteral("count")].toInt(), 1);
        EXPECT_EQ(info[QStringLiteral("ends")].toInt(), 1);
        EXPECT_EQ(info[QStringLiteral("text")].toString(), expectedTexts[i]);
    }
    // The bold property of the placeholder run carries over to the written name.
    EXPECT_TRUE(bookmarkInfo(result, QStringLiteral("FIO"))[QStringLiteral("bold")].toBool());
    EXPECT_FALSE(result[QStringLiteral("bookmarks")].toObject().contains(QStringLiteral("Disc")));
    EXPECT_EQ(bookmarkInfo(result, QStringLiteral("TABL"))[QStringLiteral("count")].toInt(), 1);
}

// A template made before the district's bookmarks existed prints exactly as
// it did: the names it lacks change nothing.
TEST(DocxTemplate, BookmarksATemplateLacksLeaveTheDocumentAsBefore)
{
    // The template has a heading row and a TABL row, plus the labels, which include none of HOURS,
    // SCHOOL or AREA.
    test::TempFolder dir;
    writeDocx(dir.file(QStringLiteral("t.docx")),
              labels() + table({emptyRow(6, QStringLiteral("H")), emptyRow(6, QStringLiteral("@TABL"))}));
    const QList<QStringList> rows = {{QStringLiteral("Тема"), QStringLiteral("Курсы"), QStringLiteral("36"),
                                      QStringLiteral("Удостоверение"), QStringLiteral("2025"), QString()}};
    ASSERT_EQ(fillTemplate({dir.file(QStringLiteral("t.docx")), dir.file(QStringLiteral("before.docx")),
                            teacherBookmarks(), rows}),
              QString());
    ASSERT_EQ(fillTemplate({dir.file(QStringLiteral("t.docx")), dir.file(QStringLiteral("now.docx")), allBookmarks(),
                            rows}),
              QString());
    // The two fills differ only by the three extra bookmark values. The outputs must be
    // byte-identical, which also requires that the same input always produces the same bytes.
    EXPECT_EQ(dir.read(QStringLiteral("now.docx")), dir.read(QStringLiteral("before.docx")));
    const QJsonObject marks = inspect(dir.file(QStringLiteral("now.docx")))[QStringLiteral("bookmarks")].toObject();
    for (const char* name : {"HOURS", "SCHOOL", "AREA"})
        EXPECT_FALSE(marks.contains(QLatin1String(name))) << name;
}

TEST(DocxTemplate, BookmarkMarkersInsideARunMoveBesideIt)
{
    // Not valid, but seen: the markers sit among the run's children. The
    // run's text stays out of the bookmark.
    struct Case {
        const char* name;
        QString runXml;
        QString paragraph;
    };
    // An empty bookmark pair that will be placed inside a run's children.
    const QString marker = QStringLiteral("<w:bookmarkStart w:id=\"9\" w:name=\"FIO\"/><w:bookmarkEnd w:id=\"9\"/>");
    // 2000 tab elements come before the markers in the third case. The expected paragraph starts
    // with 2000 tab characters followed by the name.
    const QString tabs = QStringLiteral("<w:tab/>").repeated(2000);
    const QString name = QStringLiteral("Иванова Мария Петровна");
    // The name lands where the markers stood relative to the run's text: after the label in the
    // first case, before the placeholder in the second.
    const Case cases[] = {
        {"after the label", QStringLiteral("<w:r><w:t>ФИО: </w:t>%1</w:r>").arg(marker), QStringLiteral("ФИО: ") + name},
        {"before a placeholder", QStringLiteral("<w:r>%1<w:t>____</w:t></w:r>").arg(marker), name + QStringLiteral("____")},
        {"after many tabs", QStringLiteral("<w:r>%1%2</w:r>").arg(tabs, marker), QString(2000, u'\t') + name},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder dir;
        writeDocx(dir.file(QStringLiteral("t.docx")), para(c.runXml) + table({emptyRow(6, QStringLiteral("@TABL"))}));
        ASSERT_EQ(fillTemplate({dir.file(QStringLiteral("t.docx")), dir.file(QStringLiteral("out.docx")),
                                teacherBookmarks(), {}}),
                  QString());
        const QJsonObject result = inspect(dir.file(QStringLiteral("out.docx")));
        EXPECT_EQ(result[QStringLiteral("paragraphs")].toArray().at(0).toString(), c.paragraph);
        // The bookmark encloses only the name, while the run's own text stays outside it.
        EXPECT_EQ(bookmarkInfo(result, QStringLiteral("FIO"))[QStringLiteral("text")].toString(), name);
    }
}

TEST(DocxTemplate, ABookmarkBetweenParagraphsWritesIntoTheNextOne)
{
    // Some producers put an empty bookmark between two paragraphs.
    test::TempFolder dir;
    // The bookmark sits directly in the body, between two paragraphs. The expected result has just
    // two paragraphs, so the name goes into the following empty paragraph and no paragraph is
    // added.
    writeDocx(dir.file(QStringLiteral("t.docx")),
              para(run(QStringLiteral("ФИО педагога:"))) + bookmark(QStringLiteral("FIO")) + para(QString())
                  + table({emptyRow(6, QStringLiteral("@TABL"))}));
    ASSERT_EQ(fillTemplate({dir.file(QStringLiteral("t.docx")), dir.file(QStringLiteral("out.docx")), teacherBookmarks(), {}}),
              QString());
    const QJsonObject result = inspect(dir.file(QStringLiteral("out.docx")));
    EXPECT_EQ(result[QStringLiteral("paragraphs")].toArray(),
              (QJsonArray{QStringLiteral("ФИО педагога:"), QStringLiteral("Иванова Мария Петровна")}));
    const QJsonObject info = bookmarkInfo(result, QStringLiteral("FIO"));
    EXPECT_EQ(info[QStringLiteral("count")].toInt(), 1);
    EXPECT_EQ(info[QStringLiteral("ends")].toInt(), 1);
    EXPECT_EQ(info[QStringLiteral("text")].toString(), QStringLiteral("Иванова Мария Петровна"));
}

// ------------------------------------------------------------ the package

TEST(DocxTemplate, CopiesEveryOtherPartUnchanged)
{
    struct Case {
        const char* name;
        QString extension;
        QString mainType;
    };
    // The same check runs for a package whose main part has the document type and one with the
    // template type. Both constants come from the fixture.
    for (const Case& c : {Case{"document", QStringLiteral("docx"), kDocumentType},
                          Case{"template (.dotx)", QStringLiteral("dotx"), kTemplateType}}) {
        SCOPED_TRACE(c.name);
        test::TempFolder dir;
        const QString templatePath = dir.file(QStringLiteral("t.") + c.extension);
        writeDocx(templatePath, labels() + table({emptyRow(6, QStringLiteral("@TABL"))}), c.mainType);
        ASSERT_EQ(fillTemplate({templatePath, dir.file(QStringLiteral("out.docx")), teacherBookmarks(), records(2)}),
                  QString());
        // For the .dotx, python-docx refuses the template and 'opens' is false, but the list of
        // parts is still read from the zip.
        const QJsonObject before = inspect(templatePath);
        const QJsonObject after = inspect(dir.file(QStringLiteral("out.docx")));
        EXPECT_TRUE(after[QStringLiteral("opens")].toBool());
        // Each part entry is [name, sha256, compression type, compressed size]. Comparing whole
        // entries checks the bytes and that the part was stored again with the same compression
        // and compressed size.
        const QJsonArray a = before[QStringLiteral("parts")].toArray(), b = after[QStringLiteral("parts")].toArray();
        ASSERT_EQ(a.size(), b.size());
        for (qsizetype i = 0; i < a.size(); ++i) {
            const QString name = a[i].toArray()[0].toString();
            EXPECT_EQ(b[i].toArray()[0].toString(), name) << "order of parts";
            // Only the main part, and for a .dotx the content types, may differ.
            if (name == QLatin1String("word/document.xml")
                || (name == QLatin1String("[Content_Types].xml") && c.mainType == kTemplateType))
                continue;
            // Same content, and copied still compressed as it was.
            EXPECT_EQ(b[i].toArray(), a[i].toArray()) << name.toStdString();
        }
        // The result declares the document main type and no longer the template type, which is why
        // python-docx opens it.
        const QString types = after[QStringLiteral("contentTypes")].toString();
        EXPECT_TRUE(types.contains(kDocumentType)) << types.toStdString();
        EXPECT_FALSE(types.contains(kTemplateType)) << types.toStdString();
        EXPECT_EQ(tableTexts(after), (QList<QStringList>{record(1), record(2)}));
        // The template itself is left as it was.
        EXPECT_EQ(before[QStringLiteral("tables")].toArray()[0][QStringLiteral("texts")].toArray().size(), 1);
    }
}

// expected is a substring of the error message, so the wording around it can change.
struct ErrorCase {
    const char* name;
    QString body;
    int records;
    QString expected; // a part of the message
};

TEST(DocxTemplate, TemplateFaultsGiveAnErrorAndNoDocument)
{
    // A six-cell row with no bookmark, used as filler rows and as a first table without TABL.
    const QStringList six = emptyRow(6);
    // TABL in column 2 of a six-cell row would need columns 2 to 7. Three records use rows 1 to 3
    // counted from TABL, and row 3 has only five cells. With an empty plan, the 1001-cell TABL row
    // is still refused. In the last case each cell gains 600 notes of 2067 characters, about 7.44
    // million characters per row. The eleven copies needed for twelve records would come to about
    // 82 million bytes, which is past 64 MB.
    const QList<ErrorCase> cases{
        {"no TABL", labels() + table({six, six}), 1, QStringLiteral("нет закладки TABL")},
        {"no TABL, empty plan", labels() + table({six}), 0, QStringLiteral("нет закладки TABL")},
        {"no table", labels() + para(bookmark(QStringLiteral("TABL"))), 1, QStringLiteral("нет таблицы")},
        {"TABL in the second table", table({six}) + para(QString()) + table({emptyRow(6, QStringLiteral("@TABL"))}), 1,
         QStringLiteral("вне первой таблицы")},
        {"TABL in a paragraph", para(bookmark(QStringLiteral("TABL"))) + table({six}), 1,
         QStringLiteral("вне первой таблицы")},
        {"TABL in a nested table",
         QStringLiteral("<w:tbl><w:tr><w:tc>%1<w:p/></w:tc></w:tr></w:tbl>")
             .arg(table({emptyRow(6, QStringLiteral("@TABL"))})),
         1, QStringLiteral("вне первой таблицы")},
        {"column beyond the table", table({{{}, QStringLiteral("@TABL"), {}, {}, {}, {}}}), 1,
         QStringLiteral("В строке 1 таблицы шаблона печати число ячеек — 6, а план занимает столбцы с 2 по 7")},
        {"a later row too short", table({emptyRow(6, QStringLiteral("@TABL")), six, emptyRow(5)}), 3,
         QStringLiteral("В строке 3 таблицы шаблона печати число ячеек — 5")},
        {"text aimed at a vertically merged cell",
         table({emptyRow(6, QStringLiteral("@TABL")), {QStringLiteral("vm|"), {}, {}, {}, {}, {}}}), 2,
         QStringLiteral("строке 2, столбце 1 таблицы шаблона печати объединена с ячейкой над ней")},
        // Each record after the first copies the last row.
        {"a last row of 1001 cells", table({emptyRow(6, QStringLiteral("@TABL")), emptyRow(1001)}), 2,
         QStringLiteral("В строке 2 таблицы шаблона печати число ячеек — 1001, а в строке таблицы плана их может быть "
                        "не больше 1000")},
        {"a row of 1001 cells, empty plan", table({emptyRow(1001, QStringLiteral("@TABL"))}), 0,
         QStringLiteral("число ячеек — 1001")},
        {"a last row whose copies would pass 64 MB",
         table({emptyRow(6, QStringLiteral("@TABL"))})
             .replace(QLatin1String("<w:tcW w:w=\"1000\" w:type=\"dxa\"/>"),
                      QStringLiteral("<w:tcW w:w=\"1000\" w:type=\"dxa\"/>")
                          + QStringLiteral("<w:note w:text=\"%1\"/>").arg(QString(2048, u'x')).repeated(600)),
         12, QStringLiteral("строки плана заняли бы больше 64 МБ")},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder dir;
        writeDocx(dir.file(QStringLiteral("t.docx")), c.body);
        const QString error = fillTemplate(
            {dir.file(QStringLiteral("t.docx")), dir.file(QStringLiteral("out.docx")), teacherBookmarks(), records(c.records)});
        EXPECT_TRUE(error.contains(c.expected)) << error.toStdString();
        // Nothing written, no temporary file left behind.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("t.docx")});
    }
}

TEST(DocxTemplate, AFailedFillLeavesAnExistingDocumentAlone)
{
    test::TempFolder dir;
    // A table with no TABL bookmark, so the fill must fail.
    writeDocx(dir.file(QStringLiteral("t.docx")), table({emptyRow(6)}));
    // An existing output that a failed fill must neither replace nor delete.
    dir.write(QStringLiteral("out.docx"), "earlier document");
    EXPECT_FALSE(fillTemplate({dir.file(QStringLiteral("t.docx")), dir.file(QStringLiteral("out.docx")), {}, records(1)})
                     .isEmpty());
    EXPECT_EQ(dir.read(QStringLiteral("out.docx")), QByteArray("earlier document"));
}

TEST(DocxTemplate, RefusesBrokenAndHostilePackages)
{
    test::TempFolder dir;
    bool converterAsked = false;
    // Records whether the fill ever asks for a converter. The lambda returns an empty path, as if
    // none were installed.
    ConverterGuard guard([&] {
        converterAsked = true;
        return QString();
    });
    auto fill = [&](const QString& name) {
        return fillTemplate({dir.file(name), dir.file(QStringLiteral("out.docx")), teacherBookmarks(), records(1)});
    };
    // A valid plan table. In most packages below it is overridden by the part given in the last
    // argument of writeDocx.
    const QString tablePart = table({emptyRow(6, QStringLiteral("@TABL"))});

    dir.write(QStringLiteral("text.docx"), "not a zip archive at all");
    writeDocx(dir.file(QStringLiteral("broken.docx")), tablePart, kDocumentType,
              {{QStringLiteral("word/document.xml"), QByteArray("<w:document><w:body>")}});
    // A DOCTYPE declares entity b as four copies of a. The expected message names DOCTYPE, so the
    // part is refused for carrying one.
    writeDocx(dir.file(QStringLiteral("entities.docx")), tablePart, kDocumentType,
              {{QStringLiteral("word/document.xml"),
                QByteArray("<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
                           "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                           "<w:body><w:p><w:r><w:t>&b;</w:t></w:r></w:p></w:body></w:document>")}});
    // Well-formed XML whose root is not w:document.
    writeDocx(dir.file(QStringLiteral("other.docx")), tablePart, kDocumentType,
              {{QStringLiteral("word/document.xml"),
                QByteArray("<?xml version=\"1.0\"?><html><body/></html>")}});
    // 65 MB of blanks: a few dozen kilobytes once compressed.
    QByteArray huge = "<?xml version=\"1.0\"?><w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">";
    // About 65 MB of spaces, over the 64 MB limit once unpacked.
    huge += QByteArray(65 * 1024 * 1024, ' ');
    writeDocx(dir.file(QStringLiteral("bomb.docx")), tablePart, kDocumentType, {{QStringLiteral("word/document.xml"), huge}});
    // Frees the 65 MB buffer now that it is written.
    huge.clear();
    // Names an archive tool would unpack outside its folder; a part twice.
    writeDocx(dir.file(QStringLiteral("climbing.docx")), tablePart, kDocumentType,
              {{QStringLiteral("word/../../evil.xml"), QByteArray("<x/>")}});
    writeDocx(dir.file(QStringLiteral("absolute.docx")), tablePart, kDocumentType,
              {{QStringLiteral("C:\\Users\\evil.xml"), QByteArray("<x/>")}});
    writeDocx(dir.file(QStringLiteral("twice.docx")), tablePart, kDocumentType,
              {{QStringLiteral("Word/Styles.xml"), QByteArray("<x/>")}});

    struct Case {
        QString file;
        QString expected;
    };
    // missing.docx is never written, so it tests a path that does not exist.
    for (const Case& c : {Case{QStringLiteral("missing.docx"), QStringLiteral("Файл шаблона печати не найден")},
                          Case{QStringLiteral("text.docx"), QStringLiteral("не является документом Word (.docx)")},
                          Case{QStringLiteral("broken.docx"), QStringLiteral("повреждён")},
                          Case{QStringLiteral("entities.docx"), QStringLiteral("DOCTYPE")},
                          Case{QStringLiteral("other.docx"), QStringLiteral("не является документом Word")},
                          Case{QStringLiteral("bomb.docx"), QStringLiteral("больше 64 МБ")},
                          Case{QStringLiteral("climbing.docx"), QStringLiteral("недопустимое имя части word/../../evil.xml")},
                          Case{QStringLiteral("absolute.docx"), QStringLiteral("недопустимое имя части C:")},
                          Case{QStringLiteral("twice.docx"), QStringLiteral("две части с именем Word/Styles.xml")}}) {
        SCOPED_TRACE(c.file.toStdString());
        const QString error = fill(c.file);
        EXPECT_TRUE(error.contains(c.expected)) << error.toStdString();
        // Every other error must name the template path with native separators.
        if (c.file != QLatin1String("missing.docx")) {
            EXPECT_TRUE(error.contains(QDir::toNativeSeparators(dir.file(c.file)))) << error.toStdString();
        }
        // None of the failures leaves an output file behind.
        EXPECT_FALSE(dir.exists(QStringLiteral("out.docx")));
    }
    // A .docx that is no Word document is never handed to LibreOffice.
    EXPECT_FALSE(converterAsked);
}

TEST(DocxTemplate, OtherFormatsWithoutLibreOfficeAskForADocxTemplate)
{
    test::TempFolder dir;
    // A lookup that returns an empty path, as when LibreOffice is not installed.
    ConverterGuard guard([] { return QString(); });
    // plan.doc is eight fixed leading bytes padded with zeros to 512 bytes.
    dir.write(QStringLiteral("plan.doc"), QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, '\0'));
    dir.write(QStringLiteral("plan.rtf"), "{\\rtf1\\ansi Plan}");
    // A macro-enabled document needs converting as well.
    writeDocx(dir.file(QStringLiteral("plan.docm")), table({emptyRow(6, QStringLiteral("@TABL"))}),
              QStringLiteral("application/vnd.ms-word.document.macroEnabled.main+xml"));
    // Each of the three needs converting, so each error names the file, LibreOffice, and the
    // advice to save as .docx.
    for (const QString& name : {QStringLiteral("plan.doc"), QStringLiteral("plan.rtf"), QStringLiteral("plan.docm")}) {
        SCOPED_TRACE(name.toStdString());
        const QString error =
            fillTemplate({dir.file(name), dir.file(QStringLiteral("out.docx")), teacherBookmarks(), records(1)});
        EXPECT_TRUE(error.contains(QDir::toNativeSeparators(dir.file(name)))) << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("LibreOffice"))) << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("Сохраните шаблон в формате .docx"))) << error.toStdString();
        EXPECT_FALSE(dir.exists(QStringLiteral("out.docx")));
    }
}

TEST(DocxTemplate, ConvertsAnRtfTemplateWithLibreOffice)
{
    LIMENTOR_REQUIRE_READER(!writer().isEmpty(), "LibreOffice Writer (libreoffice-writer-nogui)");
    test::TempFolder dir;
    // Two label lines with bookmarks and a table of two rows, six columns.
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\n"
                     "\\pard FIO: {\\*\\bkmkstart FIO}{\\*\\bkmkend FIO}\\par\n"
                     "\\pard DISC: {\\*\\bkmkstart DISC}{\\*\\bkmkend DISC}\\par\n";
    // Each row defines six cells with top and bottom borders and right edges at 1500, 3000 … 9000
    // twips. Row 0 holds H1 to H6, and row 1 is empty apart from TABL in its first cell.
    for (int row = 0; row < 2; ++row) {
        rtf += "\\trowd";
        for (int c = 1; c <= 6; ++c)
            rtf += "\\clbrdrt\\brdrs\\clbrdrb\\brdrs\\cellx" + QByteArray::number(c * 1500);
        rtf += "\n";
        for (int c = 1; c <= 6; ++c) {
            rtf += "\\pard\\intbl ";
            if (row == 0)
                rtf += "H" + QByteArray::number(c);
            else if (c == 1)
                rtf += "{\\*\\bkmkstart TABL}{\\*\\bkmkend TABL}";
            rtf += "\\cell\n";
        }
        rtf += "\\row\n";
    }
    rtf += "\\pard\\par}\n";
    dir.write(QStringLiteral("plan.rtf"), rtf);
    // Two records into a two-row table: record 1 fills row 2 and one copied row takes record 2,
    // giving three rows.
    const QString error = fillTemplate({dir.file(QStringLiteral("plan.rtf")), dir.file(QStringLiteral("out.docx")),
                                        teacherBookmarks(), records(2)});
    ASSERT_EQ(error, QString()) << error.toStdString();
    const QJsonObject result = inspect(dir.file(QStringLiteral("out.docx")));
    const QList<QStringList> texts = tableTexts(result);
    EXPECT_EQ(texts, (QList<QStringList>{{QStringLiteral("H1"), QStringLiteral("H2"), QStringLiteral("H3"),
                                          QStringLiteral("H4"), QStringLiteral("H5"), QStringLiteral("H6")},
                                         record(1), record(2)}))
        << show(texts);
    EXPECT_EQ(bookmarkInfo(result, QStringLiteral("FIO"))[QStringLiteral("text")].toString(),
              QStringLiteral("Иванова Мария Петровна"));
    EXPECT_EQ(bookmarkInfo(result, QStringLiteral("DISC"))[QStringLiteral("text")].toString(), QStringLiteral("Математика"));
    // The template itself is not touched.
    EXPECT_EQ(dir.read(QStringLiteral("plan.rtf")), rtf);
}

// ------------------------------------------------------------ the sample template

namespace {

// The sample template shipped with the program, found through the source folder.
QString sampleTemplate() { return QStringLiteral(LIMENTOR_SOURCE_DIR "/program/Files/plan_template.docx"); }

// Fields in order: template, output, bookmark values, plan rows. The output may be left empty when
// only rows is read, as in the test below.
FillRequest sampleRequest(const QString& output)
{
    return {sampleTemplate(), output, allBookmarks(),
            {{QStringLiteral("Цифровые образовательные ресурсы"), QStringLiteral("Курсы повышения квалификации"),
              QStringLiteral("36"), QStringLiteral("Удостоверение"), QStringLiteral("2025"), QString()},
             {QStringLiteral("Формирующее оценивание"), QStringLiteral("Семинар; Вебинар"), QStringLiteral("8"),
              QStringLiteral("Сертификат; Открытый урок"), QStringLiteral("2026"), QStringLiteral("по плану школы")}}};
}

} // namespace

TEST(DocxTemplate, SampleTemplateMakesTheTeachersPlan)
{
    test::TempFolder dir;
    ASSERT_EQ(fillTemplate(sampleRequest(dir.file(QStringLiteral("plan.docx")))), QString());
    const QJsonObject result = inspect(dir.file(QStringLiteral("plan.docx")));
    QStringList paragraphs;
    for (const QJsonValue& p : result[QStringLiteral("paragraphs")].toArray())
        paragraphs.append(p.toString());
    // value(0) gives "" instead of failing when the document has no paragraphs.
    EXPECT_EQ(paragraphs.value(0), QStringLiteral("Индивидуальный план повышения квалификации педагога"));
    for (const QString& line : {QStringLiteral("ФИО педагога: Иванова Мария Петровна"), QStringLiteral("Предмет: Математика"),
                                QStringLiteral("Номер школы: 12"), QStringLiteral("Район: Центральный"),
                                QStringLiteral("Дата заполнения: 01.09.2024"),
                                QStringLiteral("Дата следующей аттестации: 01.09.2029"),
                                QStringLiteral("Всего часов по плану: 44")})
        EXPECT_TRUE(paragraphs.contains(line)) << line.toStdString() << "\n" << paragraphs.join(u'\n').toStdString();
    // The total stands after the plan, the school and the district before it.
    EXPECT_GT(paragraphs.indexOf(QStringLiteral("Всего часов по плану: 44")),
              paragraphs.indexOf(QStringLiteral("План повышения квалификации")));
    EXPECT_LT(paragraphs.indexOf(QStringLiteral("Район: Центральный")),
              paragraphs.indexOf(QStringLiteral("План повышения квалификации")));
    EXPECT_TRUE(std::any_of(paragraphs.begin(), paragraphs.end(),
                            [](const QString& p) { return p.startsWith(QStringLiteral("Подпись педагога:")); }));
    const QList<QStringList> texts = tableTexts(result);
    // The heading plus one row for each of the two records.
    ASSERT_EQ(texts.size(), 3) << show(texts);
    EXPECT_EQ(texts[0], (QStringList{QStringLiteral("Тема"), QStringLiteral("Форма обучения"), QStringLiteral("Часы"),
                                     QStringLiteral("Форма результата"), QStringLiteral("Год"),
                                     QStringLiteral("Комментарии")}));
    EXPECT_EQ(texts[1], sampleRequest({}).rows[0]);
    EXPECT_EQ(texts[2], sampleRequest({}).rows[1]);
}

TEST(DocxTemplate, LibreOfficeOpensTheFilledDocument)
{
    LIMENTOR_REQUIRE_READER(!writer().isEmpty(), "LibreOffice Writer (libreoffice-writer-nogui)");
    test::TempFolder dir;
    ASSERT_EQ(fillTemplate(sampleRequest(dir.file(QStringLiteral("plan.docx")))), QString());
    QString output;
    // Converts with the "Text (encoded):UTF8" filter into the txt folder, using a profile of its
    // own. The output file takes the input's base name, plan.txt.
    ASSERT_EQ(runSoffice({QStringLiteral("--convert-to"), QStringLiteral("txt:Text (encoded):UTF8"),
                          QStringLiteral("--outdir"), dir.file(QStringLiteral("txt")), dir.file(QStringLiteral("plan.docx"))},
                         dir.file(QStringLiteral("profile")), &output),
              0)
        << output.toStdString();
    const QString text = QString::fromUtf8(dir.read(QStringLiteral("txt/plan.txt")));
    for (const QString& expected : {QStringLiteral("ФИО педагога: Иванова Мария Петровна"),
                                    QStringLiteral("Номер школы: 12"), QStringLiteral("Район: Центральный"),
                                    QStringLiteral("Всего часов по плану: 44"),
                                    QStringLiteral("Цифровые образовательные ресурсы"),
                                    QStringLiteral("Сертификат; Открытый урок"), QStringLiteral("по плану школы")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
}
