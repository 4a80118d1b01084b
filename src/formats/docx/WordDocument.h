#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// The main part of a Word document (WordprocessingML) in memory: filling a
// template's bookmarks and plan table as Word's automation does, and the
// pieces a report is built of. Failures throw docx::Error (DocxPackage.h).
//
// How the word processor's behaviour is reproduced by the fill:
// - A bookmark that is present gets its text in place of its content (a range
//   over several paragraphs of one container is joined into the first
//   paragraph), and the bookmark is set again around exactly the written text.
//   A bookmark that is absent is skipped. Bookmark names are compared without
//   regard to letter case, as Word does; the first bookmark of a name counts.
// - The plan table is the first table at the top level of the body (tables
//   nested in cells or inside text boxes do not count, as in Word's Tables
//   collection). The table bookmark must start inside one of its cells.
// - Rows and columns are counted as Word's Selection.Information(13) and (16)
//   and Table.Cell(row, column) count them: a row is a table row (w:tr), and
//   in Word every row is an independent list of cells, so a cell's column is
//   its position among the cells of its row. A cell merged across several grid
//   columns (w:gridSpan, or the older w:hMerge) counts once, and a row's
//   leading w:gridBefore is no cell. A vertically merged cell (w:vMerge) keeps
//   its position in every row it spans; the cells below the first one of a
//   vertical merge cannot take text (Word refuses to address them), so a plan
//   text aimed at one is an error.
// - Record i goes into row r0 + i, columns c0 onwards. Each record after the
//   first adds one row at the end of the table, shaped like the last row
//   (same cells and cell properties, empty text, not vertically merged). A
//   text is appended after what its cell already holds, at the end of the
//   cell's last paragraph, formatted like that paragraph's last run.
// - In written texts a tab stays a tab and a line end becomes a line break;
//   characters that XML cannot carry are dropped.
// - The table is checked before anything is written into it. A row of more
//   than kMaxRowCells cells (DocxPackage.h) is refused, and so are added rows that would
//   take the part beyond kMaxMainPartBytes: the fill's memory stays a fixed
//   multiple of the filled document's size, and its time grows with it.
namespace limentor::docx {

class Package;

struct ParagraphFormat {
    // A paragraph style of the document ("Heading1", "TableText"); empty for
    // the default one.
    QString styleId = {};
    // 1 to 9: a heading of that level. Without a style it takes "Heading<n>",
    // and it is an outline level of its own in any case, so that it shows in
    // the navigation and a table of contents even where the style is missing.
    int headingLevel = 0;
    bool bold = false;
    // Kept on the page of what follows it (a heading always is).
    bool keepWithNext = false;
};

// How the cells of a report's table are written.
struct TableFormat {
    QString cellStyle = {};        // paragraph style of every cell ("TableText"); empty: the default
    QList<bool> rightAligned = {}; // per column: numbers stand at the right
    int halfPoints = 0;            // the size of the cells' text; 0: the style's
    QString headerFill = {};       // the header row's shading, "RRGGBB"; empty: none
    bool boldLastRow = false;      // a row of totals
    // Rows, the header included, kept on the page of the row after them:
    // all of them but the last keeps a table on one page; a few keep the
    // text before the table with its first rows.
    int keepRowsWithNext = 0;
};

class WordDocument {
public:
    // Parses the bytes of a main document part; throws Error with the detail
    // when they are no WordprocessingML document.
    explicit WordDocument(const QByteArray& xml, const QString& partName = QStringLiteral("word/document.xml"));
    ~WordDocument();
    WordDocument(WordDocument&&) noexcept;
    WordDocument& operator=(WordDocument&&) noexcept;

    // --- filling a template

    void fillBookmark(const QString& name, const QString& text);
    // Writes the records from the cell that holds the bookmark, `columns`
    // texts per record (missing texts count as empty); nothing but the checks
    // when there are no records. Throws Error with a full sentence for the user.
    void fillTable(const QString& bookmark, const QList<QStringList>& records, int columns);

    // --- building a report: each piece goes at the end of the body

    void appendParagraph(const QString& text, const ParagraphFormat& format = {});
    // A table with borders, one row per record, its header row repeated at
    // the top of every page the table runs onto. A row is not split over two
    // pages unless it is too tall to stand on one. Column widths in
    // twentieths of a point; without them the columns share the width of the
    // text.
    void appendTable(const QStringList& header, const QList<QStringList>& rows, const QList<int>& widths = {},
                     const TableFormat& format = {});
    // A PNG picture in a paragraph of its own, stored as a new part of the
    // package. Shown at 96 dots per inch, scaled down to the given width (in
    // twentieths of a point; 0 for the width of an A4 page's text). Throws
    // Error when the bytes are no PNG picture.
    void appendPicture(Package& package, const QByteArray& png, const QString& description, int maxWidth = 0);

    // A footer on every page of the body's last section: the text followed
    // by the page number, " из " and the number of pages, centred. Stored as
    // a new part of the package.
    void addPageNumbers(Package& package, const QString& text);

    // The part's bytes, UTF-8 with its XML declaration.
    QByteArray toXml() const;

private:
    struct Editing;
    std::unique_ptr<Editing> m;
};

} // namespace limentor::docx
