/*
 * Forwards each public call of WordDocument to one Editing object, which owns the parsed part and
 * the three editors that change it: bookmark filling, table filling and report building. Editing
 * is defined only here, so the public header needs no libxml2 types. Because a move constructor
 * and move assignment are declared, the implicit copy operations are deleted, so a document can
 * only be moved.
 */
#include "formats/docx/WordDocument.h"

#include "formats/docx/WordBookmarks.h"
#include "formats/docx/WordPart.h"
#include "formats/docx/WordReport.h"
#include "formats/docx/WordTables.h"

namespace limentor::docx {

// ------------------------------------------------------------------ the public face

// The part and the three kinds of editing of it.
struct WordDocument::Editing {
    Editing(const QByteArray& xml, const QString& partName) : part(xml, partName) {}
    // Members are built in declaration order, so the part exists before the editors that hold a
    // reference to it, and bookmarks exist before tables, which take them.
    WordPart part;
    WordBookmarks bookmarks{part};
    WordTables tables{part, bookmarks};
    WordReport report{part};
};

WordDocument::WordDocument(const QByteArray& xml, const QString& partName)
    : m(std::make_unique<Editing>(xml, partName))
{
}

// Defaulted here, where Editing is a complete type, because the unique_ptr cannot delete an
// incomplete one in the header.
WordDocument::~WordDocument() = default;
// After a move the source holds no Editing, so only destroying it or assigning to it is valid.
WordDocument::WordDocument(WordDocument&&) noexcept = default;
WordDocument& WordDocument::operator=(WordDocument&&) noexcept = default;

void WordDocument::fillBookmark(const QString& name, const QString& text) { m->bookmarks.fillBookmark(name, text); }

void WordDocument::fillTable(const QString& bookmark, const QList<QStringList>& records, int columns)
{
    m->tables.fillTable(bookmark, records, columns);
}

void WordDocument::appendParagraph(const QString& text, const ParagraphFormat& format)
{
    // ParagraphFormat is unpacked into separate arguments for the report editor.
    m->report.appendParagraph(text, format.styleId, format.headingLevel, format.bold, format.keepWithNext);
}

void WordDocument::appendTable(const QStringList& header, const QList<QStringList>& rows, const QList<int>& widths,
                               const TableFormat& format)
{
    m->report.appendTable(header, rows, widths, format);
}

void WordDocument::appendPicture(Package& package, const QByteArray& png, const QString& description, int maxWidth)
{
    m->report.appendPicture(package, png, description, maxWidth);
}

QByteArray WordDocument::toXml() const { return m->part.toXml(); }

void WordDocument::addPageNumbers(Package& package, const QString& text) { m->report.addPageNumbers(package, text); }

} // namespace limentor::docx
