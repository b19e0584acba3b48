// SPDX-License-Identifier: MIT
// The launch feedback of an X11 desktop, with the real program on an Xvfb
// display of the test's own. A listener on the root window reads what the
// copies send there, as a launcher does: the startup notification messages
// that end a launch, and the requests to the window manager to activate a
// window.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

#include "platform/instance/instance.h"
#include "tests/support/test_support.h"

namespace {

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    for (;;) {
        size_t end = dirs.find(':', start);
        std::string dir = dirs.substr(start, end == std::string::npos ? end : end - start);
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0)
            return true;
        if (end == std::string::npos)
            return false;
        start = end + 1;
    }
}

// Skips the test where Xvfb is not installed, or fails it where every tool
// must be there (ZAPREL_REQUIRE_TOOLS set, as CI does).
#define REQUIRE_XVFB()                                                                             \
    do {                                                                                           \
        if (!OnPath("Xvfb")) {                                                                     \
            if (std::getenv("ZAPREL_REQUIRE_TOOLS"))                                               \
                FAIL() << "Xvfb is not installed (package xvfb)";                                  \
            GTEST_SKIP() << "needs Xvfb (package xvfb), which is not installed";                   \
        }                                                                                          \
    } while (0)

// A process of the test's, killed at the end if it still runs.
class Process {
  public:
    // `output`: where its standard output and error go (empty: nowhere).
    Process(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
            const std::string& output = "/dev/null") {
        std::vector<char*> args, env;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        for (const std::string& e : environment)
            env.push_back(const_cast<char*>(e.c_str()));
        env.push_back(nullptr);
        int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        pid_ = fork();
        if (pid_ == 0) {
            if (out >= 0) {
                dup2(out, 1);
                dup2(out, 2);
            }
            execve(args[0], args.data(), env.data());
            _exit(127);
        }
        if (out >= 0)
            close(out);
    }
    ~Process() {
        if (running()) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool running() const { return pid_ > 0 && !ended_; }

    // Its exit status once it has ended within `ms`; -1 while it runs on (or
    // it ended by a signal).
    int WaitForExit(int ms) {
        for (int waited = 0; running(); waited += 10) {
            int status = 0;
            pid_t got = waitpid(pid_, &status, WNOHANG);
            if (got == pid_) {
                ended_ = true;
                code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                break;
            }
            if (got < 0 || waited >= ms)
                return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return code_;
    }

    int Terminate() {
        if (running())
            kill(pid_, SIGTERM);
        return WaitForExit(10000);
    }

  private:
    pid_t pid_ = -1;
    bool ended_ = false;
    int code_ = -1;
};

// An Xvfb display for the length of a test, on the first free number.
class OwnDisplay {
  public:
    OwnDisplay() {
        int pipe[2];
        if (pipe2(pipe, O_CLOEXEC) != 0)
            return;
        // The write end stays open across exec for Xvfb to name its display.
        fcntl(pipe[1], F_SETFD, 0);
        const std::string log = testsupport::TempDirectory() + "/xvfb.log";
        server_ = std::make_unique<Process>(
            std::vector<std::string>{Xvfb(), "-displayfd", std::to_string(pipe[1]), "-nolisten",
                                     "tcp", "-noreset", "-screen", "0", "640x480x24"},
            std::vector<std::string>{"PATH=/usr/bin:/bin"}, log);
        close(pipe[1]);
        std::string number;
        pollfd ready = {pipe[0], POLLIN, 0};
        char c;
        while (poll(&ready, 1, 30000) == 1 && read(pipe[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(pipe[0]);
        if (!number.empty())
            name_ = ":" + number;
    }

    // Asked to end, Xvfb removes its socket and lock file.
    ~OwnDisplay() {
        if (server_)
            server_->Terminate();
    }
    OwnDisplay(const OwnDisplay&) = delete;
    OwnDisplay& operator=(const OwnDisplay&) = delete;

    bool started() const { return !name_.empty(); }
    const std::string& name() const { return name_; }

  private:
    static std::string Xvfb() {
        for (const char* candidate : {"/usr/bin/Xvfb", "/bin/Xvfb"})
            if (access(candidate, X_OK) == 0)
                return candidate;
        return "Xvfb";
    }

    std::unique_ptr<Process> server_;
    std::string name_;
};

// What the copies send to the root window, as a launcher sees it.
class RootListener {
  public:
    // A startup notification message, and the window it names as its sender.
    struct Message {
        xcb_window_t sender;
        std::string text;
    };
    // A request to the window manager to activate a window (_NET_ACTIVE_WINDOW).
    struct Activation {
        xcb_window_t window;
        uint32_t source;
        uint32_t time;
    };

    explicit RootListener(const std::string& display) {
        connection_ = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(connection_))
            return;
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        root_ = xcb_setup_roots_iterator(setup).data->root;
        resourceMask_ = setup->resource_id_mask;
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        begin_ = Atom("_NET_STARTUP_INFO_BEGIN");
        more_ = Atom("_NET_STARTUP_INFO");
        activeWindow_ = Atom("_NET_ACTIVE_WINDOW");
        startupId_ = Atom("_NET_STARTUP_ID");
        Settle();
    }
    ~RootListener() { xcb_disconnect(connection_); }
    RootListener(const RootListener&) = delete;
    RootListener& operator=(const RootListener&) = delete;

    bool connected() const { return !xcb_connection_has_error(connection_); }

    // Reads what arrives until `done` holds; false when `ms` passed first.
    bool WaitFor(const std::function<bool()>& done, int ms) {
        for (int waited = 0; !done(); waited += 20) {
            if (waited >= ms || !connected())
                return false;
            pollfd ready = {xcb_get_file_descriptor(connection_), POLLIN, 0};
            poll(&ready, 1, 20);
            Drain();
        }
        return true;
    }

    // Reads everything the server sent before now: what a process sent
    // before it ended is here afterwards.
    void Settle() {
        std::free(
            xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
        Drain();
    }

    // The "remove" messages that ended the launch `id`.
    std::vector<Message> RemovesOf(const std::string& id) const {
        std::vector<Message> removes;
        for (const Message& m : messages_)
            if (ValueOf(m.text, "remove", "ID") == id)
                removes.push_back(m);
        return removes;
    }
    const std::vector<Message>& messages() const { return messages_; }
    const std::vector<Activation>& activations() const { return activations_; }

    // The connection that made a window: the bits above the resource mask.
    uint32_t ClientOf(xcb_window_t window) const { return window & ~resourceMask_; }

    // The launch a window says it belongs to (_NET_STARTUP_ID).
    std::string StartupIdOf(xcb_window_t window) {
        xcb_get_property_reply_t* reply =
            xcb_get_property_reply(connection_,
                                   xcb_get_property(connection_, 0, window, startupId_,
                                                    XCB_GET_PROPERTY_TYPE_ANY, 0, 4096),
                                   nullptr);
        std::string id;
        if (reply)
            id.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                      (size_t)xcb_get_property_value_length(reply));
        std::free(reply);
        return id;
    }

    // The value of `key` in a startup notification message "TYPE: KEY=VALUE
    // ...", quoted or not, with its backslash escapes undone.
    static std::optional<std::string> ValueOf(const std::string& message, const std::string& type,
                                              const std::string& key) {
        const std::string head = type + ": ";
        if (message.compare(0, head.size(), head) != 0)
            return std::nullopt;
        size_t at = head.size();
        while (at < message.size()) {
            size_t equals = message.find('=', at);
            if (equals == std::string::npos)
                return std::nullopt;
            std::string name = message.substr(at, equals - at), value;
            bool quoted = false;
            for (at = equals + 1; at < message.size(); ++at) {
                char c = message[at];
                if (c == '\\' && at + 1 < message.size())
                    value += message[++at];
                else if (c == '"')
                    quoted = !quoted;
                else if (c == ' ' && !quoted)
                    break;
                else
                    value += c;
            }
            if (name == key)
                return value;
            while (at < message.size() && message[at] == ' ')
                ++at;
        }
        return std::nullopt;
    }

  private:
    xcb_atom_t Atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, (uint16_t)std::strlen(name), name),
            nullptr);
        xcb_atom_t atom = reply ? reply->atom : (xcb_atom_t)XCB_ATOM_NONE;
        std::free(reply);
        return atom;
    }

    void Drain() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE)
                Take(*reinterpret_cast<xcb_client_message_event_t*>(event));
            std::free(event);
        }
    }

    void Take(const xcb_client_message_event_t& event) {
        if (event.type == activeWindow_ && event.format == 32) {
            activations_.push_back({event.window, event.data.data32[0], event.data.data32[1]});
            return;
        }
        if ((event.type != begin_ && event.type != more_) || event.format != 8)
            return;
        // Pieces of one message name the same window; a new one starts with
        // the first type; the NUL ends it.
        if (event.type == begin_)
            pending_[event.window].clear();
        else if (!pending_.count(event.window))
            return;
        std::string& text = pending_[event.window];
        for (uint8_t byte : event.data.data8) {
            if (byte == 0) {
                messages_.push_back({event.window, text});
                pending_.erase(event.window);
                return;
            }
            text.push_back((char)byte);
        }
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    uint32_t resourceMask_ = 0;
    xcb_atom_t begin_ = XCB_ATOM_NONE, more_ = XCB_ATOM_NONE, activeWindow_ = XCB_ATOM_NONE,
               startupId_ = XCB_ATOM_NONE;
    std::map<xcb_window_t, std::string> pending_;
    std::vector<Message> messages_;
    std::vector<Activation> activations_;
};

