// SPDX-License-Identifier: MIT
// A second copy of the program brings the first to the front and ends with 0.
#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <cstdlib>
#include <filesystem>
#include <grp.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/main_window.h"

namespace {

// The names published windows take in a runtime directory.
QStringList WindowNames(const QDir& runtime) {
    return runtime.entryList({QStringLiteral("zaprel-win-*")}, QDir::System | QDir::Files);
}

// The name a user's main window ("Zaprel", of class "Dialog") is published
// under in the runtime directory: class and title hashed, after the user id.
QString MainWindowName(uid_t uid) {
    QByteArray hash =
        QCryptographicHash::hash("dialog\x1fZaprel", QCryptographicHash::Sha256).toHex().left(20);
    return QStringLiteral("zaprel-win-%1-").arg(uid) + QString::fromLatin1(hash);
}

TEST(SingleInstance, SecondCopyRaisesTheFirstAndEndsWithZero) {
    int code = testsupport::RunMainWindow([&](HWND main) {
        QDir runtime(qEnvironmentVariable("XDG_RUNTIME_DIR"));
        QStringList namesBefore = WindowNames(runtime);
        int requestsBefore = instancetest::RaiseRequestCount();

        QProcess second;
        second.setProgram(QStringLiteral(ZAPREL_BINARY));
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        second.start();
        ASSERT_TRUE(second.waitForStarted(5000));
        ASSERT_TRUE(second.waitForFinished(10000));
        EXPECT_EQ(QProcess::NormalExit, second.exitStatus());
        EXPECT_EQ(0, second.exitCode());

        EXPECT_EQ(requestsBefore + 1, instancetest::RaiseRequestCount());
        // The second copy published no window of its own.
        EXPECT_EQ(namesBefore, WindowNames(runtime));
        EXPECT_EQ(main, uitest::ActiveDialog());
    });
    EXPECT_EQ(0, code);
}

// The second copy hands the activation token it was started with to the
// first, which activates its window with it (a Wayland compositor's leave to
// take the focus); a token that could not travel intact is not handed on.
// An X11 startup ID goes too, and off X11 changes nothing.
TEST(SingleInstance, SecondCopyHandsItsActivationTokenToTheFirst) {
    struct Case {
        const char* what;
        const char* token; // null: none in the environment
        const char* handed;
        const char* startupId = nullptr;
    } cases[] = {
        {"a token and a startup ID", "token-9", "token-9", "launch_TIME3"},
        {"a token", "zaprel_TIME1234-5.6:7/8+9=", "zaprel_TIME1234-5.6:7/8+9="},
        {"none", nullptr, ""},
        {"empty", "", ""},
        {"with a space", "two words", ""},
        {"with a line feed", "one\nraise", ""},
        {"far too long", nullptr, ""},
    };
    const std::string tooLong(4096, 'x');
    int code = testsupport::RunMainWindow([&](HWND) {
        for (const Case& c : cases) {
            int requestsBefore = instancetest::RaiseRequestCount();
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.remove(QStringLiteral("XDG_ACTIVATION_TOKEN"));
            if (c.token)
                environment.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"),
                                   QString::fromUtf8(c.token));
            environment.remove(QStringLiteral("DESKTOP_STARTUP_ID"));
            if (c.startupId)
                environment.insert(QStringLiteral("DESKTOP_STARTUP_ID"),
                                   QString::fromUtf8(c.startupId));
            if (std::string(c.what) == "far too long")
                environment.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"),
                                   QString::fromStdString(tooLong));
            QProcess second;
            second.setProcessEnvironment(environment);
            second.setProgram(QStringLiteral(ZAPREL_BINARY));
            second.setProcessChannelMode(QProcess::ForwardedChannels);
            second.start();
            ASSERT_TRUE(second.waitForFinished(10000)) << c.what;
            EXPECT_EQ(0, second.exitCode()) << c.what;
            EXPECT_EQ(requestsBefore + 1, instancetest::RaiseRequestCount()) << c.what;
            EXPECT_EQ(std::string(c.handed), instancetest::LastActivationToken()) << c.what;
            EXPECT_EQ(c.startupId ? c.startupId : "", instancetest::LastStartupId()) << c.what;
        }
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
    EXPECT_EQ(1, WindowNames(runtime).size()) << "the stale name";
    EXPECT_EQ(nullptr, FindWindowW(L"Dialog", L"Zaprel")) << "nobody behind the name now";
    EXPECT_EQ(1, WindowNames(runtime).size()) << "left for the next copy to replace";

    int code = testsupport::RunMainWindow([&](HWND) {
        int requestsBefore = instancetest::RaiseRequestCount();
        QProcess second;
        second.setProgram(QStringLiteral(ZAPREL_BINARY));
        second.start();
        ASSERT_TRUE(second.waitForFinished(10000));
        EXPECT_EQ(0, second.exitCode());
        EXPECT_EQ(requestsBefore + 1, instancetest::RaiseRequestCount());
    });
    EXPECT_EQ(0, code);
}

// Two copies started at the same moment: one runs, the other raises it and
// ends with 0, whichever of them wins.
TEST(SingleInstance, TwoStartedTogetherLeaveOneRunning) {
    testsupport::EnsureApplication();
    QDir runtime(qEnvironmentVariable("XDG_RUNTIME_DIR"));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        QProcess copies[2];
        for (QProcess& copy : copies) {
            copy.setProgram(QStringLiteral(ZAPREL_BINARY));
            copy.setStandardOutputFile(QProcess::nullDevice());
        }
        for (QProcess& copy : copies)
            copy.start();
        for (QProcess& copy : copies)
            ASSERT_TRUE(copy.waitForStarted(5000));
        // The loser ends by itself, once it has found the winner's window.
        int loser = -1;
        ASSERT_TRUE(uitest::WaitUntil(
            [&] {
                for (int i = 0; i < 2; ++i)
                    if (copies[i].state() == QProcess::NotRunning || copies[i].waitForFinished(0))
                        loser = i;
                return loser >= 0;
            },
            15000));
        QProcess& lost = copies[loser];
        QProcess& won = copies[1 - loser];
        EXPECT_EQ(QProcess::NormalExit, lost.exitStatus());
        EXPECT_EQ(0, lost.exitCode()) << lost.readAllStandardError().toStdString();
        EXPECT_EQ(QProcess::Running, won.state());
        EXPECT_NE(nullptr, FindWindowW(L"Dialog", L"Zaprel"));
        EXPECT_EQ(1, WindowNames(runtime).size());
        won.terminate();
        ASSERT_TRUE(won.waitForFinished(10000));
    }
}

