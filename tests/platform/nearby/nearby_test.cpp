// SPDX-License-Identifier: MIT
// The nearby service against real Avahi daemons: pretend computers, each in
// network and mount namespaces of its own with its own system bus and
// daemon, joined by a veth pair. Other copies announce from
// nearby_announcer; this process browses through the daemon of "alpha".
#include <QApplication>
#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/malloc.h>
#include <avahi-common/simple-watch.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "platform/nearby/nearby.h"
#include "tests/platform/nearby/mdns_host.h"
#include "tests/support/test_support.h"
#include "tests/twodevice/netpair.h"

namespace {

// One computer found, as the service reports it.
struct Seen {
    std::wstring name, address;
    bool thisComputer;
    // All three fields take part, so a set keeps two entries that differ only in the own-computer
    // mark.
    bool operator<(const Seen& o) const {
        return std::tie(name, address, thisComputer) < std::tie(o.name, o.address, o.thisComputer);
    }
};

// Used for failure messages only. Wide characters are cut to one byte each, which suits the ASCII
// names and addresses of these tests.
std::string Describe(const std::set<Seen>& found) {
    std::string text = "found:";
    for (const Seen& s : found)
        text += " [" + std::string(s.name.begin(), s.name.end()) + " " +
                std::string(s.address.begin(), s.address.end()) + (s.thisComputer ? " own]" : "]");
    return text;
}

// Returns as soon as the condition holds, so the long default costs time only when a test fails.
bool WaitFor(const std::function<bool()>& condition, int ms = 20000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// Another copy of the program announcing itself.
class Announcer {
  public:
    ~Announcer() { Kill(); }
    bool Start(const std::string& hostName, const std::string& bus) {
        int input[2];
        // Close-on-exec keeps an announcer started later from inheriting this write end, which
        // would hold the input open after the test closed it.
        if (pipe2(input, O_CLOEXEC) != 0)
            return false;
        pid_ = fork();
        if (pid_ == 0) {
            // The copy at descriptor 0 does not carry the close-on-exec flag, so it survives the
            // exec.
            dup2(input[0], 0);
            // Set in the child only; the test's own process keeps its bus address.
            setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.c_str(), 1);
            execl(NEARBY_ANNOUNCER, NEARBY_ANNOUNCER, hostName.c_str(), (char*)nullptr);
            _exit(127);
        }
        close(input[0]);
        input_ = input[1];
        // True says only that the fork worked. A program that could not be run exits with 127 and
        // shows up as a computer never found.
        return pid_ > 0;
    }
    // Writes the 9 bytes of the line without the terminating null. The process goes on running,
    // with its announcement taken back.
    void Withdraw() {
        const char line[] = "withdraw\n";
        EXPECT_EQ(write(input_, line, sizeof line - 1), (ssize_t)sizeof line - 1);
    }
    // Ends it at once, as a crash or SIGKILL would.
    void Kill() {
        // Makes a second call harmless, as when a test has killed the announcer and the destructor
        // follows.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            close(input_);
            pid_ = -1;
        }
    }

  private:
    pid_t pid_ = -1;
    int input_ = -1;
};

// The TXT record of a service as a resolver on the current system bus reads
// it ("" when it does not resolve), with libavahi-client directly.
std::string TextOf(const char* name) {
    // The callback is a plain C function pointer and cannot capture, so it gets the loop to quit
    // and the place for the text through its data pointer.
    struct Result {
        AvahiSimplePoll* poll;
        std::string text;
    } result{avahi_simple_poll_new(), ""};
    int error = 0;
    // The client connects to the system bus that the environment names, so after BrowseThrough
    // this asks the same daemon as the service does.
    AvahiClient* client = avahi_client_new(avahi_simple_poll_get(result.poll), (AvahiClientFlags)0,
                                           nullptr, nullptr, &error);
    if (!client) {
        avahi_simple_poll_free(result.poll);
        return "";
    }
    auto resolved = [](AvahiServiceResolver*, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent event,
                       const char*, const char*, const char*, const char*, const AvahiAddress*,
                       uint16_t, AvahiStringList* txt, AvahiLookupResultFlags, void* data) {
        auto* r = static_cast<Result*>(data);
        // On a failure event the text stays empty, but the loop is ended all the same.
        if (event == AVAHI_RESOLVER_FOUND && txt) {
            // Avahi puts each entry in quotes, which is why the expected value has quotes inside.
            // The string belongs to the caller and must be freed with avahi_free.
            char* text = avahi_string_list_to_string(txt);
            r->text = text;
            avahi_free(text);
        }
        avahi_simple_poll_quit(r->poll);
    };
    AvahiServiceResolver* resolver = avahi_service_resolver_new(
        client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, name, "_zaprel._tcp", nullptr,
        AVAHI_PROTO_INET, (AvahiLookupFlags)0, resolved, &result);
    // Without a resolver no callback would ever come to quit the loop, so it is not entered.
    if (resolver) {
        avahi_simple_poll_loop(result.poll);
        avahi_service_resolver_free(resolver);
    }
    // Freed in reverse order of creation: the client still uses the poll object.
    avahi_client_free(client);
    avahi_simple_poll_free(result.poll);
    return result.text;
}

