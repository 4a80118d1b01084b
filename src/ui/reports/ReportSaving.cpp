/*
 * Saves a report to a file chosen by the user, builds the teacher report, names report files, and
 * previews a report for printing. saveReportAs settles the path first (save dialog, extension
 * taken from the chosen filter, the program data folder refused), and only then asks its make
 * callback for the document. It writes the document under a busy cursor, then either reports the
 * failure or remembers the folder and offers to open the file. makeTeacherReport builds its
 * document through runBusy, so it fits as that callback.
 */
#include "ReportSaving.h"

#include "ui/widgets/Busy.h"
#include "ui/widgets/Platform.h"

#include "data/AtomicFile.h"
#include "reports/ReportWriter.h"
#include "reports/TeacherReport.h"
#include "shell/Messages.h"
#include "shell/SaveFolders.h"
#include "statistics/RegisterList.h"
#include "statistics/StatisticsExport.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QUrl>

#include <exception>

namespace limentor {

namespace {

const QString kDocxFilter = QStringLiteral("Документ Word (*.docx)");
const QString kPdfFilter = QStringLiteral("Документ PDF (*.pdf)");

} // namespace

void saveReportAs(QWidget* parent, const QString& programFolder, const QString& suggestedName,
                  const std::function<std::optional<report::Document>()>& make)
{
    SaveFileRequest request;
    request.parent = parent;
    request.title = QStringLiteral("Сохранить отчёт");
    request.path = QDir(saveFolder(SaveKind::Report, programFolder)).filePath(suggestedName);
    request.filters = {kDocxFilter, kPdfFilter};
    request.selectedFilter = kDocxFilter;
    const SaveFileChoice choice = saveFileDialog(request);
    if (choice.path.isEmpty())
        return;
    // The format is the file's; a name without one takes the filter's.
    QString path = choice.path;
    // A name with no extension that formatOf recognises gets one from the filter: "summary" saved
    // with the PDF filter becomes "summary.pdf", and with any other filter "summary.docx".
    if (!report::formatOf(path))
        path += choice.filter == kPdfFilter ? QStringLiteral(".pdf") : QStringLiteral(".docx");
    if (const QString refusal = outputIntoProgramDataText(path, programFolder); !refusal.isEmpty()) {
        showMessage(refusal, MsgKind::Warning);
        return;
    }

    // The document is built only once the path has passed every check, so a cancelled dialog or a
    // refused folder costs no building; an empty result ends the save with no further message.
    const std::optional<report::Document> doc = make();
    if (!doc)
        return;
    QString failure;
    {
        const BusyCursor busy;
        failure = report::writeReport(*doc, path);
    }
    if (!failure.isEmpty()) {
        showMessage(QStringLiteral("Отчёт не сохранён: %1\r\n%2").arg(QDir::toNativeSeparators(path), failure),
                    MsgKind::Error);
        return;
    }
    // The folder is remembered only after a successful write.
    rememberSaveFolder(SaveKind::Report, path);
    if (showMessage(QStringLiteral("Отчёт сохранён в файл %1. Открыть?").arg(QDir::toNativeSeparators(path)),
                    MsgKind::Confirmation, Buttons::YesNo)
        == Answer::Yes)
        shellOpen(QUrl::fromLocalFile(path));
}

std::optional<report::Document> makeTeacherReport(const QString& programFolder, const QString& teacherFile,
                                                  const QDate& made)
{
    if (teacherFile.isEmpty() || !QFileInfo(teacherFile).isFile()) {
        showMessage(statstext::teacherFileMissing(), MsgKind::Error);
        return std::nullopt;
    }
    report::TeacherReportSetup setup;
    setup.made = made;
    std::optional<report::Document> doc;
    // A failure while building is caught by runBusy and thrown again here, so the caller sees the
    // original exception.
    if (const std::exception_ptr failure = runBusy(
            [&] { doc = report::teacherReport(setup, programFolder, teacherFile, 0, repaintWhileCounting); }))
        std::rethrow_exception(failure);
    return doc;
}

QString districtReportFileName(const QDate& made)
{
    return QStringLiteral("Отчёт_по_собеседованиям_%1.docx").arg(fileNameDate(made));
}

QString teacherReportFileName(const QString& teacherFile, const QDate& made)
{
    // For a file "my  teacher.xml" the base becomes "my_teacher", which gives
    // "Отчёт_педагога_my_teacher_<date>.docx"; an empty base drops the underscore as well.
    QString base = QFileInfo(teacherFile).completeBaseName().simplified();
    base.replace(u' ', u'_');
    return QStringLiteral("Отчёт_педагога_%1%2.docx").arg(base.isEmpty() ? QString() : base + u'_', fileNameDate(made));
}

void previewReport(QWidget* parent, const report::Document& doc)
{
    printPreview(parent, doc.title, [&](QPrinter& printer) {
        // The pages are laid out on the paper's own corner, margins included.
        printer.setFullPage(true);
        report::paintReport(doc, printer);
    });
}

} // namespace limentor
