// SPDX-License-Identifier: MIT
// Shared steps of the worker tests.
#include "tests/transfer/worker_support.h"

#include <algorithm>
#include <gtest/gtest.h>

#include "platform/testing.h"
#include "res/resource.h"
#include "tests/transfer/fake_window.h"
#include "transfer/server.h"

namespace {
bool s_serverStarted = false;
} // namespace

void StartServerOnce() {
    if (s_serverStarted)
        return;
    s_serverStarted = true;
    ASSERT_NE(CreateThread(nullptr, 0, ServerThread, nullptr, 0, nullptr), nullptr);
    ASSERT_TRUE(fakewin::WaitFor([] { return SawStatus(L"Server running"); }));
}

int RunningWorkers() {
    return CreatedThreadsRunning() - (s_serverStarted ? 1 : 0);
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
