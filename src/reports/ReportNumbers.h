#pragma once

#include "statistics/CountDetails.h"
#include "statistics/Period.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace limentor {

class StatisticsTables;

namespace report {

// What a report says before its numbers: who it covers and how they were chosen.
struct ReportSetup {
    QDate made;
    QStringList folders;   // the program folders counted
    QString area;          // the district: the first folder's config.ini, or the choice
    QString school;        // the school: "--school", the page's filter, or config.ini
    bool schoolFiltered = false; // only the teachers of that school were counted
    Period period;
    bool onlyCurrent = true;
    bool anonymous = false;
    int teachersChosen = -1; // the page: teachers ticked, of teachersListed; -1: every one listed
    int teachersListed = 0;
};

// A block of the methodology with its counts.
struct BlockLine {
    int id = 0;
    QString number; // nomer_block
    QString name;   // name_block
    std::array<int, 3> counts{0, 0, 0};
    int assessed() const { return counts[0] + counts[1] + counts[2]; }
};

struct TopicLine {
    int blockId = 0;
    int temaId = 0;
    QString blockNumber;
    QString name;
    int count = 0;
};

// One teacher counted, for the appendix.
struct TeacherLine {
    QString name;
    QString school;
    QString subject;
    QString area;
    QStringList dates; // of the interviews counted
};

// A row of a table by school, subject or district.
struct GroupCount {
    QString name;
    int teachers = 0;
    int interviews = 0;
};

// The numbers of a report, summed over the folders counted.
struct ReportNumbers {
    int teachers = 0;   // teachers with at least one interview counted
    int interviews = 0; // interviews counted
    int undated = 0;    // left out by a period for a date that is no date
    int missingFiles = 0; // teachers whose copy was not found
    QList<BlockLine> blocks;   // methodology order
    QList<TopicLine> topics;   // every active topic, most chosen first
    QList<GroupCount> bySchool, bySubject, byDistrict;
    int districtsNamed = 0; // distinct non-empty district names
    // Level counts per year (each teacher's latest interview of that year),
    // by block row, and the teachers of each year.
    QMap<int, QList<std::array<int, 3>>> byYear;
    QMap<int, int> teachersByYear;
    int undatedForYears = 0; // interviews looked at for the years whose date gives no year
    // Training plans.
    int teachersWithPlan = 0;
    int planTopics = 0;
    qint64 planHours = 0;
    int topicsWithoutHours = 0;
    QList<QPair<QString, qint64>> hoursByForm; // forms by first appearance, then "Не выбрано"
    QList<QPair<QString, qint64>> hoursByYear; // years in order; a text that is no year last
    QMap<int, qint64> hoursByYearNumber;       // gathered by addFolder; finish lists them above
    qint64 hoursWithoutYear = 0;
    int topicsWithoutYear = 0;
    QList<TeacherLine> appendix;
};

// Adds what one folder's computation counted (a StatisticsTables whose
// AnalizCalc gathered its details) to the numbers. The folders must share
// one methodology (see methodologyDifference in data/MethodologyOutline.h).
void addFolder(ReportNumbers& numbers, const StatisticsTables& tables);
// Adds one teacher's plan topics to the plan numbers: the forms of education
// are matched by their text (an empty one is "Не выбрано"), a topic with
// several forms counts under each and once in the total, a topic with none
// under "Не выбрано"; hours that are no number count as 0.
void addPlan(ReportNumbers& numbers, const QStringList& educationForms, const QList<PlanTopic>& topics);
// Orders what addFolder and addPlan gathered; call once, after the last folder.
void finish(ReportNumbers& numbers);

// A share as the report writes it, "45,0 %"; "—" when there is no whole.
QString shareText(int part, int whole);
// The shares of the parts of one whole as the report writes them, adding up
// to 100 %; "—" each when the whole is 0.
QStringList shareTexts(const QList<qint64>& parts);

} // namespace report
} // namespace limentor
