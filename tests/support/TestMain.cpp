#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Every test runs on Qt's offscreen platform, with the per-user settings in a
// folder of its own so that no test touches the real user's store. The
// offscreen screen is a desktop's size (its own default is 800x600, smaller
// than the window), so that windows and pop-ups stand where they would on a
// real screen rather than pushed back inside a small one.
int main(int argc, char** argv)
{
    QTemporaryDir config;
    const QString screen = QDir(config.path()).filePath(QStringLiteral("screen.json"));
    QFile screenFile(screen);
    if (screenFile.open(QIODevice::WriteOnly))
        screenFile.write(R"({"screens": [{"name": "desktop", "x": 0, "y": 0, "width": 1920, "height": 1200,
                                         "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    screenFile.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screen).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QStandardPaths::setTestModeEnabled(true);
    // The test mode alone would put every test program's settings in one
    // folder under the home directory (~/.qttest), where test programs running
    // side by side read each other's stored window geometry.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config.path());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
