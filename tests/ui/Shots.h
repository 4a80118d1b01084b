#pragma once

// What the layout picture tools share: the folders from the command line,
// messages printed and answered Yes instead of shown, and a picture of the
// window named after what it shows and the window's size.

#include "shell/Messages.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QWidget>

#include <cstdio>
#include <optional>

namespace limentor::test {

struct ShotFolders {
    QString program; // the program folder the window works on
    QString out;     // where the pictures go
};

inline std::optional<ShotFolders> shotFolders(int argc, char** argv, const char* tool)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s PROGRAM_FOLDER OUT_DIR\n", tool);
        return std::nullopt;
    }
    ShotFolders folders{QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2])};
    QDir().mkpath(folders.out);
    setMessageHandler([](const Message& m) {
        std::fprintf(stderr, "message: %s\n", qPrintable(m.text));
        return Answer::Yes;
    });
    return folders;
}

inline void shot(QWidget& window, const QString& dir, const QString& name)
{
    QApplication::processEvents();
    QTest::qWait(80);
    const QString path =
        QDir(dir).filePath(QStringLiteral("%1_%2x%3.png").arg(name).arg(window.width()).arg(window.height()));
    window.grab().save(path);
    std::printf("%s\n", qPrintable(path));
}

} // namespace limentor::test
