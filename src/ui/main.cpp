#include "Application.h"
#include "MainForm.h"
#include "shell/Messages.h"
#include "shell/ProgramFolder.h"

#include <QApplication>
#include <QDir>
#include <QIcon>

#include <cstdio>

namespace {

const QString ApplicationName = QStringLiteral("Limentor");

QStringList argumentsOf(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

// The help is for a terminal: it needs no display, so no QApplication.
int printHelp(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(ApplicationName);
    const limentor::ProgramFolderChoice choice =
        limentor::chooseProgramFolder(QCoreApplication::applicationDirPath(), limentor::userProgramFolder());
    const QByteArray text = limentor::commandLineHelp(choice).toUtf8();
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (limentor::asksForHelp(argumentsOf(argc, argv)))
        return printHelp(argc, argv);

    QApplication app(argc, argv);
    limentor::setUpApplication(app);
    // Lets the desktop match the window with the installed menu entry.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(LIMENTOR_APP_ID));

    // Beside the executable when that folder is writable, else the user's own
    // folder, filled with the installed sample files before anything reads them.
    QStringList folderErrors;
    const limentor::ProgramFolderChoice folder = limentor::prepareProgramFolder(
        QCoreApplication::applicationDirPath(), limentor::userProgramFolder(), &folderErrors);
    QApplication::setWindowIcon(QIcon::fromTheme(
        QString::fromLatin1(LIMENTOR_APP_ID), QIcon(QDir(folder.folder).filePath(QStringLiteral("Files/logo.png")))));

    limentor::TMainForm form(folder.folder);
    form.state().perUserProgramFolder = folder.perUser;
    form.show();
    if (!folderErrors.isEmpty())
        limentor::showMessage(limentor::programFolderFailureText(folder.folder, folderErrors), limentor::MsgKind::Warning);
    return app.exec();
}
