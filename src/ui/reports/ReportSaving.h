#pragma once

#include "reports/ReportDocument.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace limentor {

// Asks where to save a report (Word or PDF, the format by the name's
// extension or else by the filter chosen), makes it with `make` (none: it
// was not made, its messages were shown) and writes it; then tells what went
// wrong, or offers to open the file. The dialog offers the name in the
// folder a report was last saved in, else in the program folder. A place
// inside the program folder's Files/ is refused with a warning before
// anything is made.
void saveReportAs(QWidget* parent, const QString& programFolder, const QString& suggestedName,
                  const std::function<std::optional<report::Document>()>& make);

// The report of the teacher file, the register of the program folder
// counted meanwhile under the busy cursor; none, after the message, when the
// file is missing. Throws DataError for a broken teacher file.
std::optional<report::Document> makeTeacherReport(const QString& programFolder, const QString& teacherFile,
                                                  const QDate& made);
// The names offered for the reports: what, whose and the day, as every
// file the program offers to save is named ("Отчёт_по_собеседованиям_2026-12-13.docx").
QString districtReportFileName(const QDate& made);
QString teacherReportFileName(const QString& teacherFile, const QDate& made);

// Shows the report in the print preview, from which it is printed.
void previewReport(QWidget* parent, const report::Document& doc);

} // namespace limentor
