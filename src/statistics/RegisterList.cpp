#include "RegisterList.h"

#include "data/DataError.h"
#include "data/TeacherFile.h"
#include "data/TeacherRegister.h"
#include "shell/Messages.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>

namespace limentor {

namespace statstext {
QString teacherFileMissing() { return QStringLiteral("Не удалось найти файл педагога!"); }
QString templateMissing() { return QStringLiteral("Не удалось найти файл стандартных настроек!"); }
QString noFinishedInterview() { return QStringLiteral("Выбранный педагог не завершил ниодного собеседования!"); }
QString deleteQuestion()
{
    return QStringLiteral("Вы уверены, что хотите удалить файл собеседований выбранного педагога?");
}
QString deleteQuestion(const QString& teacher)
{
    return QStringLiteral("Вы уверены, что хотите удалить файл собеседований выбранного педагога?\r\n\r\n")
           + teacher.trimmed();
}
QString chooseTeacher() { return QStringLiteral("Выберите результат педагога в списке!"); }
QString detailQuestion()
{
    return QStringLiteral("Вы уверены, что хотите перейти к подробному просмотру результатов выбранного педагога?");
}
} // namespace statstext

namespace {

bool numberIs(const QString& text, int expected)
{
    int value = 0;
    return xml::tryStrictInt(text, value) && value == expected;
}

// Gathers the entries and lists them, also when gathering stops on a broken
// file: the entries read before the failure stay listed.
void fillList(SelectionList& list, const std::function<void(QList<SelectionEntry>&)>& gather)
{
    QList<SelectionEntry> entries;
    try {
        gather(entries);
    } catch (...) {
        list.setEntries(entries);
        throw;
    }
    list.setEntries(entries);
}

// The register's teachers as list entries: those that pass the filter, and
// those whose number is to be kept whatever the filter.
void gatherTeachers(QList<SelectionEntry>& entries, const QList<RegisterEntry>& teachers, const SchoolFilter& filter,
                    const QSet<int>& keep = {})
{
    for (const RegisterEntry& t : teachers) {
        int id = 0;
        const bool kept = xml::tryStrictInt(t.idText, id) && keep.contains(id);
        if (!kept && ((!filter.all && t.numberSchool != filter.text)
                      || (!filter.allSubjects && t.discipline != filter.subject)))
            continue;
        entries.append({teacherLabel(t, filter.all), t.id(), false, t.numberSchool, t.discipline});
    }
}

// Rebuilds the common-mode list from the register as it now stands. The
// teachers the list showed stay listed (an entry appended under another
// school's filter does not vanish) and keep their checks and the focus;
// a teacher gone from the register leaves the list.
void relist(SelectionList& list, const QList<RegisterEntry>& teachers, const SchoolFilter& filter, int added = 0)
{
    QSet<int> keep;
    QHash<int, bool> checked;
    for (const SelectionEntry& e : list.entries()) {
        keep.insert(e.number);
        checked[e.number] = checked.value(e.number) || e.checked;
    }
    if (added > 0)
        keep.insert(added);
    const int focusedNumber = list.focused() >= 0 ? list.at(list.focused()).number : 0;

    QList<SelectionEntry> entries;
    fillList(list, [&](QList<SelectionEntry>& out) {
        gatherTeachers(out, teachers, filter, keep);
        for (SelectionEntry& e : out)
            e.checked = checked.value(e.number);
        entries = out;
    });
    for (int row = 0; focusedNumber > 0 && row < entries.size(); ++row) {
        if (entries[row].number == focusedNumber) {
            list.setFocused(row);
            break;
        }
    }
}

} // namespace

QString fullName(const QString& lastname, const QString& firstname, const QString& fathername)
{
    QStringList parts;
    for (const QString& part : {lastname, firstname, fathername})
        if (!part.trimmed().isEmpty())
            parts.append(part.trimmed());
    return parts.join(u' ');
}

QString teacherLabel(const RegisterEntry& entry, bool withSchool)
{
    QString label = fullName(entry.lastname, entry.firstname, entry.fathername);
    if (withSchool)
        label += QStringLiteral(" (") + entry.numberSchool + u')';
    return label;
}

ListInfo refreshSelection(SelectionList& list, StatsMode mode, const QString& programFolder,
                          const QString& currentTeacherFile, const SchoolFilter& filter, bool keepChecks)
{
    QSet<int> checked;
    int focusedNumber = -1;
    if (keepChecks) {
        for (const SelectionEntry& e : list.entries())
            if (e.checked)
                checked.insert(e.number);
        if (list.focused() >= 0)
            focusedNumber = list.at(list.focused()).number;
    }
    // The entries that stay listed keep their checks and the focus, also
    // when a broken file cuts the list short.
    const auto keep = qScopeGuard([&] {
        if (!keepChecks)
            return;
        QList<int> rows;
        for (int row = 0; row < list.count(); ++row)
            if (checked.contains(list.at(row).number))
                rows.append(row);
        list.setRowsChecked(rows, true);
        for (int row = 0; row < list.count(); ++row) {
            if (list.at(row).number == focusedNumber) {
                list.setFocused(row);
                break;
            }
        }
    });

    ListInfo info;
    list.clear();
    if (mode == StatsMode::Personal) {
        if (currentTeacherFile.isEmpty() || !QFileInfo(currentTeacherFile).isFile()) {
            showMessage(statstext::teacherFileMissing(), MsgKind::Error);
            return info;
        }
        const TeacherFile file = TeacherFile::load(currentTeacherFile);
        info.teacherName = fullName(file.personalValue("lastname"), file.personalValue("firstname"),
                                    file.personalValue("fathername"));
        fillList(list, [&](QList<SelectionEntry>& entries) {
            for (const xml::Node& r : file.results().children()) {
                if (!numberIs(r.attr("end_is"), 1))
                    continue;
                const int id = xml::strictInt(r.attr("id"), QStringLiteral("атрибут id собеседования"));
                entries.append({r.attr("date"), id, false, {}, {}});
            }
        });
        return info;
    }

    const TeacherRegister reg(programFolder);
    if (!reg.exists()) {
        showMessage(registerMissingText(), MsgKind::Error);
        return info;
    }
    const QList<RegisterEntry> teachers = reg.entries();
    QSet<QString> subjects;
    for (const RegisterEntry& t : teachers)
        if (!t.discipline.trimmed().isEmpty())
            subjects.insert(t.discipline);
    info.subjects = QStringList(subjects.cbegin(), subjects.cend());
    QCollator collator{QLocale(QLocale::Russian, QLocale::Russia)};
    std::sort(info.subjects.begin(), info.subjects.end(), collator);
    fillList(list, [&](QList<SelectionEntry>& entries) { gatherTeachers(entries, teachers, filter); });
    return info;
}

bool addToRegister(SelectionList& list, const QString& programFolder, const SchoolFilter& filter,
                   const std::function<QString()>& chooseFile, const RegisterLockPolicy& lock)
{
    TeacherRegister reg(programFolder, lock);
    if (!reg.exists()) {
        showMessage(registerMissingText(), MsgKind::Error);
        return false;
    }
    const QString path = chooseFile ? chooseFile() : QString();
    if (path.isEmpty())
        return false;

    const RegisterAddOutcome outcome = reg.add(path);
    switch (outcome.status) {
    case RegisterAddOutcome::Status::NoFinishedInterview:
        showMessage(statstext::noFinishedInterview(), MsgKind::Warning);
        return false;
    case RegisterAddOutcome::Status::Added:
        // The new teacher is listed last whatever the filter, as the
        // register holds it: the filter hides it only at the next refresh.
        relist(list, outcome.entries, filter, outcome.entry.id());
        return true;
    case RegisterAddOutcome::Status::CopyFailed:
    case RegisterAddOutcome::Status::SaveFailed:
    case RegisterAddOutcome::Status::Busy:
        // The register does not hold the teacher, so the list does not show it.
        showMessage(outcome.warning, MsgKind::Warning);
        return false;
    }
    return false;
}

bool deleteFocused(SelectionList& list, const QString& programFolder, const SchoolFilter& filter,
                   const RegisterLockPolicy& lock)
{
    // The question names whom it deletes, so nothing is asked without a teacher.
    if (list.focused() < 0) {
        showMessage(statstext::chooseTeacher(), MsgKind::Warning);
        return false;
    }
    // A delete cannot be undone: Enter answers "Нет".
    if (showMessage(statstext::deleteQuestion(list.at(list.focused()).text), MsgKind::Confirmation, Buttons::YesNo,
                    Answer::No)
        != Answer::Yes)
        return false;
    TeacherRegister reg(programFolder, lock);
    if (!reg.exists()) {
        showMessage(registerMissingText(), MsgKind::Error);
        return false;
    }
    if (list.focused() < 0)
        return false;
    const int id = list.at(list.focused()).number;
    const RegisterRemoveOutcome outcome = reg.remove(id);
    if (!outcome.warning.isEmpty()) {
        // The register still holds the teacher (and its copy), so the entry stays.
        showMessage(outcome.warning, MsgKind::Warning);
        return false;
    }
    // Gone from the list also when another copy of the program deleted it first.
    list.removeFocused();
    relist(list, outcome.entries.value_or(QList<RegisterEntry>{}), filter);
    return true;
}

QString detailedViewFile(const SelectionList& list, const QString& programFolder)
{
    if (list.isEmpty())
        return {};
    if (list.focused() < 0) {
        showMessage(statstext::chooseTeacher(), MsgKind::Warning);
        return {};
    }
    if (showMessage(statstext::detailQuestion(), MsgKind::Confirmation, Buttons::YesNo) != Answer::Yes)
        return {};
    const int id = list.at(list.focused()).number;
    if (id <= 0)
        return {};
    return QDir::toNativeSeparators(TeacherRegister(programFolder).copyPath(id));
}

} // namespace limentor
