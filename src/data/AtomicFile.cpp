#include "AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace limentor {

namespace {
QString& injectedFault()
{
    static QString fault;
    return fault;
}

QString& injectedFaultPath()
{
    static QString path;
    return path;
}

bool faultApplies(const QString& path)
{
    if (injectedFault().isEmpty())
        return false;
    return injectedFaultPath().isEmpty() || QFileInfo(path).absoluteFilePath() == injectedFaultPath();
}
} // namespace

void setWriteFaultForTests(const QString& error) { setWriteFaultForTests(error, QString()); }

void setWriteFaultForTests(const QString& error, const QString& onlyPath)
{
    injectedFault() = error;
    injectedFaultPath() = onlyPath.isEmpty() ? QString() : QFileInfo(onlyPath).absoluteFilePath();
}

QString writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    if (faultApplies(path))
        return injectedFault();
    QSaveFile file(path);
    // Overwriting a read-only directory entry must still go through the rename.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

bool readWholeFile(const QString& path, QByteArray& bytes, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

QString copyFileAtomically(const QString& from, const QString& to)
{
    QByteArray bytes;
    QString error;
    if (!readWholeFile(from, bytes, &error))
        return error;
    return writeFileAtomically(to, bytes);
}

} // namespace limentor
