// SPDX-License-Identifier: MIT
// The sending copy of the transfer benchmark: the real program, driven
// through its window by commands that scripts/run-bench writes, one a line,
// to the FIFO named in BENCH_COMMANDS; answers go to BENCH_ANSWERS.
//
//   send PATH ADDRESS [WAITPATH]  sends PATH; with WAITPATH, answers only
//                                 once that file holds as many bytes
//   quit                          ends the program
//
// Answers: "ready" once the window is up, then "sent" or "failed" for each
// send. The process runs in a network namespace of its own, which the
// script wires to the receiving side; with BENCH_PORT_TAKEN set it runs
// beside a receiving copy on the same loopback, where its own server cannot
// start: it answers that box before it says "ready".
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "tests/support/files.h"
#include "tests/support/main_window.h"

namespace {

long long FileSize(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (long long)st.st_size : -1;
}

bool SendOne(HWND main, const std::string& path, const std::string& address,
             const std::string& waitPath) {
    SetWindowTextW(GetDlgItem(main, IDC_FILE_PATH), DevicePath(path).c_str());
    SetWindowTextW(GetDlgItem(main, IDC_RECIPIENT_IP), DevicePath(address).c_str());
    StatusWatch watch;
    if (!uitest::PostCommand(main, IDC_SEND))
        return false;
    bool ended = uitest::WaitUntil(
        [&] {
            return watch.saw(L"File sent.") || watch.saw(L"File not sent.") ||
                   !uitest::OpenMessageBoxes().empty();
        },
        600000);
    if (!ended || !watch.saw(L"File sent."))
        return false;
    if (!waitPath.empty()) {
        const long long size = FileSize(path);
        while (FileSize(waitPath) != size)
            usleep(1000);
    }
    return uitest::WaitUntil([] { return ShowsIdle(); });
}

TEST(BenchDrive, SendsOnCommand) {
    const char* commands = std::getenv("BENCH_COMMANDS");
    const char* answers = std::getenv("BENCH_ANSWERS");
    ASSERT_TRUE(commands && answers) << "run by scripts/run-bench";
    // The server's box waits for an answer before the window counts as open.
    std::thread answerer;
    if (std::getenv("BENCH_PORT_TAKEN"))
        answerer = std::thread([] {
            uitest::MessageBoxInfo box;
            if (uitest::WaitForMessageBox(&box, nullptr, 30000))
                uitest::AnswerMessageBox(box.id);
        });
    int code = testsupport::RunMainWindow(
        [&](HWND main) {
            FILE* out = std::fopen(answers, "w");
            FILE* in = std::fopen(commands, "r");
            ASSERT_TRUE(in && out);
            std::setvbuf(out, nullptr, _IOLBF, 0);
            std::fprintf(out, "ready\n");
            char line[4096];
            while (std::fgets(line, sizeof line, in)) {
                std::istringstream words(line);
                std::string verb, path, address, waitPath;
                words >> verb >> path >> address >> waitPath;
                if (verb != "send")
                    break;
                std::fprintf(out, "%s\n",
                             SendOne(main, path, address, waitPath) ? "sent" : "failed");
            }
            std::fclose(in);
            std::fclose(out);
        },
        3600);
    if (answerer.joinable())
        answerer.join();
    EXPECT_EQ(code, 0);
}

} // namespace
