#include "TeacherRegister.h"

#include "AtomicFile.h"
#include "DataError.h"
#include "ErrorText.h"
#include "TeacherFile.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QThread>

#include <libxml/tree.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <limits>

namespace limentor {

using xml::Node;

QString registerMissingText() { return QStringLiteral("Не удалось найти файл банка данных педагогов!"); }

QString registerSaveWarningPrefix()
{
    return QStringLiteral("Возникли ошибки при сохранении файла банка данных педагогов:\r\n");
}

QString registerBusyText()
{
    return QStringLiteral("Банк данных педагогов сейчас изменяет другая копия программы.\r\n"
                          "Ничего не изменено. Повторите действие через несколько секунд.");
}

namespace {

bool isBlankText(const xmlNode* n) { return n && n->type == XML_TEXT_NODE && xmlIsBlankNode(const_cast<xmlNode*>(n)); }

xmlNode* newText(xmlDoc* doc, const QByteArray& text)
{
    return xmlNewDocText(doc, reinterpret_cast<const xmlChar*>(text.constData()));
}

QByteArray textOf(const xmlNode* n) { return QByteArray(reinterpret_cast<const char*>(n->content)); }

// Appends a new element so that a hand-indented register stays readable: on
// a line of its own, indented like its siblings (or one step deeper than its
// parent), before the parent's closing tag. A register without line breaks
// simply gets the element appended.
Node appendIndented(Node parent, const char* name)
{
    xmlNode* p = parent.raw();
    xmlDoc* doc = p->doc;
    xmlNode* element = xmlNewDocNode(doc, nullptr, reinterpret_cast<const xmlChar*>(name), nullptr);
    const auto indented = [](const xmlNode* n) { return isBlankText(n) && textOf(n).contains('\n'); };
    if (indented(p->last)) {
        xmlNode* closing = p->last;
        xmlNode* previous = nullptr;
        for (xmlNode* c = closing->prev; c && !previous; c = c->prev)
            if (c->type == XML_ELEMENT_NODE)
                previous = c;
        const QByteArray indent = previous && indented(previous->prev) ? textOf(previous->prev) : textOf(closing) + "  ";
        // Element first: a text node added next to a text node is merged into it.
        xmlAddPrevSibling(closing, element);
        xmlAddPrevSibling(element, newText(doc, indent));
        return Node(element);
    }
    if (!p->children && indented(p->prev)) {
        QByteArray outer = textOf(p->prev);
        outer = outer.mid(outer.lastIndexOf('\n'));
        xmlAddChild(p, newText(doc, outer + "  "));
        xmlAddChild(p, element);
        xmlAddChild(p, newText(doc, outer));
        return Node(element);
    }
    xmlAddChild(p, element);
    return Node(element);
}

// Removes an element together with the indentation in front of it, so that
// deleting entries leaves no growing runs of empty lines.
void removeWithIndent(Node element)
{
    xmlNode* n = element.raw();
    if (isBlankText(n->prev)) {
        xmlNode* indent = n->prev;
        xmlUnlinkNode(indent);
        xmlFreeNode(indent);
    }
    element.remove();
}

bool numberIs(const QString& text, int expected)
{
    int value = 0;
    return xml::tryStrictInt(text, value) && value == expected;
}

} // namespace

// ---------------------------------------------------------------- entries

bool RegisterEntry::hasId(int id) const { return numberIs(idText, id); }

int RegisterEntry::id() const { return xml::strictInt(idText, QStringLiteral("атрибут id педагога в банке данных")); }

int RegisterEntry::latestInterview() const
{
    return xml::strictInt(maxIdText, QStringLiteral("атрибут max_id результатов педагога в банке данных"));
}

QList<int> RegisterEntry::interviewIds() const
{
    QList<int> ids;
    for (const RegisterResultDate& r : resultDates)
        ids.append(xml::strictInt(r.id, QStringLiteral("атрибут id результата педагога в банке данных")));
    return ids;
}

RegisterEntry TeacherRegister::entryFrom(const Node& teacher)
{
    RegisterEntry e;
    e.idText = teacher.attr("id");
    e.lastname = teacher.childText("lastname");
    e.firstname = teacher.childText("firstname");
    e.fathername = teacher.childText("fathername");
    e.discipline = teacher.childText("discipline");
    e.numberSchool = teacher.childText("number_school");
    const Node results = teacher.child("results");
    e.maxIdText = results.attr("max_id");
    for (const Node& r : results.children())
        e.resultDates.append({r.attr("id"), r.text()});
    return e;
}

// ---------------------------------------------------------------- register

TeacherRegister::TeacherRegister(const QString& programFolder, RegisterLockPolicy lock)
    : m_programFolder(programFolder), m_lock(std::move(lock))
{
}

QString TeacherRegister::path() const
{
    return QDir(QDir(m_programFolder).filePath(QStringLiteral("Files"))).filePath(QStringLiteral("AnalysisData.xml"));
}

QString TeacherRegister::lockPath() const { return path() + QStringLiteral(".lock"); }

QString TeacherRegister::resultsFolder() const
{
    return QDir(QDir(m_programFolder).filePath(QStringLiteral("Files"))).filePath(QStringLiteral("results"));
}

QString TeacherRegister::copyPath(int id) const
{
    return QDir(resultsFolder()).filePath(decimal(id) + QStringLiteral(".xml"));
}

QString TeacherRegister::copyPath(const RegisterEntry& entry) const
{
    entry.id(); // only an integer may name a file: nothing else can point out of the folder
    return QDir(resultsFolder()).filePath(entry.idText + QStringLiteral(".xml"));
}

bool TeacherRegister::exists() const { return QFileInfo(path()).isFile(); }

namespace {

// A lock file whose holder is still running but has held it for longer than
// any change of the register takes has a hung holder (on a network share
// also one on another machine, whose process cannot be checked): it is
// removed, so that the register is not blocked for good. QLockFile takes
// over a lock whose process is gone by itself, but keeps one whose holder
// still holds the system's lock on it, however old.
void removeIfOlderThan(const QString& lockPath, int staleMs)
{
    const auto tooOld = [&] {
        const QFileInfo info(lockPath);
        if (!info.exists())
            return false;
        const qint64 age = info.lastModified().msecsTo(QDateTime::currentDateTime());
        return std::abs(age) > staleMs;
    };
    if (staleMs <= 0 || !tooOld())
        return;
    // Two copies taking over at once must not remove each other's new lock:
    // the check and the removal happen under a second lock, as QLockFile's own do.
    QLockFile removal(lockPath + QStringLiteral(".rmlock"));
    if (removal.tryLock(0) && tooOld())
        QFile::remove(lockPath);
}

} // namespace

QString TeacherRegister::takeLock(QLockFile& lock) const
{
    const QString file = lockPath();
    lock.setStaleLockTime(std::chrono::milliseconds(m_lock.staleMs));
    const auto attempt = [&] {
        if (lock.tryLock(0))
            return true;
        if (lock.error() != QLockFile::LockFailedError)
            return false;
        removeIfOlderThan(file, m_lock.staleMs);
        return lock.tryLock(0);
    };
    bool locked = attempt();
    if (!locked && lock.error() == QLockFile::LockFailedError) {
        // Polled at a short fixed step rather than with tryLock's growing
        // back-off, so that a copy adding one teacher after another cannot
        // keep this one out until the wait runs out.
        if (m_lock.onWait)
            m_lock.onWait(true);
        const QDeadlineTimer deadline(m_lock.waitMs);
        while (!locked && lock.error() == QLockFile::LockFailedError && !deadline.hasExpired()) {
            QThread::msleep(unsigned(std::clamp<qint64>(deadline.remainingTime(), 1, 20)));
            locked = attempt();
        }
        if (m_lock.onWait)
            m_lock.onWait(false);
    }
    if (locked)
        return {};
    switch (lock.error()) {
    case QLockFile::NoError:
    case QLockFile::LockFailedError:
        return registerBusyText();
    case QLockFile::PermissionError:
        return registerSaveWarningPrefix()
               + QStringLiteral("нет прав на создание файла %1").arg(QDir::toNativeSeparators(file));
    case QLockFile::UnknownError:
        break;
    }
    return registerSaveWarningPrefix() + QStringLiteral("не удалось создать файл %1").arg(QDir::toNativeSeparators(file));
}

int TeacherRegister::highestCopyNumber() const
{
    int highest = 0;
    const QFileInfoList files = QDir(resultsFolder()).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& f : files) {
        int number = 0;
        if (f.suffix().compare(QLatin1String("xml"), Qt::CaseInsensitive) == 0
            && xml::tryStrictInt(f.completeBaseName(), number))
            highest = std::max(highest, number);
    }
    return highest;
}

