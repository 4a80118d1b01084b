// "Динамика" on the results page, driven by the mouse and the keyboard: the
// levels of every finished interview side by side, the marks where a level
// rose or fell, the summary line and the chart.

#include "fixtures/ResultsPageFixture.h"

#include "fixtures/ChartViews.h"
#include "results/ProgressTable.h"
#include "support/Input.h"
#include "ui/results/ProgressView.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QSplitter>
#include <QStackedWidget>
#include <QTest>

#include <optional>

using namespace limentor;
namespace fx = limentor::test::results;
using results::Change;

namespace {

class ResultsProgress : public test::ResultsPageFixture {
protected:
    void SetUp() override
    {
        ResultsPageFixture::SetUp();
        writeTeacher(fx::teacherXml(fx::progressHistory(), fx::fourBlocks()));
    }

    void clickProgress() { test::clickWhere(form->BProgress, form->BProgress->rect().center()); }

    ProgressView& view() { return *page().pnl_progress; }
    QAbstractItemModel& table() { return *view().grid_progress->model(); }
    bool showsProgress() { return page().pnl_rez_views->currentWidget() == &view() && view().isVisible(); }

    QStringList headings()
    {
        QStringList h;
        for (int c = 0; c < table().columnCount(); ++c)
            h.append(table().headerData(c, Qt::Horizontal).toString());
        return h;
    }

    QStringList rowTexts(int row)
    {
        QStringList texts;
        for (int c = 0; c < table().columnCount(); ++c)
            texts.append(table().index(row, c).data().toString());
        return texts;
    }

    // The marks of a row's level cells: "+" rose, "-" fell, "." neither;
    // what the cell says it is, and what it shows: an arrow drawn in the
    // green or the red of the arrows.
    QString marks(int row)
    {
        const QImage shown = view().grid_progress->viewport()->grab().toImage();
        QString said, drawn;
        for (int c = ProgressTable::FirstInterview; c < table().columnCount(); ++c) {
            const QModelIndex cell = table().index(row, c);
            const auto change = Change(cell.data(ProgressTable::ChangeRole).toInt());
            said += change == Change::Rose ? u'+' : change == Change::Fell ? u'-' : u'.';
            const QRect r = view().grid_progress->visualRect(cell);
            int green = 0, red = 0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x) {
                    const QColor p = shown.pixelColor(x, y);
                    green += p == QColor(0, 128, 0) ? 1 : 0;
                    red += p == QColor(200, 0, 0) ? 1 : 0;
                }
            drawn += green > 20 && red == 0 ? u'+' : red > 20 && green == 0 ? u'-' : u'.';
        }
        EXPECT_EQ(drawn, said) << "row " << row;
        return said;
    }
};

} // namespace

TEST_F(ResultsProgress, TableShowsEachFinishedInterviewsLevelsAndMarksRisesAndFalls)
{
    showWindow();
    enter(path);
    ASSERT_FALSE(showsProgress());
    clickProgress();
    ASSERT_TRUE(showsProgress());
    EXPECT_TRUE(form->BProgress->isChecked());
    EXPECT_FALSE(page().spl_rez->isVisible());
    EXPECT_EQ(messages.count(), 0) << messages.texts().join(u'|').toStdString();

    // The unfinished interview of 15.09.2023 has no column.
    EXPECT_EQ(headings(), (QStringList{"№", "Блок", "01.09.2022", "01.09.2023", "01.09.2024"}));
    ASSERT_EQ(table().rowCount(), 4);
    const QList<QStringList> rows = {
        {"1.1", "Планирование", "Не вполне", "Вполне", "Не вполне"},
        {"1.2", "Оценивание", "Не владеет", "Не владеет", "Вполне"},
        {"2.1", "Знание предмета", "Вполне", "", "Не владеет"},
        {"2.2", "Методика", "", "Не вполне", "Не вполне"},
    };
    const QStringList expectedMarks = {".+-", "..+", "...", "..."};
    for (int r = 0; r < rows.size(); ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(rowTexts(r), rows[r]);
        EXPECT_EQ(marks(r), expectedMarks[r]);
    }
    // A cell says what it was before.
    EXPECT_EQ(table().index(0, ProgressTable::FirstInterview + 2).data(Qt::ToolTipRole).toString(),
              QStringLiteral("Не вполне владеет компетенцией\nНиже, чем в собеседовании 01.09.2023 (было: «Вполне»)"));

    EXPECT_EQ(view().lab_progress->text(),
              QStringLiteral("С предыдущего собеседования (01.09.2023) до последнего (01.09.2024): улучшилось — 1, "
                             "без изменений — 1, ухудшилось — 1, нет данных — 1."));
    EXPECT_TRUE(view().lab_progress->isVisible());

    // The chart: all blocks, then each main block, a point per interview
    // that assessed any of their blocks.
    const QList<QAbstractSeries*> series = test::chartOf(view().DBChart_progress)->series();
    ASSERT_EQ(series.size(), 3);
    QStringList names;
    for (QAbstractSeries* s : series)
        names.append(s->name());
    EXPECT_EQ(names, (QStringList{"Все блоки", "Общие компетенции", "Предметные компетенции"}));
    const QList<QPointF> subject = static_cast<QLineSeries*>(series[2])->points();
    EXPECT_EQ(subject, (QList<QPointF>{{0, 100}, {1, 0}, {2, 0}}));
    EXPECT_TRUE(view().DBChart_progress->isVisible());

    // Pressed again, the button brings the text and the plan back.
    clickProgress();
    EXPECT_FALSE(showsProgress());
    EXPECT_FALSE(form->BProgress->isChecked());
    EXPECT_TRUE(page().spl_rez->isVisible());
}

