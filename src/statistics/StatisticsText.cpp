#include "StatisticsText.h"

#include <QLocale>

#include <cmath>

namespace limentor {

QString countText(int n, const QString& one, const QString& few, const QString& many)
{
    const int tens = std::abs(n) % 100;
    const int units = tens % 10;
    const QString& noun = (tens >= 11 && tens <= 14) ? many : units == 1 ? one : (units >= 2 && units <= 4) ? few : many;
    return QString::number(n) + u' ' + noun;
}

QString teachersText(int n)
{
    return countText(n, QStringLiteral("педагог"), QStringLiteral("педагога"), QStringLiteral("педагогов"));
}

QString interviewsText(int n)
{
    return countText(n, QStringLiteral("собеседование"), QStringLiteral("собеседования"),
                     QStringLiteral("собеседований"));
}

QString periodRange(const Period& p)
{
    const auto date = [](const QDate& d) { return d.toString(QStringLiteral("dd.MM.yyyy")); };
    if (p.from.isValid() && p.to.isValid())
        return date(p.from) + QStringLiteral(" – ") + date(p.to);
    if (p.from.isValid())
        return QStringLiteral("с ") + date(p.from);
    if (p.to.isValid())
        return QStringLiteral("по ") + date(p.to);
    return {};
}

QString periodText(const Period& p)
{
    return p.isSet() ? QStringLiteral("за период ") + periodRange(p) : QString();
}

QString modeText(StatsMode mode)
{
    return mode == StatsMode::Personal ? QStringLiteral("Личная статистика") : QStringLiteral("Общая статистика");
}

QString countedText(const ShownState& state)
{
    QString text = modeText(state.mode) + QStringLiteral(": ");
    if (state.mode == StatsMode::Personal) {
        if (!state.teacherName.trimmed().isEmpty())
            text += state.teacherName.trimmed() + QStringLiteral(", ");
        text += interviewsText(state.interviews);
    } else {
        text += teachersText(state.teachers) + QStringLiteral(", ") + interviewsText(state.interviews);
    }
    if (state.period.isSet())
        text += QStringLiteral(", ") + periodText(state.period);
    return text;
}

QString filtersText(const ShownState& state)
{
    if (state.mode == StatsMode::Personal)
        return {};
    return QStringLiteral("школа: ") + state.school + QStringLiteral("; предмет: ") + state.subject
           + (state.onlyCurrent ? QStringLiteral("; только актуальные собеседования")
                                : QStringLiteral("; все собеседования"));
}

QString blocksShownText(const QStringList& checkedMainBlocks)
{
    if (checkedMainBlocks.isEmpty())
        return QStringLiteral("Показаны все блоки");
    return QStringLiteral("Показаны блоки: ") + checkedMainBlocks.join(QStringLiteral("; "));
}

QString topicsShownText(int limit, int shown, int chosen, int tiedLeft)
{
    if (chosen == 0)
        return QStringLiteral("Ни одна тема не выбрана");
    if (limit < 0 || shown >= chosen)
        return QStringLiteral("Показаны все выбранные темы: %1").arg(chosen);
    QString text = QStringLiteral("Показаны первые %1 тем из %2 выбранных").arg(limit).arg(chosen);
    if (shown > limit)
        text += QStringLiteral(" и ещё %1 с тем же числом выборов, что у %2-й").arg(shown - limit).arg(limit);
    if (tiedLeft > 0)
        text += QStringLiteral("; ещё %1 с тем же числом выборов, что у %2-й, не показаны")
                    .arg(countText(tiedLeft, QStringLiteral("тема"), QStringLiteral("темы"), QStringLiteral("тем")))
                    .arg(limit);
    return text;
}

QStringList titleBlock(const QString& title, const ShownState& state, const QString& shown)
{
    QStringList lines{title};
    if (state.when.isValid())
        lines.append(QStringLiteral("Дата подсчёта: ") + state.when.toString(QStringLiteral("dd.MM.yyyy HH:mm")));
    lines.append(QStringLiteral("Режим: ") + modeText(state.mode));
    if (state.period.isSet())
        lines.append(QStringLiteral("Период: ") + periodRange(state.period));
    if (state.mode == StatsMode::Personal) {
        if (!state.teacherName.trimmed().isEmpty())
            lines.append(QStringLiteral("Педагог: ") + state.teacherName.trimmed());
    } else {
        lines.append(QStringLiteral("Школа: ") + state.school);
        lines.append(QStringLiteral("Предмет: ") + state.subject);
        lines.append(state.onlyCurrent ? QStringLiteral("Собеседования: только актуальные")
                                       : QStringLiteral("Собеседования: все"));
        lines.append(QStringLiteral("Педагогов подсчитано: %1").arg(state.teachers));
    }
    lines.append(QStringLiteral("Собеседований подсчитано: %1").arg(state.interviews));
    if (!state.complete)
        lines.append(QStringLiteral("Подсчёт прерван ошибкой: числа неполные"));
    if (!shown.isEmpty())
        lines.append(shown);
    return lines;
}

} // namespace limentor
