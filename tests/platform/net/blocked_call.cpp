// SPDX-License-Identifier: MIT
#include "tests/platform/net/blocked_call.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

#include "tests/support/sleeping_threads.h"

// Gives socket tests a loopback address and a way to close a socket under a call asleep in the
// kernel: a detached thread publishes its thread id, runs the call, and hands back result and
// error through a promise.
sockaddr_in Loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons((unsigned short)port);
    a.sin_addr.s_addr = inet_addr("127.0.0.1");
    return a;
}

std::pair<int, int> CloseUnder(SOCKET s, long number, std::function<int()> call) {
    std::promise<std::pair<int, int>> done;
    auto result = done.get_future();
    std::atomic<pid_t> tid{0};
    std::thread([&] {
        tid = gettid();
        int r = call();
        // The error is kept per thread, so it has to be read here, on the thread that made the
        // call.
        done.set_value({r, WSAGetLastError()});
    }).detach();
    while (tid == 0)
        std::this_thread::yield();
    EXPECT_TRUE(WaitUntilThreadSleepsIn(tid, number)) << "the call did not block";
    EXPECT_EQ(result.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
        << "the call did not block";
    EXPECT_EQ(closesocket(s), 0);
    if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "closesocket did not wake the blocked call";
        // The detached thread still refers to this frame's locals; returning would leave it with
        // dangling references.
        std::abort();
    }
    return result.get();
}
