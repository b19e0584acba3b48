// SPDX-License-Identifier: MIT
// Two copies of the real program on two "devices": each in a network
// namespace of its own, joined by a veth pair with addresses from
// 198.18.0.0/15. One sends a file to the other through its window.
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/files.h"
#include "tests/support/main_window.h"
#include "tests/twodevice/netpair.h"

extern char** environ;

namespace {

const char kReceiverAddress[] = "198.18.0.1";

std::vector<std::string> Environment() {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.push_back(*e);
    return env;
}

// This process's environment with a value of its own for some names: a
// name given twice would leave the first, inherited, value in force.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& own) {
    std::vector<std::string> env;
    for (const std::string& e : Environment()) {
        bool replaced = false;
        for (const std::string& o : own)
            replaced = replaced || e.compare(0, o.find('=') + 1, o, 0, o.find('=') + 1) == 0;
        if (!replaced)
            env.push_back(e);
    }
    env.insert(env.end(), own.begin(), own.end());
    return env;
}

// As root the namespaces must be made (CI runs as root); elsewhere the test
// may only be skipped, saying why.
#define SKIP_OR_FAIL(why)                                                                          \
    do {                                                                                           \
        if (geteuid() == 0)                                                                        \
            FAIL() << "two-device test: " << (why);                                                \
        GTEST_SKIP() << "two-device test skipped: " << (why)                                       \
                     << " (it needs root to make network namespaces and a veth pair)";             \
    } while (0)

// Starts device B, this test binary's sending role, on `file` in a namespace
// of its own, and joins it to the receiving device by a veth pair.
bool StartSendingDevice(const std::string& workDir, const std::string& file,
                        NamespacedChild& receiver, NamespacedChild& sender, std::string* why) {
    std::vector<std::string> env = Environment();
    env.push_back("ZAPREL_TWODEVICE_FILE=" + file);
    env.push_back(std::string("ZAPREL_TWODEVICE_RECIPIENT=") + kReceiverAddress);
    return sender.Start(NamespacedChild::Reporting,
                        {"/proc/self/exe", "--gtest_filter=TwoDeviceRole.Sender"}, env, workDir,
                        why) &&
           WireVethPair(receiver.pid(), std::string(kReceiverAddress) + "/15", sender.pid(),
                        "198.18.0.2/15", why);
}

