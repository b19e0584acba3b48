// SPDX-License-Identifier: MIT
// Shared steps of the worker tests.
#include "tests/transfer/worker_support.h"

#include <algorithm>
#include <gtest/gtest.h>

#include "res/resource.h"
#include "tests/transfer/fake_window.h"
#include "transfer/send.h"
#include "transfer/server.h"

void StartServerOnce() {
    static bool started = false;
    if (started)
        return;
    // Set before the thread is created, so a start that failed is not tried again: later calls
    // return at once, without waiting for the status.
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
        // Status texts are searched as a whole, so the text may have been shown at any time
        // before, not just last. Text, idle and box must all hold in the same pass.
        if (!SawStatus(text) || fakewin::IdleCount() == 0)
            return false;
        if (box.empty())
            return true;
        auto boxes = fakewin::Boxes();
        return std::find(boxes.begin(), boxes.end(), box) != boxes.end();
    });
}

bool StartSendFromFields() {
    std::wstring file = fakewin::Text(IDC_FILE_PATH);
    SendOrder order{fakewin::Text(IDC_RECIPIENT_IP), {}};
    // An empty field leaves order.files empty instead of holding one empty path.
    if (!file.empty())
        order.files.push_back(file);
    return StartSending(std::move(order));
}