// Holds up to two pretend computers and one browse. Announcers are locals of the test bodies and
// so end first, then TearDown ends the browse, and the hosts go last with the fixture, while
// nothing of the test uses their daemons any more.
class NearbyService : public ::testing::Test {
  protected:
    // A skip here keeps the test body from running, so a machine without root or Avahi reports
    // skipped tests and not failures.
    void SetUp() override {
        std::string why = WhyNoMdnsHosts();
        if (!why.empty())
            GTEST_SKIP() << "no pretend computers with Avahi daemons: " << why;
        dir_ = testsupport::TempDirectory();
    }
    void TearDown() override {
        // TearDown also runs after a skip, when no browse was ever started.
        if (browse_)
            SHEndBrowseNearby(browse_);
    }

    // Alpha (198.18.0.1) and beta (198.18.0.2) on one link, daemons running.
    void StartTwoComputers() {
        std::string why;
        ASSERT_TRUE(alpha_.Start(dir_ + "/alpha", "alpha", &why)) << why;
        ASSERT_TRUE(beta_.Start(dir_ + "/beta", "beta", &why)) << why;
        // Wiring needs the pids of both hosts, so both must have started. It comes before the
        // daemons, which then find the link and its addresses in place.
        ASSERT_TRUE(WireVethPair(alpha_.pid(), "198.18.0.1/24", beta_.pid(), "198.18.0.2/24", &why))
            << why;
        ASSERT_TRUE(alpha_.StartDaemon(&why)) << why;
        ASSERT_TRUE(beta_.StartDaemon(&why)) << why;
    }

    // Browses from here through the daemon on this bus (set once, before
    // the service's first client).
    void BrowseThrough(const std::string& bus) {
        // This changes the environment of the test process itself, unlike Announcer::Start, which
        // changes its child's.
        setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.c_str(), 1);
        browse_ = SHBrowseNearby(L"_zaprel._tcp", nullptr, 0);
        ASSERT_TRUE(browse_);
    }

    std::set<Seen> Found(DWORD* state = nullptr) {
        SHNEARBYCOMPUTER found[32];
        int count = SHGetNearbyComputers(browse_, found, 32, state);
        std::set<Seen> seen;
        // The count is held to the size of the array, so a larger one cannot lead to a read past
        // its end.
        for (int i = 0; i < count && i < 32; ++i)
            seen.insert({found[i].szName, found[i].szAddress,
                         (found[i].dwFlags & NEARBYF_THIS_COMPUTER) != 0});
        return seen;
    }
    bool Has(const Seen& s) { return Found().count(s) != 0; }
    DWORD State() {
        DWORD state = 0;
        // Asks for no entries, only for the state.
        SHGetNearbyComputers(browse_, nullptr, 0, &state);
        return state;
    }
    // An empty result means that the computer at this address is no longer shown under any name.
    std::set<std::wstring> NamesAt(const std::wstring& address) {
        std::set<std::wstring> names;
        for (const Seen& s : Found())
            if (s.address == address)
                names.insert(s.name);
        return names;
    }

    std::string dir_;
    MdnsHost alpha_, beta_;
    HNEARBY browse_ = nullptr;
};

