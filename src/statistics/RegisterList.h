#pragma once

#include "SelectionList.h"
#include "data/TeacherRegister.h"

#include <QString>

#include <functional>

namespace limentor {


// Personal: the finished interviews of the current teacher file.
// Common: the teachers of the register.
enum class StatsMode { Personal, Common };

// The school filter combo box: "Все" selected, or the text it shows; and
// the subject filter beside it, which likewise lists only the teachers of
// one subject (discipline) unless it is on "Все".
struct SchoolFilter {
    bool all = true;
    QString text;
    bool allSubjects = true;
    QString subject;
};

// What a refresh learnt besides the entries: the subjects of the register's
// teachers (common mode) and the teacher of the file (personal mode).
struct ListInfo {
    QStringList subjects; // distinct, in the collation order of Russian
    QString teacherName;  // "Смирнова Анна Павловна"
};

namespace statstext {
QString teacherFileMissing();  // "Не удалось найти файл педагога!"
QString templateMissing();     // "Не удалось найти файл стандартных настроек!"
QString noFinishedInterview(); // the warning of an add without a finished interview
QString deleteQuestion();
// The delete's question naming the teacher it would delete.
QString deleteQuestion(const QString& teacher);
QString chooseTeacher();       // detailed view with nothing focused
// The register no longer lists the teacher, but the copy of the file is left.
QString copyNotDeleted(const QString& path, const QString& error);
QString detailQuestion();
} // namespace statstext

// The teacher's full name (last, first and father names, the empty ones
// left out), and with the filter on "Все" the school in parentheses:
// "Смирнова Анна Павловна (12)".
QString teacherLabel(const RegisterEntry& entry, bool withSchool);
QString fullName(const QString& lastname, const QString& firstname, const QString& fathername);

// The list refresh: removes every entry and lists the finished interviews of
// the current teacher file (personal) or the registered teachers that pass
// the school and subject filters (common). A missing file is reported and
// leaves the list empty; a broken file throws DataError after listing what
// came before it. With keepChecks the entries that stay listed keep their
// checks and the focus (a filter changed); otherwise all start unchecked.
ListInfo refreshSelection(SelectionList& list, StatsMode mode, const QString& programFolder,
                          const QString& currentTeacherFile, const SchoolFilter& filter, bool keepChecks = false);

// The add: the register must exist; chooseFile shows the open-file dialog
// (empty: cancelled). The teacher file goes into the register with its copy.
// The list is then rebuilt from the register as written, so that it also
// shows what another copy of the program changed meanwhile: the teachers that
// pass the filter (the one just added among them, ticked) and those the list
// showed before; checks and the focus stay with their teachers.
// Returns whether the teacher was registered.
bool addToRegister(SelectionList& list, const QString& programFolder, const SchoolFilter& filter,
                   const std::function<QString()>& chooseFile, const RegisterLockPolicy& lock = {});

// The delete of the focused teacher, after the confirmation, which names the
// teacher and answers "Нет" to Enter; with nothing focused the user is asked
// to choose a teacher instead. The list is then rebuilt from the register as
// the add does. Returns whether the focused entry left the list.
bool deleteFocused(SelectionList& list, const QString& programFolder, const SchoolFilter& filter,
                   const RegisterLockPolicy& lock = {});

// The detailed view's questions: the register copy of the focused teacher
// to show, or an empty text when nothing is to be shown. The copy may be
// missing; the caller reports that after making it the current file.
QString detailedViewFile(const SelectionList& list, const QString& programFolder);

} // namespace limentor
