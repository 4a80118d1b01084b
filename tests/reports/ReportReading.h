#pragma once

#include <QColor>
#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// Reading the reports' files back: PDF text and pages through poppler, a
// .docx through python-docx.
namespace limentor::test {

// The path of a program on the PATH; empty when it is not there.
QString tool(const char* name);
// The text of a PDF as pdftotext gives it, in reading order (or laid out).
QString pdfText(const QString& pdf, bool layout = false);
// The text of each page of a PDF, page by page (pdftotext -f N -l N).
QStringList pdfPageTexts(const QString& pdf);
// Each page of a PDF as a picture (pdftoppm at 50 dots per inch).
QList<QImage> pdfPages(const QString& pdf, const QString& folder);
// The share of a page's pixels that are not white.
double inkOf(const QImage& page);
// Whether the page holds a colour (a chart's).
bool hasColour(const QImage& page, QColor colour);
// What python-docx finds in a report: "tables" (rows of cell texts),
// "repeated" header rows, "headings", "title", "pictures" (shown width,
// pixels), "footer", and "parts", the text of every part of the package.
QJsonObject readDocx(const QString& path);
// The rows of the table whose header row starts with these captions.
QList<QStringList> docxTable(const QJsonObject& docx, const QStringList& header);

} // namespace limentor::test
