// Files handed to the program from the desktop: dropped on the window, or
// opened with it, also when a copy already runs.
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

#include "browse/file_chooser.h"
#include "platform/reg/registry.h"
#include "platform/testing/shell/drop_testing.h"
#include "platform/window/internal/ui_thread.h"
#include "tests/support/main_window.h"

namespace {

const wchar_t kDropOneFile[] = L"Drop one file to send it.";

std::string MakeFile(const std::string& name) {
    std::string path = testsupport::TempDirectory() + "/" + name;
    std::ofstream(path) << "some bytes";
    return path;
}

std::string MakeDirectory(const std::string& name) {
    std::string path = testsupport::TempDirectory() + "/" + name;
    mkdir(path.c_str(), 0700);
    return path;
}

std::wstring Wide(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

std::wstring Device(const std::string& hostPath) {
    std::wstring device = Wide(hostPath);
    for (wchar_t& c : device)
        if (c == L'/')
            c = L'\\';
    return device;
}

std::wstring LastFileSetting() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Velstro\\Zaprel", 0, KEY_READ, &key) != 0)
        return L"<no key>";
    WCHAR text[MAX_PATH] = {};
    DWORD size = sizeof(text);
    LONG found = RegQueryValueExW(key, L"LastFile", nullptr, nullptr, (LPBYTE)text, &size);
    RegCloseKey(key);
    return found == 0 ? std::wstring(text) : L"<none>";
}

std::wstring BrowsePath() {
    std::wstring path;
    RunOnUiThread([&] { path = g_szBrowsePath; });
    return path;
}

// What a pick in the file chooser leaves behind: the field, "LastFile" and
// the chooser's position all name the file.
void ExpectChosen(const std::wstring& device) {
    // The field shows first; the setting is stored right after it.
    EXPECT_TRUE(uitest::WaitUntil(
        [&] { return MainText(IDC_FILE_PATH) == device && LastFileSetting() == device; }));
    EXPECT_EQ(device, MainText(IDC_FILE_PATH));
    EXPECT_EQ(device, LastFileSetting());
    EXPECT_EQ(device, BrowsePath());
}

TEST(DropOnWindow, OneFileIsChosenAsInTheChooser) {
    std::string file = MakeFile("dropped.txt");
    int code = testsupport::RunWinMain([&] {
        HWND main = WaitForMainWindow();
        ASSERT_TRUE(main);
        ASSERT_TRUE(uitest::DropFiles({Wide(file)}));
        ExpectChosen(Device(file));
        // The chooser opens in the dropped file's directory.
        uitest::PostCommand(main, IDC_BROWSE_FILE);
        HWND chooser = uitest::WaitForDialog(nullptr);
        ASSERT_TRUE(uitest::WaitUntil([&] { return chooser != main; }));
        HWND list = GetDlgItem(uitest::ActiveDialog(), IDC_FILE_LIST);
        std::vector<std::wstring> entries;
        LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
        for (LRESULT k = 0; k < count; ++k) {
            WCHAR entry[MAX_PATH] = {};
            SendMessageW(list, LB_GETTEXT, k, (LPARAM)entry);
            entries.push_back(entry);
        }
        EXPECT_NE(entries.end(), std::find(entries.begin(), entries.end(), L"dropped.txt"));
        uitest::PostCommand(uitest::ActiveDialog(), IDM_CANCEL);
        ASSERT_TRUE(uitest::WaitUntil([&] { return uitest::ActiveDialog() == main; }));
        uitest::PostCommand(main, IDM_EXIT);
    });
    EXPECT_EQ(0, code);
}

struct RefusedDrop {
    const char* what;
    std::vector<std::string> items;
};

TEST(DropOnWindow, DirectoryOrSeveralItemsPickNothing) {
    std::string a = MakeFile("a.txt"), b = MakeFile("b.txt");
    std::string dir = MakeDirectory("folder");
    std::string fifo = testsupport::TempDirectory() + "/pipe";
    mkfifo(fifo.c_str(), 0600);
    std::vector<RefusedDrop> cases = {
        {"a directory", {dir}},
        {"two files", {a, b}},
        {"a file and a directory", {a, dir}},
        {"a FIFO", {fifo}},
    };
    int code = testsupport::RunWinMain([&] {
        HWND main = WaitForMainWindow();
        ASSERT_TRUE(main);
        for (const RefusedDrop& c : cases) {
            SetWindowTextW(GetDlgItem(main, IDC_STATUS), L"");
            std::vector<std::wstring> items;
            for (const std::string& i : c.items)
                items.push_back(Wide(i));
            EXPECT_TRUE(uitest::DropFiles(items)) << c.what;
            EXPECT_TRUE(uitest::WaitUntil([] { return MainText(IDC_STATUS) == kDropOneFile; }))
                << c.what;
            EXPECT_EQ(L"", MainText(IDC_FILE_PATH)) << c.what;
            EXPECT_EQ(L"<no key>", LastFileSetting()) << c.what;
            EXPECT_EQ(L"\\", BrowsePath()) << c.what;
        }
        uitest::PostCommand(main, IDM_EXIT);
    });
    EXPECT_EQ(0, code);
}

// While a chooser covers the main window the screen takes no drop.
TEST(DropOnWindow, RefusedWhileAChooserIsOpen) {
    std::string file = MakeFile("late.txt");
    int code = testsupport::RunWinMain([&] {
        HWND main = WaitForMainWindow();
        ASSERT_TRUE(main);
        uitest::PostCommand(main, IDC_BROWSE_FILE);
        ASSERT_TRUE(uitest::WaitUntil([&] { return uitest::OpenDialogs().size() == 2; }));
        EXPECT_FALSE(uitest::DropFiles({Wide(file)}));
        uitest::PostCommand(uitest::ActiveDialog(), IDM_CANCEL);
        ASSERT_TRUE(uitest::WaitUntil([&] { return uitest::ActiveDialog() == main; }));
        EXPECT_EQ(L"", MainText(IDC_FILE_PATH));
        uitest::PostCommand(main, IDM_EXIT);
    });
    EXPECT_EQ(0, code);
}

// Started with a file, the program shows it chosen, over the file chosen last time.
TEST(OpenWith, FirstCopyChoosesTheFileItWasStartedWith) {
    std::string file = MakeFile("opened.txt");
    std::wstring device = Device(file);
    HKEY key = nullptr;
    ASSERT_EQ(0, RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Velstro\\Zaprel", 0, nullptr, 0, 0,
                                 nullptr, &key, nullptr));
    const wchar_t before[] = L"\\old\\file.txt";
    RegSetValueExW(key, L"LastFile", 0, REG_SZ, (const BYTE*)before, sizeof(before));
    RegCloseKey(key);
    int code = testsupport::RunProgram(
        [&] { return WinMain(uitest::ProgramInstance(), nullptr, device.data(), SW_SHOWNORMAL); },
        [&] {
            HWND main = WaitForMainWindow();
            ASSERT_TRUE(main);
            ExpectChosen(device);
            uitest::PostCommand(main, IDM_EXIT);
        });
    EXPECT_EQ(0, code);
}

