// SPDX-License-Identifier: MIT
// The single-instance claim and the rendezvous, without a window system: this
// test links the instance service alone, on Qt Core's event loop, as a copy
// without a display does.
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/instance/instance.h"
#include "platform/instance/rendezvous.h"
#include "platform/testing/instance/instance_testing.h"
#include "tests/platform/instance/raw_client.h"

namespace {

// What a published name was asked, as another thread may read it.
class Recorder final : public rendezvous::Listener {
  public:
    struct Block {
        ULONG_PTR kind;
        std::string bytes;
    };

    void raiseRequested(const LaunchTokens& launch) override {
        std::lock_guard<std::mutex> guard(lock_);
        launches_.push_back(launch);
    }
    void copyDataArrived(ULONG_PTR kind, const std::string& bytes) override {
        {
            std::lock_guard<std::mutex> guard(lock_);
            blocks_.push_back({kind, bytes});
        }
        if (onBlock)
            onBlock();
    }

    // The activation tokens of the requests to come to the front.
    std::vector<std::string> tokens() const {
        std::lock_guard<std::mutex> guard(lock_);
        std::vector<std::string> tokens;
        for (const LaunchTokens& launch : launches_)
            tokens.push_back(launch.activationToken);
        return tokens;
    }
    std::vector<LaunchTokens> launches() const {
        std::lock_guard<std::mutex> guard(lock_);
        return launches_;
    }
    std::vector<Block> blocks() const {
        std::lock_guard<std::mutex> guard(lock_);
        return blocks_;
    }

    // Runs on the event loop's thread after each block is recorded.
    std::function<void()> onBlock;

  private:
    mutable std::mutex lock_;
    std::vector<LaunchTokens> launches_;
    std::vector<Block> blocks_;
};

QCoreApplication& Application() {
    static int argc = 1;
    static char name[] = "rendezvous_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

// Runs the event loop on this thread, serving the published names, while
// `peer` acts on another thread as another copy would.
void ServeWhile(const std::function<void()>& peer) {
    Application();
    std::atomic<bool> done{false};
    std::thread other([&] {
        peer();
        done = true;
    });
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done)
            loop.quit();
    });
    poll.start(2);
    loop.exec();
    other.join();
}

// Runs the event loop until `condition` holds, or 10 s have passed.
bool ServeUntil(const std::function<bool()>& condition) {
    Application();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A published name for the length of a test.
struct Published {
    Recorder listener;
    explicit Published(const std::wstring& title) {
        Application();
        rendezvous::Publish(&listener, L"Dialog", title);
    }
    ~Published() { rendezvous::Withdraw(&listener); }
};

// Limits of the test's choosing, the host's again at the end.
struct ScopedLimits {
    rendezvousseam::Limits limits = instancetest::HostRendezvousLimits();
    void apply() { instancetest::SetRendezvousLimits(&limits); }
    ~ScopedLimits() { instancetest::SetRendezvousLimits(nullptr); }
};

// Runs the event loop for a number of rounds without waiting: what is ready
// to be served when it starts is served.
void ServeWhatIsReady() {
    Application();
    for (int round = 0; round < 50; ++round)
        QCoreApplication::processEvents();
}

TEST(Instance, ClaimedAndFoundWithoutAWindowSystem) {
    HANDLE claim = CreateMutexW(nullptr, TRUE, L"Zaprel");
    ASSERT_NE(nullptr, claim);
    EXPECT_EQ((DWORD)ERROR_SUCCESS, GetLastError());
    ASSERT_NE(nullptr, CreateMutexW(nullptr, TRUE, L"Zaprel"));
    EXPECT_EQ((DWORD)ERROR_ALREADY_EXISTS, GetLastError()) << "claimed twice";

    Published copy(L"Zaprel");
    setenv("XDG_ACTIVATION_TOKEN", "token-1", 1);
    setenv("DESKTOP_STARTUP_ID", "launch-1_TIME5", 1);
    ServeWhile([] {
        // The class compares without regard to case; the title exactly.
        std::string address = rendezvous::Find(L"dialog", L"Zaprel");
        ASSERT_FALSE(address.empty());
        EXPECT_EQ("", rendezvous::Find(L"Dialog", L"zaprel"));
        EXPECT_EQ("", rendezvous::Find(L"Edit", L"Zaprel"));
        EXPECT_TRUE(rendezvous::Raise(address));
        EXPECT_TRUE(rendezvous::CopyData(address, 0x5A46, "\\a.txt", 6));
    });
    ASSERT_EQ(1u, copy.listener.launches().size());
    EXPECT_EQ("token-1", copy.listener.launches()[0].activationToken);
    EXPECT_EQ("launch-1_TIME5", copy.listener.launches()[0].startupId);
    EXPECT_EQ(nullptr, std::getenv("XDG_ACTIVATION_TOKEN")) << "a token is used once";
    EXPECT_EQ(nullptr, std::getenv("DESKTOP_STARTUP_ID")) << "a startup ID too";
    EXPECT_EQ("", PendingLaunchTokens().activationToken);
    EXPECT_EQ("", PendingLaunchTokens().startupId) << "the running copy took the launch over";
    ASSERT_EQ(1u, copy.listener.blocks().size());
    EXPECT_EQ(0x5A46u, copy.listener.blocks()[0].kind);
    EXPECT_EQ("\\a.txt", copy.listener.blocks()[0].bytes);

    // Nothing of the window system is in this process.
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        EXPECT_EQ(std::string::npos, line.find("libQt6Widgets")) << line;
        EXPECT_EQ(std::string::npos, line.find("libQt6Gui")) << line;
    }
}