// Follows one computer through its life: found, withdrawn by a program that keeps running,
// announced by a new process and lost when that is killed.
TEST_F(NearbyService, FindsTheOtherComputerAndKnowsItsOwn) {
    StartTwoComputers();
    Announcer own, other;
    ASSERT_TRUE(own.Start("alpha", alpha_.busAddress()));
    ASSERT_TRUE(other.Start("beta", beta_.busAddress()));
    BrowseThrough(alpha_.busAddress());

    EXPECT_TRUE(WaitFor([&] { return Has({L"beta", L"198.18.0.2", false}); })) << "beta is found";
    EXPECT_TRUE(WaitFor([&] {
        return Has({L"alpha", L"198.18.0.1", true});
    })) << "alpha's own copy is found and marked";
    // The search counts as done only after a quiet time, so the limit is that time with 5 seconds
    // to spare.
    EXPECT_TRUE(WaitFor([&] { return State() == NEARBY_SEARCHED; }, NEARBY_QUIET_MS + 5000));
    // Read through alpha's daemon, so beta's record has crossed the link.
    EXPECT_EQ(TextOf("beta"), "\"version=1.1\"");

    // Taken back while the program runs, then a copy that dies.
    other.Withdraw();
    EXPECT_TRUE(WaitFor([&] { return NamesAt(L"198.18.0.2").empty(); })) << "withdrawn";
    Announcer again;
    ASSERT_TRUE(again.Start("beta", beta_.busAddress()));
    EXPECT_TRUE(WaitFor([&] { return Has({L"beta", L"198.18.0.2", false}); }));
    // No withdrawal is sent here, so the entry must vanish through the end of the process alone.
    again.Kill();
    EXPECT_TRUE(WaitFor([&] { return NamesAt(L"198.18.0.2").empty(); })) << "gone with the process";
}

// Two computers of one name: one of them takes the next name, as Avahi
// settles it, and the other computer is shown under one name.
TEST_F(NearbyService, TwoComputersOfOneNameEndUnderTwoNames) {
    StartTwoComputers();
    Announcer first, second;
    ASSERT_TRUE(first.Start("gamma", beta_.busAddress()));
    BrowseThrough(alpha_.busAddress());
    // The first gamma must be seen from alpha before the second one starts, so that the name is
    // already taken on the link.
    ASSERT_TRUE(WaitFor([&] {
        return Has({L"gamma", L"198.18.0.2", false});
    })) << Describe(Found());
    ASSERT_TRUE(second.Start("gamma", alpha_.busAddress()));
    EXPECT_TRUE(WaitFor([&] {
        // `all` has every name shown, `other` the name and address pairs not marked as own. Which
        // computer becomes "gamma #2" is left open. A single pair in `other` shows that no old
        // name of beta's lingers beside the new one.
        std::set<std::wstring> all, other;
        for (const Seen& s : Found()) {
            all.insert(s.name);
            if (!s.thisComputer)
                other.insert(s.name + L" " + s.address);
        }
        return all == std::set<std::wstring>{L"gamma", L"gamma #2"} && other.size() == 1 &&
               other.begin()->ends_with(L" 198.18.0.2");
    })) << Describe(Found());
}

// The bus runs from the start but the daemon does not, so the announcer and the browse both begin
// with nobody to talk to.
TEST_F(NearbyService, WithoutADaemonSaysSoAndFindsOnceOneRuns) {
    std::string why;
    ASSERT_TRUE(alpha_.Start(dir_ + "/alpha", "alpha", &why)) << why;
    Announcer own;
    ASSERT_TRUE(own.Start("alpha", alpha_.busAddress()));
    BrowseThrough(alpha_.busAddress());
    EXPECT_TRUE(WaitFor([&] { return State() == NEARBY_NO_SERVICE; }));
    EXPECT_TRUE(Found().empty());
    // A browse started once the service knows it (the chooser opened later).
    SHEndBrowseNearby(browse_);
    browse_ = SHBrowseNearby(L"_zaprel._tcp", nullptr, 0);
    ASSERT_TRUE(browse_);
    // The limit is short because the service already knows the state and need not find it out
    // again.
    EXPECT_TRUE(WaitFor([&] { return State() == NEARBY_NO_SERVICE; }, 3000));

    // The announcement and the browse both follow the daemon once it comes.
    ASSERT_TRUE(alpha_.StartDaemon(&why)) << why;
    // Either state will do, since the quiet time may have passed between two polls.
    EXPECT_TRUE(WaitFor([&] { return State() == NEARBY_SEARCHING || State() == NEARBY_SEARCHED; }));
    // Alpha is not wired to another computer here, so loopback is the only address it can be found
    // under.
    EXPECT_TRUE(WaitFor([&] { return Has({L"alpha", L"127.0.0.1", true}); }));
}

// Nothing creates this socket, so even the bus is missing. That must give the same state as a bus
// without a daemon.
TEST_F(NearbyService, WithoutASystemBusSaysTheServiceIsNotRunning) {
    BrowseThrough("unix:path=" + dir_ + "/no-such-bus");
    EXPECT_TRUE(WaitFor([&] { return State() == NEARBY_NO_SERVICE; }));
    EXPECT_TRUE(Found().empty());
}