xml::Document TeacherRegister::loadRegister() const
{
    if (!exists())
        throw DataError(DataError::Kind::MissingFile, registerMissingText());
    return xml::Document::load(path());
}

QList<RegisterEntry> TeacherRegister::entries() const
{
    const xml::Document doc = loadRegister();
    QList<RegisterEntry> list;
    for (const Node& teacher : doc.root().child("teachers").children())
        list.append(entryFrom(teacher));
    return list;
}

bool TeacherRegister::hasFinishedInterview(const TeacherFile& file)
{
    for (const Node& r : file.results().children())
        if (numberIs(r.attr("end_is"), 1))
            return true;
    return false;
}

RegisterAddOutcome TeacherRegister::add(const QString& teacherFilePath)
{
    if (!exists())
        throw DataError(DataError::Kind::MissingFile, registerMissingText());
    // Read before the lock is taken: the other copy need not wait for it.
    const TeacherFile teacherFile = TeacherFile::load(teacherFilePath);
    RegisterAddOutcome outcome;
    if (!hasFinishedInterview(teacherFile)) {
        outcome.status = RegisterAddOutcome::Status::NoFinishedInterview;
        return outcome;
    }

    QLockFile lock(lockPath());
    if (QString busy = takeLock(lock); !busy.isEmpty()) {
        outcome.status = RegisterAddOutcome::Status::Busy;
        outcome.warning = busy;
        return outcome;
    }
    xml::Document reg = loadRegister();
    Node teachers = reg.root().ensureChild("teachers");
    const int maxId = xml::strictInt(teachers.attr("max_id"), QStringLiteral("атрибут max_id банка данных педагогов"));
    // Ids are 1 or more; a negative max_id or one at the top of the range gives no valid next id.
    if (maxId < 0 || maxId == std::numeric_limits<int>::max())
        throw DataError(DataError::Kind::Format,
                        QStringLiteral("Недопустимое значение max_id в банке данных педагогов: %1").arg(maxId));
    // A hand-edited max_id may lag behind the ids in use, and a copy may be
    // left over from an add whose register write failed: the new id passes them all.
    int highest = maxId;
    for (const Node& t : teachers.children()) {
        int used = 0;
        if (xml::tryStrictInt(t.attr("id"), used))
            highest = std::max(highest, used);
    }
    highest = std::max(highest, highestCopyNumber());
    if (highest == std::numeric_limits<int>::max())
        throw DataError(DataError::Kind::Format,
                        QStringLiteral("Номера педагогов в банке данных исчерпаны: уже занят номер %1").arg(highest));
    const int id = highest + 1;

    Node teacher = appendIndented(teachers, "teacher");
    teacher.setAttr("id", decimal(id));
    for (const char* name : {"lastname", "firstname", "fathername", "discipline", "number_school"})
        teacher.appendChild(name).setText(teacherFile.personalValue(name));
    Node results = teacher.appendChild("results");
    results.setAttr("max_id", teacherFile.results().attr("max_id"));
    for (const Node& r : teacherFile.results().children()) {
        if (numberIs(r.attr("upload_is"), 0) && numberIs(r.attr("end_is"), 1)) {
            Node date = results.appendChild("result_date");
            date.setAttr("id", r.attr("id"));
            date.setText(r.attr("date"));
        }
    }
    teachers.setAttr("max_id", decimal(id));
    outcome.entry = entryFrom(teacher);

    // The copy first, synced with its folder: the register may name the
    // teacher only once the copy is on the disk.
    QString error = makeFolders(resultsFolder());
    if (error.isEmpty())
        error = copyFileAtomically(teacherFilePath, copyPath(id), teacherFile.document().writeOptions());
    if (!error.isEmpty()) {
        outcome.status = RegisterAddOutcome::Status::CopyFailed;
        outcome.warning = registerSaveWarningPrefix() + error;
        return outcome;
    }
    error = reg.save(path());
    if (!error.isEmpty()) {
        outcome.status = RegisterAddOutcome::Status::SaveFailed;
        outcome.warning = registerSaveWarningPrefix() + error;
        return outcome;
    }
    outcome.status = RegisterAddOutcome::Status::Added;
    for (const Node& t : teachers.children())
        outcome.entries.append(entryFrom(t));
    return outcome;
}