// The test's environment for a copy of the program on `display`, launched
// with `startupId` (null: started without one).
std::vector<std::string> CopyEnvironment(const std::string& display, const char* startupId) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        std::string text = *entry;
        std::string name = text.substr(0, text.find('='));
        if (name != "DISPLAY" && name != "WAYLAND_DISPLAY" && name != "QT_QPA_PLATFORM" &&
            name != "XAUTHORITY" && name != "DESKTOP_STARTUP_ID" && name != "XDG_ACTIVATION_TOKEN")
            environment.push_back(text);
    }
    environment.push_back("DISPLAY=" + display);
    environment.push_back("QT_QPA_PLATFORM=xcb");
    if (startupId)
        environment.push_back(std::string("DESKTOP_STARTUP_ID=") + startupId);
    return environment;
}

std::string ReadWhole(const std::string& path) {
    std::string text;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    char chunk[4096];
    ssize_t got;
    while (fd >= 0 && (got = read(fd, chunk, sizeof chunk)) > 0)
        text.append(chunk, (size_t)got);
    if (fd >= 0)
        close(fd);
    return text;
}

// A second copy hands its launch to the running copy, which asks for the
// focus with the time of the user's action and ends that launch; the second
// copy ends it no second time, nor does the running copy end its own, which
// the window system ended when its window showed, once more when it exits.
TEST(X11Launch, TheRunningCopyComesForwardForTheSecondLaunchAndEndsIt) {
    REQUIRE_XVFB();
    OwnDisplay display;
    ASSERT_TRUE(display.started()) << "Xvfb did not start";
    RootListener root(display.name());
    ASSERT_TRUE(root.connected());

    const std::string firstId = "first-launch_TIME10";
    Process first({ZAPREL_BINARY}, CopyEnvironment(display.name(), firstId.c_str()));
    ASSERT_TRUE(root.WaitFor([&] { return !root.RemovesOf(firstId).empty(); }, 30000))
        << "the first copy's window did not show";

    // A launcher may put any text in an ID: a space, a quote or a backslash
    // reaches it as it stands.
    const std::string id = "launcher/zaprel \"two\" a\\b-3_TIME4242";
    Process second({ZAPREL_BINARY}, CopyEnvironment(display.name(), id.c_str()));
    ASSERT_EQ(0, second.WaitForExit(20000));
    root.Settle();

    std::vector<RootListener::Message> removes = root.RemovesOf(id);
    ASSERT_EQ(1u, removes.size()) << "the second launch ends once";
    const RootListener::Activation* activation = nullptr;
    for (const RootListener::Activation& a : root.activations())
        if (a.time == 4242)
            activation = &a;
    ASSERT_NE(nullptr, activation) << "no activation with the launch's time";
    EXPECT_EQ(1u, activation->source) << "asked by an application";
    EXPECT_EQ(root.ClientOf(activation->window), root.ClientOf(removes[0].sender))
        << "the copy whose window comes forward ends the launch";
    EXPECT_EQ(id, root.StartupIdOf(activation->window));

    EXPECT_EQ(0, first.Terminate());
    root.Settle();
    EXPECT_EQ(1u, root.RemovesOf(firstId).size());
}

// A second copy that finds no running copy to hand over to (the claim is
// held, but no window answers) says so, exits with 1, and ends its own
// launch first.
TEST(X11Launch, ASecondCopyThatReachesNoRunningCopyEndsItsOwnLaunch) {
    REQUIRE_XVFB();
    OwnDisplay display;
    ASSERT_TRUE(display.started()) << "Xvfb did not start";
    RootListener root(display.name());
    ASSERT_TRUE(root.connected());
    ASSERT_NE(nullptr, CreateMutexW(nullptr, TRUE, L"Zaprel"));
    ASSERT_EQ((DWORD)ERROR_SUCCESS, GetLastError()) << "the test holds the claim";

    const std::string output = testsupport::TempDirectory() + "/second.out";
    Process second({ZAPREL_BINARY}, CopyEnvironment(display.name(), "alone_TIME7"), output);
    EXPECT_EQ(1, second.WaitForExit(30000));
    EXPECT_NE(std::string::npos, ReadWhole(output).find("does not answer")) << ReadWhole(output);
    root.Settle();
    EXPECT_EQ(1u, root.RemovesOf("alone_TIME7").size());
    EXPECT_TRUE(root.activations().empty());
}

} // namespace
