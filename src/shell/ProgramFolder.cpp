#include "ProgramFolder.h"

#include "data/AtomicFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

#include <unistd.h>

namespace limentor {

namespace {

QString cleanFolder(const QString& folder)
{
    return folder.isEmpty() ? QString() : QDir::toNativeSeparators(QDir::cleanPath(QDir(folder).absolutePath()));
}

// The user's own folder holds teacher files with names, telephone numbers
// and e-mail addresses: nobody else may read it, whatever the umask.
constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// Where a symbolic link points, in the system's bytes; empty when it cannot be read.
QByteArray linkTarget(const char* link)
{
    for (qsizetype size = 256; size <= (qsizetype(1) << 20); size *= 2) {
        QByteArray target(size, Qt::Uninitialized);
        const ssize_t length = ::readlink(link, target.data(), size_t(size));
        if (length < 0)
            return {};
        if (length < size) {
            target.truncate(length);
            return target;
        }
    }
    return {};
}

// The bytes of the UTF-8 character that starts with lead, in valid UTF-8.
int utf8Length(uchar lead)
{
    return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

QString usage()
{
    return QStringLiteral("Использование: limentor [--help]\n"
                          "\n"
                          "Лиментор: собеседование с педагогом о профессиональной компетентности,\n"
                          "план переподготовки и статистика по педагогам.\n"
                          "\n"
                          "Параметры:\n"
                          "  -h, --help  показать эту справку и выйти\n"
                          "\n");
}

} // namespace

QByteArray runningExecutableFolder()
{
    QByteArray path = linkTarget("/proc/self/exe");
    if (!path.startsWith('/') && QCoreApplication::instance())
        path = QFile::encodeName(QCoreApplication::applicationFilePath());
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return {};
    return slash == 0 ? QByteArray("/") : path.left(slash);
}

QString folderFromSystemName(const QByteArray& name)
{
    if (name.isEmpty())
        return {};
    const QString folder = QFile::decodeName(name);
    return QFile::encodeName(folder) == name ? folder : QString();
}

QString escapedSystemName(const QByteArray& name)
{
    QString text;
    // Name by name: in one that is not UTF-8 every byte beyond ASCII is
    // shown as a byte, since some of them would pass for unrelated letters.
    const QList<QByteArray> parts = name.split('/');
    for (qsizetype part = 0; part < parts.size(); ++part) {
        if (part > 0)
            text += u'/';
        const QByteArray& bytes = parts[part];
        const QString decoded = QString::fromUtf8(bytes);
        const bool utf8 = decoded.toUtf8() == bytes; // overlong forms, surrogates and cut sequences differ
        for (qsizetype at = 0; at < bytes.size();) {
            const uchar lead = uchar(bytes[at]);
            const int length = utf8 ? utf8Length(lead) : lead < 0x80 ? 1 : 0;
            const QString character = length > 0 ? QString::fromUtf8(bytes.mid(at, length)) : QString();
            if (!character.isEmpty() && character.at(0).category() != QChar::Other_Control) {
                text += character;
                at += length;
            } else {
                text += QStringLiteral("\\x") + QString::number(lead, 16).toUpper().rightJustified(2, u'0');
                ++at;
            }
        }
    }
    return text;
}

QString unusableProgramFolderText(const QByteArray& name)
{
    if (name.isEmpty())
        return QStringLiteral("Не удалось определить папку программы: система не сообщила, где лежит исполняемый файл.");
    return QStringLiteral("Имя папки программы нельзя прочитать:\r\n%1\r\n"
                          "В нём есть байты, которые не являются текстом UTF-8 (они показаны как \\xNN). "
                          "Так бывает, когда архив с русскими именами распакован не в той кодировке.\r\n"
                          "Переименуйте папку или распакуйте архив заново в кодировке CP866, например:\r\n"
                          "unzip -O CP866 архив.zip\r\n"
                          "Затем запустите программу снова.")
        .arg(escapedSystemName(name));
}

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
    if (choice.executableFolder.isEmpty())
        return choice; // unknown: the current folder would fill the user's folder with whatever lies there
    if (!isWritableFolder(choice.executableFolder) && !userFolder.isEmpty()) {
        choice.folder = cleanFolder(userFolder);
        choice.perUser = true;
    }
    return choice;
}

QStringList sampleFiles(const QString& folder)
{
    QStringList files;
    if (folder.isEmpty())
        return files; // not the current folder
    const QDir root(folder);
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
    if (source.isEmpty()) {
        errors.append(QStringLiteral("папка исполняемого файла не определена"));
        return errors;
    }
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
    if (choice.executableFolder.isEmpty())
        failures.append(QStringLiteral("папка исполняемого файла не определена"));
    else if (choice.perUser)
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

QString commandLineHelp(const QByteArray& unusableFolderName)
{
    QString text = usage() + QStringLiteral("Папка программы: не определена\n");
    if (unusableFolderName.isEmpty())
        return text + QStringLiteral("  Система не сообщила, где лежит исполняемый файл; программа не запустится.\n");
    return text
        + QStringLiteral("  Имя папки исполняемого файла нельзя прочитать:\n"
                         "  %1\n"
                         "  В нём есть байты, которые не являются текстом UTF-8 (они показаны как \\xNN).\n"
                         "  Программа не запустится и ничего не запишет, пока папку не переименуют\n"
                         "  или архив не распакуют заново в кодировке CP866, например:\n"
                         "  unzip -O CP866 архив.zip\n")
              .arg(escapedSystemName(unusableFolderName));
}

QString commandLineHelp(const ProgramFolderChoice& choice)
{
    if (choice.executableFolder.isEmpty())
        return commandLineHelp(QByteArray());
    QString text = usage();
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