RegisterRemoveOutcome TeacherRegister::remove(int id)
{
    if (!exists())
        throw DataError(DataError::Kind::MissingFile, registerMissingText());
    RegisterRemoveOutcome outcome;
    QLockFile lock(lockPath());
    if (QString busy = takeLock(lock); !busy.isEmpty()) {
        outcome.warning = busy;
        return outcome;
    }
    xml::Document reg = loadRegister();
    for (const Node& teacher : reg.root().child("teachers").children()) {
        if (numberIs(teacher.attr("id"), id)) {
            removeWithIndent(teacher);
            outcome.removed = true;
            break;
        }
    }
    // The register first: if it cannot be written, the entry stays and so must its copy.
    if (outcome.removed) {
        const QString error = reg.save(path());
        if (!error.isEmpty()) {
            outcome.removed = false;
            outcome.warning = registerSaveWarningPrefix() + error;
            return outcome;
        }
    }
    const QString copy = copyPath(id);
    if (QFileInfo::exists(copy)) {
        QFile file(copy);
        if (!file.remove())
            outcome.copyError = describeFileError(file);
    }
    QList<RegisterEntry> entries;
    for (const Node& teacher : reg.root().child("teachers").children())
        entries.append(entryFrom(teacher));
    outcome.entries = entries;
    return outcome;
}

} // namespace limentor
