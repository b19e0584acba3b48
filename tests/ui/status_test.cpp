// SPDX-License-Identifier: MIT
// The status surface from worker threads: busy state, error box, Stop.
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

#include "platform/testing.h"
#include "shared/status.h"
#include "tests/support/main_window.h"

namespace {

// A worker's calls are carried out while the UI thread sits in a nested modal
// loop (here the About box), and they change menu and buttons alike.
TEST(StatusSurface, WorkerSwitchesBusyAndIdleDuringAModalLoop) {
    int code = testsupport::RunMainWindow([&](HWND main) {
        uitest::PostCommand(main, IDM_ABOUT);
        uitest::MessageBoxInfo about;
        ASSERT_TRUE(uitest::WaitForMessageBox(&about, L"About"));

        std::thread worker([] {
            SetIdleState(FALSE);
            EXPECT_EQ(kBusy, ReadSendStop());
            SetStatusText(L"Sending");
            SetProgressPos(42);
            EXPECT_EQ(L"Sending", MainText(IDC_STATUS));
            EXPECT_EQ(L"Sending", uitest::WidgetText(GetDlgItem(g_hMainDlg, IDC_STATUS)));
            EXPECT_EQ(42, ProgressPos());
            SetIdleState(TRUE);
            EXPECT_EQ(kIdle, ReadSendStop());
        });
        worker.join();
        EXPECT_EQ(1u, uitest::OpenMessageBoxes().size()) << "the About box is still open";
        uitest::AnswerMessageBox(about.id);
    });
    EXPECT_EQ(0, code);
}

// ShowError returns to idle before its box, blocks only the thread that
// raised it, and two boxes from two workers are answered independently.
TEST(StatusSurface, ShowErrorIsIdleFirstAndBlocksOnlyItsCaller) {
    int code = testsupport::RunMainWindow([&](HWND main) {
        SetIdleState(FALSE);
        SetStatusText(L"Receiving");

        std::atomic<bool> firstReturned{false}, secondReturned{false};
        std::thread first([&] {
            ShowError(L"Cannot open file");
            firstReturned = true;
        });
        uitest::MessageBoxInfo box1;
        ASSERT_TRUE(uitest::WaitForMessageBox(&box1, L"Error!"));
        EXPECT_EQ(L"Cannot open file", box1.text);
        EXPECT_EQ(0x40010u, box1.type);
        EXPECT_EQ(main, box1.owner);
        EXPECT_EQ(kIdle, ReadSendStop()) << "idle before the box";
        EXPECT_EQ(L"Receiving", MainText(IDC_STATUS)) << "the status line is left alone";

        // Others go on while the box is open: a worker's calls and a second box.
        SetIdleState(FALSE);
        std::thread second([&] {
            ShowError(L"Connection failed");
            secondReturned = true;
        });
        ASSERT_TRUE(uitest::WaitUntil([] { return uitest::OpenMessageBoxes().size() == 2; }));
        EXPECT_EQ(kIdle, ReadSendStop());
        SetStatusText(L"Server running");
        EXPECT_EQ(L"Server running", MainText(IDC_STATUS));
        EXPECT_FALSE(firstReturned);
        EXPECT_FALSE(secondReturned);

        uitest::MessageBoxInfo box2;
        for (const auto& b : uitest::OpenMessageBoxes())
            if (b.id != box1.id)
                box2 = b;
        EXPECT_EQ(L"Connection failed", box2.text);
        uitest::AnswerMessageBox(box2.id);
        EXPECT_TRUE(uitest::WaitUntil([&] { return secondReturned.load(); }));
        EXPECT_FALSE(firstReturned);
        uitest::AnswerMessageBox(box1.id);
        EXPECT_TRUE(uitest::WaitUntil([&] { return firstReturned.load(); }));
        first.join();
        second.join();
    });
    EXPECT_EQ(0, code);
}

// Stop closes the socket of every running transfer before it sets the bar to
// 0 and only then writes "Canceled."; it shows no box and leaves the busy
// state to the workers, each of which then finds itself stopped.
TEST(StatusSurface, StopRunsInOrder) {
    // One run for both commands: the server of a first run would still hold
    // the port in this process.
    int code = testsupport::RunMainWindow([&](HWND main) {
        // The server's own texts come first; none may fall among Stop's.
        ASSERT_TRUE(uitest::WaitUntil([] { return MainText(IDC_STATUS) == L"Server running"; }));
        for (int command : {IDC_STOP, IDM_STOP}) {
            SCOPED_TRACE(command);
            // Two workers, each with a socket of its own.
            std::atomic<int> registered{0}, stoppedSeen{0};
            std::atomic<bool> release{false};
            std::vector<std::thread> workers;
            for (int i = 0; i < 2; ++i)
                workers.emplace_back([&] {
                    BeginTransfer(TransferKind::Receive);
                    SetTransferSocket(socket(AF_INET, SOCK_STREAM, 0));
                    registered++;
                    while (!release)
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    if (TransferStopped())
                        stoppedSeen++;
                    EndTransfer();
                });
            ASSERT_TRUE(uitest::WaitUntil([&] { return registered == 2; }));
            SetProgressPos(40);
            SetStatusText(L"Receiving");
            const size_t before = OpenSocketCount();

            struct Seen {
                char kind;
                std::wstring text;
                int value;
                size_t sockets;
            };
            std::vector<Seen> seen; // written on the UI thread only
            uitest::SetUiChangeObserver([&](const uitest::UiChange& c) {
                seen.push_back({c.kind, c.text, c.value, OpenSocketCount()});
            });
            uitest::PostCommand(main, command);
            EXPECT_TRUE(uitest::WaitUntil([] { return MainText(IDC_STATUS) == L"Canceled."; }));
            uitest::SetUiChangeObserver(nullptr);

            ASSERT_EQ(2u, seen.size());
            EXPECT_EQ('p', seen[0].kind);
            EXPECT_EQ(0, seen[0].value);
            EXPECT_EQ('t', seen[1].kind);
            EXPECT_EQ(L"Canceled.", seen[1].text);
            EXPECT_EQ(before - 2, seen[0].sockets);
            EXPECT_EQ(0, ProgressPos());
            EXPECT_EQ(kBusy, ReadSendStop());
            EXPECT_TRUE(uitest::OpenMessageBoxes().empty());

            release = true;
            for (std::thread& w : workers)
                w.join();
            EXPECT_EQ(2, stoppedSeen.load());
            EXPECT_TRUE(uitest::WaitUntil([] { return ReadSendStop() == kIdle; }));
        }
    });
    EXPECT_EQ(0, code);
}

// Stop or Exit that comes after a worker began but before it has its socket
// still reaches it: the socket it sets then is closed at once. So is that of
// a transfer that begins once Exit has begun.
TEST(StatusSurface, StopOrExitBeforeTheSocketClosesItWhenItComes) {
    int code = testsupport::RunMainWindow([&](HWND) {
        struct Case {
            const char* what;
            void (*end)(); // before the socket is set; null: the transfer begins after
        } cases[] = {
            {"Stop", [] { CancelTransfers(); }},
            {"Exit", [] { EndTransfersForExit(0); }},
            // Exit has begun by now, and stays so.
            {"begun once Exit has begun", nullptr},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            std::atomic<int> step{0};
            bool closedAtOnce = false, stopped = false;
            std::thread worker([&] {
                BeginTransfer(TransferKind::Receive);
                step = 1;
                while (c.end && step != 2)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                const SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
                SetTransferSocket(s);
                // A handle closed already fails to close again.
                closedAtOnce = closesocket(s) == SOCKET_ERROR;
                stopped = TransferStopped();
                EndTransfer();
            });
            if (c.end) {
                ASSERT_TRUE(uitest::WaitUntil([&] { return step == 1; }));
                c.end();
                step = 2;
            }
            worker.join();
            EXPECT_TRUE(closedAtOnce);
            EXPECT_TRUE(stopped);
        }
    });
    EXPECT_EQ(0, code);
}

// A worker's display calls cost no trip to the UI thread, whether they change
// the window or not: a per-chunk progress update stays cheap, and the widgets
// still come to show what was written last.
TEST(StatusSurface, DisplayUpdatesStayOnTheWorker) {
    int code = testsupport::RunMainWindow([&](HWND main) {
        // The server's calls would count too: let it finish its start first.
        ASSERT_TRUE(uitest::WaitUntil([] { return MainText(IDC_STATUS) == L"Server running"; }));
        struct Case {
            const char* name;
            std::function<void()> call;
        } cases[] = {
            {"status text", [] { SetStatusText(L"Sending (  12.50 kb/sec)"); }},
            {"progress", [] { SetProgressPos(37); }},
            {"busy state", [] { SetIdleState(FALSE); }},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            unsigned long before = uitest::UiRoundTripCount();
            for (int i = 0; i < 100; ++i)
                c.call();
            EXPECT_EQ(before, uitest::UiRoundTripCount());
        }
        EXPECT_EQ(37, ProgressPos());
        EXPECT_TRUE(uitest::WaitUntil([] { return uitest::PendingPaints() == 0; }));
        EXPECT_EQ(L"Sending (  12.50 kb/sec)", uitest::WidgetText(GetDlgItem(main, IDC_STATUS)));
        EXPECT_EQ(kBusy, ReadSendStop());
    });
    EXPECT_EQ(0, code);
}

} // namespace
