#include "WinRegistryUnit.h"

#include "data/Xml.h"

#include <QSettings>
#include <QVariant>

#include <memory>

namespace limentor {

namespace {

std::unique_ptr<QSettings> openStore()
{
#ifdef Q_OS_WIN
    return std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER\\Software\\Velmora"),
                                       QSettings::NativeFormat);
#else
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QStringLiteral("Velmora"), QStringLiteral("Limentor"));
#endif
}

QString key(const QString& section, const QString& name) { return section + QLatin1Char('/') + name; }

// A stored value counts only when it is text (a number stored by another
// program is a failure, as on the registry).
bool storedText(QSettings& store, const QString& k, QString& text, bool& present)
{
    const QVariant v = store.value(k);
    present = v.isValid();
    if (!present)
        return true;
    if (v.metaType().id() != QMetaType::QString)
        return false;
    text = v.toString();
    return true;
}

} // namespace

bool WriteSetting(int kind, const QString& section, const QString& name, const QString& value)
{
    auto store = openStore();
    switch (kind) {
    case 1: {
        int number = 0;
        if (!xml::tryStrictInt(value.trimmed(), number))
            return false;
        store->setValue(key(section, name), QString::number(number));
        break;
    }
    case 2:
        store->setValue(key(section, name), value);
        break;
    case 3:
        if (value == QLatin1String("true"))
            store->setValue(key(section, name), QStringLiteral("1"));
        else if (value == QLatin1String("false"))
            store->setValue(key(section, name), QStringLiteral("0"));
        break;
    default:
        return true;
    }
    store->sync();
    return store->status() == QSettings::NoError;
}

bool ReadSetting(int kind, const QString& section, const QString& name, QString& value)
{
    auto store = openStore();
    if (store->status() != QSettings::NoError)
        return false;
    if (kind < 1 || kind > 3)
        return true;
    QString text;
    bool present = false;
    if (!storedText(*store, key(section, name), text, present))
        return false;
    int number = 0;
    switch (kind) {
    case 1:
        value = QString::number(present && xml::tryStrictInt(text.trimmed(), number) ? number : 0);
        break;
    case 2:
        value = present ? text : QString();
        break;
    case 3:
        value = (present && xml::tryStrictInt(text.trimmed(), number) && number != 0) ? QStringLiteral("true") : QStringLiteral("false");
        break;
    }
    return true;
}

} // namespace limentor
