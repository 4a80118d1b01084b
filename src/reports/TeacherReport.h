#pragma once

#include "ReportDocument.h"
#include "ReportNumbers.h"

#include <QDate>
#include <QString>

#include <functional>

namespace limentor {
class TeacherFile;
}

namespace limentor::report {

// How the teachers of the program folder's register are assessed, block by
// block, for one teacher's report: counted as "Показать" counts them in
// common mode with every registered teacher ticked and "Только актуальные"
// on. Only numbers: no other teacher's name is kept.
struct RegisterShares {
    bool counted = false; // false: `why` tells why there is no comparison
    QString why;
    int teachers = 0;     // teachers counted
    int interviews = 0;   // interviews counted
    int ownEntries = 0;   // register entries that are this teacher
    int otherEntries = 0; // register entries of other teachers
    int othersCounted = 0; // other teachers with an interview counted
    QList<BlockLine> blocks; // the register's methodology with its counts
};

// Counts the register of the program folder for the teacher of the file at
// `teacherPath`. A register entry is this teacher when the file is the
// entry's copy, or when the surname, first name, patronymic, subject and
// school of the entry are those of the file. No comparison, and no count,
// when the register or the methodology template is missing, unreadable, or
// lists no other teacher, or when the teacher file's methodology is not the
// template's; no comparison either when fewer other teachers are counted
// than kComparisonRule allows (SmallGroups.h). Messages of the count itself are shown as
// "Показать" shows them. `progress` as for countForReport.
RegisterShares countRegisterShares(const QString& programFolder, const QString& teacherPath, const TeacherFile& file,
                                   int threads = 0, std::function<bool(int done, int total)> progress = {});

// Why the teacher file's methodology cannot be put beside the program
// folder's (the first difference, or a template that cannot be read), as a
// phrase; empty when it can.
QString teacherMethodologyDifference(const QString& programFolder, const TeacherFile& file);

struct TeacherReportSetup {
    QDate made;
};

// One teacher's report: the teacher's data, the level per block in every
// finished interview with the latest one's change since the previous, the
// deficits, the training plan of the latest interview with its hours by
// form and by year, and the register's shares of levels beside the
// teacher's level (when enough other teachers are counted). Throws
// DataError for a broken teacher file.
Document buildTeacherReport(const TeacherReportSetup& setup, const TeacherFile& file, const RegisterShares& shares);

// Loads the teacher file, counts the register and builds the report. Throws
// DataError for a missing or broken teacher file.
Document teacherReport(const TeacherReportSetup& setup, const QString& programFolder, const QString& teacherPath,
                       int threads = 0, std::function<bool(int done, int total)> progress = {});

} // namespace limentor::report
