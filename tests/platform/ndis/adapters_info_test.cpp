// SPDX-License-Identifier: MIT
// GetAdaptersInfo over an address list of the test's own and over the host.
#include <arpa/inet.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/ndis/iphlpapi.h"
#include "tests/support/net_class_fixture.h"

namespace netinfo_test {
namespace {

using Records = std::vector<std::pair<std::string, std::string>>;

// Reads the chain into (name, address) pairs.
Records Chain(const IP_ADAPTER_INFO* first) {
    // Follows Next until null and takes only the first address of each record.
    Records records;
    for (const IP_ADAPTER_INFO* r = first; r; r = r->Next)
        records.emplace_back(r->AdapterName, r->IpAddressList.IpAddress.String);
    return records;
}

class AdaptersInfoTest : public NetinfoTest {};

TEST_F(AdaptersInfoTest, OneRecordPerInterfaceWithItsFirstIpv4Address) {
    // Seven entries name four interfaces. Records come in order of first appearance, and entries
    // of one interface need not be adjacent.
    NdisTestSetAddresses({
        {"lo", "127.0.0.1"},
        {"eth0", ""}, // link-layer entry comes first
        {"eth0", "10.1.2.3"},
        {"wlan0", ""},        // no IPv4 address yet
        {"eth0", "10.9.9.9"}, // a second address of eth0
        {"wlan0", "fe80::1"}, // an IPv6 entry is no IPv4 address
        {"br-lan", "192.168.100.254"},
    });
    ULONG size = 0;
    // The usual first call: no buffer and size 0 fail with an overflow, but leave in size the
    // bytes that the second call needs.
    ASSERT_EQ(GetAdaptersInfo(nullptr, &size), (DWORD)ERROR_BUFFER_OVERFLOW);
    ASSERT_EQ(size, 4 * sizeof(IP_ADAPTER_INFO));
    std::vector<IP_ADAPTER_INFO> buffer(4);
    ASSERT_EQ(GetAdaptersInfo(buffer.data(), &size), (DWORD)ERROR_SUCCESS);
    EXPECT_EQ(Chain(buffer.data()), (Records{{"lo", "127.0.0.1"},
                                             {"eth0", "10.1.2.3"},
                                             {"wlan0", "0.0.0.0"},
                                             {"br-lan", "192.168.100.254"}}));
}

TEST_F(AdaptersInfoTest, TooSmallABufferIsNotWrittenAndLearnsTheSizeNeeded) {
    NdisTestSetAddresses({{"a", "1.1.1.1"}, {"b", "2.2.2.2"}, {"c", "3.3.3.3"}});
    const ULONG needed = 3 * sizeof(IP_ADAPTER_INFO);
    // One record fits the first 640 bytes the lookup takes, and not three.
    static_assert(sizeof(IP_ADAPTER_INFO) <= 640);
    ASSERT_GT(needed, 640u);
    // No room at all, room for at least one record but not for three, and one byte short: a
    // partial result is never written, not even where some records would fit.
    for (ULONG given : {ULONG(0), ULONG(640), needed - 1}) {
        SCOPED_TRACE(given);
        // The fill shows any write, and the 16 bytes past the needed size catch one beyond the
        // end.
        std::vector<unsigned char> buffer(needed + 16, 0xA5);
        ULONG size = given;
        EXPECT_EQ(GetAdaptersInfo(reinterpret_cast<PIP_ADAPTER_INFO>(buffer.data()), &size),
                  (DWORD)ERROR_BUFFER_OVERFLOW);
        EXPECT_EQ(size, needed);
        for (unsigned char b : buffer)
            ASSERT_EQ(b, 0xA5);
    }
    std::vector<IP_ADAPTER_INFO> exact(3);
    // Exactly the size asked for is enough, the counterpart to the one byte short above.
    ULONG size = needed;
    EXPECT_EQ(GetAdaptersInfo(exact.data(), &size), (DWORD)ERROR_SUCCESS);
    EXPECT_EQ(Chain(exact.data()).size(), 3u);
}

TEST_F(AdaptersInfoTest, NoInterfaceOrNoSizeIsAnError) {
    NdisTestSetAddresses({});
    ULONG size = 640;
    IP_ADAPTER_INFO record;
    // An empty list is an error of its own and not a success with no records, so a caller never
    // gets an empty chain to walk.
    EXPECT_EQ(GetAdaptersInfo(&record, &size), (DWORD)ERROR_NO_DATA);
    NdisTestSetAddresses({{"lo", "127.0.0.1"}});
    // An interface is listed again, so the missing size is the only reason left to fail.
    EXPECT_EQ(GetAdaptersInfo(&record, nullptr), (DWORD)ERROR_INVALID_PARAMETER);
}

TEST_F(AdaptersInfoTest, HostInterfacesCarryDottedAddresses) {
    ULONG size = 0;
    ASSERT_EQ(GetAdaptersInfo(nullptr, &size), (DWORD)ERROR_BUFFER_OVERFLOW);
    // One record more than asked for leaves room if an interface appears on the host between the
    // two calls.
    std::vector<IP_ADAPTER_INFO> buffer(size / sizeof(IP_ADAPTER_INFO) + 1);
    // The size is both input and output, so it is set anew to what the buffer really holds.
    size = buffer.size() * sizeof(IP_ADAPTER_INFO);
    ASSERT_EQ(GetAdaptersInfo(buffer.data(), &size), (DWORD)ERROR_SUCCESS);
    bool sawLoopback = false;
    for (const auto& [name, address] : Chain(buffer.data())) {
        in_addr parsed;
        EXPECT_EQ(inet_pton(AF_INET, address.c_str(), &parsed), 1) << name << " " << address;
        sawLoopback |= name == "lo";
    }
    EXPECT_TRUE(sawLoopback);
}

TEST_F(AdaptersInfoTest, RecordsCarryTheNumbersGetIfEntryTakes) {
    // Four entries make three records, as eth0 appears twice. The expectations below show the
    // flags: the first marks an interface as down (eth1), the second as loopback (lo).
    NdisTestSetAddresses({{"lo", "127.0.0.1", false, true},
                          {"eth0", "10.1.2.3"},
                          {"eth1", "10.4.5.6", true},
                          {"eth0", "10.9.9.9"}});
    std::vector<IP_ADAPTER_INFO> buffer(3);
    ULONG size = 3 * sizeof(IP_ADAPTER_INFO);
    ASSERT_EQ(GetAdaptersInfo(buffer.data(), &size), (DWORD)ERROR_SUCCESS);
    struct Expected {
        const char* name;
        DWORD type, admin;
    } expected[] = {{"lo", IF_TYPE_SOFTWARE_LOOPBACK, MIB_IF_ADMIN_STATUS_UP},
                    {"eth0", IF_TYPE_ETHERNET_CSMACD, MIB_IF_ADMIN_STATUS_UP},
                    {"eth1", IF_TYPE_ETHERNET_CSMACD, MIB_IF_ADMIN_STATUS_DOWN}};
    const IP_ADAPTER_INFO* record = buffer.data();
    for (const Expected& e : expected) {
        // Checked before use, so a chain that is too short fails the test instead of crashing it.
        ASSERT_NE(record, nullptr);
        EXPECT_STREQ(record->AdapterName, e.name);
        MIB_IFROW row = {};
        // The index from the record is the only input to GetIfEntry, so type and status must be
        // found through it, which ties the two calls to the same numbering.
        row.dwIndex = record->Index;
        ASSERT_EQ(GetIfEntry(&row), (DWORD)NO_ERROR) << e.name;
        EXPECT_EQ(row.dwType, e.type) << e.name;
        EXPECT_EQ(row.dwAdminStatus, e.admin) << e.name;
        record = record->Next;
    }
    MIB_IFROW unknown = {};
    // Three interfaces are listed, so no record carries this number.
    unknown.dwIndex = 99;
    EXPECT_EQ(GetIfEntry(&unknown), (DWORD)ERROR_NOT_FOUND);
}

TEST_F(AdaptersInfoTest, BestInterfaceFollowsTheLongestPrefixThenTheLowestMetric) {
    // Interfaces are numbered in order of first entry: eth0 1, eth1 2, wg0 3.
    NdisTestSetAddresses({{"eth0", "10.1.2.3"}, {"eth1", "192.168.1.5"}, {"wg0", "10.8.0.2"}});
    const std::vector<std::string> routes = {
        RouteLine("eth0", "0.0.0.0", "0.0.0.0", ROUTE_UP | ROUTE_GATEWAY, 600),
        RouteLine("eth1", "0.0.0.0", "0.0.0.0", ROUTE_UP | ROUTE_GATEWAY, 100),
        RouteLine("wg0", "0.0.0.0", "0.0.0.0", ROUTE_GATEWAY, 1), // not up
        RouteLine("eth0", "10.0.0.0", "255.0.0.0", ROUTE_UP, 600),
        RouteLine("wg0", "10.8.0.0", "255.255.255.0", ROUTE_UP, 0),
        "a line that is no route\n",
    };
    NdisTestSetRoutes(RouteTable(routes));
    struct Case {
        const char* destination;
        DWORD index;
    } cases[] = {{"0.0.0.0", 2}, {"10.1.2.3", 1}, {"10.8.0.9", 3}, {"172.16.0.1", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destination);
        DWORD index = 0;
        // inet_addr gives the address in network byte order, the form the call takes.
        ASSERT_EQ(GetBestInterface(inet_addr(c.destination), &index), (DWORD)NO_ERROR);
        EXPECT_EQ(index, c.index);
    }
    // Without a default route only the networks listed are reached.
    NdisTestSetRoutes(RouteTable({routes[3]}));
    DWORD index = 0;
    EXPECT_EQ(GetBestInterface(inet_addr("0.0.0.0"), &index), (DWORD)ERROR_NOT_FOUND);
    // A route through an interface the host does not list leads nowhere.
    NdisTestSetRoutes(RouteTable({RouteLine("tun9", "0.0.0.0", "0.0.0.0", ROUTE_UP, 0)}));
    // The route is up and matches every destination, but tun9 is not among the three interfaces
    // set above and so has no index to return.
    EXPECT_EQ(GetBestInterface(inet_addr("0.0.0.0"), &index), (DWORD)ERROR_NOT_FOUND);
}

} // namespace
} // namespace netinfo_test
