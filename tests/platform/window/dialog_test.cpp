// SPDX-License-Identifier: MIT
// The window system's dialogs, on small templates of the test's own.
#include <QApplication>
#include <QFontMetrics>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/support/test_support.h"

namespace {

using testsupport::RunDialog;

const DWORD kEdit = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
const DWORD kButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;

const DLGITEMTEMPLATEW kItems[] = {
    {WC_EDITW, L"first", 10, kEdit, 0, 5, 6, 80, 14},
    {WC_BUTTONW, L"Push", 11, kButton, 0, 90, 6, 40, 14},
    {WC_STATICW, L"Label:", IDC_STATIC_ID, WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 5, 30, 50, 8},
    {PROGRESS_CLASSW, L"", 12, WS_CHILD | WS_VISIBLE | PBS_SMOOTH, 0, 5, 50, 120, 7},
    {WC_EDITW, L"", 13, kEdit | ES_READONLY, 0, 5, 70, 61, 13},
};
const DLGTEMPLATEW kDialog = {
    WS_POPUP | WS_CAPTION | DS_SETFONT, 0,     0, 0, 150, 100, L"Fixture", 8, L"MS Shell Dlg",
    sizeof(kItems) / sizeof(kItems[0]), kItems};
const DLGTEMPLATEW kInner = {
    WS_POPUP | WS_CAPTION | DS_SETFONT, 0, 0, 0, 100, 60, L"Inner", 8, L"MS Shell Dlg", 0, nullptr};

// What the fixture procedures saw, for the driver to read.
struct Log {
    std::mutex lock;
    std::vector<std::pair<UINT, WPARAM>> messages;
    void add(UINT m, WPARAM w) {
        std::lock_guard<std::mutex> g(lock);
        messages.emplace_back(m, w);
    }
    std::vector<std::pair<UINT, WPARAM>> take() {
        std::lock_guard<std::mutex> g(lock);
        return std::exchange(messages, {});
    }
};
Log s_outer, s_inner;
std::atomic<HWND> s_dialog{nullptr};

// Handles nothing but WM_INITDIALOG: everything else gets the standard handling.
BOOL RecordingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        s_dialog = dialog;
        return TRUE;
    }
    // The edit's own notifications (EN_SETFOCUS, ...) are not what these tests look at.
    if ((message == WM_COMMAND && LOWORD(wParam) != 10) || message == WM_HOTKEY)
        s_outer.add(message, wParam);
    return FALSE;
}

std::vector<std::pair<UINT, WPARAM>> Commands(std::initializer_list<WPARAM> ids) {
    std::vector<std::pair<UINT, WPARAM>> v;
    for (WPARAM id : ids)
        v.emplace_back(WM_COMMAND, id);
    return v;
}

// Controls sit where the template puts them: dialog units converted with the
// base units of the dialog font, the host's UI font standing in for MS Shell Dlg.
TEST(Dialogs, TemplateControlsAtTheirDialogUnitPositions) {
    int code = RunDialog(&kDialog, RecordingProc, [] {
        HWND d = uitest::WaitForDialog(L"Fixture");
        ASSERT_TRUE(d);
        QFontMetrics metrics(QApplication::font());
        int units = metrics.horizontalAdvance(
            QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
        int bx = (units / 26 + 1) / 2, by = metrics.height();
        uitest::Rect base = uitest::DialogBaseUnits(d);
        EXPECT_EQ(bx, base.width);
        EXPECT_EQ(by, base.height);
        auto px = [&](int v, int b, int d) { return (v * b + d / 2) / d; };
        struct Case {
            int id;
            const DLGITEMTEMPLATEW& item;
        } cases[] = {{10, kItems[0]}, {11, kItems[1]}, {12, kItems[3]}, {13, kItems[4]}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.id);
            uitest::Rect r = uitest::ControlRect(GetDlgItem(d, c.id));
            EXPECT_EQ(px(c.item.x, bx, 4), r.x);
            EXPECT_EQ(px(c.item.y, by, 8), r.y);
            EXPECT_EQ(px(c.item.cx, bx, 4), r.width);
            EXPECT_EQ(px(c.item.cy, by, 8), r.height);
        }
        uitest::Rect whole = uitest::DialogRect(d);
        EXPECT_EQ(px(150, bx, 4), whole.width);
        EXPECT_EQ(px(100, by, 8), whole.height);

        EXPECT_EQ(L"first", uitest::WidgetText(GetDlgItem(d, 10)));
        WCHAR text[3];
        EXPECT_EQ(2, GetWindowTextW(GetDlgItem(d, 10), text, 3)) << "cut to the buffer";
        EXPECT_STREQ(L"fi", text);
        EXPECT_EQ(nullptr, GetDlgItem(d, 99));
        EXPECT_EQ(11, GetDlgCtrlID(GetDlgItem(d, 11)));
        EXPECT_EQ(L"Fixture", uitest::ScreenTitle());
        EndDialog(d, 5);
    });
    EXPECT_EQ(5, code);
}

