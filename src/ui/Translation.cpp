#include "Translation.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QLocale>
#include <QTranslator>

namespace limentor {

void applyRussianRegionalSettings(QApplication& app)
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));

    auto* translator = new QTranslator(&app);
    if (translator->load(QStringLiteral(":/i18n/qtbase_ru.qm")))
        QApplication::installTranslator(translator);

    // Where Arial is missing, Liberation Sans has the same metrics.
    if (!QFontDatabase::families().contains(QStringLiteral("Arial")))
        QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(16);
    QApplication::setFont(font);
}

} // namespace limentor
