#include "ChartsLoader.h"

#include "Charts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace limentor {

namespace {

struct Loaded {
    QString path;         // set by setChartsModulePath; empty: beside the executable
    bool tried = false;
    ChartsModule* module = nullptr;
    QString problem;      // why it was not loaded
};

Loaded& loaded()
{
    static Loaded state;
    return state;
}

// Whether the module can be changed only by whoever can change the
// executable: the owner of either (or root), and no write permission that
// the executable does not give as well. Otherwise another user of a shared
// folder could have the program run code of theirs.
bool trusted(const QString& module)
{
#ifdef Q_OS_UNIX
    struct stat file {};
    struct stat program {};
    if (stat(QFile::encodeName(module).constData(), &file) != 0
        || stat(QFile::encodeName(QCoreApplication::applicationFilePath()).constData(), &program) != 0)
        return false;
    if (file.st_uid != program.st_uid && file.st_uid != 0)
        return false;
    const mode_t othersWrite = S_IWGRP | S_IWOTH;
    return (file.st_mode & othersWrite & ~program.st_mode) == 0;
#else
    Q_UNUSED(module);
    return true;
#endif
}

} // namespace

QString chartsModulePath()
{
    const Loaded& s = loaded();
    if (!s.path.isEmpty())
        return s.path;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(LIMENTOR_CHARTS_MODULE_FILE));
}

void setChartsModulePath(const QString& path)
{
    Loaded& s = loaded();
    s = Loaded();
    s.path = path;
}

void useCharts(ChartsModule* module)
{
    Loaded& s = loaded();
    s.tried = true;
    s.module = module;
    s.problem.clear();
}

ChartsModule* charts()
{
    Loaded& s = loaded();
    if (s.tried)
        return s.module;
    s.tried = true;
    const QString path = chartsModulePath();
    QString why;
    if (!QFileInfo(path).isFile()) {
        why = QStringLiteral("файла нет");
    } else if (!trusted(path)) {
        why = QStringLiteral("файл может изменить не только тот, кто установил программу, поэтому он не загружается");
    } else {
        QPluginLoader loader(path);
        QObject* instance = loader.instance();
        s.module = qobject_cast<ChartsModule*>(instance);
        if (!instance)
            why = QStringLiteral("файл повреждён или не подходит к этой сборке программы");
        else if (!s.module)
            why = QStringLiteral("это модуль другой версии программы");
    }
    if (!s.module)
        s.problem = QStringLiteral("Не удалось загрузить модуль диаграмм %1: %2.").arg(QDir::toNativeSeparators(path), why);
    return s.module;
}

QString chartsUnavailableText()
{
    return loaded().problem
           + QStringLiteral("\nДиаграмма блоков и график «Динамики» не показываются; таблицы, их экспорт, "
                            "диаграмма тем и отчёты работают.");
}

} // namespace limentor
