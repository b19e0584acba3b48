// SPDX-License-Identifier: MIT
// The local address lookup over fixtures: which interfaces are wireless and
// which addresses they carry.
#include <algorithm>
#include <string>
#include <vector>

#include "netinfo/local_address.h"
#include "tests/support/net_class_fixture.h"

namespace netinfo_test {
namespace {

// Each test describes a machine through fixtures, namely a folder of interfaces, a set of address
// records and in places a route table or a forced failure, and then calls GetLocalIPAddress
// through LookUp. LookUp returns the result, the text and the printed lines together, so the case
// tables can check all three. The folder and the records are separate, which lets a case have an
// adapter without a record or a record without an adapter. The switches that force failures stay
// on until cleared, so the tests clear them right after the lookup.
const std::string NO_MEMORY = "Error allocating memory needed to call GetAdaptersinfo";

struct Interface {
    std::string name;
    Medium medium;
};

class LocalAddressTest : public NetinfoTest {
  protected:
    // The lines are what the lookup printed to standard output, split up after the capture ends.
    struct Outcome {
        BOOL result;
        std::wstring text;
        std::vector<std::string> lines;
    };

    Outcome LookUp() {
        WCHAR text[17];
        // With the buffer filled beforehand, an empty text in the outcome proves that the function
        // wrote a terminator itself; an untouched buffer would come back as sixteen '#'.
        std::fill(std::begin(text), std::end(text), L'#');
        StdoutCapture capture;
        BOOL result = GetLocalIPAddress(text);
        Outcome outcome{result, {}, Lines(capture.Stop())};
        EXPECT_EQ(text[16], L'#'); // nothing past the 16 characters given
        // The guard becomes a terminator once it has been checked, so the copy below ends inside
        // the buffer even if the function wrote none.
        text[16] = L'\0';
        outcome.text = text;
        return outcome;
    }

