// The charts module beside the executable: loaded the first time a chart is
// shown, and where it cannot be loaded (missing, broken, or open to changes by
// others in a shared folder), the pages say so in the chart's place while
// everything else works.

#include "fixtures/ChartViews.h"
#include "fixtures/StatisticsPageFixture.h"

#include "statistics/StatisticsModels.h"
#include "ui/charts/ChartsLoader.h"
#include "ui/results/ProgressView.h"
#include "ui/results/ResultsPage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>

#include <functional>

namespace limentor {
namespace {

QString modulePath() { return chartsModulePath(); }

class ChartsModuleTest : public test::StatisticsPageFixture {
protected:
    void TearDown() override
    {
        setChartsModulePath(QString()); // back beside the executable
        StatisticsPageFixture::TearDown();
    }
};

// The program finds the module beside itself and draws its charts with it.
TEST_F(ChartsModuleTest, IsLoadedFromBesideTheExecutable)
{
    setChartsModulePath(QString());
    EXPECT_EQ(QFileInfo(modulePath()).absolutePath(), QFileInfo(QCoreApplication::applicationFilePath()).absolutePath());
    test::writeRegister(folder, {test::writeCopy(folder, test::sampleBlocks(), 1, finishedTeacher())});
    openPage();
    ASSERT_NE(charts(), nullptr);
    EXPECT_EQ(page->DBChart_analiz->objectName(), QStringLiteral("DBChart_analiz"));
    click(page->BAnaliz_run);
    QChart* chart = test::chartOf(page->DBChart_analiz);
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->series().size(), 1);
    EXPECT_EQ(messages.count(), 0) << messages.texts().join(u'|').toStdString();
}

struct Broken {
    const char* what;
    const char* reason; // how the page says why
    // Makes the module the program is to load; returns its path.
    std::function<QString(test::TempFolder&)> make;
};

void PrintTo(const Broken& b, std::ostream* os) { *os << b.what; }

class ChartsModuleUnavailable : public ChartsModuleTest, public ::testing::WithParamInterface<Broken> {};

TEST_P(ChartsModuleUnavailable, TheStatisticsAndDynamicsSaySoAndTheRestWorks)
{
    test::TempFolder place;
    setChartsModulePath(GetParam().make(place));
    test::writeRegister(folder, {test::writeCopy(folder, test::sampleBlocks(), 1, finishedTeacher())});
    openPage();
    EXPECT_EQ(charts(), nullptr);

    // In the block chart's place, what keeps it from being shown.
    auto* missing = qobject_cast<QLabel*>(page->DBChart_analiz);
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(missing->text().startsWith(QStringLiteral("Не удалось загрузить модуль диаграмм ")))
        << missing->text().toStdString();
    EXPECT_TRUE(missing->text().contains(QString::fromUtf8(GetParam().reason))) << missing->text().toStdString();
    EXPECT_TRUE(missing->text().contains(QStringLiteral("таблицы, их экспорт")));

    // Counted and shown as tables and as the topic chart, as ever.
    click(page->BAnaliz_run);
    ASSERT_TRUE(page->tb_analiz->isVisible());
    EXPECT_TRUE(missing->isVisible());
    click(page->rb_table);
    ASSERT_EQ(page->shownView(), page->DBTable_analiz);
    EXPECT_EQ(page->DBTable_analiz->model()->index(0, Rez1Column).data().toInt(), 1);
    QTabBar* tabs = page->tb_analiz->tabBar();
    test::clickWhere(tabs, tabs->tabRect(1).center());
    click(page->rb_graph);
    EXPECT_EQ(page->shownView(), page->DBChart_analiztema);
    EXPECT_FALSE(page->DBChart_analiztema->rows().isEmpty());

    // The block chart cannot be exported: the reason, and no dialog.
    test::clickWhere(tabs, tabs->tabRect(0).center());
    ASSERT_EQ(page->tb_analiz->currentIndex(), 0);
    messages.clear();
    const qsizetype dialogs = saveRequests.size();
    click(form->BExport);
    EXPECT_EQ(saveRequests.size(), dialogs);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.texts().at(0), missing->text());
    EXPECT_EQ(messages.shown().at(0).kind, MsgKind::Error);

    // "Динамика" of the teacher: the table, and the reason in the chart's place.
    clickEntry(page, 0);
    messages.clear();
    messages.answer(Answer::Yes);
    click(page->BAnaliz_view);
    ASSERT_EQ(form->currentPage(), Page::Results);
    click(form->BProgress);
    ProgressView* progress = form->results()->pnl_progress;
    ASSERT_TRUE(progress->isVisible());
    EXPECT_EQ(progress->grid_progress->model()->rowCount(), 3);
    auto* noChart = qobject_cast<QLabel*>(progress->DBChart_progress);
    ASSERT_NE(noChart, nullptr);
    EXPECT_TRUE(noChart->isVisible());
    EXPECT_EQ(noChart->text(), missing->text());
    EXPECT_EQ(messages.texts(), QStringList{statstext::detailQuestion()});
}

INSTANTIATE_TEST_SUITE_P(
    Modules, ChartsModuleUnavailable,
    ::testing::Values(
        Broken{"missing", "файла нет",
               [](test::TempFolder& place) { return place.file(QStringLiteral("limentor_charts.so")); }},
        Broken{"not a module", "файл повреждён",
               [](test::TempFolder& place) {
                   place.write(QStringLiteral("limentor_charts.so"), "\x7f" "ELF but nothing more");
                   return place.file(QStringLiteral("limentor_charts.so"));
               }},
        // A shared program folder: a module that others may change is never
        // loaded, since it would run as whoever starts the program.
        Broken{"writable by others", "может изменить не только",
               [](test::TempFolder& place) {
                   const QString copy = place.file(QStringLiteral("limentor_charts.so"));
                   EXPECT_TRUE(QFile::copy(modulePath(), copy));
                   QFile(copy).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup
                                             | QFile::ReadOther | QFile::WriteOther);
                   return copy;
               }}),
    [](const auto& info) {
        std::string s = info.param.what;
        for (char& c : s)
            if (c == ' ')
                c = '_';
        return s;
    });

} // namespace
} // namespace limentor
