// SPDX-License-Identifier: MIT
// The adapter probe over a network class folder of the test's own, with its
// trace lines read back from standard output.
#include <algorithm>
#include <string>
#include <vector>

#include "netinfo/wifi_peek.h"
#include "tests/support/net_class_fixture.h"

namespace netinfo_test {
namespace {

// Checks how CWifiPeek turns the interfaces of a network class folder into a comma-joined list of
// the wireless ones. A test adds interfaces, constructs the probe, which opens the NDISUIO driver
// at once, calls it and compares the text, the length, the slots that must stay unwritten, the
// open handles and the trace. The length argument goes in as the buffer size in bytes and comes
// back as the bytes of the text without its terminator. Where the closing trace line counts, the
// probe lives in an inner block so that it is destroyed before the capture stops.
struct Interface {
    std::string name;
    Medium medium;
};

class WifiPeekTest : public NetinfoTest {
  protected:
    void Build(const std::vector<Interface>& interfaces) {
        for (const Interface& i : interfaces)
            folder_.Add(i.name, i.medium);
    }

    // Compares whole lines, so a longer trace line that merely contains the text is not counted.
    static size_t Count(const std::vector<std::string>& lines, const std::string& line) {
        return (size_t)std::count(lines.begin(), lines.end(), line);
    }

