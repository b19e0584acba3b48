// SPDX-License-Identifier: MIT
// Display calls from a worker: they return without the UI thread, every
// thread reads the new value at once, and the UI thread paints the latest
// values later. Calls that need the UI thread still wait for it.
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/support/test_support.h"

namespace {

using testsupport::RunDialog;

const int kStatic = 20, kEdit = 21, kButton = 22, kProgress = 23;
const UINT kHoldUiThread = WM_USER + 1; // the procedure blocks until released
const UINT kAskUiThread = WM_USER + 2;  // the procedure answers on the UI thread

const DLGITEMTEMPLATEW kItems[] = {
    {WC_STATICW, L"start", kStatic, WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 5, 5, 100, 10},
    {WC_EDITW, L"", kEdit, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 5, 20, 100, 14},
    {WC_BUTTONW, L"Push", kButton, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 5, 40, 40,
     14},
    {PROGRESS_CLASSW, L"", kProgress, WS_CHILD | WS_VISIBLE | PBS_SMOOTH, 0, 5, 60, 100, 7},
};
const DLGTEMPLATEW kDialog = {
    WS_POPUP | WS_CAPTION | DS_SETFONT, 0,     0, 0, 150, 100, L"Display", 8, L"MS Shell Dlg",
    sizeof(kItems) / sizeof(kItems[0]), kItems};

// Holds the UI thread inside the dialog procedure until the driver lets it go.
struct UiHold {
    std::mutex lock;
    std::condition_variable changed;
    bool held = false, released = false;
    HWND destroyOnRelease = nullptr; // a control the procedure destroys as it goes on

    void holdHere() {
        std::unique_lock<std::mutex> guard(lock);
        held = true;
        changed.notify_all();
        changed.wait(guard, [this] { return released; });
        held = false;
        if (destroyOnRelease)
            DestroyWindow(destroyOnRelease);
    }
    bool hold(HWND dialog) {
        {
            std::lock_guard<std::mutex> guard(lock);
            released = false;
        }
        PostMessageW(dialog, kHoldUiThread, 0, 0);
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(5), [this] { return held; });
    }
    void release() {
        std::lock_guard<std::mutex> guard(lock);
        released = true;
        changed.notify_all();
    }
};
UiHold s_hold;
std::atomic<std::thread::id> s_uiThread;
std::atomic<std::thread::id> s_askedOn;

BOOL FixtureProc(HWND, UINT message, WPARAM, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        s_uiThread = std::this_thread::get_id();
        return TRUE;
    case kHoldUiThread:
        s_hold.holdHere();
        return TRUE;
    case kAskUiThread:
        s_askedOn = std::this_thread::get_id();
        return 42;
    }
    return FALSE;
}

std::wstring TextOf(HWND window) {
    WCHAR text[100];
    GetWindowTextW(window, text, 100);
    return text;
}

// Runs `calls` on a worker while the UI thread is held; true when they all
// returned before it was let go.
bool ReturnsWhileHeld(const std::function<void()>& calls) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
        calls();
        done = true;
    });
    bool returned = uitest::WaitUntil([&] { return done.load(); });
    s_hold.release(); // never leave the worker stuck, whatever happened
    worker.join();
    return returned;
}

struct Change {
    char kind;
    int id;
    std::wstring text;
    int value;
    bool operator==(const Change& o) const {
        return kind == o.kind && id == o.id && text == o.text && value == o.value;
    }
};
std::ostream& operator<<(std::ostream& out, const Change& c) {
    std::string text(c.text.begin(), c.text.end());
    return out << c.kind << " " << c.id << " \"" << text << "\" " << c.value;
}

// Text A then B, two positions, a disabled button, all from a worker while
// the UI thread cannot run: each call returns, every thread reads the latest
// value at once, the observer hears of every call in order, and once the UI
// thread runs again the widgets show the latest values, one paint each.
TEST(DisplayUpdates, WorkerCallsReturnAtOnceAndThePaintCatchesUp) {
    int code = RunDialog(&kDialog, FixtureProc, [] {
        HWND d = uitest::WaitForDialog(L"Display");
        ASSERT_TRUE(d);
        HWND label = GetDlgItem(d, kStatic), edit = GetDlgItem(d, kEdit),
             button = GetDlgItem(d, kButton), bar = GetDlgItem(d, kProgress);
        std::mutex seenLock;
        std::vector<Change> seen;
        uitest::SetUiChangeObserver([&](const uitest::UiChange& c) {
            std::lock_guard<std::mutex> guard(seenLock);
            seen.push_back({c.kind, c.id, c.text, c.value});
        });
        unsigned long tripsBefore = uitest::UiRoundTripCount();

        ASSERT_TRUE(s_hold.hold(d));
        std::atomic<int> pendingWhileHeld{-1};
        std::vector<Change> seenWhileHeld;
        bool returned = ReturnsWhileHeld([&] {
            SetWindowTextW(label, L"A");
            SetWindowTextW(label, L"B");
            SendMessageW(edit, WM_SETTEXT, 0, (LPARAM)L"from a worker");
            EXPECT_EQ(0, SendMessageW(bar, PBM_SETPOS, 10, 0)) << "the previous position";
            EXPECT_EQ(10, SendMessageW(bar, PBM_SETPOS, 20, 0));
            EXPECT_EQ(FALSE, EnableWindow(button, TRUE)) << "already enabled: no change";
            EXPECT_EQ(FALSE, EnableWindow(button, FALSE)) << "it was enabled";
            // Read back by this thread and another, before any paint.
            EXPECT_EQ(L"B", TextOf(label));
            std::thread([&] {
                EXPECT_EQ(L"B", TextOf(label));
                EXPECT_EQ(L"from a worker", TextOf(edit));
                EXPECT_EQ(20, SendMessageW(bar, PBM_GETPOS, 0, 0));
                EXPECT_FALSE(IsWindowEnabled(button));
            }).join();
            pendingWhileHeld = uitest::PendingPaints();
            std::lock_guard<std::mutex> guard(seenLock);
            seenWhileHeld = seen;
        });
        ASSERT_TRUE(returned) << "a display call waited for the UI thread";
        EXPECT_EQ(tripsBefore, uitest::UiRoundTripCount());
        EXPECT_EQ(4, pendingWhileHeld.load()) << "one paint per changed property";
        std::vector<Change> expected = {
            {'t', kStatic, L"A", 0},   {'t', kStatic, L"B", 0},   {'t', kEdit, L"from a worker", 0},
            {'p', kProgress, L"", 10}, {'p', kProgress, L"", 20}, {'e', kButton, L"", 0},
        };
        EXPECT_EQ(expected, seenWhileHeld) << "every call, in order, when it was made";

        // The UI thread paints on its own, without anyone asking for the widgets.
        EXPECT_TRUE(uitest::WaitUntil([] { return uitest::PendingPaints() == 0; }));
        EXPECT_EQ(L"B", uitest::WidgetText(label));
        EXPECT_EQ(L"from a worker", uitest::WidgetText(edit));
        EXPECT_EQ(L"20%", uitest::WidgetText(bar));
        EXPECT_FALSE(uitest::WidgetEnabled(button));
        uitest::SetUiChangeObserver(nullptr);
        {
            std::lock_guard<std::mutex> guard(seenLock);
            EXPECT_EQ(expected, seen) << "the paints report nothing more";
        }
        EndDialog(d, 0);
    });
    EXPECT_EQ(0, code);
}