// The tokens a launcher hands over travel to the running copy as they stand;
// a startup ID that could not travel stays with the asking copy, which ends
// its launch itself.
TEST(Rendezvous, LaunchTokensTravelAsTheyStand) {
    struct Case {
        const char* what;
        const char* token; // null: none in the environment
        std::string startupId;
        std::string handedToken, handedStartupId, kept;
    } cases[] = {
        {"both", "token-2", "host;1234;5_TIME99", "token-2", "host;1234;5_TIME99", ""},
        {"a startup ID of any text", nullptr, "a \"b\" c\\d \xc3\xa9\n_TIME1", "",
         "a \"b\" c\\d \xc3\xa9\n_TIME1", ""},
        {"none", nullptr, "", "", "", ""},
        {"a token that could not travel", "two words", "", "", "", ""},
        {"a startup ID far too long", nullptr, std::string(2000, 'x'), "", "",
         std::string(2000, 'x')},
    };
    Published copy(L"Launches");
    const std::string address = rendezvous::Find(L"Dialog", L"Launches");
    ASSERT_FALSE(address.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.token)
            setenv("XDG_ACTIVATION_TOKEN", c.token, 1);
        if (!c.startupId.empty())
            setenv("DESKTOP_STARTUP_ID", c.startupId.c_str(), 1);
        ServeWhile([&] { EXPECT_TRUE(rendezvous::Raise(address)); });
        ASSERT_FALSE(copy.listener.launches().empty());
        EXPECT_EQ(c.handedToken, copy.listener.launches().back().activationToken);
        EXPECT_EQ(c.handedStartupId, copy.listener.launches().back().startupId);
        EXPECT_EQ(c.handedStartupId, instancetest::LastStartupId());
        EXPECT_EQ(nullptr, std::getenv("XDG_ACTIVATION_TOKEN"));
        EXPECT_EQ(nullptr, std::getenv("DESKTOP_STARTUP_ID"));
        EXPECT_EQ(c.kept, PendingLaunchTokens().startupId);
        ForgetStartupId();
    }
}

