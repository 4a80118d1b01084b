#pragma once

#include "PlanTable.h"
#include "data/TeacherFile.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>

class QTextDocument;

// The results page's work on the teacher file: the interview list, the
// indicator text with the assessments, and reading and writing the plan.
// Failures the operation does not handle itself are thrown as DataError.
namespace limentor::results {

QString missingTeacherFileText();
QString saveFailedText(const QString& systemError);

// The assessment levels as the interview page names them.
inline constexpr int AssessmentNone = -1;
QString assessmentCaption(int level); // 0..2
QColor assessmentColour(int level);   // green, olive, red

// What the page needs of a teacher file at entry: one date per interview
// (entry i stands for the interview with id i + 1) and the two form lists.
struct InterviewListing {
    QStringList dates;
    QStringList educationForms;
    QStringList resultForms;
    // Whose interviews these are: the name, school and subject of the file.
    QString teacherName;
    QString school;
    QString subject;
};
InterviewListing listInterviews(const TeacherFile& file);

// LoadRezList: with the file missing, shows "Не удалось найти файл педагога!"
// and gives nothing.
std::optional<InterviewListing> LoadRezList(const QString& path);

// Composes the indicator text of the interview (the k-th result for id k)
// into the document and its plan into the table, both emptied first. Headings
// are bold in windowText; assessment lines are coloured by level. A failure
// part-way leaves what was composed so far, all of that interview.
void composeInterview(const TeacherFile& file, int interviewId, QTextDocument& text, PlanTable& plan,
                      const QColor& windowText);


// Writes each record into every topic record of its block record (the
// block_id-th child) whose id equals the record's id; missing children of a
// topic record are created at its end. Topics are never added or removed.
void writePlan(TeacherFile& file, int interviewId, const QList<PlanRecord>& records);

// The indicator text and the plan on show, and which interview of which
// file they belong to. Saving always goes back into that interview, so the
// plan of one interview can never be written into another.
class ResultsSession {
public:
    ResultsSession(QTextDocument& text, PlanTable& plan);

    // The colour of the heading lines (the window-text colour).
    void setWindowText(const QColor& colour) { m_windowText = colour; }

    const QString& shownFile() const { return m_shownFile; }
    int shownId() const { return m_shownId; }

    // LoadInfo3: nothing for an id of 0 or less. A missing file shows the
    // error and changes nothing (false). Otherwise the text and the plan are
    // emptied and belong to that interview from then on, also when loading
    // fails part-way (the failure is thrown).
    bool LoadInfo3(const QString& path, int interviewId);
    // Empties the text and the plan; nothing is shown any more.
    void clear();

    // SaveInfo3 of the interview on show: nothing when none is shown; a
    // missing file shows the error; a failed write shows the save warning.
    // Returns whether the file was written.
    bool SaveInfo3() const;
    // Whether an interview is on show, that is, whether there is a plan to save.
    bool showsInterview() const { return m_shownId > 0; }

private:
    QTextDocument& m_text;
    PlanTable& m_plan;
    QColor m_windowText = Qt::black;
    QString m_shownFile;
    int m_shownId = 0;
};

} // namespace limentor::results
