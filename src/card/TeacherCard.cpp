#include "TeacherCard.h"

#include <QDate>
#include <QDir>
#include <QRegularExpression>

namespace limentor {

QString NextState::caption() const { return isStart() ? StartCaption : ContinueCaption; }

bool nextEnabled(const TeacherCard& card)
{
    for (const QString* required : {&card.firstname, &card.lastname, &card.fathername, &card.discipline,
                                    &card.dtNow, &card.numberSchool, &card.areaname})
        if (required->isEmpty())
            return false;
    return card.personalData;
}

QString trimmedText(const QString& text) { return text.trimmed(); }

QString storableText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
            continue;
        }
        const char16_t u = c.unicode();
        const bool allowed = (u >= 0x20 || u == '\t' || u == '\n' || u == '\r') && !c.isSurrogate() && u != 0xFFFE
                          && u != 0xFFFF;
        if (allowed)
            out += c;
    }
    return out;
}

QString initialOf(const QString& name)
{
    if (name.isEmpty())
        return {};
    const int length = name.size() > 1 && name.at(0).isHighSurrogate() && name.at(1).isLowSurrogate() ? 2 : 1;
    return name.left(length).trimmed();
}

namespace {

bool forbiddenInName(QChar c)
{
    switch (c.unicode()) {
    case '\\': case '/': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
        return true;
    default:
        return c.category() == QChar::Other_Control;
    }
}

bool dotOrBlank(QChar c) { return c == QLatin1Char('.') || c.isSpace(); }

} // namespace

QString safeFileNamePart(const QString& part)
{
    QString safe = part;
    for (QChar& c : safe)
        if (forbiddenInName(c))
            c = QLatin1Char('_');
    for (qsizetype i = 0; i < safe.size() && dotOrBlank(safe.at(i)); ++i)
        safe[i] = QLatin1Char('_');
    for (qsizetype i = safe.size() - 1; i >= 0 && dotOrBlank(safe.at(i)); --i)
        safe[i] = QLatin1Char('_');
    // Half of a surrogate pair cannot be written as a file name.
    for (qsizetype i = 0; i < safe.size(); ++i) {
        const QChar c = safe.at(i);
        if (c.isHighSurrogate() && i + 1 < safe.size() && safe.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            safe[i] = QLatin1Char('_');
    }
    return safe;
}

QString teacherFileName(const TeacherCard& card)
{
    return safeFileNamePart(trimmedText(card.lastname)) + QLatin1Char('_')
         + safeFileNamePart(initialOf(card.firstname)) + QLatin1Char('_')
         + safeFileNamePart(initialOf(card.fathername)) + QStringLiteral(".xml");
}

QString teacherFilePath(const QString& programFolder, const TeacherCard& card)
{
    return QDir::toNativeSeparators(QDir(programFolder).filePath(teacherFileName(card)));
}

QString displayDate(const QString& text)
{
    static const QRegularExpression shape(QStringLiteral("^[0-9]{1,2}\\.[0-9]{1,2}\\.[0-9]{4}$"));
    const QString t = text.trimmed();
    if (!shape.match(t).hasMatch())
        return {};
    QDate date = QDate::fromString(t, QStringLiteral("dd.MM.yyyy"));
    if (!date.isValid())
        date = QDate::fromString(t, QStringLiteral("d.M.yyyy"));
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

} // namespace limentor