    NetClassFolder folder_;
};

// Put into buffers before a call. No adapter name used here contains it, so finding it afterwards
// proves that the slot was not written.
const WCHAR UNTOUCHED = L'#';

// The list order is that of the names, not of adding: TiacxWln1 is added after tnetwln1 but comes
// first, as a capital T sorts before a small one. Names such as PPTP1 are passed over before the
// medium is asked, even when their medium is wireless, while the hard-coded names count as
// wireless even on a wired medium.
TEST_F(WifiPeekTest, GetAdaptersJoinsTheWirelessAdaptersInListOrder) {
    struct Case {
        const char* what;
        std::vector<Interface> interfaces;
        std::vector<std::string> vanished;
        bool refuseNdisUio;
        std::wstring expected;
        // Bytes of the joined text without the terminator. For "TiacxWln1,tnetwln1" that is 9 + 1
        // + 8 = 18 characters of 2 bytes, so 36.
        DWORD length;
        size_t mediumQuestions; // IsWireless calls, hard-coded names included
    } cases[] = {
        {"hard-coded counts, passed over is never asked",
         {{"TNETWLN1", Medium::Wired}, {"PPTP1", Medium::Wireless}},
         {},
         false,
         L"TNETWLN1",
         16,
         1},
        {"names in any case",
         {{"tnetwln1", Medium::Wired},
          {"TiacxWln1", Medium::Wired},
          {"pptp1", Medium::Wireless},
          {"asyncmac1", Medium::Wireless},
          {"IrSir1", Medium::Wireless},
          {"l2tp1", Medium::Wireless},
          {"rndisfn1", Medium::Phy80211},
          {"Wwan1", Medium::Wireless},
          {"xsc1_irda1", Medium::Wireless}},
         {},
         false,
         L"TiacxWln1,tnetwln1",
         36,
         2},
        {"two wireless with a comma of 2 bytes",
         {{"eth0", Medium::Wired}, {"wlan0", Medium::Wireless}, {"wlp1", Medium::Phy80211}},
         {},
         false,
         L"wlan0,wlp1",
         20,
         3},
        {"a failed query leaves the adapter out",
         {{"wlan0", Medium::Wireless}},
         {"ghost"},
         false,
         L"wlan0",
         10,
         2},
        {"without NDISUIO only the hard-coded names count",
         {{"TNETWLN1", Medium::Wired}, {"wlan0", Medium::Wireless}},
         {},
         true,
         L"TNETWLN1",
         16,
         2},
        {"medium other than wireless",
         {{"eth0", Medium::Wired}, {"lo", Medium::Wired}},
         {},
         false,
         L"",
         0,
         2},
        {"empty list", {}, {}, false, L"", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NetClassFolder folder;
        for (const Interface& i : c.interfaces)
            folder.Add(i.name, i.medium);
        for (const std::string& name : c.vanished)
            folder.AddVanished(name);
        // Has to come before the probe is constructed, because the constructor opens the driver.
        // An error of 0 lifts the refusal, which is also how the row ends.
        NdisTestRefuseOpen(L"UIO1:", c.refuseNdisUio ? ERROR_FILE_NOT_FOUND : 0);

        StdoutCapture capture;
        {
            CWifiPeek peek;
            WCHAR buffer[120];
            std::fill(std::begin(buffer), std::end(buffer), UNTOUCHED);
            // A size in bytes: 120 characters of 2 bytes each.
            DWORD length = 240;
            ASSERT_TRUE(peek.GetAdapters(buffer, length));
            EXPECT_EQ(length, c.length);
            // With nothing to report the call still succeeds but writes no terminator, so a caller
            // has to look at the length before reading the buffer.
            if (c.expected.empty()) {
                EXPECT_EQ(buffer[0], UNTOUCHED);
            } else {
                EXPECT_EQ(std::wstring(buffer), c.expected);
                // The terminator sits at index size() and the slot after it must be untouched: for
                // TNETWLN1, index 8 holds the null and index 9 still the mark.
                EXPECT_EQ(buffer[c.expected.size() + 1], UNTOUCHED);
            }
            // The NDIS handle lives only inside the call.
            EXPECT_EQ(NdisTestOpenHandles(), c.refuseNdisUio ? 0 : 1);
        }
        std::vector<std::string> lines = Lines(capture.Stop());
        EXPECT_EQ(Count(lines, "CWifiPeek::IsWireless starting..."), c.mediumQuestions);
        EXPECT_EQ(Count(lines, "CWifiPeek::GetAdapters finished."), 1u);
        NdisTestRefuseOpen(L"UIO1:", 0);
    }
}

// Pins the order of the whole trace. PPTP1 gets a "found" line and no question about its medium.
// The failed query for ghost, error 2 for a file not found, does not end the loop, since wlän0 is
// still handled after it.
TEST_F(WifiPeekTest, TraceLinesOfOneRun) {
    Build({{"PPTP1", Medium::Wireless},
           {"TNETWLN1", Medium::Wired},
           {"eth0", Medium::Wired},
           {"wlän0", Medium::Wireless}});
    folder_.AddVanished("ghost");
    StdoutCapture capture;
    {
        CWifiPeek peek;
        WCHAR buffer[120];
        DWORD length = 240;
        ASSERT_TRUE(peek.GetAdapters(buffer, length));
        EXPECT_EQ(std::wstring(buffer), L"TNETWLN1,wlän0");
        // 8 + 1 + 5 = 14 characters of 2 bytes. The ä counts as one character here, although it
        // takes two bytes in the UTF-8 name of the folder entry.
        EXPECT_EQ(length, 28u);
    }
    EXPECT_EQ(capture.Stop(), "CWifiPeek::OpenDriver: opened NDISUIO driver ok.\n"
                              "CWifiPeek::GetAdapters starting...\n"
                              "CWifiPeek::GetAdapters: found adapter PPTP1...\n"
                              "CWifiPeek::GetAdapters: found adapter TNETWLN1...\n"
                              "CWifiPeek::IsWireless starting...\n"
                              "adapter TNETWLN1 is hardcoded to be wireless\n"
                              "CWifiPeek::GetAdapters: adapter ok: TNETWLN1...\n"
                              "CWifiPeek::GetAdapters: found adapter eth0...\n"
                              "CWifiPeek::IsWireless starting...\n"
                              "CWifiPeek::IsWireless: adapter eth0 is not wireless.\n"
                              "CWifiPeek::GetAdapters: found adapter ghost...\n"
                              "CWifiPeek::IsWireless starting...\n"
                              "CWifiPeek::IsWireless: cannot query adapter ghost phys medium. "
                              "Err: 2\n"
                              "CWifiPeek::GetAdapters: found adapter wlän0...\n"
                              "CWifiPeek::IsWireless starting...\n"
                              "CWifiPeek::IsWireless: adapter wlän0 is wireless.\n"
                              "CWifiPeek::GetAdapters: adapter ok: wlän0...\n"
                              "CWifiPeek::GetAdapters finished.\n"
                              "CWifiPeek::CloseDriver: closing driver.\n");
}

// A null buffer, or a size that cannot hold even a terminator, is turned down before the first
// trace line and sets the length to 0. The probe is constructed ahead of the captures, so its
// opening line does not show up in them.
TEST_F(WifiPeekTest, SizesBelowTwoBytesFailSilently) {
    Build({{"wlan0", Medium::Wireless}});
    CWifiPeek peek;
    struct Case {
        bool nullBuffer;
        DWORD size;
    } cases[] = {{false, 0}, {false, 1}, {true, 240}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        WCHAR buffer[4] = {UNTOUCHED, UNTOUCHED, UNTOUCHED, UNTOUCHED};
        DWORD length = c.size;
        StdoutCapture capture;
        EXPECT_FALSE(peek.GetAdapters(c.nullBuffer ? nullptr : buffer, length));
        EXPECT_EQ(length, 0u);
        EXPECT_EQ(buffer[0], UNTOUCHED);
        EXPECT_EQ(capture.Stop(), "");
    }
}

TEST_F(WifiPeekTest, AResultThatDoesNotFitWithItsTerminatorFailsUnwritten) {
    Build({{"wlan0", Medium::Wireless}, {"wlan1", Medium::Wireless}});
    CWifiPeek peek;
    // "wlan0,wlan1" is 11 characters: 22 bytes, 24 with the terminator.
    struct Case {
        // 25 has an odd byte to spare, 23 lacks half of the terminator, and 2 is large enough to
        // get past the silent refusal but too small for this list.
        DWORD size;
        bool fits;
    } cases[] = {{24, true}, {25, true}, {23, false}, {22, false}, {2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        WCHAR buffer[16];
        std::fill(std::begin(buffer), std::end(buffer), UNTOUCHED);
        DWORD length = c.size;
        EXPECT_EQ(peek.GetAdapters(buffer, length), c.fits);
        if (c.fits) {
            EXPECT_EQ(std::wstring(buffer), L"wlan0,wlan1");
            EXPECT_EQ(length, 22u);
            EXPECT_EQ(buffer[12], UNTOUCHED);
        } else {
            // The length keeps the offered size; it is neither zeroed nor set to the size needed.
            // Only the return value tells this failure from a success.
            EXPECT_EQ(length, c.size);
            EXPECT_EQ(buffer[0], UNTOUCHED);
        }
    }
}

// Losing the name list is a failure, unlike a list without wireless adapters, which succeeds with
// length 0. Even the hard-coded TNETWLN1 is not reported, because names are only matched once they
// have been listed.
TEST_F(WifiPeekTest, WithoutTheNameListGetAdaptersFailsAndKeepsTheLength) {
    Build({{"TNETWLN1", Medium::Wired}});
    CWifiPeek peek;
    struct Case {
        const char* what;
        bool refuseNdis;
        bool removeFolder;
    } cases[] = {{"NDIS refuses to open", true, false}, {"no network folder", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The second row lifts the refusal of the first, so that only the missing folder can cause
        // its failure. The folder is not built again, which is why that row has to stay last.
        NdisTestRefuseOpen(L"NDS0:", c.refuseNdis ? ERROR_ACCESS_DENIED : 0);
        if (c.removeFolder)
            folder_.RemoveAll();
        WCHAR buffer[120] = {UNTOUCHED};
        DWORD length = 240;
        StdoutCapture capture;
        EXPECT_FALSE(peek.GetAdapters(buffer, length));
        EXPECT_EQ(length, 240u);
        EXPECT_EQ(buffer[0], UNTOUCHED);
        EXPECT_EQ(capture.Stop(),
                  "CWifiPeek::GetAdapters starting...\nCWifiPeek::GetAdapters finished.\n");
        EXPECT_EQ(NdisTestOpenHandles(), 1); // NDISUIO only
    }
}

// A repeated open succeeds and leaves the handle alone, so no second one leaks. CloseDriver resets
// the member to null, and the last closing line in the trace comes from the destructor, which
// closes the reopened handle.
TEST_F(WifiPeekTest, OpenDriverTwiceKeepsTheHandle) {
    StdoutCapture capture;
    {
        CWifiPeek peek;
        HANDLE first = peek.m_hDriver;
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(peek.OpenDriver());
        EXPECT_EQ(peek.m_hDriver, first);
        EXPECT_EQ(NdisTestOpenHandles(), 1);
        // Closed and opened again, it holds a fresh handle.
        peek.CloseDriver();
        EXPECT_EQ(peek.m_hDriver, nullptr);
        EXPECT_EQ(NdisTestOpenHandles(), 0);
        EXPECT_TRUE(peek.OpenDriver());
        // Not compared with the first handle, since a closed handle's value may be given out
        // again.
        EXPECT_NE(peek.m_hDriver, nullptr);
    }
    EXPECT_EQ(capture.Stop(), "CWifiPeek::OpenDriver: opened NDISUIO driver ok.\n"
                              "CWifiPeek::OpenDriver: driver already opened!\n"
                              "CWifiPeek::CloseDriver: closing driver.\n"
                              "CWifiPeek::OpenDriver: opened NDISUIO driver ok.\n"
                              "CWifiPeek::CloseDriver: closing driver.\n");
}

// The constructor does not fail when the driver is refused; the member just stays null. A query
// then ends with error 6, an invalid handle, and counts as not wireless. A hard-coded name is
// matched before any query and in any case of letters, so tnetwln1 is still wireless.
TEST_F(WifiPeekTest, ADriverThatCannotBeOpenedLeavesAUsableObject) {
    Build({{"wlan0", Medium::Wireless}});
    NdisTestRefuseOpen(L"UIO1:", 55);
    StdoutCapture capture;
    {
        CWifiPeek peek;
        EXPECT_EQ(peek.m_hDriver, nullptr);
        EXPECT_FALSE(peek.IsWireless(L"wlan0"));
        EXPECT_TRUE(peek.IsWireless(L"tnetwln1"));
    }
    // No closing line: nothing was open.
    EXPECT_EQ(capture.Stop(),
              "CWifiPeek::OpenDriver: failed to open NDISUIO driver. Err: 55\n"
              "CWifiPeek::IsWireless starting...\n"
              "CWifiPeek::IsWireless: cannot query adapter wlan0 phys medium. Err: 6\n"
              "CWifiPeek::IsWireless starting...\n"
              "adapter tnetwln1 is hardcoded to be wireless\n");
}

} // namespace
} // namespace netinfo_test