// Enter gives IDOK except on a focused push button, which it presses; Escape
// IDCANCEL, an unhandled WM_CLOSE IDCANCEL; once the bar took the Back key
// over, Escape only sends WM_HOTKEY.
TEST(Dialogs, StandardKeysAndBackKeyOverride) {
    int code = RunDialog(&kDialog, RecordingProc, [] {
        HWND d = uitest::WaitForDialog(L"Fixture");
        ASSERT_TRUE(d);
        s_outer.take();
        SetFocus(GetDlgItem(d, 10));
        uitest::PressKey(VK_RETURN);
        uitest::PressKey(VK_ESCAPE);
        SendMessageW(d, WM_CLOSE, 0, 0);
        SetFocus(GetDlgItem(d, 11));
        uitest::PressKey(VK_RETURN);
        EXPECT_EQ(Commands({IDOK, IDCANCEL, IDCANCEL, MAKEWPARAM(11, BN_CLICKED)}), s_outer.take());
        EXPECT_EQ(d, uitest::ActiveDialog()) << "unhandled commands do not end the dialog";

        SHMENUBARINFO bar = {};
        bar.cbSize = 36; // the device's size of the structure is accepted too
        bar.hwndParent = d;
        bar.dwFlags = SHCMBF_EMPTYBAR;
        ASSERT_TRUE(SHCreateMenuBar(&bar));
        EXPECT_EQ(bar.hwndMB, SHFindMenuBar(d));
        SendMessageW(
            bar.hwndMB, SHCMBM_OVERRIDEKEY, VK_TBACK,
            MAKELPARAM(SHMBOF_NODEFAULT | SHMBOF_NOTIFY, SHMBOF_NODEFAULT | SHMBOF_NOTIFY));
        uitest::PressKey(VK_ESCAPE);
        auto seen = s_outer.take();
        ASSERT_EQ(1u, seen.size());
        EXPECT_EQ((UINT)WM_HOTKEY, seen[0].first);
        EndDialog(d, 0);
    });
    EXPECT_EQ(0, code);
}

BOOL InnerProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        SHINITDLGINFO info = {SHIDIM_FLAGS, dialog,
                              SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIPDOWN};
        SHInitDialog(&info);
        return TRUE;
    }
    case WM_SIZE:
        s_inner.add(WM_SIZE, (WPARAM)lParam);
        return FALSE;
    case WM_COMMAND:
        s_inner.add(WM_COMMAND, wParam);
        if (LOWORD(wParam) == IDOK)
            EndDialog(dialog, 7);
        return TRUE;
    }
    return FALSE;
}

std::atomic<INT_PTR> s_innerResult{0};

BOOL OuterProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && LOWORD(wParam) == 11) {
        s_innerResult =
            DialogBoxIndirectParamW(uitest::ProgramInstance(), &kInner, dialog, InnerProc, 0);
        return TRUE;
    }
    return RecordingProc(dialog, message, wParam, lParam);
}

// A modal dialog covers its owner and uncovers it at EndDialog; a full-screen
// one fills the dialog area and hears of each change of its size; calls from
// workers are served while it runs.
TEST(Dialogs, NestedFullScreenDialogCoversItsOwner) {
    int code = RunDialog(&kDialog, OuterProc, [] {
        HWND outer = uitest::WaitForDialog(L"Fixture");
        ASSERT_TRUE(outer);
        s_inner.take();
        s_innerResult = 0;
        uitest::PostCommand(outer, 11);
        HWND inner = uitest::WaitForDialog(L"Inner");
        ASSERT_TRUE(inner);
        EXPECT_EQ((std::vector<HWND>{outer, inner}), uitest::OpenDialogs());
        EXPECT_EQ(L"Inner", uitest::ScreenTitle());
        EXPECT_TRUE(uitest::DoneButtonShown());

        uitest::Rect full = uitest::DialogRect(inner);
        auto sizes = s_inner.take();
        ASSERT_FALSE(sizes.empty());
        EXPECT_EQ(MAKELPARAM(full.width, full.height), (LPARAM)sizes.back().second);
        EXPECT_GT(full.height, uitest::DialogRect(outer).height / 2);

        // The raised input panel takes room from the dialog area.
        SHSipPreference(inner, SIP_UP);
        uitest::Rect smaller = uitest::DialogRect(inner);
        EXPECT_LT(smaller.height, full.height);
        sizes = s_inner.take();
        ASSERT_FALSE(sizes.empty());
        EXPECT_EQ(MAKELPARAM(smaller.width, smaller.height), (LPARAM)sizes.back().second);
        SHSipPreference(inner, SIP_DOWN);

        // The owner's controls still answer a worker while the inner loop runs.
        std::thread([outer] { SetWindowTextW(GetDlgItem(outer, 10), L"from a worker"); }).join();
        EXPECT_EQ(L"from a worker", uitest::WidgetText(GetDlgItem(outer, 10)));

        ASSERT_TRUE(uitest::PressDoneButton());
        EXPECT_TRUE(uitest::WaitUntil([&] { return s_innerResult.load() == 7; }));
        EXPECT_EQ(outer, uitest::ActiveDialog());
        EXPECT_EQ(L"Fixture", uitest::ScreenTitle());
        EXPECT_FALSE(uitest::DoneButtonShown());
        EndDialog(outer, 0);
    });
    EXPECT_EQ(0, code);
}

TEST(Dialogs, FindWindowMatchesClassAndTitle) {
    int code = RunDialog(&kDialog, RecordingProc, [] {
        HWND d = uitest::WaitForDialog(L"Fixture");
        ASSERT_TRUE(d);
        EXPECT_EQ(d, FindWindowW(L"Dialog", L"Fixture"));
        EXPECT_EQ(nullptr, FindWindowW(L"Dialog", L"Other"));
        EXPECT_EQ(nullptr, FindWindowW(L"Edit", L"Fixture"));
        SetWindowTextW(d, L"Renamed");
        EXPECT_EQ(nullptr, FindWindowW(L"Dialog", L"Fixture"));
        EXPECT_EQ(d, FindWindowW(L"Dialog", L"Renamed"));
        EXPECT_EQ(L"Renamed", uitest::TitleBarText());
        EndDialog(d, 0);
    });
    EXPECT_EQ(0, code);
    EXPECT_EQ(nullptr, FindWindowW(L"Dialog", L"Renamed")) << "gone with its dialog";
}

} // namespace