// The announcer runs on through both restarts and the browse is never reopened, so whatever comes
// back was restored by the service itself.
TEST_F(NearbyService, BothEndsComeBackAfterTheirDaemonsRestart) {
    StartTwoComputers();
    Announcer other;
    ASSERT_TRUE(other.Start("beta", beta_.busAddress()));
    BrowseThrough(alpha_.busAddress());
    ASSERT_TRUE(WaitFor([&] { return Has({L"beta", L"198.18.0.2", false}); }));

    std::string why;
    // Only the daemon ends; the bus and the network of beta stay up.
    beta_.StopDaemon();
    EXPECT_TRUE(WaitFor([&] { return NamesAt(L"198.18.0.2").empty(); })) << "beta said goodbye";
    ASSERT_TRUE(beta_.StartDaemon(&why)) << why;
    EXPECT_TRUE(WaitFor([&] {
        return Has({L"beta", L"198.18.0.2", false});
    })) << "announced again through the new daemon";

    alpha_.StopDaemon();
    EXPECT_TRUE(WaitFor([&] { return State() == NEARBY_NO_SERVICE; }));
    // Beta is still announcing, but what was learned from the stopped daemon must not stay in the
    // list.
    EXPECT_TRUE(Found().empty());
    ASSERT_TRUE(alpha_.StartDaemon(&why)) << why;
    EXPECT_TRUE(WaitFor([&] {
        return Has({L"beta", L"198.18.0.2", false});
    })) << "browsing again through the new daemon";
}

// A window that browses, as the nearby chooser does: it reads the computers
// found when it is told of a change, and only then.
namespace watcher {

constexpr UINT WM_NEARBY_CHANGED = WM_USER + 1;

std::mutex s_lock;
std::set<Seen> s_seen; // as read at the last message
std::atomic<HWND> s_dialog{nullptr};
HNEARBY s_browse = nullptr; // UI thread

BOOL Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        s_browse = SHBrowseNearby(L"_zaprel._tcp", dialog, WM_NEARBY_CHANGED);
        s_dialog = dialog;
        return TRUE;
    case WM_NEARBY_CHANGED: {
        SHNEARBYCOMPUTER found[32];
        int count = SHGetNearbyComputers(s_browse, found, 32, nullptr);
        std::set<Seen> seen;
        for (int i = 0; i < count && i < 32; ++i)
            seen.insert({found[i].szName, found[i].szAddress,
                         (found[i].dwFlags & NEARBYF_THIS_COMPUTER) != 0});
        std::lock_guard<std::mutex> hold(s_lock);
        s_seen = std::move(seen);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL) {
            SHEndBrowseNearby(s_browse);
            EndDialog(dialog, IDCANCEL);
        }
        return TRUE;
    }
    return FALSE;
}

bool Sees(const Seen& computer) {
    std::lock_guard<std::mutex> hold(s_lock);
    return s_seen.count(computer) != 0;
}

} // namespace watcher

// Every change is posted, one message at a time: the next comes once the
// window has read the last. A computer that goes after the window saw it
// needs a message after the one that showed it.
TEST_F(NearbyService, AWindowIsToldOfEachChangeOnceItReadTheLast) {
    StartTwoComputers();
    Announcer own, other;
    ASSERT_TRUE(own.Start("alpha", alpha_.busAddress()));
    ASSERT_TRUE(other.Start("beta", beta_.busAddress()));
    setenv("DBUS_SYSTEM_BUS_ADDRESS", alpha_.busAddress().c_str(), 1);
    static int argc = 1;
    static char name[] = "nearby-test";
    static char* argv[] = {name, nullptr};
    QApplication application(argc, argv);

    std::thread driver([&] {
        const Seen beta = {L"beta", L"198.18.0.2", false};
        EXPECT_TRUE(WaitFor([&] {
            return watcher::Sees(beta) && watcher::Sees({L"alpha", L"198.18.0.1", true});
        })) << "both are shown";
        other.Withdraw();
        EXPECT_TRUE(WaitFor([&] { return !watcher::Sees(beta); })) << "beta goes";
        WaitFor([] { return watcher::s_dialog != nullptr; });
        PostMessageW(watcher::s_dialog, WM_COMMAND, IDCANCEL, 0);
    });
    static const DLGTEMPLATEW kWatcher = {WS_POPUP | WS_CAPTION | DS_SETFONT,
                                          0,
                                          0,
                                          0,
                                          100,
                                          60,
                                          L"Watcher",
                                          8,
                                          L"MS Shell Dlg",
                                          0,
                                          nullptr};
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, &kWatcher, nullptr, watcher::Procedure, 0),
              IDCANCEL);
    driver.join();
}

} // namespace
