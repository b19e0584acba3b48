// SPDX-License-Identifier: MIT
// The main window shows the address the lookup finds at start-up: the
// wireless one, else the one of the default route's interface.
#include <algorithm>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "res/resource.h"
#include "tests/support/main_window.h"
#include "tests/support/net_class_fixture.h"

namespace netinfo_test {
namespace {

// Runs the main window once per table row with adapters eth0 and wlan0 in a test folder and
// compares the local IP field with the expected text. A row sets the medium of wlan0, both
// addresses and whether the default route goes through wlan0. The test puts that state in place
// through the NdisTest hooks, reads the control twice inside the callback that RunMainWindow is
// given, and searches the captured output after the window has ended. The traced line pins how the
// probe judged wlan0, so the right address reached by the wrong decision still fails.
struct AddressCase {
    const char* name;
    Medium medium;
    std::string address;
    std::string wiredAddress; // of eth0, listed first
    bool defaultViaWlan0;
    std::wstring shown;
    std::string traced;
};
void PrintTo(const AddressCase& c, std::ostream* os) {
    *os << c.name;
}

// One case a process: the screen of a program run shows once per process.
class MainWindowAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(MainWindowAddress, YourIpShowsTheWirelessOrRoutedAddressOrStaysEmpty) {
    const AddressCase& c = GetParam();
    NetClassFolder folder;
    folder.Add("eth0");
    folder.Add("wlan0", c.medium);
    NdisTestSetAddresses({{"eth0", c.wiredAddress}, {"wlan0", c.address}});
    if (c.defaultViaWlan0)
        NdisTestSetRoutes(
            RouteTable({RouteLine("wlan0", "0.0.0.0", "0.0.0.0", ROUTE_UP | ROUTE_GATEWAY, 600)}));
    // The placeholder differs from the expected texts, the empty one included, so
    // NoAddressAnywhere cannot pass when the callback never ran.
    std::wstring shown = L"(not read)", widget = L"(not read)";
    StdoutCapture capture;
    int code = testsupport::RunMainWindow([&](HWND main) {
        WCHAR text[64] = L"";
        GetWindowTextW(GetDlgItem(main, IDC_LOCAL_IP), text, 64);
        shown = text;
        widget = uitest::WidgetText(GetDlgItem(main, IDC_LOCAL_IP));
    });
    std::vector<std::string> lines = Lines(capture.Stop());
    NdisTestUseHostAddresses();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(widget, c.shown);
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.traced), lines.end());
    EXPECT_EQ(NdisTestOpenHandles(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MainWindowAddress,
    ::testing::Values(AddressCase{"OneWirelessAdapter", Medium::Wireless, "192.168.7.42",
                                  "10.0.0.5", false, L"192.168.7.42",
                                  "CWifiPeek::GetAdapters: adapter ok: wlan0..."},
                      AddressCase{"WirelessWithoutAddress", Medium::Wireless, "", "10.0.0.5", false,
                                  L"10.0.0.5", "CWifiPeek::GetAdapters: adapter ok: wlan0..."},
                      AddressCase{"NoAddressAnywhere", Medium::Wireless, "", "", false, L"",
                                  "CWifiPeek::GetAdapters: adapter ok: wlan0..."},
                      AddressCase{"WiredWithDefaultRoute", Medium::Wired, "192.168.7.42",
                                  "10.0.0.5", true, L"192.168.7.42",
                                  "CWifiPeek::IsWireless: adapter wlan0 is not wireless."}),
    [](const ::testing::TestParamInfo<AddressCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace netinfo_test
