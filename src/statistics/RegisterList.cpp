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
QString copyNotDeleted(const QString& path, const QString& error)
{
    return QStringLiteral("Педагог удалён из банка данных, но не удалось удалить копию его файла:\r\n%1\r\n%2")
        .arg(QDir::toNativeSeparators(path), error);
}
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
// Which register teacher an entry stands for.
QString keyOf(const SelectionEntry& e) { return e.idText + u'#' + QString::number(e.idRepeat); }

void gatherTeachers(QList<SelectionEntry>& entries, const QList<RegisterEntry>& teachers, const SchoolFilter& filter,
                    const QSet<QString>& keep = {})
{
    QHash<QString, int> repeats;
    for (const RegisterEntry& t : teachers) {
        SelectionEntry e{teacherLabel(t, filter.all), 0, false, t.idText, repeats[t.idText]++, t.numberSchool,
                         t.discipline};
        if (!keep.contains(keyOf(e))
            && ((!filter.all && t.numberSchool != filter.text) || (!filter.allSubjects && t.discipline != filter.subject)))
            continue;
        e.number = t.id();
        entries.append(e);
    }
}

// Rebuilds the common-mode list from the register as it now stands. The
// teachers the list showed stay listed and keep their checks and the focus;
// a teacher gone from the register leaves the list. A teacher just added is
// listed as the filters say, ticked like the others.
void relist(SelectionList& list, const QList<RegisterEntry>& teachers, const SchoolFilter& filter,
            const QString& added = {}, const SelectionEntry* removed = nullptr)
{
    QSet<QString> keep;
    QHash<QString, bool> checked;
    for (SelectionEntry e : list.entries()) {
        // A teacher after the removed one with the same id text is now one repeat earlier.
        if (removed && e.idText == removed->idText && e.idRepeat > removed->idRepeat)
            --e.idRepeat;
        keep.insert(keyOf(e));
        checked[keyOf(e)] = checked.value(keyOf(e)) || e.checked;
    }
    if (!added.isEmpty())
        checked[added] = true;
    const QString focusedKey = list.focused() >= 0 ? keyOf(list.at(list.focused())) : QString();

    QList<SelectionEntry> entries;
    fillList(list, [&](QList<SelectionEntry>& out) {
        gatherTeachers(out, teachers, filter, keep);
        for (SelectionEntry& e : out)
            e.checked = checked.value(keyOf(e));
        entries = out;
    });
    for (int row = 0; !focusedKey.isEmpty() && row < entries.size(); ++row) {
        if (keyOf(entries[row]) == focusedKey) {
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
    // An entry is known by its register teacher (common) or its interview (personal).
    const auto key = [mode](const SelectionEntry& e) {
        return mode == StatsMode::Common ? keyOf(e) : QString::number(e.number);
    };
    QSet<QString> checked;
    QString focusedKey;
    if (keepChecks) {
        for (const SelectionEntry& e : list.entries())
            if (e.checked)
                checked.insert(key(e));
        if (list.focused() >= 0)
            focusedKey = key(list.at(list.focused()));
    }
    // The entries that stay listed keep their checks and the focus, also
    // when a broken file cuts the list short.
    const auto keep = qScopeGuard([&] {
        if (!keepChecks)
            return;
        QList<int> rows;
        for (int row = 0; row < list.count(); ++row)
            if (checked.contains(key(list.at(row))))
                rows.append(row);
        list.setRowsChecked(rows, true);
        for (int row = 0; !focusedKey.isEmpty() && row < list.count(); ++row) {
            if (key(list.at(row)) == focusedKey) {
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
        info.teacherName = fullName(file.personalValue(Personal::Lastname), file.personalValue(Personal::Firstname),
                                    file.personalValue(Personal::Fathername));
        fillList(list, [&](QList<SelectionEntry>& entries) {
            for (const InterviewRecord& r : file.interviews(Children::All)) {
                if (!numberIs(r.endIsText(), 1))
                    continue;
                const int id = xml::strictInt(r.idText(), QStringLiteral("атрибут id собеседования"));
                entries.append({r.date(), id, false});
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
    case RegisterAddOutcome::Status::Added: {
        // The new teacher is listed where the register holds it, if the
        // filters let it through, and ticked. It is the last one with its id
        // text.
        int repeat = -1;
        for (const RegisterEntry& e : outcome.entries)
            repeat += e.idText == outcome.entry.idText ? 1 : 0;
        relist(list, outcome.entries, filter, keyOf({{}, 0, false, outcome.entry.idText, repeat}));
        return true;
    }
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
    // A delete cannot be undone: Enter answers "Нет". The name as the list
    // shows it: a hand-edited register may hold one of millions of characters.
    const QString teacher = list.index(list.focused()).data(Qt::DisplayRole).toString();
    if (showMessage(statstext::deleteQuestion(teacher), MsgKind::Confirmation, Buttons::YesNo, Answer::No)
        != Answer::Yes)
        return false;
    TeacherRegister reg(programFolder, lock);
    if (!reg.exists()) {
        showMessage(registerMissingText(), MsgKind::Error);
        return false;
    }
    if (list.focused() < 0)
        return false;
    const SelectionEntry focused = list.at(list.focused());
    const RegisterRemoveOutcome outcome =
        focused.idText.isEmpty() ? reg.remove(focused.number) : reg.remove(focused.idText, focused.idRepeat);
    if (!outcome.warning.isEmpty()) {
        // The register still holds the teacher (and its copy), so the entry stays.
        showMessage(outcome.warning, MsgKind::Warning);
        return false;
    }
    // The teacher's personal data is still on disk: the user must know where.
    if (!outcome.copyError.isEmpty())
        showMessage(statstext::copyNotDeleted(outcome.copyPath, outcome.copyError), MsgKind::Warning);
    // Gone from the list also when another copy of the program deleted it first.
    list.removeFocused();
    relist(list, outcome.entries.value_or(QList<RegisterEntry>{}), filter, {}, outcome.removed ? &focused : nullptr);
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
    const SelectionEntry& focused = list.at(list.focused());
    if (focused.number <= 0)
        return {};
    // The copy the entry's own id text names: "07" and "7" are two teachers.
    const TeacherRegister reg(programFolder);
    if (focused.idText.isEmpty())
        return QDir::toNativeSeparators(reg.copyPath(focused.number));
    RegisterEntry entry;
    entry.idText = focused.idText;
    return QDir::toNativeSeparators(reg.copyPath(entry));
}

} // namespace limentor
