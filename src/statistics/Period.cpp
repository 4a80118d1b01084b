#include "Period.h"

#include <QRegularExpression>

namespace limentor {

QDate parseInterviewDate(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^\\s*(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})\\s*$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return {};
    return QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
}

bool Period::contains(const QString& dateText) const
{
    const QDate date = parseInterviewDate(dateText);
    if (!date.isValid())
        return false;
    return (!from.isValid() || date >= from) && (!to.isValid() || date <= to);
}

} // namespace limentor