// A startup ID goes with the raise that follows it on the connection, once;
// one that does not decode to a usable ID is dropped, and the raise served.
TEST(Rendezvous, AStartupIdGoesWithTheRaiseThatFollowsIt) {
    const auto line = [](const QByteArray& id) {
        return "startup-id " + id.toBase64().toStdString() + "\n";
    };
    struct Case {
        const char* what;
        std::string lines;
        std::string answers;
        std::vector<std::string> startupIds; // of the raises, in order
    } cases[] = {
        {"one", line("id_TIME1") + "raise\n", "taken\nok\n", {"id_TIME1"}},
        {"used once", line("id_TIME2") + "raise\nraise\n", "taken\nok\nok\n", {"id_TIME2", ""}},
        {"past a block",
         line("id_TIME3") + "copy 1 QQ==\nraise tok\n",
         "taken\nok\nok\n",
         {"id_TIME3"}},
        {"with a NUL", line(QByteArray("a\0b", 3)) + "raise\n", "taken\nok\n", {""}},
        {"no base64", "startup-id ***\nraise\n", "taken\nok\n", {""}},
    };
    Published copy(L"StartupIds");
    const std::string address = rendezvous::Find(L"Dialog", L"StartupIds");
    ASSERT_FALSE(address.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = copy.listener.launches().size();
        std::string answers;
        ServeWhile([&] {
            RawClient client(address);
            ASSERT_TRUE(client.Send(c.lines));
            while (answers.size() < c.answers.size()) {
                std::string answer = client.ReadLine();
                if (answer.empty())
                    break;
                answers += answer;
            }
        });
        EXPECT_EQ(c.answers, answers);
        std::vector<LaunchTokens> launches = copy.listener.launches();
        ASSERT_EQ(before + c.startupIds.size(), launches.size());
        for (size_t i = 0; i < c.startupIds.size(); ++i)
            EXPECT_EQ(c.startupIds[i], launches[before + i].startupId);
    }
}

// A running copy of the previous version knew no startup ID: it leaves the
// line unanswered, as any line that is no request, and answers the raise
// alone, which reaches it as before. The asking copy then keeps its startup
// ID, to end its launch itself; so it does when nobody answers.
TEST(Rendezvous, ALaunchThatNoCopyTookStaysWithTheAskingCopy) {
    Application();
    const std::string address = qEnvironmentVariable("XDG_RUNTIME_DIR").toStdString() + "/earlier";
    int listening = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un name = {};
    name.sun_family = AF_UNIX;
    std::strncpy(name.sun_path, address.c_str(), sizeof name.sun_path - 1);
    ASSERT_EQ(0, bind(listening, reinterpret_cast<sockaddr*>(&name), sizeof name));
    ASSERT_EQ(0, listen(listening, 4));
    std::string received;
    std::thread earlier([&] {
        int fd = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
        ASSERT_GE(fd, 0);
        std::string pending;
        char chunk[256];
        ssize_t got;
        while ((got = read(fd, chunk, sizeof chunk)) > 0) {
            received.append(chunk, (size_t)got);
            pending.append(chunk, (size_t)got);
            size_t end;
            while ((end = pending.find('\n')) != std::string::npos) {
                if (pending.compare(0, 5, "raise") == 0) {
                    EXPECT_EQ(3, send(fd, "ok\n", 3, MSG_NOSIGNAL));
                }
                pending.erase(0, end + 1);
            }
        }
        close(fd);
    });
    setenv("XDG_ACTIVATION_TOKEN", "token-3", 1);
    setenv("DESKTOP_STARTUP_ID", "launch-3_TIME7", 1);
    EXPECT_TRUE(rendezvous::Raise(address));
    earlier.join();
    close(listening);
    EXPECT_EQ("startup-id " + QByteArray("launch-3_TIME7").toBase64().toStdString() +
                  "\nraise token-3\n",
              received);
    EXPECT_EQ("", PendingLaunchTokens().activationToken) << "the earlier copy used it";
    EXPECT_EQ("launch-3_TIME7", PendingLaunchTokens().startupId);

    unlink(address.c_str());
    EXPECT_FALSE(rendezvous::Raise(address)) << "nobody there";
    EXPECT_EQ("launch-3_TIME7", PendingLaunchTokens().startupId);
}

