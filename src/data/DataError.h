#pragma once

#include <QString>
#include <stdexcept>

namespace limentor {

// A failure of a data operation that the caller can show to the user.
// Operations throw it; the user interface turns it into the general error report.
class DataError : public std::runtime_error {
public:
    enum class Kind {
        MissingFile,   // the file to read does not exist
        Malformed,     // not well-formed XML (or refused as unsafe)
        NotInteger,    // a strict integer read of a text that is not an integer
        NoSuchPosition,// a position beyond the last child
        Io,            // reading or writing failed
        Format,        // any other broken content
    };

    DataError(Kind kind, const QString& message)
        : std::runtime_error(message.toStdString()), m_kind(kind), m_message(message) {}

    Kind kind() const { return m_kind; }
    const QString& message() const { return m_message; }

private:
    Kind m_kind;
    QString m_message;
};

} // namespace limentor
