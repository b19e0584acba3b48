// Files handed to the program from the desktop.
#include "app/opened_file.h"

#include <cwchar>

#include "app/commands.h"
#include "app/status.h"
#include "browse/file_chooser.h"
#include "platform/fs/attributes.h"

namespace {
const WCHAR kDropOneFile[] = L"Drop one file to send it.";
}

void ChooseGivenFile(LPCWSTR path) {
    if (GetFileAttributesW(path) != FILE_ATTRIBUTE_NORMAL) {
        SetStatusText(kDropOneFile);
        return;
    }
    PickFileToSend(path);
}

BOOL TakeDroppedFiles(HDROP drop) {
    WCHAR path[MAX_PATH];
    if (DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) == 1 &&
        DragQueryFileW(drop, 0, path, MAX_PATH) > 0)
        ChooseGivenFile(path);
    else
        SetStatusText(kDropOneFile);
    DragFinish(drop);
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
