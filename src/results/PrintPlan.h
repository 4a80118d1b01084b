#pragma once

#include "PlanTable.h"
#include "formats/docx/DocxTemplate.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace limentor {
class TeacherFile;
}

// Printing the training plan into the word-processor template: what goes to
// the template filler, and where the produced document is written.
namespace limentor::results {

// The texts of the teacher's bookmarks.
struct PrintTexts {
    QString fio;        // lastname + " " + firstname + " " + fathername
    QString discipline;
    QString dtNow;
    QString dtNext;
    QString school;     // number_school
    QString area;       // areaname
    bool operator==(const PrintTexts&) const = default;
};

// The bookmark texts as the teacher file holds them.
PrintTexts printTextsOf(const TeacherFile& file);

// The six texts of a plan record in printed order: name, forms of
// education, hours, forms of result, year, comments.
QStringList printRow(const PlanRecord& record, const QStringList& educationForms, const QStringList& resultForms);

// The plan's total hours as printed: topics without hours add nothing.
QString totalHoursText(const PlanTable& plan);

// The bookmarks FIO, DISC, DT_NOW, DT_NEXT, HOURS, SCHOOL and AREA, in this
// order, and the plan's rows. A template fills those of them it has.
docx::FillRequest buildPrintRequest(const QString& templatePath, const QString& outputPath, const PrintTexts& texts,
                                    const PlanTable& plan);

// The print template's name comes from the teacher file, which anyone may
// have edited: it must name a file inside the Files folder (a subfolder is
// fine). An absolute name, a drive and a ".." part are refused, with "/" and
// "\" both taken as separators on every system.
bool isSafeTemplateName(const QString& name);
// The name as a path relative to the Files folder, "\" read as a separator.
QString templateRelativePath(const QString& name);
QString templateNameRefusedText(const QString& name);

QString templateMissingText(const QString& templatePath);
QString fillFailedText(const QString& message);
// Shown when no application opens the produced document.
QString noViewerText(const QString& outputPath);

// "print_plan_<teacher>_<yyyyMMdd_HHmmss>.docx": the teacher part is the
// surname and initials taken from the FIO text, with characters that file
// systems refuse replaced by "_".
QString printFileName(const QString& fio, const QDateTime& when);
// A path in the folder for that name that names no existing file ("_2",
// "_3", ... added before the extension when needed).
QString freePrintPath(const QString& folder, const QString& fileName);

} // namespace limentor::results
