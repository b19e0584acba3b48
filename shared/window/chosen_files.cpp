// SPDX-License-Identifier: MIT
// The files chosen to send and how the file field shows them.
#include "shared/chosen_files.h"

#include <cwchar>

#include "platform/controls/controls.h"
#include "platform/window/windows.h"
#include "res/resource.h"
#include "shared/file_name.h"
#include "shared/globals.h"
#include "shared/text_fit.h"

namespace {

// Two or more files, or none while the field holds the one chosen. UI thread.
std::vector<std::wstring> s_chosen;

} // namespace

void ShowChosenFile(LPCWSTR path) {
    s_chosen.clear();
    HWND field = GetDlgItem(g_hMainDlg, IDC_FILE_PATH);
    SetWindowTextW(field, path);
    // The caret at the end scrolls the name into view.
    LPARAM end = (LPARAM)wcslen(path);
    SendMessageW(field, EM_SETSEL, (WPARAM)end, end);
}

void ShowChosenFiles(const std::vector<std::wstring>& paths) {
    s_chosen = paths;
    HWND field = GetDlgItem(g_hMainDlg, IDC_FILE_PATH);
    std::wstring summary = SummarizeFiles(
        paths, [field](const std::wstring& text) { return FitsControl(field, text); });
    SetWindowTextW(field, summary.c_str());
    SendMessageW(field, EM_SETSEL, 0, 0);
}

std::vector<std::wstring> FilesToSend() {
    if (!s_chosen.empty())
        return s_chosen;
    // One character more than a path holds shows a path that is too long;
    // the send refuses it rather than send some other file.
    WCHAR path[MAX_PATH + 1];
    int length = GetWindowTextW(GetDlgItem(g_hMainDlg, IDC_FILE_PATH), path, MAX_PATH + 1);
    if (length <= 0)
        return {};
    return {std::wstring(path, (size_t)length)};
}

std::wstring SummarizeFiles(const std::vector<std::wstring>& paths, const FitsText& fits) {
    std::wstring text = std::to_wstring(paths.size()) + L" files: ";
    const std::wstring more = L"\u2026";
    for (size_t i = 0; i < paths.size(); ++i) {
        std::wstring name = FileNameOf(paths[i]);
        bool last = i + 1 == paths.size();
        std::wstring piece = i == 0 ? name : L", " + name;
        // Room must stay for ", …" unless this is the last name.
        if (!fits(text + piece + (last ? L"" : L", " + more))) {
            text += i == 0 ? more : L", " + more;
            return text;
        }
        text += piece;
    }
    return text;
}