// A message whose result comes from the procedure, a dialog's title (its
// procedure hears of it) and creating a window wait for the UI thread.
TEST(DisplayUpdates, CallsThatNeedTheUiThreadStillWait) {
    int code = RunDialog(&kDialog, FixtureProc, [] {
        HWND d = uitest::WaitForDialog(L"Display");
        ASSERT_TRUE(d);
        struct Case {
            const char* name;
            std::function<void()> call;
        } cases[] = {
            {"message to the procedure",
             [d] {
                 EXPECT_EQ(42, SendMessageW(d, kAskUiThread, 0, 0));
                 EXPECT_EQ(s_uiThread.load(), s_askedOn.load());
             }},
            {"dialog title", [d] { SetWindowTextW(d, L"Retitled"); }},
            {"new control",
             [d] {
                 EXPECT_TRUE(CreateWindowExW(0, WC_STATICW, L"new", WS_CHILD | WS_VISIBLE, 0, 0, 10,
                                             10, d, (HMENU)40, nullptr, nullptr));
             }},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            ASSERT_TRUE(s_hold.hold(d));
            std::atomic<bool> started{false}, returned{false};
            std::thread worker([&] {
                started = true;
                c.call();
                returned = true;
            });
            ASSERT_TRUE(uitest::WaitUntil([&] { return started.load(); }));
            // Display calls of another worker come and go meanwhile; the call stays.
            std::thread([d] { SetWindowTextW(GetDlgItem(d, kStatic), L"meanwhile"); }).join();
            EXPECT_FALSE(returned.load());
            s_hold.release();
            worker.join();
            EXPECT_TRUE(returned.load());
        }
        EXPECT_EQ(L"Retitled", uitest::TitleBarText());
        EXPECT_EQ(L"new", TextOf(GetDlgItem(d, 40)));
        EndDialog(d, 0);
    });
    EXPECT_EQ(0, code);
}

// A control destroyed while its paint is pending: the paint finds no window
// and is dropped; the other controls' paints of the same flush still run.
TEST(DisplayUpdates, PaintOfADestroyedControlIsDropped) {
    int code = RunDialog(&kDialog, FixtureProc, [] {
        HWND d = uitest::WaitForDialog(L"Display");
        ASSERT_TRUE(d);
        HWND doomed = CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 8,
                                      d, (HMENU)41, nullptr, nullptr);
        HWND doomedText = CreateWindowExW(0, WC_STATICW, L"", WS_CHILD | WS_VISIBLE, 0, 10, 50, 8,
                                          d, (HMENU)42, nullptr, nullptr);
        ASSERT_TRUE(doomed && doomedText);
        HWND label = GetDlgItem(d, kStatic);
        s_hold.destroyOnRelease = doomed;
        ASSERT_TRUE(s_hold.hold(d));
        bool returned = ReturnsWhileHeld([&] {
            SendMessageW(doomed, PBM_SETPOS, 50, 0);
            SetWindowTextW(doomedText, L"gone soon");
            SetWindowTextW(label, L"survivor");
            EXPECT_EQ(3, uitest::PendingPaints());
        });
        ASSERT_TRUE(returned);
        EXPECT_TRUE(uitest::WaitUntil([] { return uitest::PendingPaints() == 0; }));
        s_hold.destroyOnRelease = nullptr;
        EXPECT_FALSE(IsWindowEnabled(doomed)) << "the handle names nothing any more";
        EXPECT_EQ(0, SendMessageW(doomed, PBM_GETPOS, 0, 0));
        EXPECT_EQ(L"survivor", uitest::WidgetText(label));

        // Destroyed from a worker right after the display call: the same.
        SetWindowTextW(doomedText, L"last words");
        EXPECT_TRUE(DestroyWindow(doomedText));
        EXPECT_TRUE(uitest::WaitUntil([] { return uitest::PendingPaints() == 0; }));
        EXPECT_EQ(FALSE, SetWindowTextW(doomedText, L"too late"));
        EndDialog(d, 0);
    });
    EXPECT_EQ(0, code);
}

} // namespace
