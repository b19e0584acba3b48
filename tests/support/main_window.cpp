#include "tests/support/main_window.h"

#include <netinet/in.h>
#include <ostream>
#include <sys/socket.h>
#include <unistd.h>

const SendStopState kIdle = {MF_ENABLED, MF_GRAYED, true, false};
const SendStopState kBusy = {MF_GRAYED, MF_ENABLED, false, true};

HWND WaitForMainWindow() {
    HWND main = uitest::WaitForDialog(L"Zaprel");
    // The server thread writes its start-up texts on its own; waiting for the
    // last of them keeps them from falling among a test's own status texts.
    if (main)
        uitest::WaitUntil([] {
            std::wstring status = MainText(IDC_STATUS);
            return status == L"Server running" || status == L"Cannot start server";
        });
    return main;
}

std::wstring MainText(int id) {
    WCHAR text[300];
    GetWindowTextW(GetDlgItem(g_hMainDlg, id), text, 300);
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

bool Port2904Free() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(2904);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    bool free = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return free;
}
