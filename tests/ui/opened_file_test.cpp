// SPDX-License-Identifier: MIT
// Files handed to the program from the desktop: dropped on the window, or
// opened with it, also when a copy already runs.
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

#include "app/opened_file.h"
#include "browse/file_chooser.h"
#include "platform/reg/registry.h"
#include "platform/testing/shell/drop_testing.h"
#include "platform/window/internal/ui_thread.h"
#include "platform/window/internal/window_object.h"
#include "tests/support/main_window.h"

namespace {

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

// What a drop of several items chooses, and what the status line says of
// the items left out.
// A path longer than the field shows its end, the name, not its start.
TEST(DropOnWindow, ALongPathShowsItsName) {
    std::string deep = "deep";
    MakeDirectory(deep);
    for (int i = 0; i < 6; ++i)
        MakeDirectory(deep += "/" + std::string(20, (char)('a' + i)));
    std::string file = MakeFile(deep + "/the name to see.txt");
    int code = testsupport::RunWinMain([&] {
        HWND main = WaitForMainWindow();
        ASSERT_TRUE(main);
        ASSERT_TRUE(uitest::DropFiles({Wide(file)}));
        ExpectChosen(Device(file));
        HWND field = GetDlgItem(main, IDC_FILE_PATH);
        EXPECT_EQ((int)Device(file).size(), uitest::EditCursorPosition(field));
        uitest::PostCommand(main, IDM_EXIT);
    });
    EXPECT_EQ(0, code);
}

struct DropCase {
    const char* what;
    std::vector<std::string> items;
    std::wstring field;    // the file field afterwards
    std::wstring lastFile; // the "LastFile" setting afterwards
    std::wstring status;   // the status line afterwards
};

TEST(DropOnWindow, EveryRegularFileIsChosenInOrderTheRestLeftOut) {
    std::string a = MakeFile("a.txt"), b = MakeFile("b.txt"), c = MakeFile("c.txt");
    std::string dir = MakeDirectory("folder");
    std::string fifo = testsupport::TempDirectory() + "/pipe";
    mkfifo(fifo.c_str(), 0600);
    const std::wstring onlyFiles = L"File not chosen: only regular files can be sent.";
    std::vector<DropCase> cases = {
        {"a directory", {dir}, L"", L"<no key>", onlyFiles},
        {"a FIFO", {fifo}, L"", L"<no key>", onlyFiles},
        {"three files, kept in their order",
         {c, a, b},
         L"3 files: c.txt, a.txt, b.txt",
         Device(b),
         L""},
        {"a file and a directory",
         {a, dir},
         Device(a),
         Device(a),
         L"folder left out: only regular files can be sent."},
        {"two files, a directory and a FIFO",
         {b, dir, fifo, c},
         L"2 files: b.txt, c.txt",
         Device(c),
         L"2 items left out: only regular files that can be read are sent."},
    };
    int code = testsupport::RunWinMain([&] {
        HWND main = WaitForMainWindow();
        ASSERT_TRUE(main);
        for (const DropCase& k : cases) {
            SCOPED_TRACE(k.what);
            SetWindowTextW(GetDlgItem(main, IDC_STATUS), L"");
            std::vector<std::wstring> items;
            for (const std::string& i : k.items)
                items.push_back(Wide(i));
            EXPECT_TRUE(uitest::DropFiles(items));
            EXPECT_TRUE(uitest::WaitUntil([&] {
                return MainText(IDC_FILE_PATH) == k.field && MainText(IDC_STATUS) == k.status &&
                       LastFileSetting() == k.lastFile;
            })) << "field: "
                << testing::PrintToString(MainText(IDC_FILE_PATH))
                << " status: " << testing::PrintToString(MainText(IDC_STATUS));
        }
        uitest::PostCommand(main, IDM_EXIT);
    });
    EXPECT_EQ(0, code);
}

// The summary of several files takes as many names as the field shows in
// its font: narrow names, many more than a count of characters would give;
// wide ones, fewer; what it shows always fits the field.
TEST(DropOnWindow, SummaryFillsTheFieldsRealWidth) {
    std::vector<std::string> narrow, wide;
    for (const char* name : {"il1.txt", "iil.txt", "lil.txt", "1il.txt"})
        narrow.push_back(MakeFile(name));
    for (const char* name : {"WWWWWWWW.txt", "MMMMMMMM.txt", "WMWMWMWM.txt"})
        wide.push_back(MakeFile(name));
    int code = testsupport::RunWinMain([&] {
        HWND main = WaitForMainWindow();
        ASSERT_TRUE(main);
        HWND field = GetDlgItem(main, IDC_FILE_PATH);
        auto fits = [field](const std::wstring& text) {
            int width = 0;
            RunOnUiThread([&] {
                WindowObject* object = WindowOnUiThread(field);
                QWidget* w = object ? object->widget() : nullptr;
                width = w ? w->fontMetrics().horizontalAdvance(QString::fromStdWString(text)) -
                                w->width()
                          : 1;
            });
            return width <= 0;
        };
        for (const auto* files : {&narrow, &wide}) {
            std::vector<std::wstring> items;
            for (const std::string& f : *files)
                items.push_back(Wide(f));
            ASSERT_TRUE(uitest::DropFiles(items));
            ASSERT_TRUE(uitest::WaitUntil([&] {
                return MainText(IDC_FILE_PATH).rfind(std::to_wstring(items.size()), 0) == 0;
            }));
            const std::wstring shown = MainText(IDC_FILE_PATH);
            EXPECT_TRUE(fits(shown)) << testing::PrintToString(shown);
            if (files == &narrow)
                EXPECT_EQ(shown, L"4 files: il1.txt, iil.txt, lil.txt, 1il.txt");
            else
                EXPECT_NE(shown.find(L"\u2026"), std::wstring::npos) << "wide names all shown?";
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
        [&] {
            // A list of one: the path, its NUL and the empty path after it.
            std::wstring list = device + L'\0';
            return WinMain(uitest::ProgramInstance(), nullptr, list.data(), SW_SHOWNORMAL);
        },
        [&] {
            HWND main = WaitForMainWindow();
            ASSERT_TRUE(main);
            ExpectChosen(device);
            uitest::PostCommand(main, IDM_EXIT);
        });
    EXPECT_EQ(0, code);
}

// Started with files of which some cannot be chosen (from a file manager's
// %F, or a terminal), the new window says what it left out once its server
// has said how it runs. One start a process: the copy's claim lasts the run.
void ExpectStartTellsWhatWasLeftOut(const std::vector<std::string>& given,
                                    const std::wstring& field, const std::wstring& status) {
    std::wstring list;
    for (const std::string& path : given)
        list.append(Device(path)).push_back(L'\0');
    StatusWatch watch;
    int code = testsupport::RunProgram(
        [&] { return WinMain(uitest::ProgramInstance(), nullptr, list.data(), SW_SHOWNORMAL); },
        [&] {
            HWND main = WaitForMainWindow();
            ASSERT_TRUE(main);
            EXPECT_TRUE(uitest::WaitUntil([&] { return MainText(IDC_STATUS) == status; }))
                << testing::PrintToString(MainText(IDC_STATUS));
            EXPECT_EQ(field, MainText(IDC_FILE_PATH));
            // After the server's words, not before them.
            std::vector<std::wstring> texts = watch.texts();
            ASSERT_FALSE(texts.empty());
            EXPECT_EQ(texts.back(), status);
            EXPECT_NE(std::find(texts.begin(), texts.end(), L"Server running"), texts.end());
            uitest::PostCommand(main, IDM_EXIT);
        });
    EXPECT_EQ(0, code);
}

TEST(OpenWith, FirstCopyTellsTheFolderLeftOutAmongFiles) {
    std::string a = MakeFile("start a.txt"), b = MakeFile("start b.txt");
    std::string folder = MakeDirectory("start folder");
    ExpectStartTellsWhatWasLeftOut({a, folder, b}, L"2 files: start a.txt, start b.txt",
                                   L"start folder left out: only regular files can be sent.");
}

// Started with a folder alone the window still opens, saying so, rather than
// ending unseen.
TEST(OpenWith, FirstCopyOpensForAFolderAlone) {
    std::string folder = MakeDirectory("start folder");
    ExpectStartTellsWhatWasLeftOut({folder}, L"",
                                   L"File not chosen: only regular files can be sent.");
}

// A second `zaprel FILE` hands the file to the running copy, raises it and ends with 0.
TEST(OpenWith, SecondCopyHandsTheFileToTheRunningOne) {
    std::string file = MakeFile("handed over.txt");
    int code = testsupport::RunWinMain([&] {
        HWND main = WaitForMainWindow();
        ASSERT_TRUE(main);
        int requestsBefore = instancetest::RaiseRequestCount();
        QProcess second;
        second.setProgram(QStringLiteral(ZAPREL_BINARY));
        second.setArguments({QString::fromStdString(file)});
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        second.start();
        ASSERT_TRUE(second.waitForFinished(10000));
        EXPECT_EQ(QProcess::NormalExit, second.exitStatus());
        EXPECT_EQ(0, second.exitCode());
        ExpectChosen(Device(file));
        EXPECT_EQ(requestsBefore + 1, instancetest::RaiseRequestCount());
        uitest::PostCommand(main, IDM_EXIT);
    });
    EXPECT_EQ(0, code);
}

// Several files handed over come as one list: each that can be chosen is,
// in order; a list that is not well ended is refused whole.
TEST(OpenWith, SeveralHandedFilesAreChosenAsAList) {
    std::string a = MakeFile("list a.txt"), b = MakeFile("list b.txt");
    std::string folder = MakeDirectory("list folder");
    int code = testsupport::RunWinMain([&] {
        HWND main = WaitForMainWindow();
        ASSERT_TRUE(main);
        struct Malformed {
            const char* what;
            std::wstring data; // sent with its own terminator
        } malformed[] = {
            {"no empty path at the end", Device(a) + L'\0' + Device(b)},
            {"nothing but the end", L""},
        };
        for (const Malformed& m : malformed) {
            SCOPED_TRACE(m.what);
            COPYDATASTRUCT data = {};
            data.dwData = COPYDATA_CHOOSE_FILES;
            data.cbData = (DWORD)((m.data.size() + 1) * sizeof(WCHAR));
            data.lpData = (LPVOID)m.data.c_str();
            EXPECT_EQ(FALSE, SendMessageW(main, WM_COPYDATA, 0, (LPARAM)&data));
        }
        EXPECT_EQ(L"", MainText(IDC_FILE_PATH));
        SendFilesToRunningCopy(main, {Device(b), Device(folder), Device(a)});
        EXPECT_TRUE(uitest::WaitUntil([&] {
            return MainText(IDC_FILE_PATH) == L"2 files: list b.txt, list a.txt" &&
                   LastFileSetting() == Device(a);
        }));
        EXPECT_EQ(L"list folder left out: only regular files can be sent.", MainText(IDC_STATUS));
        uitest::PostCommand(main, IDM_EXIT);
    });
    EXPECT_EQ(0, code);
}

// `zaprel A FOLDER B` hands A and B to the running copy, in order, names the
// folder it left out on standard error, and ends with 0.
TEST(OpenWith, SecondCopyHandsSeveralFilesOver) {
    std::string a = MakeFile("one of two.txt"), b = MakeFile("two of two.txt");
    std::string folder = MakeDirectory("not a file");
    int code = testsupport::RunWinMain([&] {
        HWND main = WaitForMainWindow();
        ASSERT_TRUE(main);
        QProcess second;
        second.setProgram(QStringLiteral(ZAPREL_BINARY));
        second.setArguments(
            {QString::fromStdString(a), QString::fromStdString(folder), QString::fromStdString(b)});
        second.start();
        ASSERT_TRUE(second.waitForFinished(10000));
        EXPECT_EQ(0, second.exitCode());
        EXPECT_EQ("zaprel: " + folder + " is a directory; only regular files can be sent\n",
                  second.readAllStandardError().toStdString());
        EXPECT_TRUE(uitest::WaitUntil([&] {
            return MainText(IDC_FILE_PATH).rfind(L"2 files: one of two.txt", 0) == 0 &&
                   LastFileSetting() == Device(b);
        }));
        EXPECT_EQ(L"not a file left out: only regular files can be sent.", MainText(IDC_STATUS));
        uitest::PostCommand(main, IDM_EXIT);
    });
    EXPECT_EQ(0, code);
}

// Runs `zaprel ARGUMENT` to the end; its exit code and what it wrote on
// standard error.
int RunSecondCopy(const std::string& argument, std::string* errors = nullptr) {
    QProcess second;
    second.setProgram(QStringLiteral(ZAPREL_BINARY));
    second.setArguments({QString::fromStdString(argument)});
    second.start();
    if (!second.waitForFinished(10000))
        return -1;
    if (errors)
        *errors = second.readAllStandardError().toStdString();
    return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
}

// A file handed over while a chooser is open would move the chooser's
// position under it: it waits, and is chosen once the chooser closes; of
// two, the later.
TEST(OpenWith, HandedFileWaitsForTheOpenChooser) {
    std::string first = MakeFile("during.txt");
    std::string last = MakeFile("during, later.txt");
    int code = testsupport::RunWinMain([&] {
        HWND main = WaitForMainWindow();
        ASSERT_TRUE(main);
        uitest::PostCommand(main, IDC_BROWSE_FILE);
        ASSERT_TRUE(uitest::WaitUntil([&] { return uitest::OpenDialogs().size() == 2; }));
        std::wstring position = BrowsePath();
        EXPECT_EQ(0, RunSecondCopy(first));
        EXPECT_EQ(0, RunSecondCopy(last));
        EXPECT_EQ(L"", MainText(IDC_FILE_PATH));
        EXPECT_EQ(position, BrowsePath());
        uitest::PostCommand(uitest::ActiveDialog(), IDM_CANCEL);
        ASSERT_TRUE(uitest::WaitUntil([&] { return uitest::ActiveDialog() == main; }));
        ExpectChosen(Device(last));
        uitest::PostCommand(main, IDM_EXIT);
    });
    EXPECT_EQ(0, code);
}

// A path nobody can send is refused where it is given, and the running copy
// says why on its status line, whether a second copy handed it (which says
// so on standard error too and ends with 0) or a copy that did not check.
// The field keeps its file.
TEST(OpenWith, PathThatCannotBeChosenIsRefusedAndSaysWhy) {
    std::string kept = MakeFile("kept.txt");
    // A real file whose path is past 259 characters.
    std::string deep = testsupport::TempDirectory();
    for (int i = 0; i < 3; ++i) {
        deep += "/" + std::string(90, (char)('a' + i));
        mkdir(deep.c_str(), 0700);
    }
    std::string tooLong = deep + "/far.txt";
    std::ofstream(tooLong) << "x";
    ASSERT_GT(tooLong.size(), 259u);
    std::string directory = MakeDirectory("a folder");
    struct Case {
        const char* what;
        std::string path;
        std::string line;
        std::wstring status;
    } cases[] = {
        {"too long", tooLong,
         "has a path longer than 259 characters, more than Zaprel's paths hold",
         L"File not chosen: its path is longer than 259 characters."},
        {"a directory", directory, "is a directory; only regular files can be sent",
         L"File not chosen: only regular files can be sent."},
    };
    int code = testsupport::RunWinMain([&] {
        HWND main = WaitForMainWindow();
        ASSERT_TRUE(main);
        EXPECT_EQ(0, RunSecondCopy(kept));
        ExpectChosen(Device(kept));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            SetWindowTextW(GetDlgItem(main, IDC_STATUS), L"");
            std::string errors;
            EXPECT_EQ(0, RunSecondCopy(c.path, &errors));
            EXPECT_EQ("zaprel: " + c.path + " " + c.line + "\n", errors);
            EXPECT_TRUE(uitest::WaitUntil([&] { return MainText(IDC_STATUS) == c.status; }));
            EXPECT_EQ(Device(kept), MainText(IDC_FILE_PATH));
            // Handed over directly, as a copy that does not check would.
            SetWindowTextW(GetDlgItem(main, IDC_STATUS), L"");
            std::wstring device = Device(c.path);
            COPYDATASTRUCT data = {};
            data.dwData = 0x5A46;
            data.cbData = (DWORD)((device.size() + 1) * sizeof(wchar_t));
            data.lpData = device.data();
            SendMessageW(main, WM_COPYDATA, 0, (LPARAM)&data);
            EXPECT_EQ(c.status, MainText(IDC_STATUS));
            EXPECT_EQ(Device(kept), MainText(IDC_FILE_PATH));
        }
        uitest::PostCommand(main, IDM_EXIT);
    });
    EXPECT_EQ(0, code);
}

// `zaprel FOLDER` with a copy running raises it, and its status line says
// what was left out.
TEST(OpenWith, SecondCopyWithOnlyAFolderRaisesTheRunningOne) {
    std::string folder = MakeDirectory("only a folder");
    int code = testsupport::RunWinMain([&] {
        HWND main = WaitForMainWindow();
        ASSERT_TRUE(main);
        int requestsBefore = instancetest::RaiseRequestCount();
        EXPECT_EQ(0, RunSecondCopy(folder));
        EXPECT_TRUE(uitest::WaitUntil([] {
            return MainText(IDC_STATUS) == L"File not chosen: only regular files can be sent.";
        }));
        EXPECT_EQ(requestsBefore + 1, instancetest::RaiseRequestCount());
        uitest::PostCommand(main, IDM_EXIT);
    });
    EXPECT_EQ(0, code);
}

} // namespace
