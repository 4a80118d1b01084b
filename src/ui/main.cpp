#include "MainForm.h"
#include "Program.h"
#include "shell/Messages.h"
#include "shell/ProgramFolder.h"

#include <QApplication>

#include <cstdio>

namespace {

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
    QCoreApplication::setApplicationName(limentor::applicationName());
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
    limentor::prepareApplication(app);

    // Beside the executable when that folder is writable, else the user's own
    // folder, filled with the installed sample files before anything reads them.
    QStringList folderErrors;
    const limentor::ProgramFolderChoice folder = limentor::prepareProgramFolder(
        QCoreApplication::applicationDirPath(), limentor::userProgramFolder(), &folderErrors);
    limentor::setApplicationIcon(folder.folder);

    limentor::TMainForm form(folder.folder);
    form.state().perUserProgramFolder = folder.perUser;
    form.show();
    if (!folderErrors.isEmpty())
        limentor::showMessage(limentor::programFolderFailureText(folder.folder, folderErrors), limentor::MsgKind::Warning);
    return app.exec();
}
