// SPDX-License-Identifier: MIT
// The paint queue of display calls (see internal/display_updates.h).
#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <vector>

#include "platform/base/mutex.h"
#include "platform/window/internal/display_updates.h"
#include "platform/window/internal/ui_thread.h"
#include "platform/window/internal/window_object.h"
#include "platform/window/internal/window_seam.h"

namespace {

using Clock = std::chrono::steady_clock;
const std::chrono::milliseconds kFrame(16);

// One shown property waiting for its paint.
struct Paint {
    HWND window;
    HMENU menu;
    UINT id;
    char kind;
    bool operator==(const Paint& o) const {
        return window == o.window && menu == o.menu && id == o.id && kind == o.kind;
    }
};

struct Queue {
    Mutex lock;
    // Oldest call first; a property changed again moves to the end.
    std::vector<Paint> paints GUARDED_BY(lock);
    bool flushPosted GUARDED_BY(lock) = false; // a flush is on its way to the UI thread
};

Queue& TheQueue() {
    static Queue* queue = new Queue; // workers may still queue while the process ends
    return *queue;
}

Clock::time_point s_lastFlush; // UI thread

// Returns true when the caller must post a flush to the UI thread.
bool Enqueue(const Paint& paint) {
    Queue& q = TheQueue();
    MutexLock guard(q.lock);
    auto it = std::find(q.paints.begin(), q.paints.end(), paint);
    if (it != q.paints.end())
        q.paints.erase(it);
    q.paints.push_back(paint);
    windowseam::PaintsWaiting((int)q.paints.size());
    if (q.flushPosted)
        return false;
    q.flushPosted = true;
    return true;
}

// UI thread: flushes now, or when a frame has passed since the last flush.
void FlushAtFramePace() {
    Clock::duration since = Clock::now() - s_lastFlush;
    if (since >= kFrame) {
        PaintPendingNow();
        return;
    }
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(kFrame - since);
    QTimer::singleShot((int)wait.count(), QCoreApplication::instance(), [] { PaintPendingNow(); });
}

// Set once, before main, by the menus (they make every 'm' change).
std::atomic<MenuItemPainter> s_menuItemPainter{nullptr};

void PaintOne(const Paint& paint) {
    if (paint.kind == 'm') {
        if (MenuItemPainter painter = s_menuItemPainter.load())
            painter(paint.menu, paint.id);
        return;
    }
    // Looked up now: the window may have gone since the call.
    if (WindowObject* w = WindowOnUiThread(paint.window))
        w->paint(paint.kind);
}

} // namespace

DisplayUpdate::DisplayUpdate() {
    windowseam::DisplayCallBegins();
}

DisplayUpdate::~DisplayUpdate() {
    if (!change.kind) {
        windowseam::DisplayCallEnds(change);
        return;
    }
    bool post = Enqueue(Paint{change.window, change.menu, (UINT)change.id, change.kind});
    windowseam::DisplayCallEnds(change);
    if (IsUiThread())
        PaintPendingNow();
    else if (post)
        PostToUiThread([] { FlushAtFramePace(); });
}

void SetMenuItemPainter(MenuItemPainter painter) {
    s_menuItemPainter.store(painter);
}

void PaintPendingNow() {
    std::vector<Paint> batch;
    {
        Queue& q = TheQueue();
        MutexLock guard(q.lock);
        batch.swap(q.paints);
        q.flushPosted = false;
        windowseam::PaintsWaiting(0);
    }
    s_lastFlush = Clock::now();
    // A paint may run program code (an edit's EN_CHANGE); each is looked up
    // afresh, and what that code changes is queued or painted on its own.
    for (const Paint& paint : batch)
        PaintOne(paint);
}