TEST(Rendezvous, BlocksArriveWhole) {
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"none", ""},
        {"every byte value",
         [] {
             std::string all;
             for (int i = 0; i < 256; ++i)
                 all.push_back((char)i);
             return all + "\n\nraise\n";
         }()},
        // The largest a copy hands over: 2^20 wide characters of 4 bytes.
        {"the largest", std::string(4u << 20, 'a')},
    };
    Published copy(L"Blocks");
    ServeWhile([&] {
        std::string address = rendezvous::Find(L"Dialog", L"Blocks");
        ASSERT_FALSE(address.empty());
        for (const Case& c : cases)
            EXPECT_TRUE(rendezvous::CopyData(address, 9, c.bytes.data(), c.bytes.size())) << c.what;
    });
    std::vector<Recorder::Block> blocks = copy.listener.blocks();
    ASSERT_EQ(std::size(cases), blocks.size());
    for (size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(9u, blocks[i].kind) << cases[i].what;
        EXPECT_TRUE(blocks[i].bytes == cases[i].bytes) << cases[i].what;
    }
    EXPECT_TRUE(copy.listener.tokens().empty());
}

// A name withdrawn is found no more, and its listener is called no more,
// also when it withdraws itself from within a request: the lines after it
// on the same connection are not served.
TEST(Rendezvous, WithdrawnNameIsGoneAndItsListenerCalledNoMore) {
    Published copy(L"Withdrawn");
    const std::string address = rendezvous::Find(L"Dialog", L"Withdrawn");
    ASSERT_FALSE(address.empty());
    copy.listener.onBlock = [&] { rendezvous::Withdraw(&copy.listener); };
    std::string answer;
    ServeWhile([&] {
        RawClient client(address);
        ASSERT_TRUE(client.connected());
        ASSERT_TRUE(client.Send("copy 1 QQ==\ncopy 2 QQ==\nraise\n"));
        answer = client.ReadUntilClosed();
    });
    EXPECT_EQ("ok\n", answer) << "the first served, then the connection closed";
    EXPECT_EQ(1u, copy.listener.blocks().size());
    EXPECT_TRUE(copy.listener.tokens().empty());
    EXPECT_EQ("", rendezvous::Find(L"Dialog", L"Withdrawn"));
    EXPECT_FALSE(std::filesystem::exists(address)) << "the name goes with it";
}

// A name that a copy which ended without withdrawing left behind is taken
// over; one that a running copy holds is left to it, and not removed when
// the copy that could not take it withdraws.
TEST(Rendezvous, ANameTakenIsTakenOverOnlyWhenNobodyAnswers) {
    Application();
    Recorder first, second;
    rendezvous::Publish(&first, L"Dialog", L"Taken");
    const std::string address = rendezvous::Find(L"Dialog", L"Taken");
    ASSERT_FALSE(address.empty());
    rendezvous::Publish(&second, L"Dialog", L"Taken");
    rendezvous::Withdraw(&second);
    ServeWhile([&] { EXPECT_TRUE(rendezvous::Raise(address)); });
    EXPECT_EQ(1u, first.tokens().size()) << "the first copy still answers";
    EXPECT_TRUE(second.tokens().empty());
    rendezvous::Withdraw(&first);

    // Left behind: a socket bound at the name that nobody listens on.
    int stale = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un name = {};
    name.sun_family = AF_UNIX;
    std::strncpy(name.sun_path, address.c_str(), sizeof name.sun_path - 1);
    ASSERT_EQ(0, bind(stale, reinterpret_cast<sockaddr*>(&name), sizeof name));
    close(stale);
    ASSERT_TRUE(std::filesystem::exists(address));
    EXPECT_EQ("", rendezvous::Find(L"Dialog", L"Taken"));
    rendezvous::Publish(&second, L"Dialog", L"Taken");
    ServeWhile([&] { EXPECT_TRUE(rendezvous::Raise(rendezvous::Find(L"Dialog", L"Taken"))); });
    EXPECT_EQ(1u, second.tokens().size());
    rendezvous::Withdraw(&second);
}

