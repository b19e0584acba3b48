// Files handed to the program from the desktop.
#include "app/opened_file.h"

#include <cstdio>
#include <cwchar>
#include <string>

#include "app/commands.h"
#include "browse/file_chooser.h"
#include "platform/fs/attributes.h"
#include "platform/fs/stdio.h"
#include "shared/status.h"

namespace {

const WCHAR kDropOneFile[] = L"Drop one file to send it.";
// The longest handed path looked at: longer ones are refused unread.
constexpr size_t kLongestHandedPath = 32767;

// A file handed over while a chooser was open; empty when none. UI thread.
std::wstring s_waitingFile;

LPCWSTR StatusOf(GivenFile why) {
    switch (why) {
    case GivenFile::TooLong:
        return L"File not chosen: its path is longer than 259 characters.";
    case GivenFile::NotRegular:
        return L"File not chosen: only regular files can be sent.";
    case GivenFile::Unreadable:
        return L"File not chosen: it cannot be read.";
    case GivenFile::Usable:
        break;
    }
    return L"";
}

} // namespace

GivenFile CheckGivenFile(LPCWSTR path) {
    if (wcslen(path) > MAX_PATH - 1)
        return GivenFile::TooLong;
    if (GetFileAttributesW(path) != FILE_ATTRIBUTE_NORMAL)
        return GivenFile::NotRegular;
    FILE* file = _wfopen(path, L"rb");
    if (!file)
        return GivenFile::Unreadable;
    std::fclose(file);
    return GivenFile::Usable;
}

void TellRefusedFile(LPCWSTR path, GivenFile why) {
    // The host's own form of the path: slashes.
    std::wstring shown(path);
    for (WCHAR& c : shown)
        if (c == L'\\')
            c = L'/';
    std::string narrow(shown.size() * 4 + 1, '\0');
    if (WideCharToMultiByte(CP_ACP, 0, shown.c_str(), -1, narrow.data(), (int)narrow.size(),
                            nullptr, nullptr) <= 0)
        narrow = "the file";
    const char* reason = why == GivenFile::TooLong      ? "its path is longer than 259 characters"
                         : why == GivenFile::NotRegular ? "only regular files can be sent"
                                                        : "it cannot be read";
    std::fprintf(stderr, "zaprel: cannot choose %s: %s\n", narrow.c_str(), reason);
    std::fflush(stderr);
}

bool ChooseGivenFile(LPCWSTR path) {
    GivenFile why = CheckGivenFile(path);
    if (why != GivenFile::Usable) {
        SetStatusText(StatusOf(why));
        return false;
    }
    return PickFileToSend(path);
}

BOOL TakeDroppedFiles(HDROP drop) {
    WCHAR path[MAX_PATH];
    if (DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) == 1 &&
        DragQueryFileW(drop, 0, path, MAX_PATH) > 0 &&
        GetFileAttributesW(path) == FILE_ATTRIBUTE_NORMAL)
        ChooseGivenFile(path);
    else
        SetStatusText(kDropOneFile);
    DragFinish(drop);
    return TRUE;
}

BOOL TakeOpenedFile(const COPYDATASTRUCT* data) {
    if (!data || data->dwData != COPYDATA_CHOOSE_FILE || !data->lpData)
        return FALSE;
    // A path and its terminator, whole wide characters. One too long to be
    // chosen still arrives, so that the status line can say so.
    size_t units = data->cbData / sizeof(WCHAR);
    auto path = static_cast<LPCWSTR>(data->lpData);
    if (data->cbData % sizeof(WCHAR) != 0 || units < 2 || units > kLongestHandedPath + 1 ||
        path[units - 1] != L'\0' || wcslen(path) != units - 1)
        return FALSE;
    if (ChooserIsOpen()) {
        try {
            s_waitingFile.assign(path);
        } catch (...) {
            return FALSE;
        }
        return TRUE;
    }
    ChooseGivenFile(path);
    return TRUE;
}

void ChooseWaitingFile() {
    if (s_waitingFile.empty())
        return;
    std::wstring path;
    path.swap(s_waitingFile);
    ChooseGivenFile(path.c_str());
}

void SendFileToRunningCopy(HWND running, LPCWSTR path) {
    COPYDATASTRUCT data = {};
    data.dwData = COPYDATA_CHOOSE_FILE;
    data.cbData = (DWORD)((wcslen(path) + 1) * sizeof(WCHAR));
    data.lpData = (LPVOID)path;
    SendMessageW(running, WM_COPYDATA, 0, (LPARAM)&data);
}
