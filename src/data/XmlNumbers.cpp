/*
 * Parses decimal integers two ways. The strict form accepts only an optional minus sign followed
 * by ASCII digits whose value fits an int; one template serves both a QStringView and UTF-8 bytes.
 * The lenient form skips leading blanks, takes a sign, stops at the first non-digit and clamps to
 * the int range. strictInt turns a strict failure into a DataError that quotes the text and what
 * was being read.
 */
#include "Xml.h"
#include "XmlParts.h"

#include "AtomicFile.h"
#include "DataError.h"
#include "ErrorText.h"

#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QStringDecoder>
#include <QStringEncoder>

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include <climits>
#include <cstring>
#include <type_traits>

namespace limentor::xml {

// ---------------------------------------------------------------- integers

namespace {

int codeOf(QChar c) { return c.unicode(); }
// Bytes go through unsigned char, so UTF-8 bytes above 0x7F give codes 128 to 255 rather than
// negative ones, and they fail the digit test.
int codeOf(char c) { return static_cast<unsigned char>(c); }

// Characters of a QStringView or bytes of UTF-8 text alike: a byte that is
// no ASCII digit is no digit, as its character would not be.
template <typename Text> bool strictIntOf(const Text& text, int& value)
{
    if (text.isEmpty())
        return false;
    qsizetype i = 0;
    bool negative = false;
    if (codeOf(text[0]) == '-') {
        negative = true;
        i = 1;
    }
    // A lone "-" has no digits and is refused here.
    if (i >= text.size())
        return false;
    long long v = 0;
    for (; i < text.size(); ++i) {
        const int c = codeOf(text[i]);
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
        // The bound of INT_MAX + 1 lets "-2147483648" through and stops the long long long before
        // it could overflow. "2147483648" passes this test and is refused after the sign is
        // applied.
        if (v > static_cast<long long>(INT_MAX) + 1)
            return false;
    }
    if (negative)
        v = -v;
    if (v > INT_MAX || v < INT_MIN)
        return false;
    value = static_cast<int>(v);
    return true;
}

} // namespace

bool tryStrictInt(const QString& text, int& value) { return strictIntOf(QStringView(text), value); }

bool tryStrictIntUtf8(QByteArrayView text, int& value) { return strictIntOf(text, value); }

int strictInt(const QString& text, const QString& what)
{
    int value = 0;
    if (!tryStrictInt(text, value))
        throw DataError(DataError::Kind::NotInteger,
                        QStringLiteral("\"%1\" не является целым числом (%2)").arg(text, what));
    return value;
}

int lenientInt(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && (text.at(i) == u' ' || text.at(i) == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    long long v = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c < u'0' || c > u'9')
            break;
        v = v * 10 + (c.unicode() - u'0');
        // Clamps as soon as the magnitude passes INT_MAX, so "-99999999999" gives INT_MIN. A text
        // with no digits, such as "" or "abc", gives 0.
        if (v > INT_MAX)
            return negative ? INT_MIN : INT_MAX;
    }
    return static_cast<int>(negative ? -v : v);
}


} // namespace limentor::xml
