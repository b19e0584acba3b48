// Starts the real program, puts example values into its fields as a user
// would see them during a transfer, and saves the device screen and the
// program's icon as PNG files. The output paths come from the environment:
// ZAPREL_SCREENSHOT (the screen) and ZAPREL_ICON (the icon), either may be unset.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/main_window.h"
#include "res/resource.h"
#include "tests/support/main_window.h"

namespace {

std::wstring Wide(const char* text) {
    std::wstring out;
    for (const char* p = text; *p; ++p)
        out.push_back((wchar_t)(unsigned char)*p);
    return out;
}

} // namespace

TEST(Screenshot, MainWindow) {
    const char* screen = std::getenv("ZAPREL_SCREENSHOT");
    const char* icon = std::getenv("ZAPREL_ICON");
    int code = testsupport::RunMainWindow([&](HWND main) {
        ASSERT_TRUE(uitest::WaitUntil([&] {
            WCHAR status[64] = {};
            GetWindowTextW(GetDlgItem(main, IDC_STATUS), status, 64);
            return std::wstring(status) == L"Server running";
        }));
        SetWindowTextW(GetDlgItem(main, IDC_LOCAL_IP), L"192.0.2.20");
        SetWindowTextW(GetDlgItem(main, IDC_RECIPIENT_IP), L"192.0.2.7");
        SetWindowTextW(GetDlgItem(main, IDC_FILE_PATH), L"\\home\\ann\\Documents\\report.pdf");
        SetWindowTextW(GetDlgItem(main, IDC_STORE_PATH), L"\\home\\ann\\Incoming\\");
        SetWindowTextW(GetDlgItem(main, IDC_STATUS), L"Sending ( 812.40 kb/sec)");
        SendDlgItemMessageW(main, IDC_PROGRESS, PBM_SETPOS, 42, 0);
        EnableWindow(GetDlgItem(main, IDC_SEND), FALSE);
        EnableWindow(GetDlgItem(main, IDC_STOP), TRUE);
        if (screen) {
            EXPECT_TRUE(uitest::GrabScreen(Wide(screen).c_str()));
        }
        if (icon) {
            EXPECT_TRUE(uitest::SaveProgramIcon(Wide(icon).c_str()));
        }
    });
    EXPECT_EQ(0, code);
}
