#include "ReportReading.h"
#include "support/TestSupport.h"

#include "formats/docx/DocxConversion.h"
#include "reports/ReportWriter.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace limentor {

namespace {

using namespace test;
using report::Document;
using report::Table;

// A paragraph of some lines of text, to push what follows down the page.
QString filler(int words)
{
    QStringList w;
    for (int i = 0; i < words; ++i)
        w.append(QStringLiteral("заполнение"));
    return w.join(u' ');
}

QString mark(const char* what, int section, int row = 0)
{
    return row > 0 ? QStringLiteral("%1%2x%3").arg(QString::fromLatin1(what)).arg(section, 2, 10, QChar(u'0')).arg(row)
                   : QStringLiteral("%1%2").arg(QString::fromLatin1(what)).arg(section, 2, 10, QChar(u'0'));
}

Table table(int section, int rows)
{
    Table t;
    t.header = {QStringLiteral("Столбец"), QStringLiteral("Число")};
    t.widths = {70, 30};
    t.numeric = {false, true};
    for (int r = 1; r <= rows; ++r)
        t.rows.append({mark("cell", section, r), QString::number(r)});
    return t;
}

// Sections that end at every height of a page: a filler of growing length,
// then a heading, its introduction and a short table; every fourth table is
// a long one.
constexpr int kSections = 28;
int rowsOf(int section) { return section % 4 == 3 ? 24 : 3 + section % 3 * 3; }

Document sections()
{
    Document doc;
    doc.title = QStringLiteral("Разрывы страниц");
    for (int s = 0; s < kSections; ++s) {
        doc.paragraph(filler(20 + s * 23 % 90));
        doc.heading(mark("head", s));
        doc.paragraph(mark("intro", s) + QStringLiteral(" Таблица раздела."));
        doc.table(table(s, rowsOf(s)));
    }
    return doc;
}

// The page (from 0) whose text holds the mark, or -1.
int pageOf(const QStringList& pages, const QString& text)
{
    const QRegularExpression word(QStringLiteral("\\b%1\\b").arg(text));
    for (int p = 0; p < pages.size(); ++p)
        if (pages[p].contains(word))
            return p;
    return -1;
}

// A heading stands on the page of its introduction and its table's first
// rows; a table of up to 10 rows on one page.
void expectSectionsKept(const QStringList& pages)
{
    ASSERT_GT(pages.size(), 4);
    for (int s = 0; s < kSections; ++s) {
        SCOPED_TRACE(mark("head", s).toStdString());
        const int heading = pageOf(pages, mark("head", s));
        ASSERT_GE(heading, 0);
        EXPECT_EQ(pageOf(pages, mark("intro", s)), heading);
        EXPECT_EQ(pageOf(pages, mark("cell", s, 1)), heading);
        const int rows = rowsOf(s);
        if (rows <= 10)
            EXPECT_EQ(pageOf(pages, mark("cell", s, rows)), heading) << rows << " rows split";
        else
            EXPECT_EQ(pageOf(pages, mark("cell", s, 3)), heading);
    }
}

class ReportPages : public ::testing::Test {
protected:
    TempFolder out;
};

TEST_F(ReportPages, PdfKeepsHeadingsWithTheirTables)
{
    LIMENTOR_REQUIRE_READER(!tool("pdftotext").isEmpty() && !tool("pdfinfo").isEmpty(), "poppler-utils");
    const QString file = out.file(QStringLiteral("pages.pdf"));
    ASSERT_EQ(report::writeReport(sections(), file), QString());
    expectSectionsKept(pdfPageTexts(file));
}

TEST_F(ReportPages, DocxKeepsHeadingsWithTheirTablesInLibreOffice)
{
    const QString writer = soffice(Office::Writer);
    LIMENTOR_REQUIRE_READER(!writer.isEmpty(), "LibreOffice Writer (libreoffice-writer-nogui)");
    LIMENTOR_REQUIRE_READER(!tool("pdftotext").isEmpty() && !tool("pdfinfo").isEmpty(), "poppler-utils");
    const QString file = out.file(QStringLiteral("pages.docx"));
    ASSERT_EQ(report::writeReport(sections(), file), QString());
    QString pdf;
    ASSERT_NO_THROW(pdf = docx::convertWithOffice(writer, file, QStringLiteral("pdf"), out.file(QStringLiteral("lo"))));
    expectSectionsKept(pdfPageTexts(pdf));
}

// A row taller than a page, and a word wider than its column: every word and
// every letter reaches the PDF, the row going on over the next pages under
// its table's header, nothing below the foot of a page.
TEST_F(ReportPages, PdfLosesNoTextOfTallRowsOrLongWords)
{
    LIMENTOR_REQUIRE_READER(!tool("pdftotext").isEmpty() && !tool("pdfinfo").isEmpty(), "poppler-utils");
    QStringList words;
    for (int i = 1; i <= 600; ++i)
        words.append(QStringLiteral("слово%1").arg(i, 3, 10, QChar(u'0')));
    const QString comment = words.join(u' ');
    ASSERT_GT(comment.size(), 5300);
    const QString longWord = QStringLiteral("Оченьдлинноеназвание").repeated(12);
    Document doc;
    doc.title = QStringLiteral("Длинные строки");
    doc.paragraph(filler(200));
    Table t;
    t.header = {QStringLiteral("Тема"), QStringLiteral("Комментарии")};
    // A comment column narrow enough that the row is taller than a page.
    t.widths = {60, 40};
    t.numeric = {false, false};
    t.rows = {{QStringLiteral("Первая тема"), QStringLiteral("короткий")},
              {longWord, comment},
              {QStringLiteral("Последняя тема"), QStringLiteral("конец")}};
    doc.table(t);
    const QString file = out.file(QStringLiteral("tall.pdf"));
    ASSERT_EQ(report::writeReport(doc, file), QString());

    const QStringList pages = pdfPageTexts(file);
    ASSERT_GE(pages.size(), 3);
    const QString all = pages.join(u'\n');
    for (const QString& w : words)
        EXPECT_TRUE(all.contains(
            QRegularExpression(QStringLiteral("\\b%1\\b").arg(w), QRegularExpression::UseUnicodePropertiesOption)))
            << w.toStdString();
    // The long word broken between its letters, none of them lost.
    QString letters = all;
    letters.remove(QRegularExpression(QStringLiteral("\\s")));
    EXPECT_TRUE(letters.contains(longWord));
    EXPECT_TRUE(all.contains(QStringLiteral("конец")));
    // The row goes on under the header repeated, and every page ends with
    // its footer: nothing drawn past it.
    int headers = 0;
    for (int p = 0; p < pages.size(); ++p) {
        headers += pages[p].contains(QStringLiteral("Комментарии")) ? 1 : 0;
        QStringList lines;
        for (const QString& line : pages[p].split(u'\n'))
            if (!line.trimmed().isEmpty())
                lines.append(line.trimmed());
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.last(), QStringLiteral("Страница %1 из %2").arg(p + 1).arg(pages.size())) << p;
    }
    EXPECT_GE(headers, 2);
}

} // namespace
} // namespace limentor