TEST_F(ResultsProgress, WithOneFinishedInterviewThereIsNothingToCompare)
{
    struct Case {
        const char* name;
        QList<fx::Interview> interviews;
        QStringList headings;
        QString summary;
        bool tableShown;
    };
    const Case cases[] = {
        {"one finished, one open",
         {{"01.09.2023", {fx::assessed("1", "0"), fx::assessed("2", "1")}},
          {"01.09.2024", {fx::assessed("1", "2")}, "0"}},
         {"№", "Блок", "01.09.2023"},
         "Сравнивать пока не с чем: у педагога одно завершённое собеседование (01.09.2023).",
         true},
        {"none finished", {{"01.09.2024", {fx::assessed("1", "2")}, "0"}}, {"№", "Блок"},
         "У педагога нет завершённых собеседований: сравнивать пока нечего.", false},
    };
    showWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeTeacher(fx::teacherXml(c.interviews));
        enter(path);
        clickProgress();
        ASSERT_TRUE(showsProgress());
        EXPECT_EQ(view().lab_progress->text(), c.summary);
        EXPECT_EQ(headings(), c.headings);
        EXPECT_EQ(view().spl_progress->isVisible(), c.tableShown);
        if (c.tableShown) {
            EXPECT_EQ(rowTexts(0), (QStringList{"1.1", "Планирование", "Вполне"}));
            EXPECT_EQ(rowTexts(1), (QStringList{"1.2", "Оценивание", "Не вполне"}));
            for (int r = 0; r < table().rowCount(); ++r)
                EXPECT_EQ(marks(r), QStringLiteral("."));
        }
        EXPECT_EQ(messages.count(), 0);
    }
}

// The page may show a registered teacher's copy (the statistics' detailed
// view): "Динамика" shows that teacher, not the one of the first page.
TEST_F(ResultsProgress, ShowsTheTeacherFileThePageShows)
{
    fx::Person other;
    other.lastname = QStringLiteral("Смирнова");
    writeTeacher(fx::teacherXml({{"10.10.2020", {fx::assessed("1", "2")}}, {"10.10.2021", {fx::assessed("1", "0")}}},
                                fx::defaultBlocks(), other),
                 QStringLiteral("Files/results/3.xml"));
    showWindow();
    enter(path);
    clickProgress();
    ASSERT_EQ(headings().size(), 5);

    enter(folder.file(QStringLiteral("Files/results/3.xml")), PageOrigin::Statistics);
    EXPECT_FALSE(showsProgress()) << "each entry opens on the text and the plan";
    EXPECT_FALSE(form->BProgress->isChecked());
    clickProgress();
    ASSERT_TRUE(showsProgress());
    EXPECT_EQ(headings(), (QStringList{"№", "Блок", "10.10.2020", "10.10.2021"}));
    EXPECT_EQ(rowTexts(0), (QStringList{"1.1", "Планирование", "Не владеет", "Вполне"}));
    EXPECT_EQ(marks(0), QStringLiteral(".+"));
    EXPECT_EQ(table().rowCount(), 3);
}

