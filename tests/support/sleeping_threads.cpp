// SPDX-License-Identifier: MIT
#include "tests/support/sleeping_threads.h"

#include <chrono>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace {

// True when thread tid is asleep inside system call number right now.
bool SleepsIn(const std::string& tid, long number) {
    // The syscall entry begins with the call's number, or with the word "running" when the thread
    // is not blocked. That word fails the extraction into a long and so gives false, as does a
    // thread that has ended.
    const std::string task = "/proc/self/task/" + tid;
    std::ifstream syscall(task + "/syscall"), stat(task + "/stat");
    long current = -1;
    std::string statLine;
    if (!(syscall >> current) || current != number || !std::getline(stat, statLine))
        return false;
    // The state follows the command name's closing parenthesis.
    size_t paren = statLine.rfind(')');
    // Searching from the right copes with a name that holds a parenthesis itself: in "12 (a) b) S
    // 1" the last one is followed by a space and then the state, hence the offset of 2.
    return paren != std::string::npos && paren + 2 < statLine.size() && statLine[paren + 2] == 'S';
}

bool PollUntil(const std::function<bool()>& condition, int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is tried only before the deadline, so a timeout of 0 returns false without a
    // look.
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

} // namespace

bool WaitUntilThreadSleepsIn(pid_t tid, long number, int timeoutMs) {
    const std::string name = std::to_string(tid);
    return PollUntil([&] { return SleepsIn(name, number); }, timeoutMs);
}

bool WaitUntilSomeThreadSleepsIn(long number, int timeoutMs) {
    return WaitUntilThreadsSleepIn(1, number, timeoutMs);
}

bool WaitUntilThreadsSleepIn(int count, long number, int timeoutMs) {
    return PollUntil(
        [count, number] {
            // Counted afresh on each round, as threads come, go and wake between rounds.
            int found = 0;
            if (DIR* d = opendir("/proc/self/task")) {
                while (dirent* e = readdir(d))
                    if (e->d_name[0] != '.' && SleepsIn(e->d_name, number))
                        ++found;
                closedir(d);
            }
            return found >= count;
        },
        timeoutMs);
}
