// SPDX-License-Identifier: MIT
// Running the program on the main thread beside a driver thread.
#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "tests/support/test_support.h"

namespace testsupport {

void EnsureApplication() {
    if (QApplication::instance())
        return;
    // QApplication keeps references to argc and argv, so they must outlive this call.
    static int argc = 1;
    static char name[] = "zaprel-test";
    static char* argv[] = {name, nullptr};
    auto* app = new QApplication(argc, argv); // lives as long as the process
    // Otherwise closing the last window would make Qt quit the event loop while a test still needs
    // it.
    app->setQuitOnLastWindowClosed(false);
}

int RunProgram(const std::function<int()>& program, const std::function<void()>& driver,
               int timeoutSeconds) {
    // Done before the threads start, so that the application belongs to the calling thread, which
    // becomes the UI thread.
    EnsureApplication();
    std::atomic<bool> driverDone{false};
    std::mutex lock;
    std::condition_variable finished;
    bool allDone = false;

    std::thread driverThread([&] {
        driver();
        // The driver ends the program; give a posted Exit time to arrive.
        if (!uitest::WaitUntil([] { return uitest::OpenDialogs().empty(); }, 3000)) {
            ADD_FAILURE() << "the program still runs after the driver returned";
            uitest::EndAllDialogs();
        }
        // Set only after the wait for open dialogs, so the UI thread keeps serving events through
        // that wait as well.
        driverDone = true;
    });
    // Ends the dialogs when time runs out, which lets a program waiting in one return. The
    // predicate covers a run that finishes before this thread begins to wait.
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> guard(lock);
        if (!finished.wait_for(guard, std::chrono::seconds(timeoutSeconds),
                               [&] { return allDone; })) {
            ADD_FAILURE() << "the program and its driver took longer than " << timeoutSeconds
                          << " s";
            // Released first, so that the main thread can take the lock to set allDone while the
            // dialogs are being ended.
            guard.unlock();
            uitest::EndAllDialogs();
        }
    });

    int code = program();

    // The driver may still be at work and need the UI thread: keep serving it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    // The deadline above starts when the program returns, so a run can last about twice the
    // timeout: up to 60 s on each side for 60.
    if (!driverDone) {
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (driverDone || std::chrono::steady_clock::now() > deadline)
                loop.quit();
        });
        // The driver thread only sets a flag and wakes nobody, so the loop looks at it every 5 ms.
        poll.start(5);
        loop.exec();
    }
    if (!driverDone) {
        std::fprintf(stderr, "the driver does not end; giving up\n");
        std::fflush(stdout);
        // A driver that is stuck cannot be joined, and destroying its joinable std::thread would
        // call std::terminate.
        _exit(1);
    }
    driverThread.join();
    {
        // Changed under the lock so that the watchdog cannot miss the notification between testing
        // allDone and going to sleep.
        std::lock_guard<std::mutex> guard(lock);
        allDone = true;
    }
    finished.notify_all();
    watchdog.join();
    return code;
}

int RunDialog(const DLGTEMPLATEW* dialogTemplate, DLGPROC procedure,
              const std::function<void()>& driver, HWND owner) {
    return RunProgram(
        [&] {
            return (int)DialogBoxIndirectParamW(uitest::ProgramInstance(), dialogTemplate, owner,
                                                procedure, 0);
        },
        driver);
}

} // namespace testsupport
