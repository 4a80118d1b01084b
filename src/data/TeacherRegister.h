#pragma once

#include "RegisterLock.h"
#include "Xml.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace limentor {

class TeacherFile;

// Text of the error shown when the register file is missing.
QString registerMissingText();

// One finished interview as the register lists it.
struct RegisterResultDate {
    QString id;   // the interview's id, as written in the teacher file
    QString date; // the interview's date attribute

    bool operator==(const RegisterResultDate&) const = default;
};

// One teacher of the register, as stored (texts unchanged).
struct RegisterEntry {
    QString idText;
    QString lastname;
    QString firstname;
    QString fathername;
    QString discipline;
    QString numberSchool;
    QString maxIdText; // results/max_id: the teacher's latest interview when added
    QList<RegisterResultDate> resultDates;

    // Whether the id, read as a number, is this one; an id that is not an
    // integer matches nothing.
    bool hasId(int id) const;
    // The id read strictly; throws DataError(NotInteger) when it is not an integer.
    int id() const;
    // The latest interview (results/max_id) read strictly; throws DataError(NotInteger).
    int latestInterview() const;
    // The ids of the finished interviews, in order, read strictly; throws DataError(NotInteger).
    QList<int> interviewIds() const;
};

struct RegisterAddOutcome {
    enum class Status {
        Added,               // the copy is made and the register written
        NoFinishedInterview, // the teacher file has no interview with end_is 1: nothing done
        CopyFailed,          // the copy could not be made: the register is left as it was
        SaveFailed,          // the register could not be written; the copy is taken away again
        Busy,                // another copy of the program holds the register: nothing done
    };
    Status status = Status::NoFinishedInterview;
    // The entry as built (with its new id) for Added, CopyFailed and SaveFailed;
    // it is in the register only when added() is true.
    RegisterEntry entry;
    // For CopyFailed and SaveFailed: the warning to show, the fixed sentence
    // followed by the system's error text; for Busy, registerBusyText() or the
    // reason why the lock file could not be made.
    QString warning;
    // For Added: every entry of the register as written, the new one last.
    QList<RegisterEntry> entries;

    bool added() const { return status == Status::Added; }
};

struct RegisterRemoveOutcome {
    bool removed = false;  // an entry with that id was there and is gone from the register
    QString warning;       // the register could not be written or was busy: the warning
                           // to show; the register and the copy are as they were
    QString copyError;     // the register was written but the copy could not be deleted
    QString copyPath;      // with copyError: the copy that is still there
    // Unless there is a warning: every entry of the register as it now
    // stands (written, or read unchanged when the id was not there).
    std::optional<QList<RegisterEntry>> entries;
};

// The teacher register Files/AnalysisData.xml under the program folder, and
// its copies of the added teacher files in Files/results/. Every operation
// reads the register anew and writes it back whole and atomically; add and
// remove hold the lock file Files/AnalysisData.xml.lock from the reading of
// the register to the last write, so that copies of the program working on
// one shared folder take turns. A copy that lost the lock meanwhile (it hung
// for longer than the stale time) writes nothing.
class TeacherRegister {
public:
    explicit TeacherRegister(const QString& programFolder, RegisterLockPolicy lock = {});

    QString path() const;
    QString lockPath() const;
    QString resultsFolder() const;
    // The copy of the teacher with that id: Files/results/<id>.xml.
    QString copyPath(int id) const;
    // The copy named by the entry's id text as stored; throws
    // DataError(NotInteger) when the id is not an integer.
    QString copyPath(const RegisterEntry& entry) const;
    bool exists() const;

    // Every entry, in register order. Throws DataError: MissingFile (with the
    // text of registerMissingText()), Io, Malformed.
    QList<RegisterEntry> entries() const;

    // Adds the teacher file: a new id, the personal fields, results/max_id and
    // one result_date per finished interview; the file is copied to
    // Files/results/<id>.xml (the folder is created) and only then the
    // register is written with max_id raised to the id. A failed copy leaves
    // the register untouched, so no entry ever lacks its copy.
    // The new id is greater than max_id, than every id in the register and
    // than the number of every copy in Files/results/, so that even in a
    // hand-damaged register it never names a teacher or a copy already there.
    // Throws DataError: MissingFile (register, with registerMissingText(), or
    // the teacher file), Io, Malformed (either file), NotInteger (max_id
    // absent or not an integer), Format (max_id negative, or no number left):
    // then nothing is written and no copy made. An add whose register write
    // fails or is refused takes its copy away again (SaveFailed).
    RegisterAddOutcome add(const QString& teacherFilePath);

    // Removes one entry: the (repeat + 1)-th whose id attribute is exactly
    // this text (a hand-edited register may hold "07" beside "7", each with
    // its own copy, or even one id twice), and deletes the copy that entry
    // names, unless another entry still names it. Nothing is deleted when no
    // entry matches. The register is written first and the copy deleted only
    // afterwards, so a failed write never leaves an entry whose copy is gone.
    // max_id is kept, so ids are never given out again. Throws DataError:
    // MissingFile, Io, Malformed.
    RegisterRemoveOutcome remove(const QString& idText, int repeat = 0);
    // The entry whose id is the number's decimal text.
    RegisterRemoveOutcome remove(int id);

    // The highest number of a copy in Files/results/ (files named <integer>.xml),
    // 0 when there is none.
    int highestCopyNumber() const;

    // Whether any interview of the teacher file has end_is equal to 1.
    static bool hasFinishedInterview(const TeacherFile& file);
    // Reads one teacher element of a register document.
    static RegisterEntry entryFrom(const xml::Node& teacher);

    // Called by add and remove once they hold the lock and have read the
    // register, before they write anything: lets a test stop a copy there.
    static void setBeforeWritingForTests(std::function<void()> hook);

private:
    xml::Document loadRegister() const;
    void removeUnregisteredCopy(int id) const;

    QString m_programFolder;
    RegisterLockPolicy m_lock;
};

} // namespace limentor
