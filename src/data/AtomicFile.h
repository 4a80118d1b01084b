#pragma once

#include <QByteArray>
#include <QString>

namespace limentor {

// Writes the whole file through a temporary file beside it that is renamed over
// the target, so a failed write leaves the previous file intact byte for byte.
// Returns an empty text on success, otherwise the system's error text.
QString writeFileAtomically(const QString& path, const QByteArray& bytes);

// Copies a file byte for byte over the target, atomically as above.
// Returns an empty text on success, otherwise the system's error text.
QString copyFileAtomically(const QString& from, const QString& to);

// Reads a whole file. Returns false and sets the error text on failure.
bool readWholeFile(const QString& path, QByteArray& bytes, QString* error = nullptr);

// Test hook: when set, every atomic write fails with this error text before
// touching the disk. Used to prove that callers report failed saves.
void setWriteFaultForTests(const QString& error);
// The same, limited to writes whose target is that one file, so that a test
// can make one write of an operation fail while the others succeed.
void setWriteFaultForTests(const QString& error, const QString& onlyPath);

} // namespace limentor
