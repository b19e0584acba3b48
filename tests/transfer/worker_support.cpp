// Shared steps of the worker tests.
#include "tests/transfer/worker_support.h"

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <gtest/gtest.h>

#include "res/resource.h"
#include "tests/transfer/fake_window.h"
#include "transfer/server.h"

void StartServerOnce() {
    static bool started = false;
    if (started)
        return;
    started = true;
    ASSERT_NE(CreateThread(nullptr, 0, ServerThread, nullptr, 0, nullptr), nullptr);
    ASSERT_TRUE(fakewin::WaitFor([] { return SawStatus(L"Server running"); }));
}

bool SawStatus(const std::wstring& text) {
    auto texts = fakewin::StatusTexts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

bool WaitForEnd(const std::wstring& text, const std::wstring& box) {
    return fakewin::WaitFor([&] {
        if (!SawStatus(text) || fakewin::IdleCount() == 0)
            return false;
        if (box.empty())
            return true;
        auto boxes = fakewin::Boxes();
        return std::find(boxes.begin(), boxes.end(), box) != boxes.end();
    });
}

namespace {

// True when thread tid is asleep inside system call number.
bool SleepsIn(const std::string& tid, long number) {
    const std::string task = "/proc/self/task/" + tid;
    std::ifstream syscall(task + "/syscall"), stat(task + "/stat");
    long current = -1;
    std::string statLine;
    if (!(syscall >> current) || current != number || !std::getline(stat, statLine))
        return false;
    // The state follows the command name's closing parenthesis.
    size_t paren = statLine.rfind(')');
    return paren != std::string::npos && paren + 2 < statLine.size() && statLine[paren + 2] == 'S';
}

} // namespace

bool SomeThreadSleepsIn(long number) {
    return fakewin::WaitFor([number] {
        bool found = false;
        if (DIR* d = opendir("/proc/self/task")) {
            while (dirent* e = readdir(d))
                if (e->d_name[0] != '.' && SleepsIn(e->d_name, number))
                    found = true;
            closedir(d);
        }
        return found;
    });
}
