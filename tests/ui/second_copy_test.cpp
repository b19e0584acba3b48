// SPDX-License-Identifier: MIT
// A second copy of the program brings the first to the front and ends with 0.
#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>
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

// The address of this process's main window at the rendezvous.
sockaddr_un MainWindowAddress() {
    std::string path = qEnvironmentVariable("XDG_RUNTIME_DIR").toStdString() + "/" +
                       MainWindowName(getuid()).toStdString();
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), std::min(path.size(), sizeof address.sun_path - 1));
    return address;
}

// A connection to the main window's socket, as any process of the user can
// make one, whose reads and writes give up after 10 s; -1 on failure. Only
// system calls: a forked child may call it.
int ConnectToMainWindow(const sockaddr_un& address) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    timeval limit = {10, 0};
    if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) != 0 ||
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) != 0 ||
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    return fd;
}

// What the other end sends until it closes or a line ends: "" when it
// closes the connection without an answer.
std::string Answer(int fd) {
    std::string answer;
    char c;
    while (answer.find('\n') == std::string::npos && read(fd, &c, 1) == 1)
        answer += c;
    return answer;
}

// Sends a request and returns the answer.
std::string Request(const std::string& line) {
    int fd = ConnectToMainWindow(MainWindowAddress());
    if (fd < 0)
        return "(no connection)";
    std::string answer;
    if (send(fd, line.data(), line.size(), MSG_NOSIGNAL) == (ssize_t)line.size())
        answer = Answer(fd);
    close(fd);
    return answer;
}

size_t OpenDescriptors() {
    std::error_code error;
    size_t count = 0;
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd", error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error))
        ++count;
    return count;
}

TEST(SingleInstance, SecondCopyRaisesTheFirstAndEndsWithZero) {
    int code = testsupport::RunMainWindow([&](HWND main) {
        QDir runtime(qEnvironmentVariable("XDG_RUNTIME_DIR"));
        QStringList namesBefore = WindowNames(runtime);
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
        EXPECT_EQ(namesBefore, WindowNames(runtime));
        EXPECT_EQ(main, uitest::ActiveDialog());
    });
    EXPECT_EQ(0, code);
}

// The second copy hands the activation token it was started with to the
// first, which activates its window with it (a Wayland compositor's leave to
// take the focus); a token that could not travel intact is not handed on.
TEST(SingleInstance, SecondCopyHandsItsActivationTokenToTheFirst) {
    struct Case {
        const char* what;
        const char* token; // null: none in the environment
        std::string handed;
    } cases[] = {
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
            int requestsBefore = uitest::ForegroundRequestCount();
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.remove(QStringLiteral("XDG_ACTIVATION_TOKEN"));
            if (c.token)
                environment.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"),
                                   QString::fromUtf8(c.token));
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
            EXPECT_EQ(requestsBefore + 1, uitest::ForegroundRequestCount()) << c.what;
            EXPECT_EQ(c.handed, uitest::LastActivationToken()) << c.what;
        }
    });
    EXPECT_EQ(0, code);
}

// A peer that breaks the rules is dropped (its connection closed, nothing
// of it kept), and the copy serves the next request as before; the largest
// request a copy sends is served.
TEST(SingleInstance, ServedCopyDropsPeersThatBreakTheRulesAndServesOn) {
    const sockaddr_un address = MainWindowAddress();
    struct Case {
        const char* what;
        std::function<void()> peer;
    } cases[] = {
        {"breaks off mid-line",
         [&] {
             int fd = ConnectToMainWindow(address);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(5, send(fd, "raise", 5, MSG_NOSIGNAL));
             close(fd);
         }},
        {"sends a line without end",
         [&] {
             int fd = ConnectToMainWindow(address);
             ASSERT_GE(fd, 0);
             // Past the copy's limit of 8 MiB for a line, it stops taking
             // bytes and closes: a send fails long before 64 MiB.
             const std::string chunk(64 * 1024, 'x');
             size_t sent = 0;
             ssize_t n = 0;
             while (sent < (64u << 20) &&
                    (n = send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL)) > 0)
                 sent += (size_t)n;
             int error = errno;
             EXPECT_LT(sent, 64u << 20) << "the copy kept taking the line";
             EXPECT_GT(sent, 8u << 20) << "dropped before its limit";
             EXPECT_TRUE(n < 0 && (error == EPIPE || error == ECONNRESET))
                 << "not closed: " << std::strerror(error);
             EXPECT_EQ("", Answer(fd));
             close(fd);
         }},
        {"hands over the most files a copy hands over",
         [&] {
             // 2^20 wide characters of 4 bytes, in base64 (of a kind the
             // window does not take: only the answer counts here).
             std::string line =
                 "copy 1 " + QByteArray(4 << 20, 'a').toBase64().toStdString() + "\n";
             EXPECT_EQ("ok\n", Request(line));
         }},
        {"runs as another user",
         [&] {
             if (geteuid() != 0)
                 return; // no other user to be
             // The child is user 65534 to the other end and keeps root's
             // access to files, so that it reaches the socket only this
             // user may open. Only system calls after the fork.
             pid_t child = fork();
             ASSERT_GE(child, 0);
             if (child == 0) {
                 if (syscall(SYS_setresuid, -1, 65534, -1) != 0)
                     _exit(10);
                 syscall(SYS_setfsuid, 0);
                 int fd = ConnectToMainWindow(address);
                 if (fd < 0)
                     _exit(11);
                 if (send(fd, "raise\n", 6, MSG_NOSIGNAL) != 6)
                     _exit(0); // closed already
                 char answer[4];
                 _exit(read(fd, answer, sizeof answer) <= 0 ? 0 : 12);
             }
             int status = 0;
             ASSERT_EQ(child, waitpid(child, &status, 0));
             ASSERT_TRUE(WIFEXITED(status));
             EXPECT_EQ(0, WEXITSTATUS(status)) << "11: no connection, 12: answered";
         }},
    };
    int code = testsupport::RunMainWindow([&](HWND) {
        const size_t descriptors = OpenDescriptors();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            int requestsBefore = uitest::ForegroundRequestCount();
            c.peer();
            EXPECT_TRUE(uitest::WaitUntil([&] { return OpenDescriptors() <= descriptors; }, 15000))
                << OpenDescriptors() << " descriptors open, " << descriptors << " before";
            EXPECT_EQ("ok\n", Request("raise\n")) << "serves on";
            EXPECT_EQ(requestsBefore + 1, uitest::ForegroundRequestCount()) << "only that one";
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
    // mode 700): that user runs a copy of the program from the shared folder.
    const std::string bin = shared + "/bin", program = bin + "/zaprel";
    ASSERT_EQ(0, mkdir(bin.c_str(), 0755));
    std::error_code copyError;
    ASSERT_TRUE(std::filesystem::copy_file(ZAPREL_BINARY, program, copyError))
        << copyError.message();
    ASSERT_EQ(0, chmod(program.c_str(), 0755));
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
