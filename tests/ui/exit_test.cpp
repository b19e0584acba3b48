// SPDX-License-Identifier: MIT
// Nothing of a receive stays hidden: Exit, a signal that asks the program to
// end, and a kill followed by a new start each leave the bytes that arrived
// under NAME.part.
#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <signal.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/entry/exit_signals.h"
#include "platform/window/internal/ui_thread.h"
#include "tests/support/files.h"
#include "tests/support/main_window.h"
#include "tests/support/peer.h"
#include "tests/support/test_support.h"

namespace {

// Whether the store holds a hidden receive file with these bytes: the
// receive has taken them.
bool Holds(const std::string& dir, const std::string& bytes) {
    // Name and directory are joined as they are, so `dir` must end in a slash, as "Downloads/"
    // does below.
    for (const std::string& name : Entries(dir))
        if (name.rfind(".zaprel-", 0) == 0 && ReadFile(dir + name) == bytes)
            return true;
    return false;
}

// A receive that has taken its first bytes and waits for more.
int StartedReceive(const std::string& store, const std::string& name) {
    int fd = peer::Connect(2904, 20000);
    // EXPECT rather than ASSERT, which gtest allows only in functions returning void; after a
    // failed connect the lines below still run.
    EXPECT_GE(fd, 0);
    // Far fewer bytes follow than the 1000 given to the header: for "x.bin" it is 9 + 5 = 14, so
    // the receive cannot complete.
    EXPECT_TRUE(peer::SendAll(fd, Header(name, 1000) + "bytes of " + name));
    // A finished send does not mean the program has read the bytes. Callers end it right after
    // this returns, so the wait is for the bytes to be in the file.
    EXPECT_TRUE(uitest::WaitUntil([&] { return Holds(store, "bytes of " + name); }, 20000));
    return fd;
}

TEST(Exit, EndsRunningReceivesAsStopDoes) {
    TempDir store;
    int first = -1, second = -1;
    int code = testsupport::RunMainWindow([&](HWND main) {
        ASSERT_TRUE(uitest::WaitUntil([] { return MainText(IDC_STATUS) == L"Server running"; }));
        // Set before the first connection, so that both receives land in the temporary store.
        SetWindowTextW(GetDlgItem(main, IDC_STORE_PATH), store.device().c_str());
        first = StartedReceive(store.path(), "one.bin");
        second = StartedReceive(store.path(), "two.bin");
        uitest::PostCommand(main, IDM_EXIT);
    });
    EXPECT_EQ(0, code);
    // WinMain has returned: both are under their .part names already.
    std::vector<std::string> names = Entries(store.path());
    std::sort(names.begin(), names.end());
    // Entries lists hidden names too (Holds relies on that), so an exact match also shows that no
    // .zaprel- file is left.
    EXPECT_EQ(names, (std::vector<std::string>{"one.bin.part", "two.bin.part"}));
    EXPECT_EQ(ReadFile(store.path() + "one.bin.part"), "bytes of one.bin");
    EXPECT_EQ(ReadFile(store.path() + "two.bin.part"), "bytes of two.bin");
    // The peers hang up only after the checks, so it was Exit that ended the receives and not a
    // lost connection.
    peer::Close(first);
    peer::Close(second);
}

// What may be open when a signal asks the program to end. Each case runs in
// a process of its own, which takes the signal itself.
struct OpenThing {
    // Becomes the last part of the test's name, so it must be unique and made of characters gtest
    // takes there.
    const char* what;
    // Must return only once the thing is on screen, because the signal follows at once.
    std::function<void(HWND main)> open;
};

void OpenAbout(HWND main) {
    uitest::PostCommand(main, IDM_ABOUT);
    uitest::MessageBoxInfo box;
    ASSERT_TRUE(uitest::WaitForMessageBox(&box, L"About"));
}

void OpenFileChooser(HWND) {
    ASSERT_TRUE(OpenChooser(IDM_SELECT_FILE, L"Choose file"));
}

void OpenBoxOverAChooser(HWND main) {
    // Has to come after the main window is up, which needs a soft-key bar itself, and before the
    // command, so that the chooser's set-up is what fails. The test switches it off again.
    uitest::FailShellSetUp(true, false);
    uitest::PostCommand(main, IDM_SELECT_FILE);
    uitest::MessageBoxInfo box;
    ASSERT_TRUE(uitest::WaitForMessageBox(&box, L"Error!"));
    EXPECT_EQ(box.text, L"Menubar failed");
}

void OpenSendError(HWND main) {
    uitest::PostCommand(main, IDM_SEND);
    uitest::MessageBoxInfo box;
    ASSERT_TRUE(uitest::WaitForMessageBox(&box, L"Error!"));
    EXPECT_EQ(box.text, L"You must choose file.");
}

class ExitSignalWhileOpen : public testing::TestWithParam<OpenThing> {};

TEST_P(ExitSignalWhileOpen, EndsTheReceivesAndTheProgram) {
    TempDir store;
    int fd = -1;
    int code = testsupport::RunWinMain([&] {
        HWND main = WaitForMainWindow();
        ASSERT_TRUE(main);
        SetWindowTextW(GetDlgItem(main, IDC_STORE_PATH), store.device().c_str());
        fd = StartedReceive(store.path(), "x.bin");
        // Must precede the kill: SIGTERM's default action would end this process, and the test
        // with it.
        RunOnUiThread([] { CloseDialogsOnExitSignals(); });
        GetParam().open(main);
        ASSERT_EQ(::kill(getpid(), SIGTERM), 0);
        // Nobody answers the box or cancels the chooser here, and no Exit command is posted: the
        // signal alone has to close them and let WinMain return.
        EXPECT_TRUE(uitest::WaitUntil(
            [] { return uitest::OpenDialogs().empty() && uitest::OpenMessageBoxes().empty(); },
            10000))
            << "still open: " << uitest::OpenDialogs().size() << " dialogs, "
            << uitest::OpenMessageBoxes().size() << " boxes";
    });
    // Stands outside the lambda so that it runs even when an ASSERT left the lambda early.
    uitest::FailShellSetUp(false, false);
    EXPECT_EQ(0, code);
    EXPECT_EQ(Entries(store.path()), std::vector<std::string>{"x.bin.part"});
    EXPECT_EQ(ReadFile(store.path() + "x.bin.part"), "bytes of x.bin");
    peer::Close(fd);
}

INSTANTIATE_TEST_SUITE_P(Open, ExitSignalWhileOpen,
                         testing::Values(OpenThing{"About", OpenAbout},
                                         OpenThing{"FileChooser", OpenFileChooser},
                                         OpenThing{"BoxOverAChooser", OpenBoxOverAChooser},
                                         OpenThing{"SendError", OpenSendError}),
                         [](const testing::TestParamInfo<OpenThing>& info) {
                             return std::string(info.param.what);
                         });

// The real program in a process of its own, its store the download folder
// of a home of its own.
class Program {
  public:
    explicit Program(const std::string& home) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), QString::fromStdString(home));
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedChannels);
        process_.start(QStringLiteral(ZAPREL_BINARY), {});
    }
    ~Program() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    bool Started() { return process_.waitForStarted(5000); }
    // Call only after Started() returned true: without a running process the id is 0, and kill(0,
    // ...) signals the caller's whole process group.
    void Signal(int number) { ::kill((pid_t)process_.processId(), number); }
    // The exit status once it has ended by itself; -1 when it did not.
    int Ended() {
        // Qt reports death by a signal as CrashExit, so a program that SIGTERM simply killed gives
        // -1; 0 means it ended by its own exit.
        if (!process_.waitForFinished(20000) || process_.exitStatus() != QProcess::NormalExit)
            return -1;
        return process_.exitCode();
    }

  private:
    QProcess process_;
};

