// The program's own start-up, up to its first frame (FirstFrame.h): what
// main() does, with the program folder given on the command line taking the
// place of the executable's folder.
//
//   limentor-startup-probe PROGRAM_FOLDER

#include "FirstFrame.h"
#include "shell/ProgramFolder.h"
#include "ui/Application.h"
#include "ui/MainForm.h"

#include <QApplication>
#include <QDir>
#include <QIcon>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    limentor::setUpApplication(app);
    QGuiApplication::setDesktopFileName(QString::fromLatin1(LIMENTOR_APP_ID));
    limentor::bench::FirstFrame probe;

    QStringList folderErrors;
    const limentor::ProgramFolderChoice folder = limentor::prepareProgramFolder(
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QCoreApplication::applicationDirPath(),
        limentor::userProgramFolder(), &folderErrors);
    QApplication::setWindowIcon(QIcon::fromTheme(
        QString::fromLatin1(LIMENTOR_APP_ID), QIcon(QDir(folder.folder).filePath(QStringLiteral("Files/logo.png")))));

    limentor::TMainForm form(folder.folder);
    form.state().perUserProgramFolder = folder.perUser;
    form.show();
    return app.exec();
}