// Without XDG_RUNTIME_DIR the names live in a directory of the user's own,
// made closed to others, not in the shared temporary directory.
TEST(SingleInstance, WithoutRuntimeDirectoryAPrivateOneIsUsed) {
    testsupport::EnsureApplication();
    QString cache = QString::fromStdString(testsupport::TempDirectory()) + QStringLiteral("/cache");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
    // Without a runtime directory the window system keeps one of its own
    // under the temporary directory: the test's, so that none is left in /tmp.
    environment.insert(QStringLiteral("TMPDIR"),
                       QString::fromStdString(testsupport::TempDirectory()));
    QProcess copies[2];
    for (QProcess& copy : copies) {
        copy.setProcessEnvironment(environment);
        copy.setProgram(QStringLiteral(ZAPREL_BINARY));
        copy.setStandardOutputFile(QProcess::nullDevice());
    }
    copies[0].start();
    ASSERT_TRUE(copies[0].waitForStarted(5000));
    QDir own(cache + QStringLiteral("/zaprel-runtime"));
    ASSERT_TRUE(uitest::WaitUntil([&] { return own.exists(MainWindowName(getuid())); }, 10000));
    struct stat info;
    ASSERT_EQ(0, stat(own.path().toUtf8().constData(), &info));
    EXPECT_EQ(0700u, info.st_mode & 0777);
    EXPECT_EQ(getuid(), info.st_uid);
    // A second copy there finds the first.
    copies[1].start();
    ASSERT_TRUE(copies[1].waitForFinished(10000));
    EXPECT_EQ(0, copies[1].exitCode());
    EXPECT_EQ(QProcess::Running, copies[0].state());
    copies[0].terminate();
    ASSERT_TRUE(copies[0].waitForFinished(10000));
}