TEST(TwoDevice, OneCopySendsAFileToTheOther) {
    TempDir work, store, home;
    const std::string data = Pattern(3 * 1024 * 1024 + 12345, 42);
    WriteFile(work.path() + "from-b.bin", data);
    ASSERT_EQ(mkdir((home.path() + "config").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((home.path() + "runtime").c_str(), 0700), 0);

    // Device A: the program itself, on a first run: no directory chosen, so
    // it stores into the download folder its user-dirs file names.
    std::string downloads = store.path();
    downloads.pop_back();
    WriteFile(home.path() + "config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"" + downloads + "\"\n");
    std::vector<std::string> envA = EnvironmentWith({"XDG_CONFIG_HOME=" + home.path() + "config",
                                                     "XDG_RUNTIME_DIR=" + home.path() + "runtime",
                                                     "QT_QPA_PLATFORM=offscreen"});
    NamespacedChild deviceA;
    std::string why;
    if (!deviceA.Start(NamespacedChild::Entering, {ZAPREL_BINARY}, envA, store.path(), &why))
        SKIP_OR_FAIL(why);

    // Device B: the program run by this test binary, driven through its
    // window by the sender role below.
    NamespacedChild deviceB;
    if (!StartSendingDevice(work.path(), work.path() + "from-b.bin", deviceA, deviceB, &why))
        SKIP_OR_FAIL(why);

    deviceA.Go();
    ASSERT_TRUE(uitest::WaitUntil([&] { return Listens(deviceA.pid(), 2904); }, 20000))
        << "device A does not listen on port 2904";
    deviceB.Go();
    EXPECT_EQ(deviceB.Wait(90000), 0) << "device B did not send the file";
    EXPECT_TRUE(
        uitest::WaitUntil([&] { return ReadFile(store.path() + "from-b.bin") == data; }, 20000))
        << "device A holds " << ReadFile(store.path() + "from-b.bin").size() << " of "
        << data.size() << " bytes";
    deviceA.Kill();
}

// Any peer that speaks the header works: nc on the other device, as a user
// would use it, receives exactly the header and the bytes of a Send ...
TEST(TwoDevice, SendReachesAnNcListener) {
    TempDir work, store;
    const std::string data = Pattern(500000, 9);
    WriteFile(work.path() + "to-nc.bin", data);

    NamespacedChild deviceA;
    std::string why;
    if (!deviceA.Start(NamespacedChild::Entering, {"/bin/sh", "-c", "exec nc -l 2904 > out.bin"},
                       Environment(), store.path(), &why))
        SKIP_OR_FAIL(why);
    NamespacedChild deviceB;
    if (!StartSendingDevice(work.path(), work.path() + "to-nc.bin", deviceA, deviceB, &why))
        SKIP_OR_FAIL(why);

    deviceA.Go();
    ASSERT_TRUE(uitest::WaitUntil([&] { return Listens(deviceA.pid(), 2904); }, 20000));
    deviceB.Go();
    EXPECT_EQ(deviceB.Wait(90000), 0) << "device B did not send the file";
    EXPECT_EQ(deviceA.Wait(20000), 0) << "nc did not end with the connection";
    const std::string header = "Filename:to-nc.bin\nFile-size:500000\n\n";
    EXPECT_TRUE(ReadFile(store.path() + "out.bin") == header + data)
        << ReadFile(store.path() + "out.bin").size() << " bytes";
}

// ... and a header written by hand and sent with nc arrives as a file.
TEST(TwoDevice, NcDeliversAFileToTheProgram) {
    TempDir store, home;
    ASSERT_EQ(mkdir((home.path() + "config").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((home.path() + "runtime").c_str(), 0700), 0);
    std::vector<std::string> envA = Environment();
    envA.push_back("XDG_CONFIG_HOME=" + home.path() + "config");
    envA.push_back("XDG_RUNTIME_DIR=" + home.path() + "runtime");
    envA.push_back("QT_QPA_PLATFORM=offscreen");
    NamespacedChild deviceA, deviceB;
    std::string why;
    if (!deviceA.Start(NamespacedChild::Entering, {ZAPREL_BINARY}, envA, store.path(), &why) ||
        !deviceB.Start(NamespacedChild::Entering,
                       {"/bin/sh", "-c",
                        std::string("printf 'Filename:a.txt\\nFile-size:5\\n\\nhello' | nc -N ") +
                            kReceiverAddress + " 2904"},
                       Environment(), store.path(), &why))
        SKIP_OR_FAIL(why);
    if (!WireVethPair(deviceA.pid(), std::string(kReceiverAddress) + "/15", deviceB.pid(),
                      "198.18.0.2/15", &why))
        SKIP_OR_FAIL(why);
    deviceA.Go();
    ASSERT_TRUE(uitest::WaitUntil([&] { return Listens(deviceA.pid(), 2904); }, 20000));
    deviceB.Go();
    EXPECT_EQ(deviceB.Wait(20000), 0) << "nc failed";
    // With no directory chosen the file goes to the download folder, never
    // to the working directory the program was started in.
    const std::string downloads = std::string(getenv("HOME")) + "/Downloads/";
    EXPECT_TRUE(uitest::WaitUntil([&] { return ReadFile(downloads + "a.txt") == "hello"; }));
    EXPECT_FALSE(FileExists(store.path() + "a.txt"));
    deviceA.Kill();
}

// Device B's part, run in a process of its own by the tests above. It is
// registered only in such a process (see below), so ctest never lists it.
void RunSendingDevice() {
    const char* file = std::getenv("ZAPREL_TWODEVICE_FILE");
    const char* recipient = std::getenv("ZAPREL_TWODEVICE_RECIPIENT");
    const char* readyFd = std::getenv("ZAPREL_READY_FD");
    const char* goFd = std::getenv("ZAPREL_GO_FD");
    ASSERT_TRUE(file && recipient && readyFd && goFd);
    const int ready = std::atoi(readyFd), go = std::atoi(goFd);
    int code = testsupport::RunMainWindow(
        [&](HWND main) {
            // The network is wired once this process, in its own namespace,
            // says it is ready.
            int zero = 0;
            ASSERT_EQ(write(ready, &zero, sizeof zero), (ssize_t)sizeof zero);
            close(ready);
            char c;
            ASSERT_EQ(read(go, &c, 1), 1);
            close(go);

            SetWindowTextW(GetDlgItem(main, IDC_FILE_PATH), DevicePath(file).c_str());
            SetWindowTextW(GetDlgItem(main, IDC_RECIPIENT_IP), DevicePath(recipient).c_str());
            StatusWatch watch;
            ASSERT_TRUE(uitest::PostCommand(main, IDC_SEND));
            EXPECT_TRUE(uitest::WaitUntil(
                [&] {
                    return (watch.saw(L"File sent.") || watch.saw(L"File not sent.") ||
                            !uitest::OpenMessageBoxes().empty()) &&
                           ShowsIdle();
                },
                60000));
            for (const uitest::MessageBoxInfo& box : uitest::OpenMessageBoxes())
                ADD_FAILURE() << "box: " << testing::PrintToString(box.text);
            EXPECT_TRUE(watch.saw(L"Sending"));
            EXPECT_TRUE(watch.saw(L"File sent."));
        },
        80);
    EXPECT_EQ(code, 0);
}

} // namespace

class SendingDevice : public testing::Test {
  public:
    void TestBody() override { RunSendingDevice(); }
};

const bool kSendingDeviceRegistered = [] {
    if (!std::getenv("ZAPREL_TWODEVICE_FILE"))
        return false;
    testing::RegisterTest("TwoDeviceRole", "Sender", nullptr, nullptr, __FILE__, __LINE__,
                          []() -> testing::Test* { return new SendingDevice; });
    return true;
}();
