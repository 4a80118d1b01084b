#include "formats/docx/DocxConversion.h"

#include "data/ErrorText.h"
#include "formats/docx/DocxPackage.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

namespace limentor::docx {

namespace {

ConverterLookup& converterLookup()
{
    static ConverterLookup lookup;
    return lookup;
}

} // namespace

QString findOfficeConverter()
{
    if (converterLookup())
        return converterLookup()();
    for (const QString& name : {QStringLiteral("soffice"), QStringLiteral("libreoffice")}) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty())
            return found;
    }
#ifdef Q_OS_WIN
    for (const QString& dir : {qEnvironmentVariable("ProgramFiles"), qEnvironmentVariable("ProgramFiles(x86)")}) {
        const QString candidate = QDir(dir).filePath(QStringLiteral("LibreOffice/program/soffice.exe"));
        if (!dir.isEmpty() && QFileInfo(candidate).isExecutable())
            return candidate;
    }
#endif
    return {};
}

void setConverterLookupForTests(ConverterLookup lookup) { converterLookup() = std::move(lookup); }

bool isConvertibleToDocx(const QString& path)
{
    static const QStringList formats{QStringLiteral("doc"),  QStringLiteral("dot"),  QStringLiteral("docm"),
                                     QStringLiteral("dotm"), QStringLiteral("rtf"),  QStringLiteral("odt"),
                                     QStringLiteral("ott"),  QStringLiteral("fodt"), QStringLiteral("wps")};
    return formats.contains(QFileInfo(path).suffix().toLower());
}

QString convertWithOffice(const QString& soffice, const QString& path, const QString& format, const QString& outDir)
{
    // A profile of its own: a LibreOffice already running for the user would
    // otherwise take the job over and this call would return at once.
    const QString profile = QDir(outDir).filePath(QStringLiteral("profile"));
    const QString converted = QDir(outDir).filePath(QStringLiteral("converted"));
    QDir().mkpath(converted);
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(soffice, {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(),
                            QStringLiteral("--headless"), QStringLiteral("--norestore"),
                            QStringLiteral("--convert-to"), format, QStringLiteral("--outdir"), converted,
                            QFileInfo(path).absoluteFilePath()});
    if (!process.waitForStarted(30000))
        fail(withOriginalText(QStringLiteral("программа не запустилась"), process.errorString()));
    if (!process.waitForFinished(180000)) {
        process.kill();
        process.waitForFinished(5000);
        fail(QStringLiteral("LibreOffice не завершил работу за три минуты"));
    }
    const QString output = QString::fromLocal8Bit(process.readAll()).trimmed();
    const QStringList made = QDir(converted).entryList({QStringLiteral("*.") + format}, QDir::Files);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 || made.isEmpty())
        fail(output.isEmpty()
                     ? QStringLiteral("файл .%1 не создан (код завершения %2)").arg(format).arg(process.exitCode())
                     : output);
    return QDir(converted).filePath(made.first());
}

} // namespace limentor::docx
