#pragma once

#include "data/TeacherFile.h"
#include "data/TeacherRegister.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace limentor {

// One topic record of a counted interview's plan.
struct PlanTopic {
    int blockId = 0;
    std::optional<int> hours;    // none when the text is no integer
    SelectionSet forms;          // over the teacher's educationForms
    std::optional<int> planYear; // none when the text is no integer
};

// One interview counted, with what a report takes from it.
struct CountedInterview {
    int id = 0;
    QString date; // the interview's date attribute in the file
    // The assessments counted: block row (in the block table) and level 0..2.
    QList<QPair<int, int>> levels;
    QList<PlanTopic> plan; // every topic record, in file order
};

// A teacher whose interviews were looked for, in counting order.
struct CountedTeacher {
    RegisterEntry entry; // common mode: as the register lists the teacher
    QString path;        // the file read
    bool present = false; // the file was there
    QString area;         // personal_info/areaname of the file
    QStringList educationForms; // the labels of the file's forms of education
    QList<CountedInterview> interviews;
    // For a comparison by year: in each calendar year (of the interview's
    // date in the file), the teacher's latest interview (the highest id)
    // among those the register lists within the period and those counted;
    // in year order. Interviews whose date gives no year are left out and
    // counted in undatedForYears.
    QList<CountedInterview> yearInterviews;
    int undatedForYears = 0;
};

// What a computation gathers for a report, in the same pass as the counts.
struct CountDetails {
    QList<CountedTeacher> teachers;
    // Interviews left out because a period is set and their date text is
    // no date.
    int undated = 0;
};

} // namespace limentor
