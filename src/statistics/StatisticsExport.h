#pragma once

#include "formats/XlsWriter.h"

#include <QDateTime>
#include <QList>
#include <QString>

class QAbstractItemModel;

namespace limentor {

// The name of an export without its extension: "print_", the day, month and
// four-digit year, then hours (00-23), minutes and seconds, with no separator.
QString exportBaseName(const QDateTime& when);

// The export's question after a successful write and its error text. With a
// per-user program folder the question names that folder by its path, since
// "the folder of the program" would send the user to the installed one. The
// reason of a failure, when known, follows on a line of its own.
QString exportDoneQuestion(const QString& fileName, const QString& perUserFolder = QString());
QString exportFailedText(const QString& fileName, const QString& reason = QString());

// A worksheet from what a table view shows: the given columns (the visible
// ones, in display order) with their header captions, and every row of the
// model in its order. Numbers stay numbers.
xls::Sheet sheetFromModel(const QAbstractItemModel& model, const QList<int>& columns, const QString& sheetName);

} // namespace limentor