// A peer that breaks the rules is dropped (its connection closed, nothing of
// it kept), and the name serves the next request as before.
TEST(Rendezvous, PeersThatBreakTheRulesAreDroppedAndTheNameServesOn) {
    Published copy(L"Rules");
    const std::string address = rendezvous::Find(L"Dialog", L"Rules");
    ASSERT_FALSE(address.empty());
    struct Case {
        const char* what;
        std::function<void()> peer;
    } cases[] = {
        {"breaks off mid-line",
         [&] {
             RawClient client(address);
             ASSERT_TRUE(client.Send("raise"));
         }},
        {"sends a line without end",
         [&] {
             // Past the limit of 8 MiB for a line, the name stops taking
             // bytes and closes: a send fails long before 64 MiB.
             RawClient client(address);
             size_t sent = client.SendWithoutEnd(64u << 20);
             EXPECT_LT(sent, 64u << 20) << "the name kept taking the line";
             EXPECT_GT(sent, 8u << 20) << "dropped before its limit";
             EXPECT_EQ("", client.ReadUntilClosed());
         }},
        {"asks what no copy asks",
         [&] {
             // Not a request: no answer; a block of no kind: none delivered.
             RawClient client(address);
             ASSERT_TRUE(client.Send("hello\ncopy x QQ==\n"));
             EXPECT_EQ("ok\n", client.ReadLine());
         }},
        {"runs as another user",
         [&] {
             if (geteuid() != 0)
                 return; // no other user to be
             // The child is user 65534 to the other end and keeps root's
             // access to files, so that it reaches the socket only this
             // user may open. Only system calls after the fork.
             pid_t child = fork();
             ASSERT_GE(child, 0);
             if (child == 0) {
                 if (syscall(SYS_setresuid, -1, 65534, -1) != 0)
                     _exit(10);
                 syscall(SYS_setfsuid, 0);
                 int fd = RawClient::ConnectOnly(address);
                 if (fd < 0)
                     _exit(11);
                 if (send(fd, "raise\n", 6, MSG_NOSIGNAL) != 6)
                     _exit(0); // closed already
                 char answer[4];
                 _exit(read(fd, answer, sizeof answer) <= 0 ? 0 : 12);
             }
             int status = 0;
             ASSERT_EQ(child, waitpid(child, &status, 0));
             ASSERT_TRUE(WIFEXITED(status));
             EXPECT_EQ(0, WEXITSTATUS(status)) << "11: no connection, 12: answered";
         }},
    };
    const size_t descriptors = OpenDescriptors();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t raisesBefore = copy.listener.tokens().size();
        ServeWhile(c.peer);
        EXPECT_TRUE(ServeUntil([&] { return OpenDescriptors() <= descriptors; }))
            << OpenDescriptors() << " descriptors open, " << descriptors << " before";
        std::string answer;
        ServeWhile([&] { answer = RawClient(address).Request("raise\n"); });
        EXPECT_EQ("ok\n", answer) << "serves on";
        EXPECT_EQ(raisesBefore + 1, copy.listener.tokens().size()) << "only that one";
    }
    EXPECT_TRUE(copy.listener.blocks().empty());
    EXPECT_EQ((int)copy.listener.tokens().size(), instancetest::RaiseRequestCount());
}

// Past the limit of connections at once, over all names, a connection waits
// in the system's queue and is served once another ends.
TEST(Rendezvous, ConnectionsPastTheLimitWaitTheirTurn) {
    ScopedLimits scoped;
    scoped.limits.clients = 2;
    scoped.apply();
    Published copy(L"Turns"), other(L"Other");
    const std::string address = rendezvous::Find(L"Dialog", L"Turns");
    const std::string otherAddress = rendezvous::Find(L"Dialog", L"Other");
    ASSERT_FALSE(address.empty());
    ASSERT_FALSE(otherAddress.empty());
    const size_t descriptors = OpenDescriptors();
    RawClient first(address), second(otherAddress);
    ASSERT_TRUE(first.connected() && second.connected());
    // Two accepted: their descriptors and the two served ends.
    ASSERT_TRUE(ServeUntil([&] { return OpenDescriptors() == descriptors + 4; }));

    RawClient waiting(address), waitingElsewhere(otherAddress);
    ASSERT_TRUE(waiting.Send("raise\n"));
    ASSERT_TRUE(waitingElsewhere.Send("raise\n"));
    ServeWhatIsReady();
    EXPECT_FALSE(waiting.Readable()) << "served past the limit";
    EXPECT_FALSE(waitingElsewhere.Readable()) << "served past the limit at another name";
    EXPECT_TRUE(copy.listener.tokens().empty());
    EXPECT_EQ(descriptors + 6, OpenDescriptors()) << "accepted past the limit";

    first.Close();
    second.Close();
    ASSERT_TRUE(ServeUntil([&] { return waiting.Readable() && waitingElsewhere.Readable(); }));
    EXPECT_EQ("ok\n", waiting.ReadLine());
    EXPECT_EQ("ok\n", waitingElsewhere.ReadLine());
    EXPECT_EQ(1u, copy.listener.tokens().size());
    EXPECT_EQ(1u, other.listener.tokens().size());
}

