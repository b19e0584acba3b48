// Files handed to the program from the desktop.
#include "app/opened_file.h"

#include <cwchar>

#include "app/commands.h"
#include "browse/file_chooser.h"
#include "platform/fs/attributes.h"
#include "shared/chosen_files.h"
#include "shared/file_name.h"
#include "shared/status.h"

namespace {

const WCHAR kOnlyRegularFiles[] = L"Only regular files can be sent.";

bool IsRegularFile(LPCWSTR path) {
    return GetFileAttributesW(path) == FILE_ATTRIBUTE_NORMAL;
}

// Says what was left out of a hand-over: one item by its name, more by
// their count.
void TellLeftOut(const std::vector<std::wstring>& refused) {
    WCHAR text[MAX_PATH + 64];
    if (refused.size() == 1)
        std::swprintf(text, MAX_PATH + 64, L"%ls left out: only regular files can be sent.",
                      FileNameOf(refused[0]).c_str());
    else
        std::swprintf(text, MAX_PATH + 64, L"%zu items left out: only regular files can be sent.",
                      refused.size());
    SetStatusText(text);
}

} // namespace

void ChooseGivenFile(LPCWSTR path) {
    ChooseGivenFiles({path});
}

void ChooseGivenFiles(const std::vector<std::wstring>& paths) {
    std::vector<std::wstring> files;
    std::vector<std::wstring> refused;
    for (const std::wstring& path : paths)
        (IsRegularFile(path.c_str()) ? files : refused).push_back(path);
    if (files.empty()) {
        SetStatusText(kOnlyRegularFiles);
        return;
    }
    // The last file is remembered, and the file chooser opens beside it.
    if (!PickFileToSend(files.back().c_str())) {
        SetStatusText(kOnlyRegularFiles);
        return;
    }
    if (files.size() > 1)
        ShowChosenFiles(files);
    if (!refused.empty())
        TellLeftOut(refused);
}

BOOL TakeDroppedFiles(HDROP drop) {
    UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    std::vector<std::wstring> paths;
    for (UINT i = 0; i < count; ++i) {
        WCHAR path[MAX_PATH];
        // An item that no device path names, or one too long, is left out.
        if (DragQueryFileW(drop, i, path, MAX_PATH) > 0)
            paths.push_back(path);
    }
    DragFinish(drop);
    ChooseGivenFiles(paths);
    return TRUE;
}

BOOL TakeOpenedFile(const COPYDATASTRUCT* data) {
    if (!data || data->dwData != COPYDATA_CHOOSE_FILE || !data->lpData)
        return FALSE;
    // A path and its terminator, whole wide characters, within MAX_PATH.
    size_t units = data->cbData / sizeof(WCHAR);
    auto path = static_cast<LPCWSTR>(data->lpData);
    if (data->cbData % sizeof(WCHAR) != 0 || units < 2 || units > MAX_PATH ||
        path[units - 1] != L'\0' || wcslen(path) != units - 1)
        return FALSE;
    if (!ChooserIsOpen())
        ChooseGivenFile(path);
    return TRUE;
}

void SendFileToRunningCopy(HWND running, LPCWSTR path) {
    COPYDATASTRUCT data = {};
    data.dwData = COPYDATA_CHOOSE_FILE;
    data.cbData = (DWORD)((wcslen(path) + 1) * sizeof(WCHAR));
    data.lpData = (LPVOID)path;
    SendMessageW(running, WM_COPYDATA, 0, (LPARAM)&data);
}
