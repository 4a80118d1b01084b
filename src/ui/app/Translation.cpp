#include "Translation.h"

#include <QApplication>
#include <QFont>
#include <QLocale>
#include <QTranslator>

// Q_INIT_RESOURCE must stand outside any namespace.
static void registerTranslationResource() { Q_INIT_RESOURCE(translations); }

namespace limentor {

QString embeddedTranslationPath()
{
    static const bool registered = (registerTranslationResource(), true);
    Q_UNUSED(registered);
    return QStringLiteral(":/i18n/qtbase_ru.qm");
}

void applyRussianRegionalSettings(QApplication& app)
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));

    auto* translator = new QTranslator(&app);
    if (translator->load(embeddedTranslationPath()))
        QApplication::installTranslator(translator);

    // Where Arial is missing, Liberation Sans has the same metrics. A
    // substitute is tried only after the family itself, so it changes nothing
    // where Arial is installed, and needs no look at the installed fonts.
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(16);
    QApplication::setFont(font);
}

} // namespace limentor
