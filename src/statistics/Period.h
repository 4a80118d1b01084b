#pragma once

#include <QDate>
#include <QString>

namespace limentor {

// A period of interview dates, both ends included; an invalid date leaves
// its end open, and with both ends open there is no period at all.
struct Period {
    QDate from;
    QDate to;

    bool isSet() const { return from.isValid() || to.isValid(); }
    // Whether a date text lies within the period. A text that is no date
    // lies outside it.
    bool contains(const QString& dateText) const;
    bool operator==(const Period&) const = default;
};

// A date as the register and the teacher files write it, DD.MM.YYYY (one
// digit for the day or month is taken too); an invalid date when the text is
// no such date.
QDate parseInterviewDate(const QString& text);

} // namespace limentor
