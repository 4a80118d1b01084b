#pragma once

#include <QString>

namespace limentor::report {

// A group of teachers too small to show in a document that is handed on:
// its numbers would point at the people in it, as statistics offices leave
// small cells empty. Each rule is its minimum size; a table of groups asks
// the rule for the text of each number.
class SmallGroupRule {
public:
    constexpr explicit SmallGroupRule(int minimum) : m_minimum(minimum) {}

    constexpr int minimum() const { return m_minimum; }
    // Whether a group of this many teachers is too small to show.
    constexpr bool hides(int teachers) const { return teachers < m_minimum; }
    // What stands in place of a hidden number: "менее 3".
    QString hiddenText() const { return QStringLiteral("менее %1").arg(m_minimum); }
    // The text of a number of a group of `teachers` teachers: `shown`, or
    // "менее N" when the group is too small.
    QString text(int teachers, const QString& shown) const { return hides(teachers) ? hiddenText() : shown; }
    QString count(int teachers, qint64 value) const { return text(teachers, QString::number(value)); }

private:
    int m_minimum;
};

// A teacher's own report compares the teacher with the register only when
// at least this many other teachers are counted in the comparison.
inline constexpr SmallGroupRule kComparisonRule{5};
// A report without names shows no number of a group of fewer teachers (a
// school, a subject, a district, a year), and no levels at all when it
// counts fewer.
inline constexpr SmallGroupRule kAnonymousRule{3};

} // namespace limentor::report
