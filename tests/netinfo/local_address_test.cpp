// The local address lookup over fixtures: which interfaces are wireless and
// which addresses they carry.
#include <algorithm>
#include <string>
#include <vector>

#include "netinfo/local_address.h"
#include "tests/support/net_class_fixture.h"

namespace netinfo_test {
namespace {

const std::string NO_MEMORY = "Error allocating memory needed to call GetAdaptersinfo";

struct Interface {
    std::string name;
    Medium medium;
};

class LocalAddressTest : public NetinfoTest {
  protected:
    struct Outcome {
        BOOL result;
        std::wstring text;
        std::vector<std::string> lines;
    };

    Outcome LookUp() {
        WCHAR text[17];
        std::fill(std::begin(text), std::end(text), L'#');
        StdoutCapture capture;
        BOOL result = GetLocalIPAddress(text);
        Outcome outcome{result, {}, Lines(capture.Stop())};
        EXPECT_EQ(text[16], L'#'); // nothing past the 16 characters given
        text[16] = L'\0';
        outcome.text = text;
        return outcome;
    }

    static bool Has(const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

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
        {"two wireless adapters",
         {{"wlan0", Medium::Wireless}, {"wlan1", Medium::Wireless}},
         {{"wlan0", "192.168.1.20"}, {"wlan1", "192.168.2.20"}},
         FALSE,
         L""},
        {"no wireless adapter", {{"eth0", Medium::Wired}}, {{"eth0", "10.0.0.5"}}, FALSE, L""},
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
         FALSE,
         L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NetClassFolder folder;
        for (const Interface& i : c.interfaces)
            folder.Add(i.name, i.medium);
        NdisTestSetAddresses(c.addresses);
        Outcome got = LookUp();
        EXPECT_EQ(got.result, c.result);
        EXPECT_EQ(got.text, c.text);
        EXPECT_FALSE(HasPrefix(got.lines, "GetAdaptersInfo failed"));
        EXPECT_FALSE(Has(got.lines, NO_MEMORY));
        EXPECT_EQ(NdisTestOpenHandles(), 0);
    }
}

TEST_F(LocalAddressTest, WithoutAWirelessAdapterTheRecordsAreNeverFetched) {
    // A heap that refuses everything would show up as a diagnostic line the
    // moment the lookup went on to the records.
    struct Case {
        const char* what;
        bool wireless;
        bool refuseNdis;
    } cases[] = {{"wired only", false, false}, {"no NDIS driver", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NetClassFolder folder;
        folder.Add("wlan0", c.wireless ? Medium::Wireless : Medium::Wired);
        NdisTestSetAddresses({{"wlan0", "192.168.1.20"}});
        NdisTestRefuseOpen(L"NDS0:", c.refuseNdis ? ERROR_FILE_NOT_FOUND : 0);
        HeapTestFailAllocation(1);
        Outcome got = LookUp();
        EXPECT_FALSE(got.result);
        EXPECT_EQ(got.text, L"");
        EXPECT_FALSE(Has(got.lines, NO_MEMORY));
        HeapTestFailAllocation(0);
        NdisTestRefuseOpen(L"NDS0:", 0);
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
        long liveBefore = HeapTestLiveAllocations();
        HeapTestFailAllocation(c.failAllocation);
        Outcome got = LookUp();
        HeapTestFailAllocation(0);
        EXPECT_FALSE(got.result);
        EXPECT_EQ(got.text, L"");
        // The diagnostic comes once, between the probe's run and the driver's close.
        EXPECT_EQ(std::count(got.lines.begin(), got.lines.end(), c.line), 1);
        ASSERT_GE(got.lines.size(), 2u);
        EXPECT_EQ(got.lines[got.lines.size() - 2], c.line);
        EXPECT_EQ(got.lines.back(), "CWifiPeek::CloseDriver: closing driver.");
        EXPECT_EQ(HeapTestLiveAllocations(), liveBefore);
        EXPECT_EQ(NdisTestOpenHandles(), 0);
    }
}

} // namespace
} // namespace netinfo_test
