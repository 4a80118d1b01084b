#pragma once

#include <QString>

namespace limentor {

// The values of the information page: one per editor, as the editors show them.
struct TeacherCard {
    QString lastname;
    QString firstname;
    QString fathername;
    QString discipline;
    QString dtNow;  // "dd.MM.yyyy" or empty
    QString dtNext; // "dd.MM.yyyy" or empty
    QString numberSchool;
    QString areaname;
    QString telephone;
    QString email;
    bool personalData = false; // consent to the processing of personal data

    bool operator==(const TeacherCard&) const = default;
};

// The longest text each editor holds.
namespace CardLimits {
inline constexpr int Lastname = 300;
inline constexpr int Firstname = 300;
inline constexpr int Fathername = 100;
inline constexpr int NumberSchool = 4;
inline constexpr int Telephone = 300;
inline constexpr int Email = 300;
} // namespace CardLimits

// BNext's state: start a new interview, or continue the last unfinished one.
struct NextState {
    enum class Mode { Start, Continue };
    Mode mode = Mode::Start;
    int tag = 0; // continue: the number of block records of the last interview

    static NextState start() { return {}; }
    static NextState resume(int blockRecords) { return {Mode::Continue, blockRecords}; }

    bool isStart() const { return mode == Mode::Start; }
    QString caption() const;
    // The block the interview opens at.
    int firstBlockId() const { return tag != 0 ? tag : 1; }

    bool operator==(const NextState&) const = default;
};

inline const QString StartCaption = QStringLiteral("НАЧАЛО");
inline const QString ContinueCaption = QStringLiteral("ПРОДОЛЖИТЬ");

// BNext may be pressed once every required value is there and the consent is
// given. Texts of blanks count as filled, as the editors hold them.
bool nextEnabled(const TeacherCard& card);

// The personal data as it is written: trimmed texts.
QString trimmedText(const QString& text);

// The text without the characters an XML file cannot hold (control
// characters other than tab and line ends, U+FFFE, U+FFFF, half surrogate
// pairs): written as they are, they would leave a teacher file that no
// longer loads. Such characters come in with text pasted from elsewhere.
QString storableText(const QString& text);

// The initial of a name: its first character, trimmed (a leading blank gives
// an empty initial). A character outside the basic plane counts as one.
QString initialOf(const QString& name);

// Makes a piece of a file name harmless: path separators, the characters a
// file system forbids (\ / : * ? " < > |), control characters and leading or
// trailing dots and blanks each become "_", so the name can neither leave its
// folder nor be refused or silently changed by the file system.
QString safeFileNamePart(const QString& part);

// "Петрова_А_С.xml": the trimmed surname and the two initials.
QString teacherFileName(const TeacherCard& card);
// The teacher file directly in the program folder.
QString teacherFilePath(const QString& programFolder, const TeacherCard& card);

// The text a date editor shows for a stored or typed date: "dd.MM.yyyy" for a
// real date (one-digit day and month are accepted), otherwise empty.
QString displayDate(const QString& text);

} // namespace limentor