// A copy that another user runs is not a running copy of ours, even where
// both publish in one directory (the shared temporary directory, when
// XDG_RUNTIME_DIR is not set): it is neither raised nor handed a file.
TEST(SingleInstance, CopyOfAnotherUserIsNotFound) {
    if (geteuid() != 0)
        GTEST_SKIP() << "running a copy as another user needs root";
    if (!testsupport::HasOwnNetworkNamespace())
        GTEST_SKIP() << "the other copy would listen on the host's port";
    testsupport::EnsureApplication();
    constexpr uid_t other = 65534;
    std::string shared = "/tmp/zaprel-shared-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(shared.data()));
    struct RemovedAtTheEnd {
        std::string path;
        ~RemovedAtTheEnd() { QDir(QString::fromStdString(path)).removeRecursively(); }
    } removed{shared};
    std::string config = shared + "/config";
    ASSERT_EQ(0, mkdir(config.c_str(), 0700));
    ASSERT_EQ(0, chown(config.c_str(), other, other));
    ASSERT_EQ(0, chown(shared.c_str(), other, other));
    // The build tree may be out of the other user's reach (a clone in /root,
    // mode 700): that user runs a copy of the program, its window's module
    // beside it, from the shared folder.
    const std::string bin = shared + "/bin", program = bin + "/zaprel";
    ASSERT_EQ(0, mkdir(bin.c_str(), 0755));
    std::error_code copyError;
    ASSERT_TRUE(std::filesystem::copy_file(ZAPREL_BINARY, program, copyError))
        << copyError.message();
    ASSERT_TRUE(
        std::filesystem::copy_file(ZAPREL_WINDOW_MODULE_FILE, bin + "/zaprel-window.so", copyError))
        << copyError.message();
    ASSERT_EQ(0, chmod(program.c_str(), 0755));
    ASSERT_EQ(0, chmod((bin + "/zaprel-window.so").c_str(), 0644));
    std::string ownRuntime = qEnvironmentVariable("XDG_RUNTIME_DIR").toStdString();
    setenv("XDG_RUNTIME_DIR", shared.c_str(), 1);

    QProcess foreign;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(shared));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(config));
    environment.insert(QStringLiteral("HOME"), QString::fromStdString(config));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    foreign.setProcessEnvironment(environment);
    foreign.setProgram(QString::fromStdString(program));
    foreign.setWorkingDirectory(QString::fromStdString(shared));
    foreign.setStandardOutputFile(QProcess::nullDevice());
    foreign.setChildProcessModifier([] {
        if (setgroups(0, nullptr) != 0 || setgid(other) != 0 || setuid(other) != 0)
            _exit(99);
    });
    foreign.start();
    ASSERT_TRUE(foreign.waitForStarted(5000));
    // The other copy's dialog has its template caption for a moment, and
    // a name for that; its main window is up once it is published under
    // its own title.
    QDir runtime(QString::fromStdString(shared));
    const QString theirs = MainWindowName(other);
    ASSERT_TRUE(uitest::WaitUntil([&] { return runtime.exists(theirs); }, 30000))
        << "the other user's copy published its main window";

    // The names carry the user id; the other user puts theirs under ours.
    const QString planted = MainWindowName(getuid());
    ASSERT_NE(theirs, planted);
    ASSERT_TRUE(runtime.rename(theirs, planted));

    EXPECT_EQ(nullptr, FindWindowW(L"Dialog", L"Zaprel"));
    EXPECT_TRUE(runtime.exists(planted)) << "not ours to clean up";

    foreign.kill();
    foreign.waitForFinished(5000);
    setenv("XDG_RUNTIME_DIR", ownRuntime.c_str(), 1);
}

} // namespace
