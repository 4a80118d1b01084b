/*
 * Checks that a chart view grabbed to a pixmap and saved as BMP gives a file of the view's pixel
 * size with a chart drawn on it. Each of two cases, a column chart and a pie chart, is built at
 * its own size. The header is read by hand for the signature, file size, width and height, and the
 * file is then read back through Qt to check format and size. A sample of pixel colours tells a
 * drawn chart from a blank view.
 */
#include "support/TestSupport.h"

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QImage>
#include <QImageReader>
#include <QLegend>
#include <QPieSeries>
#include <QPixmap>
#include <QSet>
#include <QtEndian>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace limentor {
namespace {

QChart* columnChart()
{
    // Three sets of six values, each (block*7 + s*3) % 10 + 1, so values run from 1 to 10; block 1
    // of set 2 gives (7 + 6) % 10 + 1 = 4.
    auto* series = new QBarSeries;
    const char* names[] = {"Вполне владеет", "Не вполне владеет", "Не владеет"};
    for (int s = 0; s < 3; ++s) {
        auto* set = new QBarSet(QString::fromUtf8(names[s]));
        for (int block = 0; block < 6; ++block)
            *set << (block * 7 + s * 3) % 10 + 1;
        series->append(set);
    }
    auto* chart = new QChart;
    chart->addSeries(series);
    chart->createDefaultAxes();
    chart->legend()->setAlignment(Qt::AlignBottom);
    return chart;
}

QChart* pieChart()
{
    // Five slices valued 2, 4, 6, 8 and 10.
    auto* series = new QPieSeries;
    for (int i = 1; i <= 5; ++i)
        series->append(QStringLiteral("Тема %1").arg(i), i * 2);
    auto* chart = new QChart;
    chart->addSeries(series);
    chart->legend()->setAlignment(Qt::AlignRight);
    return chart;
}

struct PictureCase {
    const char* label;
    std::function<QChart*()> make;
    QSize size;
};

// Lets GoogleTest print a case by its label instead of its raw bytes.
void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.label; }

class ChartPicture : public ::testing::TestWithParam<PictureCase> {};

// The export grabs the chart view at its current size and saves it as BMP:
// the file must be a BMP of exactly that size with the chart drawn on it.
TEST_P(ChartPicture, BmpHasTheViewSize)
{
    QChartView view(GetParam().make());
    view.resize(GetParam().size);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    const QPixmap picture = view.grab();
    // The grab is in device pixels, so at a pixel ratio of 2 a 640×360 view gives 1280×720.
    const QSize pixels = GetParam().size * picture.devicePixelRatio();
    test::TempFolder folder;
    const QString path = folder.file(QStringLiteral("print_10122015143005.bmp"));
    ASSERT_TRUE(picture.save(path, "BMP"));

    // The file header, read by hand: "BM", the file size, the pixel size.
    const QByteArray bytes = folder.read(QStringLiteral("print_10122015143005.bmp"));
    // 26 bytes reach the end of the height field at offset 22.
    ASSERT_GE(bytes.size(), 26);
    EXPECT_TRUE(bytes.startsWith("BM"));
    // Offset 2 holds the file size, 18 the width, 22 the height; the height is taken as an
    // absolute value because a negative height marks rows stored top-down.
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 2), quint32(bytes.size()));
    EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData() + 18), pixels.width());
    EXPECT_EQ(std::abs(qFromLittleEndian<qint32>(bytes.constData() + 22)), pixels.height());

    QImageReader reader(path);
    EXPECT_EQ(reader.format(), QByteArray("bmp"));
    const QImage image = reader.read();
    ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
    EXPECT_EQ(image.size(), pixels);

    // Something was drawn: a blank view would have one or two colours.
    QSet<QRgb> colours;
    // Every third pixel in both directions is sampled; more than four colours mean more than a
    // background was drawn.
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); x += 3)
            colours.insert(image.pixel(x, y));
    }
    EXPECT_GT(colours.size(), 4);
}

// The label names each instance, so the runs appear as columns and pie.
INSTANTIATE_TEST_SUITE_P(Charts, ChartPicture,
                         ::testing::Values(PictureCase{"columns", columnChart, QSize(640, 360)},
                                           PictureCase{"pie", pieChart, QSize(517, 403)}),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
} // namespace limentor
