// SPDX-License-Identifier: MIT
// The harness of main-window tests.
#include "tests/support/main_window.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/window/internal/ui_thread.h"

namespace testsupport {

int RunMainWindow(const std::function<void(HWND main)>& driver, int timeoutSeconds) {
    return RunWinMain(
        [&] {
            HWND main = WaitForMainWindow();
            if (!main) {
                ADD_FAILURE() << "the main window did not open";
                return;
            }
            driver(main);
            if (uitest::ActiveDialog() != g_hMainDlg && uitest::PressSoftKey(0))
                BackAtMainWindow();
            uitest::PostCommand(g_hMainDlg, IDM_EXIT);
        },
        timeoutSeconds);
}

} // namespace testsupport

const SendStopState kIdle = {MF_ENABLED, MF_GRAYED, true, false};
const SendStopState kBusy = {MF_GRAYED, MF_ENABLED, false, true};

HWND WaitForMainWindow() {
    HWND main = uitest::WaitForDialog(L"Zaprel");
    // The server thread writes its start-up texts on its own; waiting for the
    // last of them keeps them from falling among a test's own status texts.
    // A port held by another program is a settled state too: the server
    // says so once and goes on trying without another word. Notices (the
    // settings reset, files left out) wait for those words and may follow
    // them at once: any text but the first one says the server has spoken.
    if (main && !uitest::WaitUntil([] {
            std::wstring status = MainText(IDC_STATUS);
            return !status.empty() && status != L"Server starting";
        }))
        return nullptr;
    return main;
}

std::wstring MainText(int id) {
    WCHAR text[1024] = {};
    GetWindowTextW(GetDlgItem(g_hMainDlg, id), text, 1024);
    return text;
}

bool MainEnabled(int id) {
    return IsWindowEnabled(GetDlgItem(g_hMainDlg, id)) != FALSE;
}

int ProgressPos() {
    return (int)SendDlgItemMessageW(g_hMainDlg, IDC_PROGRESS, PBM_GETPOS, 0, 0);
}

SendStopState ReadSendStop() {
    SendStopState s{uitest::MenuItemState(g_hCommandMenu, IDM_SEND),
                    uitest::MenuItemState(g_hCommandMenu, IDM_STOP), MainEnabled(IDC_SEND),
                    MainEnabled(IDC_STOP)};
    // The layer's copy and the widgets must agree.
    if (uitest::WidgetEnabled(GetDlgItem(g_hMainDlg, IDC_SEND)) != s.sendButton ||
        uitest::WidgetEnabled(GetDlgItem(g_hMainDlg, IDC_STOP)) != s.stopButton)
        s.sendItem = -2;
    return s;
}

std::ostream& operator<<(std::ostream& out, const SendStopState& s) {
    return out << "{menu Send " << s.sendItem << ", menu Stop " << s.stopItem << ", button Send "
               << s.sendButton << ", button Stop " << s.stopButton << "}";
}

bool ShowsIdle() {
    return ReadSendStop() == kIdle;
}

bool ShowsBusy() {
    return ReadSendStop() == kBusy;
}

StatusWatch::StatusWatch() {
    uitest::SetUiChangeObserver([this](const uitest::UiChange& c) {
        if (c.kind == 't' && c.id == IDC_STATUS) {
            std::lock_guard<std::mutex> hold(m_lock);
            m_texts.push_back(c.text);
        }
    });
}

StatusWatch::~StatusWatch() {
    uitest::SetUiChangeObserver(nullptr);
}

std::vector<std::wstring> StatusWatch::texts() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_texts;
}

bool StatusWatch::saw(const std::wstring& text) {
    auto all = texts();
    return std::find(all.begin(), all.end(), text) != all.end();
}

HWND OpenChooser(int command, const wchar_t* title) {
    uitest::PostCommand(g_hMainDlg, command);
    HWND chooser = uitest::WaitForDialog(title);
    EXPECT_NE(chooser, nullptr) << "no chooser";
    return chooser;
}

bool BackAtMainWindow() {
    return uitest::WaitUntil([] { return uitest::ActiveDialog() == g_hMainDlg; });
}

bool Port2904Free() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(2904);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    // As the program's server binds: connections of earlier tests that
    // linger in TIME_WAIT (where tests share one network) do not hold the
    // port, while a listener does.
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    bool free = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return free;
}

void ProgramTest::SetUp() {
    config_ = MakeTempDir("zaprel-config");
    runtime_ = MakeTempDir("zaprel-runtime");
    setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
}

void ProgramTest::TearDown() {
    std::error_code ignored;
    std::filesystem::remove_all(config_, ignored);
    std::filesystem::remove_all(runtime_, ignored);
}

std::string ProgramTest::MakeTempDir(const char* name) {
    std::string pattern = std::string("/tmp/") + name + "-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    EXPECT_NE(mkdtemp(buffer.data()), nullptr);
    return buffer.data();
}

void ProgramTest::OnUi(const std::function<void()>& work) {
    RunOnUiThread(work);
}
