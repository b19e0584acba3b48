// SPDX-License-Identifier: MIT
// The two drivers over a network class folder of the test's own.
#include <cstring>
#include <string>
#include <vector>

#include "platform/ndis/ndis.h"
#include "tests/support/net_class_fixture.h"

namespace netinfo_test {
namespace {

// Drives the NDS0: and UIO1: devices through CreateFileW, DeviceIoControl and CloseHandle, and
// checks results, error codes and the memory that a call must leave alone. The fixture tests put
// interfaces in folder_, open a driver with Open and send it requests; Names splits a returned
// name list into strings. Output memory is filled with a marker beforehand, so that a value that
// was written can be told from one that was left. The last test uses no fixture and reads the
// host's own interfaces instead.
class DriversTest : public NetinfoTest {
  protected:
    // Returns whatever CreateFileW gave, without asserting, so that tests of failing opens can use
    // it too. A handle that opened is the caller's to close.
    static HANDLE Open(LPCWSTR device) {
        return CreateFileW(device, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, INVALID_HANDLE_VALUE);
    }

    // The names of a list as the driver wrote it, up to the empty name.
    static std::vector<std::wstring> Names(const WCHAR* list) {
        std::vector<std::wstring> names;
        // The step skips the name and its terminator: in "eth0", "lo", "" it moves 5, then 3
        // characters, and stops on the empty name. Without that ending name the walk would run
        // past the list.
        for (const WCHAR* p = list; *p; p += std::wcslen(p) + 1)
            names.emplace_back(p);
        return names;
    }

