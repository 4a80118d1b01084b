#include "ProgramFolder.h"

#include "data/AtomicFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace limentor {

namespace {

QString cleanFolder(const QString& folder)
{
    return folder.isEmpty() ? QString() : QDir::toNativeSeparators(QDir::cleanPath(QDir(folder).absolutePath()));
}

// The user's own folder holds teacher files with names, telephone numbers
// and e-mail addresses: nobody else may read it, whatever the umask.
constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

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
    // Unreadable files too: their copy fails and is reported, rather than
    // the user's folder lacking them without a word.
    QDirIterator it(root.filePath(QStringLiteral("Files")), QDir::Files | QDir::NoDotAndDotDot,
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
    if (const QString error = makeFolders(target); !error.isEmpty()) {
        errors.append(QDir::toNativeSeparators(target) + QStringLiteral(": ") + error);
        return errors;
    }
    // Also a folder made by an earlier version, with the umask's bits.
    if (!QFile::setPermissions(target, kOwnerOnly))
        errors.append(QStringLiteral("%1: не удалось закрыть папку от других пользователей")
                          .arg(QDir::toNativeSeparators(target)));
    // Each copy is whole or absent, synced to the disk, and the user's alone;
    // a file that is there already, or that another copy of the program makes
    // at the same moment, is kept.
    WriteOptions options;
    options.keepExisting = true;
    options.newFileMode = 0600;
    for (const QString& relative : sampleFiles(source)) {
        const QString destination = to.filePath(relative);
        const QFileInfo existing(destination);
        if (existing.exists() || existing.isSymLink())
            continue; // the user's own copy, perhaps edited: never replaced
        QString reason = makeFolders(existing.absolutePath());
        if (reason.isEmpty())
            reason = copyFileAtomically(QDir(source).filePath(relative), destination, options);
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