    static bool Has(const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    // Searching backwards from position 0 can match only at the start of the line. This serves for
    // messages that end in a varying error number.
    static bool HasPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    }
};

TEST_F(LocalAddressTest, FindsTheAddressOfTheOneWirelessAdapter) {
    // Five records do not fit the first 640 bytes; the wireless one is last.
    const std::vector<NdisTestAddress> manyRecords = {
        {"lo", "127.0.0.1"},       {"eth0", "10.0.0.5"}, {"eth1", ""},
        {"docker0", "172.17.0.1"}, {"wlan0", ""},        {"wlan0", "192.168.1.20"}};
    struct Case {
        const char* what;
        std::vector<Interface> interfaces;
        std::vector<NdisTestAddress> addresses;
        BOOL result;
        std::wstring text;
    } cases[] = {
        {"one wireless adapter with an address",
         {{"eth0", Medium::Wired}, {"wlan0", Medium::Wireless}},
         {{"eth0", "10.0.0.5"}, {"wlan0", "192.168.1.20"}},
         TRUE,
         L"192.168.1.20"},
        {"a longest address",
         {{"wlan0", Medium::Phy80211}},
         {{"wlan0", "255.255.255.254"}},
         TRUE,
         L"255.255.255.254"},
        {"no address yet", {{"wlan0", Medium::Wireless}}, {{"wlan0", ""}}, FALSE, L"0.0.0.0"},
        {"two wireless adapters: neither is the one, the first interface up is shown",
         {{"wlan0", Medium::Wireless}, {"wlan1", Medium::Wireless}},
         {{"wlan1", "192.168.2.20"}, {"wlan0", "192.168.1.20"}},
         TRUE,
         L"192.168.2.20"},
        {"no wireless adapter",
         {{"eth0", Medium::Wired}},
         {{"eth0", "10.0.0.5"}},
         TRUE,
         L"10.0.0.5"},
        {"more records than fit 640 bytes",
         {{"eth0", Medium::Wired}, {"wlan0", Medium::Wireless}},
         manyRecords,
         TRUE,
         L"192.168.1.20"},
        {"names differing in case",
         {{"WLAN0", Medium::Wireless}},
         {{"eth0", "10.0.0.5"}, {"wlan0", "192.168.1.20"}},
         TRUE,
         L"192.168.1.20"},
        {"the first of two records of one name",
         {{"TNETWLN1", Medium::Wired}},
         {{"tnetwln1", "10.10.10.10"}, {"TNETWLN1", "10.20.20.20"}},
         TRUE,
         L"10.10.10.10"},
        {"no record for the wireless adapter",
         {{"wlan0", Medium::Wireless}},
         {{"eth0", "10.0.0.5"}},
         TRUE,
         L"10.0.0.5"},
        {"nothing but loopback",
         {{"lo", Medium::Wired}},
         {{"lo", "127.0.0.1", false, true}},
         FALSE,
         L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared inside the loop, so each case has a folder of its own, and it stays in scope
        // until the lookup is done.
        NetClassFolder folder;
        for (const Interface& i : c.interfaces)
            folder.Add(i.name, i.medium);
        NdisTestSetAddresses(c.addresses);
        Outcome got = LookUp();
        EXPECT_EQ(got.result, c.result);
        EXPECT_EQ(got.text, c.text);
        // Neither failure line may be printed, also when the records outgrow the first buffer and
        // a larger one is needed.
        EXPECT_FALSE(HasPrefix(got.lines, "GetAdaptersInfo failed"));
        EXPECT_FALSE(Has(got.lines, NO_MEMORY));
        EXPECT_EQ(NdisTestOpenHandles(), 0);
    }
}

TEST_F(LocalAddressTest, WithoutAWirelessAddressTheRoutedInterfaceIsShown) {
    const std::string defaultViaEth1 =
        RouteTable({RouteLine("eth0", "10.0.0.0", "255.0.0.0", ROUTE_UP, 100),
                    RouteLine("eth1", "0.0.0.0", "0.0.0.0", ROUTE_UP | ROUTE_GATEWAY, 100)});
    // The two flags after the address mark an interface as down and as loopback, in that order.
    const std::vector<NdisTestAddress> wired = {
        {"lo", "127.0.0.1", false, true}, {"eth0", "10.0.0.5"}, {"eth1", "192.168.7.9"}};
    struct Case {
        const char* what;
        std::vector<Interface> interfaces;
        std::vector<NdisTestAddress> addresses;
        std::string routes;
        bool refuseNdis;
        std::wstring text;
    } cases[] = {
        {"the default route's interface, not the first one",
         {{"eth0", Medium::Wired}, {"eth1", Medium::Wired}},
         wired,
         defaultViaEth1,
         false,
         L"192.168.7.9"},
        {"the same without the wireless drivers", {}, wired, defaultViaEth1, true, L"192.168.7.9"},
        {"a wireless address comes before the default route",
         {{"eth1", Medium::Wired}, {"wlan0", Medium::Wireless}},
         {{"eth1", "192.168.7.9"}, {"wlan0", "10.20.0.3"}},
         defaultViaEth1,
         false,
         L"10.20.0.3"},
        {"a wireless adapter without an address gives way",
         {{"eth1", Medium::Wired}, {"wlan0", Medium::Wireless}},
         {{"wlan0", ""}, {"eth1", "192.168.7.9"}},
         defaultViaEth1,
         false,
         L"192.168.7.9"},
        {"no default route: loopback, down and addressless interfaces passed over",
         {},
         {{"lo", "127.0.0.1", false, true},
          {"eth0", "10.0.0.5", true},
          {"eth1", ""},
          {"docker0", "172.17.0.1"},
          {"eth2", "10.1.1.1"}},
         RouteTable({RouteLine("eth0", "10.0.0.0", "255.0.0.0", ROUTE_UP, 100)}),
         false,
         L"172.17.0.1"},
        {"a default route through an interface without an address",
         {},
         {{"ppp0", ""}, {"eth0", "10.0.0.5"}},
         RouteTable({RouteLine("ppp0", "0.0.0.0", "0.0.0.0", ROUTE_UP, 0)}),
         false,
         L"10.0.0.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NetClassFolder folder;
        for (const Interface& i : c.interfaces)
            folder.Add(i.name, i.medium);
        NdisTestSetAddresses(c.addresses);
        NdisTestSetRoutes(c.routes);
        // An error code makes opening the driver fail, and 0 lets it open again. The lookup must
        // then still find an address through the routes.
        NdisTestRefuseOpen(L"NDS0:", c.refuseNdis ? ERROR_FILE_NOT_FOUND : 0);
        Outcome got = LookUp();
        // Cleared before the checks, so the refusal does not reach the next case.
        NdisTestRefuseOpen(L"NDS0:", 0);
        EXPECT_TRUE(got.result);
        EXPECT_EQ(got.text, c.text);
    }
}

TEST_F(LocalAddressTest, FailuresPrintTheirLineAndGiveEverythingBack) {
    const std::vector<NdisTestAddress> oneRecord = {{"wlan0", "192.168.1.20"}};
    const std::vector<NdisTestAddress> fiveRecords = {{"a", "10.0.0.1"},
                                                      {"b", "10.0.0.2"},
                                                      {"c", "10.0.0.3"},
                                                      {"d", "10.0.0.4"},
                                                      {"wlan0", "192.168.1.20"}};
    struct Case {
        const char* what;
        std::vector<NdisTestAddress> addresses;
        // Says which allocation of the lookup fails, counted from 1; 0 lets all succeed. One
        // record needs only the first 640 bytes, so 1 is enough there, while five records lead to
        // a second, larger request, which 2 refuses.
        unsigned failAllocation;
        std::string line;
    } cases[] = {
        {"heap refuses the first 640 bytes", oneRecord, 1, NO_MEMORY},
        {"heap refuses the size asked for", fiveRecords, 2, NO_MEMORY},
        {"IP Helper answers an error", {}, 0, "GetAdaptersInfo failed with error: 232"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NetClassFolder folder;
        folder.Add("wlan0", Medium::Wireless);
        NdisTestSetAddresses(c.addresses);
        // Counted after the fixtures are set up, so that only what the lookup itself allocates can
        // change the number.
        long liveBefore = HeapTestLiveAllocations();
        HeapTestFailAllocation(c.failAllocation);
        Outcome got = LookUp();
        // Switched off at once, so that later allocations are not refused.
        HeapTestFailAllocation(0);
        EXPECT_FALSE(got.result);
        EXPECT_EQ(got.text, L"");
        // The diagnostic comes once, between the probe's run and the driver's close.
        EXPECT_EQ(std::count(got.lines.begin(), got.lines.end(), c.line), 1);
        // Guards the index below: with fewer than two lines, size() - 2 would wrap around to a
        // huge number.
        ASSERT_GE(got.lines.size(), 2u);
        EXPECT_EQ(got.lines[got.lines.size() - 2], c.line);
        EXPECT_EQ(got.lines.back(), "CWifiPeek::CloseDriver: closing driver.");
        // Buffers must be freed on the failing paths too, including the first one when the second
        // request is refused.
        EXPECT_EQ(HeapTestLiveAllocations(), liveBefore);
        EXPECT_EQ(NdisTestOpenHandles(), 0);
    }
}

} // namespace
} // namespace netinfo_test
