#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

// A report as the writers see it: a title, headings, paragraphs, tables with
// a header row, and charts as data. Neither knows the statistics; each
// writer lays the same pieces out in its own format.
namespace limentor::report {

enum class ChartKind {
    StackedHorizontal, // one horizontal bar per category, its series stacked (shares of 100 %)
    StackedVertical,   // the same standing up
    Ranked,            // one horizontal bar per category, longest first, its value written beside it
};

struct ChartSeries {
    QString name;
    QColor color;
};

struct Chart {
    ChartKind kind = ChartKind::StackedHorizontal;
    QString title;
    QStringList categories;      // one bar each, in order
    QList<ChartSeries> series;   // stacked: the parts of a bar; ranked: one
    QList<QList<double>> values; // [category][series]; shares 0..1 when `percent`
    bool percent = true;
    QStringList valueTexts; // ranked: the text beside each bar; stacked: the text of a bar with no values
    // Horizontal charts: bars come in groups of this many (a block's years),
    // thinner and close together, with room between the groups.
    int groupSize = 1;
};

struct Table {
    QStringList header;
    QList<QStringList> rows;
    // Relative widths of the columns; numbers are right-aligned.
    QList<int> widths;
    QList<bool> numeric;
    bool totalRow = false; // the last row sums the others
};

struct Piece {
    enum class Kind { Heading, Paragraph, Table, Chart } kind = Kind::Paragraph;
    QString text; // heading or paragraph
    int level = 1; // heading level 1 or 2
    Table table;
    Chart chart;
};

struct Document {
    QString title;
    QStringList titleLines; // under the title: when, whom, what
    QList<Piece> pieces;

    void heading(const QString& text, int level = 1)
    {
        pieces.append({Piece::Kind::Heading, text, level, {}, {}});
    }
    void paragraph(const QString& text) { pieces.append({Piece::Kind::Paragraph, text, 0, {}, {}}); }
    void table(Table t) { pieces.append({Piece::Kind::Table, {}, 0, std::move(t), {}}); }
    void chart(Chart c) { pieces.append({Piece::Kind::Chart, {}, 0, {}, std::move(c)}); }
};

} // namespace limentor::report
