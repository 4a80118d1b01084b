// A child process for the program-folder tests: fills a user's folder from
// an installed one under the user id the parent gives it, as the program does
// at start-up, and prints each failure on a line of its own (UTF-8).
//
//   program_folder_helper INSTALLED_FOLDER USER_FOLDER

#include "shell/ProgramFolder.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 2) {
        std::fputs("usage: program_folder_helper INSTALLED_FOLDER USER_FOLDER\n", stderr);
        return 2;
    }
    QStringList errors;
    limentor::prepareProgramFolder(args[0], args[1], &errors);
    const QByteArray out = errors.join(u'\n').toUtf8();
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    return 0;
}
