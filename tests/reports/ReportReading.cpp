#include "ReportReading.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace limentor::test {

QString tool(const char* name) { return QStandardPaths::findExecutable(QString::fromLatin1(name)); }

// The text of a PDF as pdftotext gives it, in reading order.
QString pdfText(const QString& pdf, bool layout)
{
    QStringList args;
    if (layout)
        args.append(QStringLiteral("-layout"));
    args += {pdf, QStringLiteral("-")};
    const ProcessResult r = test::runProgram(tool("pdftotext"), args);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return r.out;
}

QStringList pdfPageTexts(const QString& pdf)
{
    const ProcessResult info = test::runProgram(tool("pdfinfo"), {pdf});
    EXPECT_EQ(info.exitCode, 0) << info.err.toStdString();
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info.out);
    const int pages = m.hasMatch() ? m.captured(1).toInt() : 0;
    QStringList texts;
    for (int page = 1; page <= pages; ++page) {
        const ProcessResult r = test::runProgram(
            tool("pdftotext"), {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page),
                                pdf, QStringLiteral("-")});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        texts.append(r.out);
    }
    return texts;
}

// Each page of a PDF as a picture (pdftoppm at 50 dots per inch).
QList<QImage> pdfPages(const QString& pdf, const QString& folder)
{
    const ProcessResult r = test::runProgram(
        tool("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-png"), pdf, folder + QStringLiteral("/page")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    QList<QImage> pages;
    const QStringList names = QDir(folder).entryList({QStringLiteral("page*.png")}, QDir::Files, QDir::Name);
    for (const QString& name : names)
        pages.append(QImage(folder + u'/' + name));
    return pages;
}

// The share of a page's pixels that are not white, and whether the page
// holds the colour of a level (a chart).
double inkOf(const QImage& page)
{
    qint64 ink = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 200)
                ++ink;
    return double(ink) / (qint64(page.width()) * page.height());
}

bool hasColour(const QImage& page, QColor colour)
{
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) < 20 && std::abs(c.green() - colour.green()) < 20
                && std::abs(c.blue() - colour.blue()) < 20)
                return true;
        }
    return false;
}

namespace {

// What python-docx finds in a report: every table's rows, the headings, the
// pictures with their shown width and pixels, the repeated header rows, the
// footer's fields, and all the text of every part of the package.
const char* const kReadDocx = R"PY(
import sys, json, zipfile, struct
import docx
W = '{http://schemas.openxmlformats.org/wordprocessingml/2006/main}'
d = docx.Document(sys.argv[1])
pictures = []
for s in d.inline_shapes:
    blob = d.part.related_parts[s._inline.graphic.graphicData.pic.blipFill.blip.embed].blob
    width = struct.unpack('>I', blob[16:20])[0]
    pictures.append([s.width, width])
footer = d.sections[-1].footer._element
z = zipfile.ZipFile(sys.argv[1])
print(json.dumps({
    'tables': [[[c.text for c in r.cells] for r in t.rows] for t in d.tables],
    'repeated': [t.rows[0]._tr.find(W + 'trPr/' + W + 'tblHeader') is not None for t in d.tables],
    'headings': [p.text for p in d.paragraphs if p.style.name.startswith('Heading')],
    'title': [p.text for p in d.paragraphs if p.style.name == 'Title'],
    'pictures': pictures,
    'footer': ''.join(footer.itertext()) + ' ' + ' '.join(i.text for i in footer.iter(W + 'instrText')),
    'parts': '\n'.join(z.read(n).decode('utf-8', 'replace') for n in z.namelist() if not n.endswith('.png')),
}))
)PY";

} // namespace

QJsonObject readDocx(const QString& path)
{
    QString out, err;
    EXPECT_EQ(test::runPython(QString::fromUtf8(kReadDocx), {path}, &out, &err), 0) << err.toStdString();
    return QJsonDocument::fromJson(out.toUtf8()).object();
}

// A table whose header row starts with these captions.
QList<QStringList> docxTable(const QJsonObject& docx, const QStringList& header)
{
    for (const QJsonValue& t : docx["tables"].toArray()) {
        QList<QStringList> rows;
        for (const QJsonValue& r : t.toArray()) {
            QStringList cells;
            for (const QJsonValue& c : r.toArray())
                cells.append(c.toString());
            rows.append(cells);
        }
        if (!rows.isEmpty() && rows.first().mid(0, header.size()) == header)
            return rows;
    }
    ADD_FAILURE() << "no table headed " << header.join(u'|').toStdString();
    return {};
}


} // namespace limentor::test
