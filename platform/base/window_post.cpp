// SPDX-License-Identifier: MIT
// The window system's post, for the services below it (see window_post.h).
#include "platform/base/window_post.h"

#include <atomic>

namespace {
std::atomic<WINDOW_POSTER> s_post{nullptr};
} // namespace

void RegisterWindowPoster(WINDOW_POSTER post) {
    s_post = post;
}

BOOL PostToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WINDOW_POSTER post = s_post;
    if (!post) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return post(window, message, wParam, lParam);
}
