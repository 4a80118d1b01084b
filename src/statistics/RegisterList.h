#pragma once

#include "SelectionList.h"
#include "data/TeacherRegister.h"

#include <QString>

#include <functional>

namespace limentor {


// Personal: the finished interviews of the current teacher file.
// Common: the teachers of the register.
enum class StatsMode { Personal, Common };

// The school filter combo box: "Все" selected, or the text it shows.
struct SchoolFilter {
    bool all = true;
    QString text;
};

namespace statstext {
QString teacherFileMissing();  // "Не удалось найти файл педагога!"
QString templateMissing();     // "Не удалось найти файл стандартных настроек!"
QString noFinishedInterview(); // the warning of an add without a finished interview
QString deleteQuestion();
QString chooseTeacher();       // detailed view with nothing focused
// The register no longer lists the teacher, but the copy of the file is left.
QString copyNotDeleted(const QString& path, const QString& error);
QString detailQuestion();
} // namespace statstext

// lastname, first letters of the first and father names each followed by
// ". ", and with the filter on "Все" the school in parentheses: so the label
// then has two blanks before "(".
QString teacherLabel(const RegisterEntry& entry, bool withSchool);

// The list refresh: removes every entry and lists the finished interviews of
// the current teacher file (personal) or the registered teachers that pass
// the school filter (common). A missing file is reported and leaves the list
// empty; a broken file throws DataError after listing what came before it.
void refreshSelection(SelectionList& list, StatsMode mode, const QString& programFolder,
                      const QString& currentTeacherFile, const SchoolFilter& filter);

// The add: the register must exist; chooseFile shows the open-file dialog
// (empty: cancelled). The teacher file goes into the register with its copy.
// The list is then rebuilt from the register as written, so that it also
// shows what another copy of the program changed meanwhile: the teachers that
// pass the filter, and whatever the filter the one just added (last) and
// those the list showed before; checks and the focus stay with their teachers.
// Returns whether the teacher was registered.
bool addToRegister(SelectionList& list, const QString& programFolder, const SchoolFilter& filter,
                   const std::function<QString()>& chooseFile, const RegisterLockPolicy& lock = {});

// The delete of the focused teacher, after the confirmation; the list is then
// rebuilt from the register as the add does. Returns whether the focused
// entry left the list.
bool deleteFocused(SelectionList& list, const QString& programFolder, const SchoolFilter& filter,
                   const RegisterLockPolicy& lock = {});

// The detailed view's questions: the register copy of the focused teacher
// to show, or an empty text when nothing is to be shown. The copy may be
// missing; the caller reports that after making it the current file.
QString detailedViewFile(const SelectionList& list, const QString& programFolder);

} // namespace limentor
