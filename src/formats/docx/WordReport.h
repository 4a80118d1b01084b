#pragma once

// The pieces a report is built of, appended at the end of the body.
// Internal to the formats library.

#include "formats/docx/WordPart.h"

namespace limentor::docx {

struct TableFormat;

class WordReport {
public:
    explicit WordReport(WordPart& part) : m_part(part) {}

    void appendParagraph(const QString& text, const QString& styleId, int headingLevel, bool bold,
                         bool keepWithNext = false);
    void appendTable(const QStringList& header, const QList<QStringList>& rows, const QList<int>& widths,
                     const TableFormat& format);
    void addPageNumbers(Package& package, const QString& text);
    void appendPicture(Package& package, const QByteArray& png, const QString& description, int maxWidth);

private:
    void appendToBody(xmlNode* block);
    xmlNode* textParagraph(const QString& text, bool bold, const QString& styleId = {}, bool right = false,
                           int halfPoints = 0, bool keepWithNext = false);
    int nextDrawingId();

    WordPart& m_part;
    int m_drawingId = 0; // the last id given to a drawing, once looked up
};

} // namespace limentor::docx
