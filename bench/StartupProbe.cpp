// The program's own start-up, up to its first frame (FirstFrame.h): what
// main() does, with the program folder given on the command line taking the
// place of the executable's folder.
//
//   limentor-startup-probe PROGRAM_FOLDER

#include "FirstFrame.h"
#include "shell/ProgramFolder.h"
#include "ui/MainForm.h"
#include "ui/Program.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    limentor::prepareApplication(app);
    limentor::bench::FirstFrame probe;

    QStringList folderErrors;
    const limentor::ProgramFolderChoice folder = limentor::prepareProgramFolder(
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QCoreApplication::applicationDirPath(),
        limentor::userProgramFolder(), &folderErrors);
    limentor::setApplicationIcon(folder.folder);

    limentor::TMainForm form(folder.folder);
    form.state().perUserProgramFolder = folder.perUser;
    form.show();
    return app.exec();
}
