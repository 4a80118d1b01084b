#include "TeacherRegister.h"

#include "AtomicFile.h"
#include "DataError.h"
#include "ErrorText.h"
#include "TeacherFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <libxml/tree.h>

#include <algorithm>
#include <limits>

namespace limentor {

using xml::Node;

QString registerMissingText() { return QStringLiteral("Не удалось найти файл банка данных педагогов!"); }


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

// Anything at the path counts: a folder or a named pipe there is named for
// what it is when the register is read, not taken for a missing register.
bool TeacherRegister::exists() const { return QFileInfo::exists(path()); }

namespace {
std::function<void()>& beforeWriting()
{
    static std::function<void()> hook;
    return hook;
}
void reachWriting()
{
    if (const std::function<void()>& hook = beforeWriting())
        hook();
}
} // namespace

void TeacherRegister::setBeforeWritingForTests(std::function<void()> hook) { beforeWriting() = std::move(hook); }

int TeacherRegister::highestCopyNumber() const
{
    int highest = 0;
    // Whatever stands at a copy's name (a folder, a pipe) takes that number too,
    // so that a new copy never has to go where it cannot.
    const QFileInfoList files =
        QDir(resultsFolder()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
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

    RegisterLock lock(lockPath(), m_lock);
    if (QString busy = lock.lock(); !busy.isEmpty()) {
        outcome.status = RegisterAddOutcome::Status::Busy;
        outcome.warning = busy;
        return outcome;
    }
    const auto lost = [&] {
        outcome.status = RegisterAddOutcome::Status::Busy;
        outcome.warning = registerBusyText();
        return outcome;
    };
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
        teacher.appendChild(name).setText(teacherFile.personalInfo().childText(name));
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

    // Another copy that took the lock over may have given out this id already.
    reachWriting();
    if (!lock.held())
        return lost();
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
    if (!lock.held()) {
        // Taken over after the copy was made, so the new holder's ids pass
        // this copy's: it is nobody else's, and unregistered.
        QFile::remove(copyPath(id));
        return lost();
    }
    error = reg.save(path());
    if (!error.isEmpty()) {
        removeUnregisteredCopy(id);
        outcome.status = RegisterAddOutcome::Status::SaveFailed;
        outcome.warning = registerSaveWarningPrefix() + error;
        return outcome;
    }
    outcome.status = RegisterAddOutcome::Status::Added;
    for (const Node& t : teachers.children())
        outcome.entries.append(entryFrom(t));
    return outcome;
}

// After a register save that failed: the new copy goes, so that a refused add
// leaves nothing behind, unless the register on the disk names it after all
// (a save that failed only once the new register was in place). When the
// register cannot be read back, the copy stays: a later add passes its number.
void TeacherRegister::removeUnregisteredCopy(int id) const
{
    try {
        const xml::Document written = loadRegister();
        for (const Node& t : written.root().child("teachers").children())
            if (t.attr("id") == decimal(id))
                return;
    } catch (const DataError&) {
        return;
    }
    QFile::remove(copyPath(id));
}

RegisterRemoveOutcome TeacherRegister::remove(int id) { return remove(decimal(id)); }

RegisterRemoveOutcome TeacherRegister::remove(const QString& idText, int repeat)
{
    if (!exists())
        throw DataError(DataError::Kind::MissingFile, registerMissingText());
    RegisterRemoveOutcome outcome;
    RegisterLock lock(lockPath(), m_lock);
    if (QString busy = lock.lock(); !busy.isEmpty()) {
        outcome.warning = busy;
        return outcome;
    }
    xml::Document reg = loadRegister();
    int seen = 0;
    for (const Node& teacher : reg.root().child("teachers").children()) {
        if (teacher.attr("id") == idText && seen++ == repeat) {
            removeWithIndent(teacher);
            outcome.removed = true;
            break;
        }
    }
    QList<RegisterEntry> entries;
    for (const Node& teacher : reg.root().child("teachers").children())
        entries.append(entryFrom(teacher));
    if (!outcome.removed) {
        outcome.entries = entries;
        return outcome;
    }
    reachWriting();
    if (!lock.held()) {
        outcome.removed = false;
        outcome.warning = registerBusyText();
        return outcome;
    }
    // The register first: if it cannot be written, the entry stays and so must its copy.
    const QString error = reg.save(path());
    if (!error.isEmpty()) {
        outcome.removed = false;
        outcome.warning = registerSaveWarningPrefix() + error;
        return outcome;
    }
    outcome.entries = entries;
    // The copy goes with its entry, unless the same id text names another
    // entry still there; an id that is not a number names no copy.
    const bool shared = std::any_of(entries.begin(), entries.end(),
                                    [&](const RegisterEntry& e) { return e.idText == idText; });
    int number = 0;
    if (shared || !xml::tryStrictInt(idText, number))
        return outcome;
    const QString copy = QDir(resultsFolder()).filePath(idText + QStringLiteral(".xml"));
    if (QFileInfo::exists(copy)) {
        QFile file(copy);
        if (!file.remove()) {
            outcome.copyError = describeFileError(file);
            outcome.copyPath = copy;
        }
    }
    return outcome;
}

} // namespace limentor
