#include "Application.h"
#include "FontPreload.h"
#include "MainForm.h"
#include "shell/ProgramFolder.h"

#include <QApplication>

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
    // The executable's folder as the system names it: the toolkit's own name
    // for it loses bytes that are not UTF-8.
    const QByteArray folderName = limentor::runningExecutableFolder();
    const QString folder = limentor::folderFromSystemName(folderName);
    const QByteArray text =
        (folder.isEmpty() ? limentor::commandLineHelp(folderName)
                          : limentor::commandLineHelp(limentor::chooseProgramFolder(folder, limentor::userProgramFolder())))
            .toUtf8();
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (limentor::asksForHelp(argumentsOf(argc, argv)))
        return printHelp(argc, argv);

    // Fonts are the longest wait before the first frame; their configuration
    // is read while the application object is made.
    const limentor::FontConfigurationPreload fonts;
    QApplication app(argc, argv);
    limentor::setUpApplication(app);

    const std::unique_ptr<limentor::TMainForm> form = limentor::startProgram(limentor::runningExecutableFolder());
    if (!form)
        return 2; // the program folder cannot be used; the user has been told why
    return app.exec();
}