    NetClassFolder folder_;
};

// The interfaces are added in another order than the one expected, so the list must be sorted by
// name. The linked entry counts as an interface, the plain file does not.
TEST_F(DriversTest, NameListHoldsTheInterfacesInOrderEndedByAnEmptyName) {
    folder_.Add("wlan0", Medium::Wireless);
    folder_.Add("eth0");
    folder_.AddLinked("enp3s0", Medium::Wired);
    folder_.AddFile("bonding_masters");
    folder_.Add("bad\xff"); // no wide form: left out rather than garbled

    HANDLE ndis = Open(L"NDS0:");
    ASSERT_NE(ndis, INVALID_HANDLE_VALUE);
    WCHAR list[64];
    // The marker shows how far the driver wrote: a character still '#' after the call was not
    // touched.
    std::fill(std::begin(list), std::end(list), L'#');
    DWORD returned = 0;
    ASSERT_TRUE(DeviceIoControl(ndis, IOCTL_NDIS_GET_ADAPTER_NAMES, nullptr, 0, list, sizeof list,
                                &returned, nullptr));
    EXPECT_EQ(Names(list), (std::vector<std::wstring>{L"enp3s0", L"eth0", L"wlan0"}));
    // Each name takes its length plus a terminator: enp3s0 7, eth0 5, wlan0 6, then 1 for the
    // ending empty name, 19 in all. So list[18] is the last character written and list[19] still
    // holds the marker. The driver reports the size in bytes, hence the multiplication.
    const size_t chars = 7 + 5 + 6 + 1;
    EXPECT_EQ(returned, chars * sizeof(WCHAR));
    EXPECT_EQ(list[chars - 1], L'\0');
    EXPECT_EQ(list[chars], L'#');
    EXPECT_TRUE(CloseHandle(ndis));
}

TEST_F(DriversTest, NameListThatDoesNotFitFailsAndWritesNothing) {
    folder_.Add("eth0");
    folder_.Add("wlan0");
    // "eth0" and "wlan0" with their terminators and the ending name make 12 characters. The cases
    // below try exactly that many bytes, one byte less, and none.
    const DWORD needed = (5 + 6 + 1) * sizeof(WCHAR);
    HANDLE ndis = Open(L"NDS0:");
    ASSERT_NE(ndis, INVALID_HANDLE_VALUE);
    struct Case {
        DWORD size;
        bool fits;
    } cases[] = {{needed, true}, {needed - 1, false}, {0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        WCHAR list[32];
        std::fill(std::begin(list), std::end(list), L'#');
        // The list is larger than any size passed, so a driver that ignored c.size would show up
        // in the marker and not overrun the array. The null count pointer checks that the returned
        // size is optional.
        BOOL ok = DeviceIoControl(ndis, IOCTL_NDIS_GET_ADAPTER_NAMES, nullptr, 0, list, c.size,
                                  nullptr, nullptr);
        EXPECT_EQ(ok != FALSE, c.fits);
        if (!c.fits) {
            EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
            // An unchanged first character shows that the names are not written in part before the
            // size is found too small.
            EXPECT_EQ(list[0], L'#');
        }
    }
    // An empty folder is an empty list: the ending name alone.
    folder_.RemoveAll();
    // The folder has to exist again, since the case is an empty folder and not a missing one. The
    // handle was opened while two interfaces were there, so an empty answer also shows that the
    // folder is read at each request.
    std::filesystem::create_directory(folder_.root());
    WCHAR one[1] = {L'#'};
    EXPECT_TRUE(DeviceIoControl(ndis, IOCTL_NDIS_GET_ADAPTER_NAMES, nullptr, 0, one, sizeof one,
                                nullptr, nullptr));
    EXPECT_EQ(one[0], L'\0');
    CloseHandle(ndis);
}

TEST_F(DriversTest, MediumQueryAnswersPerInterface) {
    folder_.Add("eth0");
    folder_.Add("wlan0", Medium::Wireless);
    folder_.Add("wlp2s0", Medium::Phy80211);
    folder_.AddLinked("wlx1", Medium::Wireless);
    folder_.AddVanished("ghost");
    folder_.AddFile("bonding_masters");
    folder_.Add("sub/wlan9", Medium::Wireless); // not an entry of the folder itself

    // The handle is opened for overlapped use, yet the requests below pass no OVERLAPPED and
    // expect their answer when the call returns.
    HANDLE uio = CreateFileW(L"UIO1:", GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, INVALID_HANDLE_VALUE);
    ASSERT_NE(uio, INVALID_HANDLE_VALUE);
    // A case with answers false expects an error, and its medium is not looked at. A wired
    // interface answers 0, which is a result and not a failure.
    struct Case {
        const wchar_t* name;
        bool answers;
        DWORD medium;
    } cases[] = {
        {L"eth0", true, 0},
        {L"wlan0", true, NdisPhysicalMediumWirelessLan},
        {L"wlp2s0", true, NdisPhysicalMediumWirelessLan},
        {L"wlx1", true, NdisPhysicalMediumWirelessLan},
        {L"WLAN0", false, 0}, // host names are exact
        {L"nosuch", false, 0},
        {L"ghost", false, 0},
        {L"bonding_masters", false, 0},
        {L"sub/wlan9", false, 0},
        {L"../net/wlan0", false, 0},
        {L".", false, 0},
        {L"..", false, 0},
        {L"", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)));
        // One record serves as both input and output, so the driver must have read the name and
        // OID before it writes the answer over Data.
        NDISUIO_QUERY_OID query{};
        query.Oid = OID_GEN_PHYSICAL_MEDIUM;
        query.ptcDeviceName = const_cast<LPWSTR>(c.name);
        // With this fill a wired answer of 0 has to be written by the driver; in a zeroed record a
        // missing answer would look the same.
        std::memset(query.Data, 0xEE, sizeof query.Data);
        DWORD returned = 0;
        BOOL ok = DeviceIoControl(uio, IOCTL_NDISUIO_QUERY_OID_VALUE, &query, sizeof query, &query,
                                  sizeof query, &returned, nullptr);
        // Stops the test on a mismatch, because the checks below make sense only when the outcome
        // is the expected one.
        ASSERT_EQ(ok != FALSE, c.answers);
        if (!c.answers) {
            EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
            continue;
        }
        // The answer is a 32-bit little-endian value; the rest of the record stays.
        const BYTE expected[4] = {(BYTE)c.medium, 0, 0, 0};
        EXPECT_EQ(std::memcmp(query.Data, expected, 4), 0);
        EXPECT_EQ(query.Oid, OID_GEN_PHYSICAL_MEDIUM);
        // Compares the pointers and not the text: the record must still refer to the caller's own
        // string.
        EXPECT_EQ(query.ptcDeviceName, c.name);
    }
    CloseHandle(uio);
}

TEST_F(DriversTest, RequestsThatDoNotMatchTheirDriverFail) {
    folder_.Add("wlan0", Medium::Wireless);
    HANDLE ndis = Open(L"NDS0:");
    HANDLE uio = Open(L"uio1:"); // device names ignore case
    ASSERT_NE(ndis, INVALID_HANDLE_VALUE);
    ASSERT_NE(uio, INVALID_HANDLE_VALUE);
    EXPECT_NE(ndis, uio);

    NDISUIO_QUERY_OID query{};
    query.Oid = OID_GEN_PHYSICAL_MEDIUM;
    query.ptcDeviceName = const_cast<LPWSTR>(L"wlan0");
    WCHAR list[32];
    // Each row is a request with one thing wrong: the driver, a size short by one byte, or the
    // handle. The input pointer is &query in all of them, even where inSize is 0.
    struct Case {
        const char* what;
        HANDLE handle;
        DWORD code;
        DWORD inSize;
        void* out;
        DWORD outSize;
        DWORD error;
    } cases[] = {
        {"names from NDISUIO", uio, IOCTL_NDIS_GET_ADAPTER_NAMES, 0, list, sizeof list,
         ERROR_INVALID_PARAMETER},
        {"medium from NDIS", ndis, IOCTL_NDISUIO_QUERY_OID_VALUE, sizeof query, &query,
         sizeof query, ERROR_INVALID_PARAMETER},
        {"short record", uio, IOCTL_NDISUIO_QUERY_OID_VALUE, sizeof query - 1, &query, sizeof query,
         ERROR_INVALID_PARAMETER},
        {"short answer", uio, IOCTL_NDISUIO_QUERY_OID_VALUE, sizeof query, &query, sizeof query - 1,
         ERROR_INVALID_PARAMETER},
        {"null handle", nullptr, IOCTL_NDISUIO_QUERY_OID_VALUE, sizeof query, &query, sizeof query,
         ERROR_INVALID_HANDLE},
        {"invalid handle", INVALID_HANDLE_VALUE, IOCTL_NDIS_GET_ADAPTER_NAMES, 0, list, sizeof list,
         ERROR_INVALID_HANDLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts at a value no row expects, so the 0 checked below proves that a failing call
        // clears the count.
        DWORD returned = 99;
        EXPECT_FALSE(DeviceIoControl(c.handle, c.code, &query, c.inSize, c.out, c.outSize,
                                     &returned, nullptr));
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(returned, 0u);
    }
    query.Oid = 0x00010101; // another OID: not answered
    EXPECT_FALSE(DeviceIoControl(uio, IOCTL_NDISUIO_QUERY_OID_VALUE, &query, sizeof query, &query,
                                 sizeof query, nullptr, nullptr));

    // A closed handle is dead: requests and a second close fail.
    EXPECT_TRUE(CloseHandle(uio));
    // The valid OID is put back so that the closed handle is the only reason left for the request
    // to fail.
    query.Oid = OID_GEN_PHYSICAL_MEDIUM;
    EXPECT_FALSE(DeviceIoControl(uio, IOCTL_NDISUIO_QUERY_OID_VALUE, &query, sizeof query, &query,
                                 sizeof query, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    EXPECT_FALSE(CloseHandle(uio));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    EXPECT_TRUE(CloseHandle(ndis));
    // Handles are not reused: a new one differs from the closed ones.
    HANDLE again = Open(L"UIO1:");
    // Only the handle values are compared here; uio and ndis are both closed by now.
    EXPECT_NE(again, uio);
    EXPECT_NE(again, ndis);
    CloseHandle(again);
}

TEST_F(DriversTest, OpeningFailsForUnknownOrMissingDrivers) {
    struct Case {
        const char* what;
        LPCWSTR device;
        DWORD creation;
        DWORD error;
    } cases[] = {
        {"unknown device", L"NDS1:", OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
        {"not a device", L"\\etc\\passwd", OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
        {"creating", L"UIO1:", 2 /* create always */, ERROR_INVALID_PARAMETER},
        {"no name", nullptr, OPEN_EXISTING, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // INVALID_HANDLE_VALUE is the failure result of CreateFileW, not null, so a test against
        // null would miss these failures.
        EXPECT_EQ(CreateFileW(c.device, GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.creation,
                              FILE_ATTRIBUTE_NORMAL, INVALID_HANDLE_VALUE),
                  INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), c.error);
    }
    // Without the network class folder neither driver is there.
    folder_.RemoveAll();
    // Both names opened while the folder existed, so the same ERROR_FILE_NOT_FOUND as for an
    // unknown device now comes from the missing folder.
    for (LPCWSTR device : {L"NDS0:", L"UIO1:"}) {
        EXPECT_EQ(Open(device), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
    }
}

TEST_F(DriversTest, ClosingAThreadTokenIsHarmless) {
    HANDLE thread = CreateThread(
        nullptr, 0, [](LPVOID) -> DWORD { return 0; }, nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    HANDLE uio = Open(L"UIO1:");
    ASSERT_NE(uio, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(thread));
    // Only uio is open here. A count of 1 shows that the thread's handle is not counted as a
    // driver's and that closing it did not take uio off the count.
    EXPECT_EQ(NdisTestOpenHandles(), 1); // the driver handle is untouched
    EXPECT_TRUE(CloseHandle(uio));
    EXPECT_FALSE(CloseHandle(nullptr));
    EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
}

TEST(HostDriversTest, HostLoopbackIsListedAndWired) {
    HANDLE ndis =
        CreateFileW(L"NDS0:", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, INVALID_HANDLE_VALUE);
    // A host without the folder has no drivers to test, so this is a skip and not a failure.
    if (ndis == INVALID_HANDLE_VALUE)
        GTEST_SKIP() << "no /sys/class/net on this host";
    WCHAR list[1024];
    ASSERT_TRUE(DeviceIoControl(ndis, IOCTL_NDIS_GET_ADAPTER_NAMES, nullptr, 0, list, sizeof list,
                                nullptr, nullptr));
    bool sawLoopback = false;
    // The same walk as DriversTest::Names, which is out of reach here because this test does not
    // use that fixture.
    for (const WCHAR* p = list; *p; p += std::wcslen(p) + 1)
        sawLoopback |= std::wcscmp(p, L"lo") == 0;
    EXPECT_TRUE(sawLoopback);
    CloseHandle(ndis);

    HANDLE uio = CreateFileW(L"UIO1:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, INVALID_HANDLE_VALUE);
    // A failure here is an error and no reason to skip: NDS0: has opened, and both drivers depend
    // on the same folder.
    ASSERT_NE(uio, INVALID_HANDLE_VALUE);
    NDISUIO_QUERY_OID query{};
    query.Oid = OID_GEN_PHYSICAL_MEDIUM;
    query.ptcDeviceName = const_cast<LPWSTR>(L"lo");
    ASSERT_TRUE(DeviceIoControl(uio, IOCTL_NDISUIO_QUERY_OID_VALUE, &query, sizeof query, &query,
                                sizeof query, nullptr, nullptr));
    EXPECT_EQ(query.Data[0], 0);
    CloseHandle(uio);
}

} // namespace
} // namespace netinfo_test
