// A second copy of the program brings the first to the front and ends with 0.
#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

#include "tests/support/main_window.h"

namespace {

TEST(SingleInstance, SecondCopyRaisesTheFirstAndEndsWithZero) {
    int code = testsupport::RunMainWindow([&](HWND main) {
        QDir runtime(qEnvironmentVariable("XDG_RUNTIME_DIR"));
        QStringList namesBefore = runtime.entryList(QDir::System | QDir::Files);
        int requestsBefore = uitest::ForegroundRequestCount();

        QProcess second;
        second.setProgram(QStringLiteral(ZAPREL_BINARY));
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        second.start();
        ASSERT_TRUE(second.waitForStarted(5000));
        ASSERT_TRUE(second.waitForFinished(10000));
        EXPECT_EQ(QProcess::NormalExit, second.exitStatus());
        EXPECT_EQ(0, second.exitCode());

        EXPECT_EQ(requestsBefore + 1, uitest::ForegroundRequestCount());
        // The second copy published no window of its own.
        EXPECT_EQ(namesBefore, runtime.entryList(QDir::System | QDir::Files));
        EXPECT_EQ(main, uitest::ActiveDialog());
    });
    EXPECT_EQ(0, code);
}

// A copy killed without a chance to withdraw leaves its name behind. The next
// start is not fooled by it, publishes anew, and is found by a later copy.
TEST(SingleInstance, StaleNameOfAKilledCopyIsCleanedUp) {
    testsupport::EnsureApplication();
    QProcess killed;
    killed.setProgram(QStringLiteral(ZAPREL_BINARY));
    killed.start();
    ASSERT_TRUE(killed.waitForStarted(5000));
    ASSERT_TRUE(uitest::WaitUntil([] { return FindWindowW(L"Dialog", L"Zaprel") != nullptr; }));
    killed.kill();
    ASSERT_TRUE(killed.waitForFinished(5000));
    QDir runtime(qEnvironmentVariable("XDG_RUNTIME_DIR"));
    EXPECT_EQ(1, runtime.entryList(QDir::System | QDir::Files).size()) << "the stale name";
    EXPECT_EQ(nullptr, FindWindowW(L"Dialog", L"Zaprel")) << "nobody behind the name now";
    EXPECT_EQ(0, runtime.entryList(QDir::System | QDir::Files).size()) << "cleaned up";

    int code = testsupport::RunMainWindow([&](HWND) {
        int requestsBefore = uitest::ForegroundRequestCount();
        QProcess second;
        second.setProgram(QStringLiteral(ZAPREL_BINARY));
        second.start();
        ASSERT_TRUE(second.waitForFinished(10000));
        EXPECT_EQ(0, second.exitCode());
        EXPECT_EQ(requestsBefore + 1, uitest::ForegroundRequestCount());
    });
    EXPECT_EQ(0, code);
}

} // namespace
