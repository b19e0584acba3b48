// SPDX-License-Identifier: MIT
// The window core's seam for tests (internal/window_seam.h): the display
// changes handed to the test's observer, in the mirrors' order, and the
// paints waiting and the round trips to the UI thread counted.
#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/testing/window/ui_testing.h"
#include "platform/window/internal/display_updates.h"
#include "platform/window/internal/window_seam.h"

namespace {

struct Observer {
    // Held by a display call from before its mirror changes until the
    // observer has heard of it, while an observer watches: it hears of the
    // changes in the mirrors' order.
    std::recursive_mutex lock;
    std::function<void(const DisplayChange&)> observer;
    std::atomic<bool> watching{false};
};

Observer& TheObserver() {
    static Observer* observer = new Observer; // workers may still call while the process ends
    return *observer;
}

// The display calls running on this thread, innermost last: whether each
// holds the observer's lock.
thread_local std::vector<bool> t_holding;

std::atomic<int> s_paintsWaiting{0};
std::atomic<unsigned long> s_roundTrips{0};

} // namespace

namespace windowseam {

void DisplayCallBegins() {
    Observer& o = TheObserver();
    bool watching = o.watching.load();
    if (watching)
        o.lock.lock();
    t_holding.push_back(watching);
}

void DisplayCallEnds(const DisplayChange& change) {
    if (t_holding.empty())
        return;
    bool held = t_holding.back();
    t_holding.pop_back();
    if (!held)
        return;
    Observer& o = TheObserver();
    if (change.kind && o.observer)
        o.observer(change);
    o.lock.unlock();
}

void PaintsWaiting(int paints) {
    s_paintsWaiting = paints;
}

void CallCarriedOver() {
    ++s_roundTrips;
}

} // namespace windowseam

namespace uitest {

void SetUiChangeObserver(std::function<void(const UiChange&)> observer) {
    Observer& o = TheObserver();
    std::lock_guard<std::recursive_mutex> guard(o.lock);
    if (observer)
        o.observer = [observer = std::move(observer)](const DisplayChange& c) {
            observer(UiChange{c.window, c.id, c.kind, c.text, c.value});
        };
    else
        o.observer = nullptr;
    o.watching = (bool)o.observer;
}

unsigned long UiRoundTripCount() {
    return s_roundTrips.load();
}

int PendingPaints() {
    return s_paintsWaiting.load();
}

} // namespace uitest
