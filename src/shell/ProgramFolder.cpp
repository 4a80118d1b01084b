#include "ProgramFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <algorithm>

namespace limentor {

namespace {

QString cleanFolder(const QString& folder)
{
    return folder.isEmpty() ? QString() : QDir::toNativeSeparators(QDir::cleanPath(QDir(folder).absolutePath()));
}

// Copies one file so that target either does not exist or is whole: the bytes
// go to a hidden temporary file beside target, which is then renamed to
// target by a rename that refuses to replace an existing file. Returns the
// reason of a failure, empty on success or when target appeared meanwhile.
QString copyWithoutReplacing(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return in.errorString();
    const QFileInfo targetInfo(target);
    QTemporaryFile out(targetInfo.absolutePath() + QStringLiteral("/.") + targetInfo.fileName()
                       + QStringLiteral(".XXXXXX"));
    if (!out.open())
        return out.errorString();
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 16);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            return in.errorString();
        if (out.write(chunk) != chunk.size())
            return out.errorString();
    }
    if (!out.flush())
        return out.errorString();
    out.setPermissions(in.permissions() | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (out.rename(target)) {
        out.setAutoRemove(false);
        return {};
    }
    // Another copy of the program, started at the same moment, was quicker:
    // its file is as good as ours.
    if (QFileInfo(target).exists() || QFileInfo(target).isSymLink())
        return {};
    return out.errorString();
}

} // namespace

bool isWritableFolder(const QString& folder)
{
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable();
}

QString userProgramFolder()
{
    return cleanFolder(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

ProgramFolderChoice chooseProgramFolder(const QString& executableFolder, const QString& userFolder)
{
    ProgramFolderChoice choice;
    choice.executableFolder = cleanFolder(executableFolder);
    choice.folder = choice.executableFolder;
    if (!isWritableFolder(choice.executableFolder) && !userFolder.isEmpty()) {
        choice.folder = cleanFolder(userFolder);
        choice.perUser = true;
    }
    return choice;
}

QStringList sampleFiles(const QString& folder)
{
    const QDir root(folder);
    QStringList files;
    if (QFileInfo(root.filePath(QStringLiteral("config.ini"))).isFile())
        files.append(QStringLiteral("config.ini"));
    QStringList under;
    QDirIterator it(root.filePath(QStringLiteral("Files")), QDir::Files | QDir::Readable | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        under.append(root.relativeFilePath(it.next()));
    std::sort(under.begin(), under.end());
    files.append(under);
    return files;
}

QStringList fillProgramFolder(const QString& source, const QString& target)
{
    QStringList errors;
    const QDir to(target);
    if (!QDir().mkpath(target)) {
        errors.append(QStringLiteral("%1: не удалось создать папку").arg(QDir::toNativeSeparators(target)));
        return errors;
    }
    for (const QString& relative : sampleFiles(source)) {
        const QString destination = to.filePath(relative);
        const QFileInfo existing(destination);
        if (existing.exists() || existing.isSymLink())
            continue; // the user's own copy, perhaps edited: never replaced
        QString reason;
        if (!QDir().mkpath(existing.absolutePath()))
            reason = QStringLiteral("не удалось создать папку %1").arg(QDir::toNativeSeparators(existing.absolutePath()));
        else
            reason = copyWithoutReplacing(QDir(source).filePath(relative), destination);
        if (!reason.isEmpty())
            errors.append(QDir::toNativeSeparators(relative) + QStringLiteral(": ") + reason);
    }
    return errors;
}

ProgramFolderChoice prepareProgramFolder(const QString& executableFolder, const QString& userFolder,
                                         QStringList* errors)
{
    const ProgramFolderChoice choice = chooseProgramFolder(executableFolder, userFolder);
    QStringList failures;
    if (choice.perUser)
        failures = fillProgramFolder(choice.executableFolder, choice.folder);
    else if (!isWritableFolder(choice.folder))
        failures.append(QStringLiteral("папка недоступна для записи, а личная папка пользователя не определена"));
    if (errors)
        *errors = failures;
    return choice;
}

QString programFolderFailureText(const QString& folder, const QStringList& errors)
{
    return QStringLiteral("Не удалось подготовить папку программы %1:\r\n").arg(QDir::toNativeSeparators(folder))
        + errors.join(QStringLiteral("\r\n"));
}

QString commandLineHelp(const ProgramFolderChoice& choice)
{
    QString text = QStringLiteral(
        "Использование: limentor [--help]\n"
        "\n"
        "Лиментор: собеседование с педагогом о профессиональной компетентности,\n"
        "план переподготовки и статистика по педагогам.\n"
        "\n"
        "Параметры:\n"
        "  -h, --help  показать эту справку и выйти\n"
        "\n");
    text += QStringLiteral("Папка программы: %1\n").arg(choice.folder);
    if (choice.perUser) {
        text += QStringLiteral(
                    "  Папка исполняемого файла %1 недоступна для записи, поэтому данные\n"
                    "  хранятся в личной папке пользователя. При запуске в неё копируются\n"
                    "  недостающие файлы из %1 (config.ini и папка Files);\n"
                    "  имеющиеся файлы не заменяются.\n")
                    .arg(choice.executableFolder);
    } else if (isWritableFolder(choice.folder)) {
        text += QStringLiteral("  Папка исполняемого файла доступна для записи, поэтому данные хранятся\n"
                               "  рядом с программой.\n");
    } else {
        text += QStringLiteral("  Папка исполняемого файла недоступна для записи, а личная папка\n"
                               "  пользователя не определена: данные можно только читать.\n");
    }
    text += QStringLiteral("  Здесь лежат файлы педагогов, банк данных (Files/AnalysisData.xml),\n"
                           "  напечатанные планы и файлы экспорта статистики.\n");
    return text;
}

bool asksForHelp(const QStringList& arguments)
{
    for (const QString& argument : arguments) {
        if (argument == QLatin1String("--"))
            break;
        if (argument == QLatin1String("-h") || argument == QLatin1String("--help") || argument == QLatin1String("-?"))
            return true;
    }
    return false;
}

} // namespace limentor