// Choosing an interview in the list shows it, whichever view was on show;
// the keyboard opens and closes the view as the mouse does.
TEST_F(ResultsProgress, ChoosingAnInterviewBringsThePlanBack)
{
    showWindow();
    enter(path);
    form->BProgress->setFocus();
    QTest::keyClick(form->BProgress, Qt::Key_Space);
    QApplication::processEvents();
    ASSERT_TRUE(showsProgress());
    QTest::keyClick(form->BProgress, Qt::Key_Space);
    QApplication::processEvents();
    ASSERT_FALSE(showsProgress());

    clickProgress();
    ASSERT_TRUE(showsProgress());
    QComboBox* list = form->rez_combo;
    ASSERT_EQ(list->currentIndex(), 3);
    QTest::mouseClick(list, Qt::LeftButton);
    ASSERT_TRUE(list->view()->isVisible());
    // The pop-up takes no click that follows its opening as fast as a double click.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    test::clickItem(list->view(), 0);
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_EQ(page().shownResultId(), 1);
    EXPECT_FALSE(showsProgress());
    EXPECT_FALSE(form->BProgress->isChecked());
}

TEST_F(ResultsProgress, AMissingOrBrokenFileIsReportedAndThePlanStays)
{
    struct Case {
        const char* name;
        std::optional<QByteArray> content; // none: the file is gone
        QString message;                   // empty: the general error report
    };
    const Case cases[] = {
        {"the file is gone", std::nullopt, QStringLiteral("Не удалось найти файл педагога!")},
        {"a level that is not a number", fx::teacherXml({{"01.09.2024", {fx::assessed("2", "хорошо")}}}), {}},
        {"not XML", QByteArray("<settings><personal_info>"), {}},
    };
    showWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeTeacher(fx::teacherXml(fx::progressHistory(), fx::fourBlocks()));
        enter(path);
        messages.clear();
        if (c.content)
            writeTeacher(*c.content);
        else
            QFile::remove(path);
        clickProgress();
        EXPECT_FALSE(showsProgress());
        EXPECT_FALSE(form->BProgress->isChecked());
        EXPECT_TRUE(page().spl_rez->isVisible());
        ASSERT_EQ(messages.count(), 1);
        const Message& m = messages.shown().front();
        EXPECT_EQ(m.kind, MsgKind::Error);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(m.errorIcon) << m.text.toStdString();
        } else {
            EXPECT_EQ(m.text, c.message);
        }
    }
}

// Eight main blocks with long names, in a laptop's window: the legend keeps a
// line per name, none over another, and leaves the chart room to be read.
TEST_F(ResultsProgress, LongLegendKeepsTheChartReadableAtLaptopSize)
{
    QString blocks;
    QList<fx::Record> first, second;
    for (int i = 1; i <= 8; ++i) {
        blocks += QStringLiteral("<block id=\"%1\" main_block=\"Трудовая функция %1. Планирует, организует и оценивает "
                                 "учебные занятия по программам общего образования\"><nomer_block>%1.1</nomer_block>"
                                 "<name_block>Блок %1</name_block><questions/><temas/></block>")
                      .arg(i);
        const QByteArray id = QByteArray::number(i);
        first.append(fx::assessed(id.constData(), i % 2 ? "0" : "2"));
        second.append(fx::assessed(id.constData(), i % 3 ? "1" : "2"));
    }
    writeTeacher(fx::teacherXml({{QStringLiteral("01.09.2023"), first}, {QStringLiteral("01.09.2024"), second}}, blocks));
    showWindow({1024, 700});
    enter(path);
    clickProgress();
    ASSERT_TRUE(showsProgress());

    // The legend's names stand in its second column, a row each: all blocks,
    // then each main block.
    auto* grid = static_cast<QGridLayout*>(view().pnl_progress_legend->layout());
    ASSERT_EQ(grid->rowCount(), 9);
    QList<QLabel*> names;
    for (int row = 0; row < grid->rowCount(); ++row)
        names.append(qobject_cast<QLabel*>(grid->itemAtPosition(row, 1)->widget()));
    ASSERT_FALSE(names.contains(nullptr));
    EXPECT_EQ(names[1]->toolTip(), QStringLiteral("Трудовая функция 1. Планирует, организует и оценивает учебные занятия "
                                                  "по программам общего образования"));
    for (int i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]->toolTip().toStdString());
        EXPECT_LE(names[i]->height(), names[i]->fontMetrics().height() * 3 / 2) << "one line";
        if (i > 0)
            EXPECT_GE(names[i]->y(), names[i - 1]->geometry().bottom()) << "below the one before";
        EXPECT_TRUE(names[i]->text() == names[i]->toolTip() || names[i]->text().endsWith(u'…'));
    }
    EXPECT_GE(view().DBChart_progress->height(), 180);
}
