// SPDX-License-Identifier: MIT
// The lines of the program without a window, from each way a receive can
// end, each send, and the progress line. This test links the headless part
// with the transfers and the status surface and no part of the window
// system: that it links at all shows they need none.
#include <gtest/gtest.h>

#include "app/headless/terminal_lines.h"

namespace {

// Used for failure messages alone, so it may lose characters: anything outside ASCII, such as the
// ellipsis of a shortened name, becomes '?'. The comparisons are made on the wide strings.
std::string Narrow(const std::wstring& text) {
    std::string narrow;
    for (wchar_t c : text)
        narrow += c < 0x80 ? (char)c : '?';
    return narrow;
}

// A null name drops out of the line, and an empty address reads as an unknown one. The bytes that
// came and the size announced share one unit, as in 1.1 of 3.2 MiB.
TEST(TerminalLines, EachWayAReceiveEnds) {
    // 3.2 MiB is 3355443.2 bytes, so this is just under it, and cutting instead of rounding would
    // print 3.1.
    const int64_t mib32 = 3355443; // 3.2 MiB
    struct Case {
        // The rows fill it by position: outcome, sender's address, name, announced size, bytes
        // taken, milliseconds, the name it is kept under. The last flag makes an Ended row say
        // "stopped" instead of "the connection ended".
        ReceiveReport report;
        std::wstring line;
    } cases[] = {
        {{ReceiveOutcome::Whole, L"192.0.2.7", L"photo.jpg", mib32, mib32, 400, nullptr, nullptr,
          false},
         L"received photo.jpg, 3.2 MiB, from 192.0.2.7 in 0.4 s"},
        // A file whole under its name stays received, also when Exit came
        // at its end.
        {{ReceiveOutcome::Whole, L"192.0.2.7", L"a", 1, 1, 12345, nullptr, nullptr, true},
         L"received a, 1 byte, from 192.0.2.7 in 12.3 s"},
        {{ReceiveOutcome::Ended, L"192.0.2.7", L"photo.jpg", mib32, 1153434, 1100,
          L"photo.jpg.part", nullptr, false},
         L"not received: photo.jpg from 192.0.2.7: the connection ended at 1.1 of 3.2 MiB, kept "
         L"as photo.jpg.part"},
        {{ReceiveOutcome::Ended, L"192.0.2.7", L"big.iso", 5LL << 30, 1LL << 30, 0, L"big.iso.part",
          nullptr, true},
         L"not received: big.iso from 192.0.2.7: stopped at 1.0 of 5.0 GiB, kept as big.iso.part"},
        {{ReceiveOutcome::Overrun, L"192.0.2.7", L"l.bin", 5, 5, 0, L"l.bin.part", nullptr, false},
         L"not received: l.bin from 192.0.2.7: more than the announced 5 bytes came, kept as "
         L"l.bin.part"},
        {{ReceiveOutcome::Failed, L"192.0.2.7", L"x", 2048, 1024, 0, L"x.part", nullptr, false},
         L"not received: x from 192.0.2.7: the file could not be written at 1.0 of 2.0 KiB, kept "
         L"as x.part"},
        {{ReceiveOutcome::Unplaced, L"192.0.2.7", L"x", 3, 3, 0, L".x.zaprel-1", nullptr, false},
         L"not received: x from 192.0.2.7: the file could not take its name, kept as "
         L".x.zaprel-1"},
        {{ReceiveOutcome::NoRoom, L"192.0.2.7", L"x", 1LL << 40, 0, 0, nullptr, nullptr, false},
         L"not received: x from 192.0.2.7: not enough free space in the store folder for 1.0 TiB"},
        {{ReceiveOutcome::NoStore, L"192.0.2.7", L"x", 3, 0, 0, nullptr, nullptr, false},
         L"not received: x from 192.0.2.7: the store folder does not exist"},
        {{ReceiveOutcome::CannotOpen, L"192.0.2.7", nullptr, 3, 0, 0, nullptr, nullptr, false},
         L"not received: from 192.0.2.7: the header names no file that can be stored"},
        {{ReceiveOutcome::NoHeader, L"192.0.2.7", nullptr, 0, 0, 0, nullptr, nullptr, false},
         L"not received: from 192.0.2.7: no valid header came"},
        {{ReceiveOutcome::Refused, L"", nullptr, 0, 0, 0, nullptr, nullptr, false},
         L"not received: from an unknown address: not among the --from addresses"},
        // A name from a peer never writes to the terminal as what it is not.
        {{ReceiveOutcome::Whole, L"192.0.2.7", L"a\u202egpj.exe", 3, 3, 0, nullptr, nullptr, false},
         L"received a_gpj.exe, 3 bytes, from 192.0.2.7 in 0.0 s"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReceiveLine(c.report), c.line) << Narrow(c.line);
}

TEST(TerminalLines, EachSend) {
    // The recipient goes in as finished text, name and address together; 400 ms prints as 0.4 s.
    EXPECT_EQ(SentLine(L"photo.jpg", 3355443, L"beta (192.0.2.7)", 400),
              L"sent photo.jpg, 3.2 MiB, to beta (192.0.2.7) in 0.4 s");
    EXPECT_EQ(NotSentLine(L"a\nb", L"192.0.2.7", L"stopped"),
              L"not sent: a_b to 192.0.2.7: stopped");
    // The line feed between the two lines turns into a colon and a space, while the one at the end
    // just goes.
    EXPECT_EQ(OneLine(L"Connect error 10061\nNothing is listening at that address.\n"),
              L"Connect error 10061: Nothing is listening at that address.");
}

TEST(TerminalLines, ProgressLine) {
    // With 100 MiB in all, each MiB done is one percent.
    const int64_t total = 100LL << 20;
    struct Case {
        const char* what;
        std::wstring name;
        int64_t done;
        // Bytes a second; 0 gives dashes for both rate and time. At 12.3 MiB/s the 55 MiB left
        // take 4.47 s, shown as 0:04; at 10 KiB/s 99 MiB take 10137.6 s, shown as 2:48:58, so the
        // time is rounded to the nearest second.
        double rate;
        // The most characters the line may have. At 40, percent, rate and time with their gaps
        // take 29, which leaves 11 for the name: ten letters and the ellipsis. At 20 the name goes
        // altogether and the rest is cut at its end.
        int width;
        std::wstring line;
    } cases[] = {
        {"a rate not known yet", L"photo.jpg", 0, 0, 79, L"photo.jpg    0%  --/s  --:-- left"},
        {"under way", L"photo.jpg", 45LL << 20, 12.3 * (1 << 20), 79,
         L"photo.jpg   45%  12.3 MiB/s  0:04 left"},
        {"hours left", L"photo.jpg", 1LL << 20, 10.0 * 1024, 79,
         L"photo.jpg    1%  10.0 KiB/s  2:48:58 left"},
        {"done", L"photo.jpg", total, 1 << 20, 79, L"photo.jpg  100%  1.0 MiB/s  0:00 left"},
        {"a long name, cut to the width", L"a-very-long-name-of-a-file.iso", 45LL << 20,
         12.3 * (1 << 20), 40, L"a-very-lon\u2026   45%  12.3 MiB/s  0:04 left"},
        {"no room for a name", L"photo.jpg", 45LL << 20, 12.3 * (1 << 20), 20,
         L"45%  12.3 MiB/s  0:0"},
    };
    for (const Case& c : cases) {
        const std::wstring line = ProgressLine(c.name, c.done, total, c.rate, c.width);
        EXPECT_EQ(line, c.line) << c.what << ": " << Narrow(line);
        EXPECT_LE((int)line.size(), c.width) << c.what;
    }
}

} // namespace
