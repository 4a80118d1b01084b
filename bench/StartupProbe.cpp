// The program's own start-up, up to its first frame (FirstFrame.h): what
// main() does, with the program folder given on the command line instead of
// the executable's folder.
//
//   limentor-startup-probe PROGRAM_FOLDER

#include "FirstFrame.h"
#include "ui/MainForm.h"
#include "ui/Program.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    limentor::prepareApplication(app);
    limentor::bench::FirstFrame probe;

    limentor::TMainForm form(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QCoreApplication::applicationDirPath());
    form.show();
    return app.exec();
}
