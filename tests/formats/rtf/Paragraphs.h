#pragma once

#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>

namespace limentor::test {

// The text of each paragraph of a document, as stored (line separators and
// non-breaking spaces kept).
inline QStringList paragraphs(const QTextDocument& doc)
{
    QStringList out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        out.append(b.text());
    return out;
}

} // namespace limentor::test
