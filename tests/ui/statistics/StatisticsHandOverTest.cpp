// The statistics page's numbers as they are handed over: what every output
// says it counted (the period included), the totals of a cut list, the one
// vocabulary and number format, the list's ticks, the headline's height, and
// the names and folders the save dialogs offer.

#include "fixtures/StatisticsPageFixture.h"

#include "fixtures/ChartViews.h"

#include "shell/SaveFolders.h"
#include "statistics/StatisticsExport.h"
#include "support/Input.h"
#include "ui/app/MainForm.h"
#include "ui/statistics/StatisticsPage.h"
#include "ui/statistics/StatisticsReport.h"
#include "ui/widgets/DateEdit.h"
#include "ui/widgets/HeadlineLabel.h"

#include <QChart>
#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonObject>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextDocumentFragment>
#include <QValueAxis>

namespace limentor {
namespace {

class StatisticsHandOver : public test::StatisticsPageFixture {
protected:
    // Teachers of schools 12 and 7 dated 2023 to 2025; block 1 assessed
    // 0, 1 and 2 by the three of 2024.
    void registerDated()
    {
        folder.write(QStringLiteral("Files/lists.txt"), "[school]\r\n7\r\n12\r\n");
        const struct {
            const char* name;
            const char* school;
            const char* date;
            const char* level;
        } teachers[] = {{"Смирнова", "12", "01.02.2024", "0"},
                        {"Иванова", "7", "02.02.2024", "1"},
                        {"Петрова", "12", "03.02.2024", "2"},
                        {"Орлова", "12", "04.02.2023", "0"}};
        QList<test::RegisteredSpec> reg;
        int id = 0;
        for (const auto& t : teachers) {
            test::TeacherSpec spec;
            spec.lastname = QString::fromUtf8(t.name);
            spec.school = QString::fromUtf8(t.school);
            spec.interviews = {{1, QString::fromLatin1(t.date), true, {{1, t.level, {1}}, {2, "1", {}}, {3, "2", {1, 2}}}}};
            reg.append(test::writeCopy(folder, test::sampleBlocks(), ++id, spec));
        }
        test::writeRegister(folder, reg);
    }

    static QString shownText(StatisticsPage* page)
    {
        return QTextDocumentFragment::fromHtml(page->lab_analiz_shown->text()).toPlainText();
    }

    static void typeDate(DateEdit* field, const QString& keys)
    {
        test::clickWhere(field, field->rect().center());
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, keys);
        QTest::keyClick(field, Qt::Key_Tab);
        QApplication::processEvents();
    }

    // The title block of an exported sheet, its first column's texts above the captions.
    static QStringList titleOf(const QJsonObject& book)
    {
        QStringList lines;
        for (const QJsonValue& row : book.value("rows").toArray()) {
            const QString text = row.toArray().at(0).toArray().at(1).toString();
            if (text.isEmpty())
                break;
            lines.append(text);
        }
        return lines;
    }

