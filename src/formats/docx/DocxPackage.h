#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>

// The package of a Word document (.docx, .dotx): a zip archive of parts.
// Packages come from files that anyone with access to the program folder may
// have made, so every part that is read is limited in size, part names that
// would climb out of the package are refused, and parts that are not changed
// are copied into the new archive as they are stored, never decompressed.
namespace limentor::docx {

// A failure of the .docx code, with the text for the user (in Russian). The
// package and the document give the detail; the caller says what was done.
struct Error {
    QString message;
};

[[noreturn]] inline void fail(const QString& message) { throw Error{message}; }

// The whole package file, the main document part once decompressed (a zip
// bomb stops here) and any other part that is read.
inline constexpr qint64 kMaxPackageBytes = qint64(256) * 1024 * 1024;
inline constexpr qint64 kMaxMainPartBytes = qint64(64) * 1024 * 1024;
inline constexpr qint64 kMaxSmallPartBytes = qint64(4) * 1024 * 1024;
// The most cells of a table row: each row a template's plan adds is a copy
// of its last row.
inline constexpr int kMaxRowCells = 1000;

inline constexpr char kDocumentContentType[] =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";
inline constexpr char kTemplateContentType[] =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml";

class Package {
public:
    // Opens a Word document or template held in memory. Returns nothing when
    // the bytes are another format (no zip archive, no content types, a main
    // part of another kind such as a macro-enabled document); throws Error
    // when they are a damaged Word package or one with unsafe part names.
    static std::optional<Package> open(QByteArray bytes);
    // A new, empty Word document (A4 portrait) whose styles hold body text
    // ("Normal"), headings "Heading1" to "Heading3", "Title" and "TableText".
    static Package blank();

    Package(Package&&) noexcept;
    Package& operator=(Package&&) noexcept;
    ~Package();

    // The main document part named by the package relationships, without a
    // leading "/" ("word/document.xml" as a rule).
    QString mainPart() const;
    bool isTemplate() const;

    // Part names are compared without regard to letter case, as the package
    // rules say.
    bool hasPart(const QString& name) const;
    // A part's bytes as they now stand; throws Error when it is missing or
    // larger than the limit once decompressed.
    QByteArray part(const QString& name, qint64 limit = kMaxSmallPartBytes) const;
    // Replaces a part, or adds it after the existing ones. With a content type
    // the part is declared of that type unless the package already says so.
    // Throws Error when a new part's name is not a plain relative path.
    void setPart(const QString& name, const QByteArray& bytes, const QString& contentType = {});
    // The content type the package declares for a part, empty when none.
    QString contentType(const QString& name) const;
    // Declares the main part a document: a filled template is a document.
    void declareMainPartDocument();

    // Adds a relationship from the part `source` to `target` (relative to the
    // source's folder) and returns its new id.
    QString addRelationship(const QString& source, const QString& type, const QString& target);
    // A part name in the folder that no part has yet: stem + number + suffix.
    QString freePartName(const QString& folder, const QString& stem, const QString& suffix) const;

    // The new archive: changed and added parts compressed from memory, every
    // other part copied as stored.
    QByteArray save() const;

private:
    struct Data;
    explicit Package(std::unique_ptr<Data> d);
    std::unique_ptr<Data> d;
};

} // namespace limentor::docx
