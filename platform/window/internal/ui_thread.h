// SPDX-License-Identifier: MIT
// Carrying calls over to the UI thread.
//
// The UI thread is the thread of the Qt application (the process's main
// thread). A window operation called there runs directly; called from any
// other thread it runs on the UI thread while the caller waits. Every event
// loop of the UI thread (each modal dialog, each message box) serves these
// calls, so the UI thread never needs to wait for a worker.
#pragma once

#include <functional>
#include <utility>

bool IsUiThread();

// Runs `work` on the UI thread; from another thread, waits until it has run.
// Without an application object (a program part tested without windows) it
// runs directly.
void RunOnUiThread(const std::function<void()>& work);

// Runs `work` on the UI thread later, from whichever loop serves events next.
void PostToUiThread(std::function<void()> work);

template <class Result, class Work> Result CallOnUiThread(Work&& work) {
    Result result{};
    RunOnUiThread([&] { result = std::forward<Work>(work)(); });
    return result;
}
