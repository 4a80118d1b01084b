// The program's own start-up, up to its first frame (FirstFrame.h): what
// main() does, with the folder given on the command line taking the place of
// the executable's folder.
//
//   limentor-startup-probe PROGRAM_FOLDER

#include "FirstFrame.h"
#include "ui/app/Application.h"
#include "ui/app/FontPreload.h"
#include "ui/app/MainForm.h"

#include <QApplication>

int main(int argc, char** argv)
{
    using namespace limentor::bench;
    mark(Moment::Main);
    // Fonts are the longest wait before the first frame; their configuration
    // is read while the application object is made.
    const limentor::FontConfigurationPreload fonts;
    QApplication app(argc, argv);
    limentor::setUpApplication(app);
    mark(Moment::Application);
    FirstFrame probe;

    QStringList folderErrors;
    const std::unique_ptr<limentor::TMainForm> form = limentor::openMainWindow(
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QCoreApplication::applicationDirPath(), folderErrors);
    mark(Moment::Built);
    return app.exec();
}