TEST(Exit, SignalsEndRunningReceivesAsStopDoes) {
    testsupport::EnsureApplication();
    for (int number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(number);
        TempDir home;
        const std::string store = home.path() + "Downloads/";
        // Declared after `home`, so it is destroyed first: the process is gone before its folder.
        // Each round's program must also have ended before the next, since all are reached on port
        // 2904.
        Program program(home.path());
        ASSERT_TRUE(program.Started());
        int fd = StartedReceive(store, "x.bin");
        program.Signal(number);
        EXPECT_EQ(0, program.Ended());
        EXPECT_EQ(Entries(store), std::vector<std::string>{"x.bin.part"});
        EXPECT_EQ(ReadFile(store + "x.bin.part"), "bytes of x.bin");
        peer::Close(fd);
    }
}

TEST(Exit, ANewStartBringsAKilledReceiveToLight) {
    testsupport::EnsureApplication();
    TempDir home;
    const std::string store = home.path() + "Downloads/";
    int fd;
    {
        Program killed(home.path());
        ASSERT_TRUE(killed.Started());
        fd = StartedReceive(store, "x.bin");
        // SIGKILL cannot be caught, so this program gets no chance to rename the file itself.
        killed.Signal(SIGKILL);
        EXPECT_EQ(-1, killed.Ended());
    }
    peer::Close(fd);
    // The hidden file must have outlived the kill, or the next start would have nothing to bring
    // to light.
    ASSERT_TRUE(Holds(store, "bytes of x.bin"));
    Program next(home.path());
    ASSERT_TRUE(next.Started());
    // Started() says only that the process runs; the rename may come later, hence the wait.
    EXPECT_TRUE(uitest::WaitUntil([&] { return FileExists(store + "x.bin.part"); }, 20000));
    EXPECT_EQ(Entries(store), std::vector<std::string>{"x.bin.part"});
    EXPECT_EQ(ReadFile(store + "x.bin.part"), "bytes of x.bin");
}

} // namespace