// A second `zaprel FILE` hands the file to the running copy, raises it and ends with 0.
TEST(OpenWith, SecondCopyHandsTheFileToTheRunningOne) {
    std::string file = MakeFile("handed over.txt");
    int code = testsupport::RunWinMain([&] {
        HWND main = WaitForMainWindow();
        ASSERT_TRUE(main);
        int requestsBefore = uitest::ForegroundRequestCount();
        QProcess second;
        second.setProgram(QStringLiteral(ZAPREL_BINARY));
        second.setArguments({QString::fromStdString(file)});
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        second.start();
        ASSERT_TRUE(second.waitForFinished(10000));
        EXPECT_EQ(QProcess::NormalExit, second.exitStatus());
        EXPECT_EQ(0, second.exitCode());
        ExpectChosen(Device(file));
        EXPECT_EQ(requestsBefore + 1, uitest::ForegroundRequestCount());
        uitest::PostCommand(main, IDM_EXIT);
    });
    EXPECT_EQ(0, code);
}

// A file handed over while a chooser is open would move the chooser's
// position under it: it is not taken, and the chooser stays as it was.
TEST(OpenWith, HandedFileIsNotTakenWhileAChooserIsOpen) {
    std::string file = MakeFile("during.txt");
    int code = testsupport::RunWinMain([&] {
        HWND main = WaitForMainWindow();
        ASSERT_TRUE(main);
        uitest::PostCommand(main, IDC_BROWSE_FILE);
        ASSERT_TRUE(uitest::WaitUntil([&] { return uitest::OpenDialogs().size() == 2; }));
        std::wstring position = BrowsePath();
        QProcess second;
        second.setProgram(QStringLiteral(ZAPREL_BINARY));
        second.setArguments({QString::fromStdString(file)});
        second.start();
        ASSERT_TRUE(second.waitForFinished(10000));
        EXPECT_EQ(0, second.exitCode());
        EXPECT_EQ(L"", MainText(IDC_FILE_PATH));
        EXPECT_EQ(position, BrowsePath());
        uitest::PostCommand(uitest::ActiveDialog(), IDM_CANCEL);
        ASSERT_TRUE(uitest::WaitUntil([&] { return uitest::ActiveDialog() == main; }));
        uitest::PostCommand(main, IDM_EXIT);
    });
    EXPECT_EQ(0, code);
}

} // namespace