    QString exportTable(TMainForm* form, const QString& name)
    {
        const QString path = folder.file(name);
        saveAnswer = [path](const SaveFileRequest& r) { return SaveFileChoice{path, r.selectedFilter}; };
        messages.answer(Answer::No);
        click(form->BExport);
        saveAnswer = {};
        return path;
    }
};

// A "с" or "по" date typed after "Показать" marks the numbers on show as out
// of date, as a tick does; counted again, the page's line, both charts and
// the exported sheet name the period.
TEST_F(StatisticsHandOver, PeriodIsPartOfWhatWasCountedAndIsNamedEverywhere)
{
    registerDated();
    auto form = makeForm();
    StatisticsPage* page = form->statistics();
    click(form->findChild<QPushButton*>(QStringLiteral("BAnaliz")));
    click(page->BAnaliz_run);
    ASSERT_FALSE(page->isStale());
    EXPECT_FALSE(shownText(page).contains(QStringLiteral("за период")));

    typeDate(page->dt_analiz_from, QStringLiteral("01012024"));
    ASSERT_EQ(page->query().period.from, QDate(2024, 1, 1));
    EXPECT_TRUE(page->isStale());
    EXPECT_TRUE(shownText(page).contains(StatisticsPage::staleText())) << shownText(page).toStdString();
    EXPECT_TRUE(page->BAnaliz_run->font().bold());

    click(page->BAnaliz_run);
    EXPECT_FALSE(page->isStale());
    const QString period = QStringLiteral("за период с 01.01.2024");
    EXPECT_TRUE(shownText(page).contains(QStringLiteral("3 педагога, 3 собеседования, ") + period))
        << shownText(page).toStdString();
    EXPECT_TRUE(test::chartOf(page->DBChart_analiz)->title().contains(period));
    EXPECT_TRUE(page->DBChart_analiztema->subtitle().contains(period));

    typeDate(page->dt_analiz_to, QStringLiteral("31122024"));
    EXPECT_TRUE(page->isStale());
    click(page->BAnaliz_run);
    EXPECT_TRUE(shownText(page).contains(QStringLiteral("за период 01.01.2024 – 31.12.2024")));

    click(page->rb_table);
    const QJsonObject book = test::readWorkbook(exportTable(form.get(), QStringLiteral("b.xls")));
    EXPECT_TRUE(titleOf(book).contains(QStringLiteral("Период: 01.01.2024 – 31.12.2024")))
        << titleOf(book).join(u'|').toStdString();
    EXPECT_EQ(messages.count(), 1) << messages.texts().join(u'|').toStdString();
}

// Personal mode says beside "Отчёт…" that the teacher's report takes every
// finished interview, whatever is ticked; common mode has "без фамилий" there.
TEST_F(StatisticsHandOver, PersonalModeSaysWhatTheTeachersReportCovers)
{
    registerDated();
    test::TeacherSpec own;
    own.interviews = {{1, "01.02.2024", true, {{1, "2", {}}}}, {2, "09.02.2024", true, {{1, "1", {}}}}};
    folder.write(QStringLiteral("Кузнецова.xml"), test::teacherXml(test::sampleBlocks(), own));
    auto form = makeForm();
    StatisticsPage* page = form->statistics();
    chosen = QStringList{folder.file(QStringLiteral("Кузнецова.xml"))};
    click(form->findChild<QPushButton*>(QStringLiteral("BOpen")));
    click(form->findChild<QPushButton*>(QStringLiteral("BAnaliz")));
    StatisticsReport& report = page->report();
    EXPECT_FALSE(report.lab_report_scope->isVisible());
    EXPECT_TRUE(report.cb_report_anonymous->isVisible());

    click(form->rb_personal);
    ASSERT_EQ(page->mode(), StatsMode::Personal);
    EXPECT_TRUE(report.lab_report_scope->isVisible());
    EXPECT_EQ(report.lab_report_scope->text(),
              QStringLiteral("Отчёт педагога — по всем его завершённым собеседованиям, без учёта отметок"));
    EXPECT_FALSE(report.cb_report_anonymous->isVisible());
    // Beside the button, whole.
    EXPECT_LT(std::abs(report.lab_report_scope->geometry().right() - report.BAnaliz_report->geometry().left()), 30);
    EXPECT_GE(report.lab_report_scope->height(), report.lab_report_scope->heightForWidth(report.lab_report_scope->width()));

    click(form->rb_common);
    EXPECT_FALSE(report.lab_report_scope->isVisible());
}

// With "Первые 5" the totals row says it sums the topics shown, on the page
// and in the exported sheet.
TEST_F(StatisticsHandOver, TopicTotalsSayTheyCoverOnlyTheTopicsShown)
{
    QList<test::BlockSpec> blocks = test::sampleBlocks();
    for (int t = 4; t <= 10; ++t)
        blocks[0].topics.append({t, true, QStringLiteral("Тема %1").arg(t)});
    test::writeTemplate(folder, blocks);
    QList<test::RegisteredSpec> reg;
    for (int i = 1; i <= 3; ++i) {
        test::TeacherSpec t;
        t.lastname = QStringLiteral("Учитель%1").arg(i);
        // Topics 1, 3 and 4 chosen thrice, 5 and 6 twice, 7 to 10 once:
        // 9 topics, 17 choices, 13 of them among the first 5.
        QList<int> chosen{1, 3, 4};
        if (i > 1)
            chosen << 5 << 6;
        if (i > 2)
            chosen << 7 << 8 << 9 << 10;
        t.interviews = {{1, "01.02.2024", true, {{1, "1", chosen}}}};
        reg.append(test::writeCopy(folder, blocks, i, t));
    }
    test::writeRegister(folder, reg);
    auto form = makeForm();
    StatisticsPage* page = form->statistics();
    click(form->findChild<QPushButton*>(QStringLiteral("BAnaliz")));
    click(page->BAnaliz_run);
    page->tb_analiz->setCurrentIndex(1);
    click(page->rb_table);
    ASSERT_EQ(page->tables().topicsChosen(), 9);
    ASSERT_EQ(page->tables().shownTopics().size(), 5);
    EXPECT_EQ(page->topicFooter()->text(TopicNameColumn),
              QStringLiteral("Итого по показанным темам: 5 из 9 (100\u00a0% = 3 собеседования)"));
    EXPECT_EQ(page->topicFooter()->text(TopicCountColumn), QStringLiteral("13"));

    const QJsonArray rows = test::readWorkbook(exportTable(form.get(), QStringLiteral("t.xls"))).value("rows").toArray();
    const QJsonArray last = rows.last().toArray();
    EXPECT_EQ(last.at(0).toArray().at(1).toString(),
              QStringLiteral("Итого по показанным темам: 5 из 9 (100\u00a0% = 3 собеседования)"));
    EXPECT_EQ(last.at(1).toArray().at(1).toDouble(), 13.0);

    // "Все": the sum of every choice, said plainly.
    chooseItem(page->cb_data_view, 4);
    EXPECT_EQ(page->topicFooter()->text(TopicNameColumn), QStringLiteral("Итого (100\u00a0% = 3 собеседования)"));
    EXPECT_EQ(page->topicFooter()->text(TopicCountColumn), QStringLiteral("17"));
}

// The table keeps its short captions, with the full level names in their
// hints and in the exported sheet's header; every share has one decimal, and
// a row's shares add up to 100 %.
TEST_F(StatisticsHandOver, OneVocabularyAndOneNumberFormat)
{
    registerDated();
    auto form = makeForm();
    StatisticsPage* page = form->statistics();
    click(form->findChild<QPushButton*>(QStringLiteral("BAnaliz")));
    // The three of 2024: block 1 assessed 0, 1 and 2.
    typeDate(page->dt_analiz_from, QStringLiteral("01012024"));
    click(page->BAnaliz_run);
    click(page->rb_table);
    QAbstractItemModel* model = page->DBTable_analiz->model();
    const QString captions[] = {QStringLiteral("Владеет"), QStringLiteral("Частично"), QStringLiteral("Не владеет")};
    for (int level = 0; level < 3; ++level) {
        EXPECT_EQ(model->headerData(countColumn(level), Qt::Horizontal).toString(), captions[level]);
        EXPECT_EQ(model->headerData(countColumn(level), Qt::Horizontal, Qt::ToolTipRole).toString(), levelName(level));
    }
    const QStringList shares{model->index(0, Share1Column).data().toString(),
                             model->index(0, Share2Column).data().toString(),
                             model->index(0, Share3Column).data().toString()};
    EXPECT_EQ(shares, (QStringList{"33,4\u00a0%", "33,3\u00a0%", "33,3\u00a0%"}));
    EXPECT_EQ(model->index(1, Share2Column).data().toString(), QStringLiteral("100,0\u00a0%"));
    EXPECT_EQ(model->index(1, Share1Column).data().toString(), QStringLiteral("0,0\u00a0%"));
    // The totals' shares too: 1, 4 and 4 of 9 give 11,1, 44,5 and 44,4.
    EXPECT_EQ(page->blockFooter()->text(Share2Column), QStringLiteral("44,5\u00a0%"));
    EXPECT_EQ(page->blockFooter()->text(Share3Column), QStringLiteral("44,4\u00a0%"));

    const QJsonObject book = test::readWorkbook(exportTable(form.get(), QStringLiteral("b.xls")));
    const QJsonArray rows = book.value("rows").toArray();
    int header = -1;
    for (int r = 0; r < rows.size() && header < 0; ++r)
        if (rows[r].toArray().at(0).toArray().at(1).toString() == u"#")
            header = r;
    ASSERT_GE(header, 0);
    const QJsonArray caption = rows[header].toArray();
    EXPECT_EQ(caption.at(Rez1Column).toArray().at(1).toString(), QStringLiteral("Вполне владеет"));
    EXPECT_EQ(caption.at(Share2Column).toArray().at(1).toString(), QStringLiteral("Не вполне владеет, доля"));
    const QJsonArray first = rows[header + 1].toArray();
    double sum = 0;
    for (int level = 0; level < 3; ++level)
        sum += first.at(shareColumn(level)).toArray().at(1).toDouble();
    EXPECT_DOUBLE_EQ(sum, 1.0);
    EXPECT_DOUBLE_EQ(first.at(Share1Column).toArray().at(1).toDouble(), 0.334);
    bool percent = false;
    for (const QJsonValue& f : book.value("formats").toArray())
        percent = percent || f.toArray().at(2).toString() == QStringLiteral("0.0\"\u00a0\"%");
    EXPECT_TRUE(percent) << "shares as 45,0 %";
}

// The list: on entry every teacher is ticked and the page asks for
// "Показать"; a teacher added obeys the filters and comes in ticked; personal
// mode has the same tick buttons.
TEST_F(StatisticsHandOver, ListTicksAndFilters)
{
    registerDated();
    test::TeacherSpec newcomer;
    newcomer.lastname = QStringLiteral("Новикова");
    newcomer.school = QStringLiteral("12");
    newcomer.interviews = {{1, "05.05.2024", true, {{1, "0", {}}}}};
    folder.write(QStringLiteral("Новикова.xml"), test::teacherXml(test::sampleBlocks(), newcomer));
    test::TeacherSpec stranger = newcomer;
    stranger.lastname = QStringLiteral("Чужая");
    stranger.school = QStringLiteral("7");
    folder.write(QStringLiteral("Чужая.xml"), test::teacherXml(test::sampleBlocks(), stranger));

    auto form = makeForm();
    StatisticsPage* page = form->statistics();
    click(form->findChild<QPushButton*>(QStringLiteral("BAnaliz")));
    EXPECT_EQ(page->lab_analiz_checked->text(), QStringLiteral("Отмечено: 4 из 4"));
    EXPECT_TRUE(shownText(page).startsWith(QStringLiteral("Нажмите «Показать»"))) << shownText(page).toStdString();

    chooseItem(page->combo_analiz_school, 2); // "12"
    ASSERT_EQ(page->combo_analiz_school->currentText(), QStringLiteral("12"));
    ASSERT_EQ(page->selection().count(), 3);
    chosen = QStringList{folder.file(QStringLiteral("Чужая.xml")), folder.file(QStringLiteral("Новикова.xml"))};
    click(page->BAnaliz_add);
    EXPECT_EQ(page->selection().count(), 3) << "a teacher of school 7 under the filter of school 12";
    click(page->BAnaliz_add);
    ASSERT_EQ(page->selection().count(), 4);
    EXPECT_TRUE(page->selection().at(3).text.startsWith(QStringLiteral("Новикова")));
    EXPECT_TRUE(page->selection().at(3).checked);
    EXPECT_EQ(page->lab_analiz_checked->text(), QStringLiteral("Отмечено: 4 из 4"));
    chooseItem(page->combo_analiz_school, 0);
    EXPECT_EQ(page->selection().count(), 6);
    EXPECT_EQ(messages.count(), 0) << messages.texts().join(u'|').toStdString();

    // Personal mode: the tick buttons too.
    form->state().currentTeacherFile = folder.file(QStringLiteral("Новикова.xml"));
    form->rb_personal->show();
    click(form->rb_personal);
    ASSERT_EQ(page->mode(), StatsMode::Personal);
    ASSERT_EQ(page->selection().count(), 1);
    click(page->BAnaliz_none);
    EXPECT_FALSE(page->selection().hasChecked());
    click(page->BAnaliz_all);
    EXPECT_TRUE(page->selection().at(0).checked);
    EXPECT_FALSE(page->BAnaliz_add->isVisible());
}

// The headline keeps its height whatever it says, its whole text in the hint.
TEST_F(StatisticsHandOver, HeadlineKeepsItsHeight)
{
    registerDated();
    auto form = makeForm();
    form->resize(1024, 700);
    StatisticsPage* page = form->statistics();
    click(form->findChild<QPushButton*>(QStringLiteral("BAnaliz")));
    QApplication::processEvents();
    const int height = page->lab_analiz_shown->height();
    const int tabsTop = page->tb_analiz->mapTo(form.get(), QPoint()).y();
    click(page->BAnaliz_run);
    QApplication::processEvents();
    ASSERT_TRUE(page->tb_analiz->isVisible());
    const int shownTabsTop = page->tb_analiz->mapTo(form.get(), QPoint()).y();
    // Out of date: a long warning under two lines.
    click(page->cb_analiz_actual);
    QApplication::processEvents();
    ASSERT_TRUE(page->isStale());
    EXPECT_EQ(page->lab_analiz_shown->height(), height);
    EXPECT_EQ(page->tb_analiz->mapTo(form.get(), QPoint()).y(), shownTabsTop);
    EXPECT_TRUE(page->lab_analiz_shown->toolTip().contains(StatisticsPage::staleText()));
    EXPECT_TRUE(page->lab_analiz_shown->toolTip().contains(QStringLiteral("Общая статистика: 4 педагога")));
    // What does not fit is cut with "…", not wrapped.
    const HeadlineLabel* headline = page->lab_analiz_shown;
    ASSERT_EQ(headline->lines().size(), 3);
    EXPECT_TRUE(headline->shownText(2).endsWith(QChar(0x2026))) << headline->shownText(2).toStdString();
    Q_UNUSED(tabsTop);
}

// The names offered carry the day as yyyy-MM-dd; each kind of file is
// offered in the folder the last of its kind went to, also after a restart.
TEST_F(StatisticsHandOver, SaveDialogsRememberTheirFolders)
{
    registerDated();
    const QString exports = folder.file(QStringLiteral("выгрузки"));
    const QString reports = folder.file(QStringLiteral("отчёты"));
    ASSERT_TRUE(QDir().mkpath(exports));
    ASSERT_TRUE(QDir().mkpath(reports));
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        auto form = makeForm();
        StatisticsPage* page = form->statistics();
        page->setClockForTests([] { return QDateTime(QDate(2026, 12, 13), QTime(9, 5)); });
        page->report().setTodayForTests([] { return QDate(2026, 12, 13); });
        click(form->findChild<QPushButton*>(QStringLiteral("BAnaliz")));
        click(page->BAnaliz_run);
        saveRequests.clear();
        saveAnswer = [&](const SaveFileRequest& r) {
            return SaveFileChoice{QDir(exports).filePath(QFileInfo(r.path).fileName()), r.selectedFilter};
        };
        messages.answer(Answer::No);
        click(form->BExport);
        saveAnswer = [&](const SaveFileRequest& r) {
            return SaveFileChoice{QDir(reports).filePath(QFileInfo(r.path).fileName()), r.selectedFilter};
        };
        messages.answer(Answer::No);
        click(page->report().BAnaliz_report);
        ASSERT_EQ(saveRequests.size(), 2) << messages.texts().join(u'|').toStdString();
        // A second export of the day is offered beside the first, not over it.
        EXPECT_EQ(QFileInfo(saveRequests[0].path).fileName(),
                  run == 0 ? QStringLiteral("Оценки_по_блокам_2026-12-13.png")
                           : QStringLiteral("Оценки_по_блокам_2026-12-13 (2).png"));
        EXPECT_EQ(QFileInfo(saveRequests[1].path).fileName(), QStringLiteral("Отчёт_по_собеседованиям_2026-12-13.docx"));
        // The first run starts in the program folder; the second where each kind went.
        const QString exportFolder = run == 0 ? folder.path() : exports;
        const QString reportFolder = run == 0 ? folder.path() : reports;
        EXPECT_EQ(QDir(QFileInfo(saveRequests[0].path).absolutePath()), QDir(exportFolder));
        EXPECT_EQ(QDir(QFileInfo(saveRequests[1].path).absolutePath()), QDir(reportFolder));
        saveAnswer = {};
    }
    // A folder that is gone gives way to the program folder.
    ASSERT_TRUE(QDir(exports).removeRecursively());
    EXPECT_EQ(saveFolder(SaveKind::Export, folder.path()), folder.path());
    EXPECT_EQ(QDir(saveFolder(SaveKind::Report, folder.path())), QDir(reports));
}

} // namespace
} // namespace limentor
