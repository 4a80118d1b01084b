#include <QApplication>
#include <QDir>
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
// folder of its own so that no test touches the real user's store.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QStandardPaths::setTestModeEnabled(true);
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
