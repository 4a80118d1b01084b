/*
 * Tests for the statistics page's report: the file it saves as .docx or .pdf, and its print
 * preview. SetUp writes three registered teachers with interviews from 2023 to 2025. It points the
 * save dialog at `reportSave` and sends the print preview into a PDF in `out`. Each test opens the
 * page, sets the choices with real clicks and keys, then presses "Отчёт…" or the print button. It
 * reads the output back with python-docx or pdftotext, so a test needing one of them starts with
 * `LIMENTOR_REQUIRE_READER` naming it.
 */
#include "fixtures/StatisticsPageFixture.h"

#include "fixtures/QtPrinters.h"
#include "statistics/StatisticsTables.h"
#include "support/Input.h"
#include "ui/statistics/StatisticsReport.h"
#include "ui/widgets/DateEdit.h"

#include <QCheckBox>
#include <QListView>
#include <QRadioButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPrinter>
#include <QPushButton>
#include <QStandardPaths>

namespace limentor {
namespace {

using test::TeacherSpec;

// Only the last name, school and interviews are set; every other field of the spec keeps its
// default.
TeacherSpec teacher(const char* lastname, const char* school, QList<test::InterviewSpec> interviews)
{
    TeacherSpec t;
    t.lastname = QString::fromUtf8(lastname);
    t.school = QString::fromUtf8(school);
    t.interviews = std::move(interviews);
    return t;
}

// The tables of a .docx as python-docx reads them, and all its text.
QJsonObject readDocx(const QString& path)
{
    // Tables come back as rows of cell text. "text" joins every .xml part of the zip, not only the
    // body, so text in headers, footers or elsewhere is found too; bytes that are not UTF-8 are
    // replaced rather than stopping the script.
    const QString script = QStringLiteral(
        "import sys, json, zipfile, docx\n"
        "d = docx.Document(sys.argv[1])\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "print(json.dumps({'tables': [[[c.text for c in r.cells] for r in t.rows] for t in d.tables],\n"
        "  'text': '\\n'.join(z.read(n).decode('utf-8', 'replace') for n in z.namelist() if n.endswith('.xml'))}))\n");
    QString out, err;
    // If the script fails, the error is reported and the output does not parse, so the caller gets
    // an empty object and its own checks fail on missing keys.
    EXPECT_EQ(test::runPython(script, {path}, &out, &err), 0) << err.toStdString();
    return QJsonDocument::fromJson(out.toUtf8()).object();
}

QString pdfText(const QString& pdf)
{
    // The "-" argument makes pdftotext write the text to standard output, which is returned.
    const test::ProcessResult r =
        test::runProgram(QStandardPaths::findExecutable(QStringLiteral("pdftotext")), {pdf, QStringLiteral("-")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return r.out;
}

class StatisticsReportTest : public test::StatisticsPageFixture {
protected:
    void SetUp() override
    {
        // The base SetUp runs first, so its folder and template exist before the copies and
        // register are written into it.
        StatisticsPageFixture::SetUp();
        // Абрикосова (school 12) has two interviews, one in 2023 and one in 2024. Брусникин
        // (school 7) has one in 2024 and Вишневская (school 12) one in 2025. That spread lets the
        // period and "Только актуальные" change the counts.
        QList<test::RegisteredSpec> reg{
            test::writeCopy(folder, test::sampleBlocks(), 1,
                            teacher("Абрикосова", "12",
                                    {{1, "01.02.2023", true, {{1, "2", {1}}, {2, "2", {}}}},
                                     {2, "05.03.2024", true, {{1, "0", {3}}, {2, "1", {1}}}}})),
            test::writeCopy(folder, test::sampleBlocks(), 2,
                            teacher("Брусникин", "7", {{1, "12.12.2024", true, {{1, "1", {3}}, {3, "0", {}}}}})),
            test::writeCopy(folder, test::sampleBlocks(), 3,
                            teacher("Вишневская", "12", {{1, "20.01.2025", true, {{1, "1", {1}}, {3, "2", {2}}}}})),
        };
        test::writeRegister(folder, reg);
        // Every save dialog answers with whatever the test last put in `reportSave`, ignoring the
        // offered path.
        saveAnswer = [this](const SaveFileRequest&) { return reportSave; };
        // The preview shows nothing: it records the title and paints the pages into printed.pdf,
        // so the test can read what would have been previewed.
        previousPreview = setPrintPreviewHandler(
            [this](QWidget*, const QString& title, const std::function<void(QPrinter&)>& paint) {
                previewTitle = title;
                QPrinter printer(QPrinter::HighResolution);
                printer.setOutputFormat(QPrinter::PdfFormat);
                printer.setOutputFileName(out.file(QStringLiteral("printed.pdf")));
                paint(printer);
            });
    }
    void TearDown() override
    {
        // Handlers are restored in the reverse order of SetUp, the preview before the base
        // fixture's handlers.
        setPrintPreviewHandler(previousPreview);
        StatisticsPageFixture::TearDown();
    }

    StatisticsReport& report() const { return page->report(); }

    // The click gives the field focus, and Tab then takes focus away, so the typed date is
    // finished before the next step reads it.
    void typeDate(DateEdit* field, const QString& keys)
    {
        test::clickWhere(field, field->rect().center());
        QTest::keyClicks(field, keys);
        QTest::keyClick(field, Qt::Key_Tab);
    }

    // The counts of block 1 on the page, after "Показать".
    std::array<int, 3> shownBlock1() const
    {
        // Entry 0 is block 1, and rez1..rez3 are its three counts as the page shows them.
        const BlockRow& b = page->tables().blocks().at(0);
        return {b.rez1, b.rez2, b.rez3};
    }

    test::TempFolder out;
    SaveFileChoice reportSave; // what the save dialog answers; empty: cancelled
    QString previewTitle;
    PrintPreviewHandler previousPreview;
};

// "Отчёт…" counts what "Показать" counts with the same choices: the ticked
// teachers, "Только актуальные" and the period, which "Показать" takes too.
TEST_F(StatisticsReportTest, ReportHoldsWhatShowCounts)
{
    LIMENTOR_REQUIRE_READER(test::pythonHasModule(QStringLiteral("docx")), "python3-docx");
    openPage();
    // All three registered teachers are listed and start ticked.
    ASSERT_EQ(page->selection().count(), 3);
    EXPECT_TRUE(page->dt_analiz_from->dateText().isEmpty()); // every date, as before
    EXPECT_TRUE(report().BAnaliz_report->isEnabled());

    // Брусникин unticked; interviews from 2024 on, all of them.
    const QRect second =
        page->chl_rezults->visualRect(page->listFilter().mapFromSource(page->selection().index(1)));
    // The click makes the second entry current, and Space then toggles its tick.
    QTest::mouseClick(page->chl_rezults->viewport(), Qt::LeftButton, {}, second.center());
    QTest::keyClick(page->chl_rezults, Qt::Key_Space);
    ASSERT_FALSE(page->selection().at(1).checked);
    // On the box itself, at the left of the caption.
    test::clickWhere(page->cb_analiz_actual, QPoint(8, page->cb_analiz_actual->height() / 2));
    ASSERT_FALSE(page->cb_analiz_actual->isChecked());
    typeDate(page->dt_analiz_from, QStringLiteral("01012024"));
    EXPECT_EQ(page->query().period.from, QDate(2024, 1, 1));

    // Worked case: Брусникин is unticked and the 2023 interview falls before the period.
    // Абрикосова's 2024 interview gives level 0 and Вишневская's gives level 1, so block 1 reads
    // 1, 1, 0.
    test::clickWhere(page->BAnaliz_run, page->BAnaliz_run->rect().center());
    // Абрикосова's 2 (level 0) and Вишневская's 1 (level 1): not the 2023 interview.
    EXPECT_EQ(shownBlock1(), (std::array<int, 3>{1, 1, 0}));

    reportSave = {out.file(QStringLiteral("отчёт.docx")), QStringLiteral("Документ Word (*.docx)")};
    // Yes to "Открыть?" makes the page hand the saved file to the shell, which `opened` records.
    messages.answer(Answer::Yes);
    test::clickWhere(report().BAnaliz_report, report().BAnaliz_report->rect().center());
    ASSERT_EQ(saveRequests.size(), 1);
    EXPECT_EQ(saveRequests[0].filters, (QStringList{"Документ Word (*.docx)", "Документ PDF (*.pdf)"}));
    // The dialog is offered a path inside the program folder before the test's answer replaces it.
    EXPECT_TRUE(saveRequests[0].path.startsWith(folder.path()));
    ASSERT_EQ(messages.count(), 1) << messages.texts().join(u'|').toStdString();
    EXPECT_TRUE(messages.texts()[0].contains(QStringLiteral("Открыть?")));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(reportSave.path));

    const QJsonObject docx = readDocx(reportSave.path);
    // The block table is found by the third cell of its header row, whatever its place among the
    // document's tables.
    QJsonArray blocks;
    for (const QJsonValue& t : docx["tables"].toArray())
        if (t[0][2].toString() == QStringLiteral("Вполне владеет"))
            blocks = t.toArray();
    // Five rows; the row after the header is block 1.1 and must match the counts the page showed.
    ASSERT_EQ(blocks.size(), 5);
    EXPECT_EQ(blocks[1].toArray().toVariantList().mid(0, 5),
              (QVariantList{"1.1", "Планирование", "1", "1", "0"}));
    const QString text = docx["text"].toString();
    EXPECT_TRUE(text.contains(QStringLiteral("Выбрано педагогов в списке: 2 из 3")));
    EXPECT_TRUE(text.contains(QStringLiteral("Период: с 01.01.2024")));
    EXPECT_TRUE(text.contains(QStringLiteral("все завершённые собеседования")));
    EXPECT_TRUE(text.contains(QStringLiteral("Вишневская")));
    EXPECT_FALSE(text.contains(QStringLiteral("Брусникин")));
}

// A name without an extension takes the chosen filter's; "без фамилий"
// leaves every name out; cancelling writes nothing.
TEST_F(StatisticsReportTest, PdfWithoutNamesAndCancel)
{
    LIMENTOR_REQUIRE_READER(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(), "poppler-utils");
    openPage();
    // An empty choice is a cancel: no message is shown and nothing is written to `out`.
    reportSave = {};
    test::clickWhere(report().BAnaliz_report, report().BAnaliz_report->rect().center());
    EXPECT_EQ(saveRequests.size(), 1);
    EXPECT_EQ(messages.count(), 0);
    EXPECT_TRUE(QDir(out.path()).isEmpty());

    // "без фамилий" is ticked before the PDF is made, so no teacher's name may appear in it.
    test::clickWhere(report().cb_report_anonymous, report().cb_report_anonymous->rect().center());
    ASSERT_TRUE(report().cb_report_anonymous->isChecked());
    // The name has no extension, so the PDF filter's ".pdf" is added. No to the question means
    // nothing is opened.
    reportSave = {out.file(QStringLiteral("район")), QStringLiteral("Документ PDF (*.pdf)")};
    messages.answer(Answer::No);
    test::clickWhere(report().BAnaliz_report, report().BAnaliz_report->rect().center());
    const QString pdf = out.file(QStringLiteral("район.pdf"));
    ASSERT_TRUE(QFile::exists(pdf)) << messages.texts().join(u'|').toStdString();
    EXPECT_TRUE(opened.isEmpty());
    const QString text = pdfText(pdf);
    // All three teachers count, but only three of their four interviews, with "Только актуальные"
    // left as the page opens.
    EXPECT_TRUE(text.contains(QStringLiteral("Учтено педагогов: 3, собеседований: 3.")));
    for (const char* name : {"Абрикосова", "Брусникин", "Вишневская", "Анна", "Павловна"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(name))) << name;
}

// A report that cannot be written says why; a period that ends before it
// begins is refused before anything is counted.
TEST_F(StatisticsReportTest, FailuresAreTold)
{
    openPage();
    // A folder named like a .docx cannot be written as a file, so saving fails.
    const QString directory = out.file(QStringLiteral("папка.docx"));
    ASSERT_TRUE(QDir().mkpath(directory));
    reportSave = {directory, QStringLiteral("Документ Word (*.docx)")};
    test::clickWhere(report().BAnaliz_report, report().BAnaliz_report->rect().center());
    ASSERT_EQ(messages.count(), 1);
    EXPECT_TRUE(messages.texts()[0].startsWith(QStringLiteral("Отчёт не сохранён: ") + directory))
        << messages.texts()[0].toStdString();
    // The message has to carry a reason of some length after the path, not the path alone.
    EXPECT_GT(messages.texts()[0].size(), (QStringLiteral("Отчёт не сохранён: ") + directory).size() + 5);

    messages.clear();
    // The "с" date now falls after the "по" date.
    typeDate(page->dt_analiz_from, QStringLiteral("01.02.2025"));
    typeDate(page->dt_analiz_to, QStringLiteral("01.01.2025"));
    saveRequests.clear();
    // Each of the three buttons must refuse with the same message, and none may reach the save
    // dialog or the preview.
    for (QPushButton* button : {report().BAnaliz_report, report().BAnaliz_report_print, page->BAnaliz_run}) {
        test::clickWhere(button, button->rect().center());
        EXPECT_TRUE(messages.texts().value(0).startsWith(QStringLiteral("Дата «с» позже даты «по»")))
            << button->objectName().toStdString();
        messages.clear();
    }
    EXPECT_TRUE(saveRequests.isEmpty());
    EXPECT_TRUE(previewTitle.isEmpty());
}

// A report is never written into the program's own data (Files/: the
// register, the copies, the print template), whatever the name typed.
TEST_F(StatisticsReportTest, NoReportIntoTheProgramsData)
{
    openPage();
    // The register is read before the attempts, so it can be checked byte for byte afterwards.
    const QByteArray before = folder.read(QStringLiteral("Files/AnalysisData.xml"));
    // The print template's name, a copy's name without an extension (".docx" is added), and a path
    // that leaves and re-enters the folder through "..". Each must be caught as lying inside
    // Files/.
    for (const QString& name : {QStringLiteral("Files/plan_template.docx"), QStringLiteral("Files/results/1"),
                                QStringLiteral("x/../Files/отчёт.pdf")}) {
        SCOPED_TRACE(name.toStdString());
        messages.clear();
        reportSave = {folder.file(name), QStringLiteral("Документ Word (*.docx)")};
        test::clickWhere(report().BAnaliz_report, report().BAnaliz_report->rect().center());
        ASSERT_EQ(messages.count(), 1);
        EXPECT_EQ(messages.shown()[0].kind, MsgKind::Warning);
        EXPECT_TRUE(messages.texts()[0].contains(QStringLiteral("лежит в папке данных программы"))) << messages.texts()[0].toStdString();
        EXPECT_TRUE(messages.texts()[0].contains(QStringLiteral("Выберите другую папку")));
    }
    EXPECT_EQ(folder.read(QStringLiteral("Files/AnalysisData.xml")), before);
    // None of these names may have been created or overwritten.
    EXPECT_FALSE(folder.exists(QStringLiteral("Files/plan_template.docx")));
    EXPECT_FALSE(folder.exists(QStringLiteral("Files/results/1.docx")));
    EXPECT_FALSE(folder.exists(QStringLiteral("Files/отчёт.pdf")));
    EXPECT_TRUE(opened.isEmpty());
}

// The print preview gets the same pages, drawn on its printer.
TEST_F(StatisticsReportTest, PrintPreviewDrawsTheReport)
{
    LIMENTOR_REQUIRE_READER(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(), "poppler-utils");
    openPage();
    // The print button goes through the preview handler from SetUp, which writes printed.pdf.
    test::clickWhere(report().BAnaliz_report_print, report().BAnaliz_report_print->rect().center());
    EXPECT_EQ(previewTitle, QStringLiteral("Отчёт о результатах собеседований с педагогами"));
    const QString text = pdfText(out.file(QStringLiteral("printed.pdf")));
    EXPECT_TRUE(text.contains(QStringLiteral("2. Оценка по блокам")));
    EXPECT_TRUE(text.contains(QStringLiteral("Страница 1 из ")));
    EXPECT_EQ(messages.count(), 0);
}

// Personal mode makes the report of the teacher on show, compared with the
// register without naming its teachers; "без фамилий" is for the district.
TEST_F(StatisticsReportTest, PersonalModeMakesTheTeachersReport)
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    LIMENTOR_REQUIRE_READER(!pdftotext.isEmpty(), "poppler-utils");
    TeacherSpec t;
    t.interviews = {{1, "01.02.2024", true, {{1, "0", {1}}}}};
    // A teacher file outside the register, written with the spec's default names, as the check of
    // "Педагог:" below shows.
    folder.write(QStringLiteral("teacher.xml"), test::teacherXml(test::sampleBlocks(), t));
    openPage();
    // The current teacher file is set before the switch, so personal mode has a teacher to report
    // on.
    form->state().currentTeacherFile = folder.file(QStringLiteral("teacher.xml"));
    form->rb_personal->show();
    QTest::mouseClick(form->rb_personal, Qt::LeftButton);
    ASSERT_EQ(page->mode(), StatsMode::Personal);
    EXPECT_TRUE(report().BAnaliz_report->isEnabled());
    EXPECT_TRUE(report().BAnaliz_report_print->isEnabled());
    // Anonymity applies only to the district report, so it is disabled in personal mode and
    // enabled again after the switch back.
    EXPECT_FALSE(report().cb_report_anonymous->isEnabled());

    reportSave = {out.file(QStringLiteral("личный")), QStringLiteral("Документ PDF (*.pdf)")};
    messages.answer(Answer::No);
    test::clickWhere(report().BAnaliz_report, report().BAnaliz_report->rect().center());
    ASSERT_EQ(saveRequests.size(), 1);
    // The offered name is built from the teacher file's base name.
    EXPECT_TRUE(QFileInfo(saveRequests[0].path).fileName().startsWith(QStringLiteral("Отчёт_педагога_teacher_")));
    const test::ProcessResult r = test::runProgram(pdftotext, {out.file(QStringLiteral("личный.pdf")), QStringLiteral("-")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Педагог: Смирнова Анна Павловна")));
    // Three others in the register: too few to compare with unnamed.
    EXPECT_TRUE(r.out.simplified().contains(QStringLiteral("Сравнение не приводится: в подсчёте по реестру учтено менее 5 "
                                                           "других педагогов")))
        << r.out.toStdString();
    for (const char* other : {"Абрикосова", "Брусникин", "Вишневская"})
        EXPECT_FALSE(r.out.contains(QString::fromUtf8(other))) << other;

    QTest::mouseClick(form->rb_common, Qt::LeftButton);
    EXPECT_TRUE(report().cb_report_anonymous->isEnabled());
}

} // namespace
} // namespace limentor
