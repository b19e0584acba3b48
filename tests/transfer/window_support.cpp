// Reading the real main window from a driver thread.
#include "tests/transfer/window_support.h"

#include <algorithm>

// Reads the main window's controls and menu for a test, and records status texts as they change.
// StartedMainWindow polls MainText, which cuts a text at 299 characters, while a StatusWatch
// collects through the UI change observer from its construction to its destruction.
std::wstring MainText(int id) {
    WCHAR text[300];
    GetWindowTextW(GetDlgItem(g_hMainDlg, id), text, 300);
    return text;
}

int ProgressPos() {
    return (int)SendDlgItemMessageW(g_hMainDlg, IDC_PROGRESS, PBM_GETPOS, 0, 0);
}

namespace {
bool Shows(bool idle) {
    HWND send = GetDlgItem(g_hMainDlg, IDC_SEND), stop = GetDlgItem(g_hMainDlg, IDC_STOP);
    // Menu and buttons must all agree; in a half-switched window both ShowsIdle and ShowsBusy are
    // false.
    return uitest::MenuItemState(g_hCommandMenu, IDM_SEND) == (idle ? MF_ENABLED : MF_GRAYED) &&
           uitest::MenuItemState(g_hCommandMenu, IDM_STOP) == (idle ? MF_GRAYED : MF_ENABLED) &&
           uitest::WidgetEnabled(send) == idle && uitest::WidgetEnabled(stop) == !idle;
}
} // namespace

bool ShowsIdle() {
    return Shows(true);
}
bool ShowsBusy() {
    return Shows(false);
}

StatusWatch::StatusWatch() {
    // The observer holds this, so the destructor has to unhook it.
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
    // Searches a copy; texts() takes m_lock itself, so it must not be held here.
    auto all = texts();
    return std::find(all.begin(), all.end(), text) != all.end();
}

HWND StartedMainWindow() {
    HWND main = uitest::WaitForDialog(L"Zaprel");
    if (main && !uitest::WaitUntil([] { return MainText(IDC_STATUS) == L"Server running"; }))
        return nullptr;
    return main;
}