// A connection has a limited time for each request, from its accept or from
// the answer to its previous one; then it is closed, however it spent it.
TEST(Rendezvous, AConnectionHasALimitedTimeForEachRequest) {
    ScopedLimits scoped;
    scoped.limits.requestMs = 300;
    scoped.apply();
    Published copy(L"Timed");
    const std::string address = rendezvous::Find(L"Dialog", L"Timed");
    ASSERT_FALSE(address.empty());
    struct Case {
        const char* what;
        std::function<void(RawClient&)> peer;
    } cases[] = {
        {"says nothing", [](RawClient&) {}},
        {"breaks off mid-line", [](RawClient& client) { ASSERT_TRUE(client.Send("rai")); }},
        {"trickles a line that never ends",
         [](RawClient& client) {
             // A byte every 10 ms: never silent for long, never done.
             int sent = 0;
             while (sent < 300 && client.Send("x")) {
                 ++sent;
                 std::this_thread::sleep_for(std::chrono::milliseconds(10));
             }
             EXPECT_LT(sent, 300) << "still taking bytes after 3 s";
         }},
        {"stays after its answer",
         [](RawClient& client) { EXPECT_EQ("ok\n", client.Request("raise\n")); }},
    };
    const size_t descriptors = OpenDescriptors();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            RawClient client(address);
            ASSERT_TRUE(client.connected());
            ServeWhile([&] { c.peer(client); });
            ASSERT_TRUE(ServeUntil([&] { return client.Readable(); })) << "never closed";
            EXPECT_EQ("", client.ReadUntilClosed());
        }
        EXPECT_TRUE(ServeUntil([&] { return OpenDescriptors() <= descriptors; }));
    }
    std::string answer;
    ServeWhile([&] { answer = RawClient(address).Request("raise\n"); });
    EXPECT_EQ("ok\n", answer) << "serves on";
}

// The bytes of unfinished requests held over all connections are bounded:
// the connection that would hold more is closed, and the others are kept.
TEST(Rendezvous, BytesHeldAcrossConnectionsAreBounded) {
    ScopedLimits scoped;
    scoped.limits.longestRequest = 64 * 1024;
    scoped.limits.heldBytes = 100 * 1024;
    scoped.apply();
    Published copy(L"Held");
    const std::string address = rendezvous::Find(L"Dialog", L"Held");
    ASSERT_FALSE(address.empty());
    const std::string part(48 * 1024, 'x');
    RawClient first(address), second(address), third(address);
    auto taken = [](RawClient& client) { return ServeUntil([&] { return client.Unread() == 0; }); };
    ASSERT_TRUE(first.Send(part));
    ASSERT_TRUE(taken(first));
    ASSERT_TRUE(second.Send(part));
    ASSERT_TRUE(taken(second));
    // 96 KiB held: 8 more are too many.
    ASSERT_TRUE(third.Send(std::string(8 * 1024, 'x')));
    ASSERT_TRUE(ServeUntil([&] { return third.Readable(); }));
    EXPECT_EQ("", third.ReadUntilClosed());
    ServeWhatIsReady();
    EXPECT_FALSE(first.Readable()) << "closed, though within the bound";
    EXPECT_FALSE(second.Readable()) << "closed, though within the bound";

    // A line ended gives its bytes back: another connection may hold them.
    ASSERT_TRUE(first.Send("\n"));
    ASSERT_TRUE(taken(first));
    RawClient fourth(address);
    ASSERT_TRUE(fourth.Send(part));
    ASSERT_TRUE(taken(fourth));
    ServeWhatIsReady();
    EXPECT_FALSE(fourth.Readable()) << "closed, though the first gave its bytes back";
    std::string answer;
    ServeWhile([&] { answer = RawClient(address).Request("raise\n"); });
    EXPECT_EQ("ok\n", answer);
}

} // namespace
