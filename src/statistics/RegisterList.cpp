#include "RegisterList.h"

#include "data/DataError.h"
#include "data/TeacherFile.h"
#include "data/TeacherRegister.h"
#include "shell/Messages.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace limentor {

namespace statstext {
QString teacherFileMissing() { return QStringLiteral("Не удалось найти файл педагога!"); }
QString templateMissing() { return QStringLiteral("Не удалось найти файл стандартных настроек!"); }
QString noFinishedInterview() { return QStringLiteral("Выбранный педагог не завершил ниодного собеседования!"); }
QString deleteQuestion()
{
    return QStringLiteral("Вы уверены, что хотите удалить файл собеседований выбранного педагога?");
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
        SelectionEntry e{teacherLabel(t, filter.all), 0, false, t.idText, repeats[t.idText]++};
        if (!filter.all && t.numberSchool != filter.text && !keep.contains(keyOf(e)))
            continue;
        e.number = t.id();
        entries.append(e);
    }
}

// Rebuilds the common-mode list from the register as it now stands. The
// teachers the list showed stay listed (an entry appended under another
// school's filter does not vanish) and keep their checks and the focus;
// a teacher gone from the register leaves the list.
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
        keep.insert(added);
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

QString teacherLabel(const RegisterEntry& entry, bool withSchool)
{
    QString label = entry.lastname + u' ' + entry.firstname.left(1) + QStringLiteral(". ") + entry.fathername.left(1)
                    + QStringLiteral(". ");
    if (withSchool)
        label += QStringLiteral(" (") + entry.numberSchool + u')';
    return label;
}

void refreshSelection(SelectionList& list, StatsMode mode, const QString& programFolder,
                      const QString& currentTeacherFile, const SchoolFilter& filter)
{
    list.clear();
    if (mode == StatsMode::Personal) {
        if (currentTeacherFile.isEmpty() || !QFileInfo(currentTeacherFile).isFile()) {
            showMessage(statstext::teacherFileMissing(), MsgKind::Error);
            return;
        }
        const TeacherFile file = TeacherFile::load(currentTeacherFile);
        fillList(list, [&](QList<SelectionEntry>& entries) {
            for (const xml::Node& r : file.results().children()) {
                if (!numberIs(r.attr("end_is"), 1))
                    continue;
                const int id = xml::strictInt(r.attr("id"), QStringLiteral("атрибут id собеседования"));
                entries.append({r.attr("date"), id, false});
            }
        });
        return;
    }

    const TeacherRegister reg(programFolder);
    if (!reg.exists()) {
        showMessage(registerMissingText(), MsgKind::Error);
        return;
    }
    const QList<RegisterEntry> teachers = reg.entries();
    fillList(list, [&](QList<SelectionEntry>& entries) { gatherTeachers(entries, teachers, filter); });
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
        // The new teacher is listed last whatever the filter, as the
        // register holds it: the filter hides it only at the next refresh.
        // It is the last one with its id text.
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
    if (showMessage(statstext::deleteQuestion(), MsgKind::Confirmation, Buttons::YesNo) != Answer::Yes)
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
