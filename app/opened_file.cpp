// SPDX-License-Identifier: MIT
// Files handed to the program from the desktop.
#include "app/opened_file.h"

#include <cstdio>
#include <cwchar>
#include <string>

#include "app/chooser_state.h"
#include "browse/file_chooser.h"
#include "platform/fs/attributes.h"
#include "platform/fs/stdio.h"
#include "shared/chosen_files.h"
#include "shared/file_name.h"
#include "shared/notice.h"

namespace {

// The longest handed path looked at: longer ones are refused unread.
constexpr size_t kLongestHandedPath = 32767;
// The most a hand-over of several carries, in characters.
constexpr size_t kLongestHandedList = 1 << 20;

// Files handed over while a chooser was open; empty when none. UI thread.
std::vector<std::wstring> s_waitingFiles;

LPCWSTR ReasonOf(GivenFile why) {
    switch (why) {
    case GivenFile::TooLong:
        return L"its path is longer than 259 characters";
    case GivenFile::NotRegular:
        return L"only regular files can be sent";
    case GivenFile::Unreadable:
        return L"it cannot be read";
    case GivenFile::Usable:
        break;
    }
    return L"";
}

struct Refused {
    std::wstring path;
    GivenFile why;
};

// Says what a hand-over left out: a single file by why it was not chosen,
// one of several by its name, more by their count.
void TellLeftOut(const std::vector<Refused>& refused, bool alone) {
    std::wstring text;
    if (alone)
        text = std::wstring(L"File not chosen: ") + ReasonOf(refused[0].why) + L".";
    else if (refused.size() == 1)
        text = FileNameOf(refused[0].path) + L" left out: " + ReasonOf(refused[0].why) + L".";
    else
        text = std::to_wstring(refused.size()) +
               L" items left out: only regular files that can be read are sent.";
    ShowNotice(text.c_str());
}

// A hand-over's paths, each at most kLongestHandedPath characters; false
// when the data is not whole wide characters or not a well-ended list.
bool ReadHandedPaths(const COPYDATASTRUCT* data, std::vector<std::wstring>* paths) {
    size_t units = data->cbData / sizeof(WCHAR);
    auto text = static_cast<LPCWSTR>(data->lpData);
    if (data->cbData % sizeof(WCHAR) != 0 || units < 2 || text[units - 1] != L'\0')
        return false;
    if (data->dwData == COPYDATA_CHOOSE_FILE) {
        // A path and its terminator. One too long to be chosen still
        // arrives, so that the status line can say so.
        if (units > kLongestHandedPath + 1 || wcslen(text) != units - 1)
            return false;
        paths->assign(1, text);
        return true;
    }
    if (units > kLongestHandedList || text[units - 2] != L'\0')
        return false;
    *paths = SplitPathList(text);
    for (const std::wstring& path : *paths)
        if (path.size() > kLongestHandedPath)
            return false;
    // The list ends at its first empty path, which must be the data's end.
    size_t used = 1;
    for (const std::wstring& path : *paths)
        used += path.size() + 1;
    return !paths->empty() && used == units;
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

bool ChooseGivenFiles(const std::vector<std::wstring>& paths) {
    std::vector<std::wstring> files;
    std::vector<Refused> refused;
    for (const std::wstring& path : paths) {
        GivenFile why = CheckGivenFile(path.c_str());
        if (why == GivenFile::Usable)
            files.push_back(path);
        else
            refused.push_back({path, why});
    }
    // The last file is remembered, and the file chooser opens beside it.
    bool chosen = !files.empty() && PickFileToSend(files.back().c_str());
    if (chosen && files.size() > 1)
        ShowChosenFiles(files);
    if (!refused.empty())
        TellLeftOut(refused, paths.size() == 1);
    return chosen;
}

BOOL TakeDroppedFiles(HDROP drop) {
    UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    std::vector<std::wstring> paths;
    for (UINT i = 0; i < count; ++i) {
        // An item that no device path names is left out.
        UINT length = DragQueryFileW(drop, i, nullptr, 0);
        if (length == 0)
            continue;
        std::wstring path(length, L'\0');
        if (DragQueryFileW(drop, i, path.data(), length + 1) == length)
            paths.push_back(path);
    }
    DragFinish(drop);
    ChooseGivenFiles(paths);
    return TRUE;
}

BOOL TakeOpenedFile(const COPYDATASTRUCT* data) {
    if (!data || !data->lpData ||
        (data->dwData != COPYDATA_CHOOSE_FILE && data->dwData != COPYDATA_CHOOSE_FILES))
        return FALSE;
    std::vector<std::wstring> paths;
    try {
        if (!ReadHandedPaths(data, &paths))
            return FALSE;
    } catch (...) {
        return FALSE;
    }
    if (ChooserIsOpen()) {
        s_waitingFiles.swap(paths);
        return TRUE;
    }
    ChooseGivenFiles(paths);
    return TRUE;
}

void ChooseWaitingFile() {
    if (s_waitingFiles.empty())
        return;
    std::vector<std::wstring> paths;
    paths.swap(s_waitingFiles);
    ChooseGivenFiles(paths);
}

void SendFilesToRunningCopy(HWND running, const std::vector<std::wstring>& paths) {
    // One path travels as the single kind, several as a list.
    std::wstring list;
    for (const std::wstring& path : paths)
        list.append(path).push_back(L'\0');
    COPYDATASTRUCT data = {};
    data.dwData = paths.size() == 1 ? COPYDATA_CHOOSE_FILE : COPYDATA_CHOOSE_FILES;
    data.cbData = (DWORD)((list.size() + (paths.size() == 1 ? 0 : 1)) * sizeof(WCHAR));
    data.lpData = (LPVOID)list.c_str();
    SendMessageW(running, WM_COPYDATA, 0, (LPARAM)&data);
}

std::vector<std::wstring> SplitPathList(LPCWSTR list) {
    std::vector<std::wstring> paths;
    for (LPCWSTR p = list; p && *p; p += wcslen(p) + 1)
        paths.emplace_back(p);
    return paths;
}
