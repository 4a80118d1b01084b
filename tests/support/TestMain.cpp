#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Under continuous integration a skipped test is a test that proved nothing:
// the run fails and names every test that skipped.
class SkipsFailUnderCi : public ::testing::EmptyTestEventListener {
public:
    void OnTestEnd(const ::testing::TestInfo& info) override
    {
        if (info.result()->Skipped())
            m_skipped.push_back(std::string(info.test_suite_name()) + "." + info.name());
    }
    const std::vector<std::string>& skipped() const { return m_skipped; }

private:
    std::vector<std::string> m_skipped;
};

} // namespace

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
    // A test may run a copy of its program on a screen of another size
    // ("1366x768" in LIMENTOR_TEST_SCREEN).
    int width = 1920, height = 1200;
    const QStringList size = qEnvironmentVariable("LIMENTOR_TEST_SCREEN").split(u'x');
    if (size.size() == 2 && size[0].toInt() > 0 && size[1].toInt() > 0) {
        width = size[0].toInt();
        height = size[1].toInt();
    }
    if (screenFile.open(QIODevice::WriteOnly))
        screenFile.write(QStringLiteral(R"({"screens": [{"name": "desktop", "x": 0, "y": 0, "width": %1, "height": %2,
                                         "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                             .arg(width)
                             .arg(height)
                             .toUtf8());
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
    auto* skips = new SkipsFailUnderCi; // owned by the listener list
    ::testing::UnitTest::GetInstance()->listeners().Append(skips);
    const int result = RUN_ALL_TESTS();
    if (!qEnvironmentVariableIsEmpty("CI") && !skips->skipped().empty()) {
        std::fprintf(stderr, "\nCI is set, and these tests were skipped instead of run:\n");
        for (const std::string& name : skips->skipped())
            std::fprintf(stderr, "  %s\n", name.c_str());
        return 1;
    }
    return result;
}
