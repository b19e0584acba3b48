// SPDX-License-Identifier: MIT
// The real program in a process of its own (see program.h).
#include "tests/headless/program.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <regex>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

// POSIX leaves it to the program to declare this.
extern char** environ;

namespace testsupport {
const std::string& TempDirectory();
} // namespace testsupport

namespace headlesstest {

namespace {

// A file that cannot be opened reads as empty text. The program may still be writing, so this is
// what has arrived so far.
std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The test's environment with no display named, and the settings given.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& settings) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        // Only the inherited values go: a test can still name a platform through its settings, as
        // with QT_QPA_PLATFORM=offscreen.
        if (name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "QT_QPA_PLATFORM")
            continue;
        bool replaced = false;
        for (const std::string& s : settings)
            replaced = replaced || s.substr(0, s.find('=')) == name;
        if (!replaced)
            env.push_back(entry);
    }
    // "A=b" is added; "A=" has nothing after the sign, so it only took the inherited A away above.
    for (const std::string& s : settings)
        if (s.find('=') + 1 < s.size())
            env.push_back(s);
    return env;
}

} // namespace

// An early return leaves pid_ at -1, so started() is false and wait() gives -1 at once.
Program::Program(const std::vector<std::string>& arguments, const Options& options) {
    std::string pattern = testsupport::TempDirectory() + "/program-XXXXXX";
    if (!mkdtemp(pattern.data()))
        return;
    dir_ = pattern;
    int slave = -1;
    if (options.terminalColumns > 0) {
        // O_NOCTTY keeps the terminal from becoming the test's controlling one, and O_CLOEXEC
        // keeps the master out of the programs started.
        terminal_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (terminal_ < 0 || grantpt(terminal_) != 0 || unlockpt(terminal_) != 0)
            return;
        slave = open(ptsname(terminal_), O_RDWR | O_NOCTTY | O_CLOEXEC);
        winsize size = {};
        size.ws_col = (unsigned short)options.terminalColumns;
        size.ws_row = 24;
        ioctl(slave, TIOCSWINSZ, &size);
        // The lines as the program wrote them, without a terminal's changes.
        termios mode;
        if (tcgetattr(slave, &mode) == 0) {
            cfmakeraw(&mode);
            tcsetattr(slave, TCSANOW, &mode);
        }
    }
    std::vector<std::string> env = ChildEnvironment(options.environment);
    // These point into the strings of env and args, which must stay unchanged until execve. All of
    // it is built before the fork, because the child of a process with several threads may only
    // make async-signal-safe calls.
    std::vector<char*> envp, argv;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = arguments;
    args.insert(args.begin(), options.binary.empty() ? ZAPREL_BINARY : options.binary);
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string out = dir_ + "/out", err = dir_ + "/err";
    pid_ = fork();
    if (pid_ == 0) {
        int in = open("/dev/null", O_RDONLY);
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // The slave closes itself at execve, but the copy dup2 makes on descriptor 2 does not
        // inherit that flag and stays open.
        int e = slave >= 0 ? slave : open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // _exit skips the exit handlers and the buffered output copied from the test process. 126
        // tells a failed setup from 127, a program that could not be run.
        if (in < 0 || o < 0 || e < 0 || dup2(in, 0) < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0)
            _exit(126);
        // A session of its own, as a service manager gives it; the terminal
        // stays no controlling one, so that closing it sends nothing.
        setsid();
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // With the test's own copy closed, the master sees a hang-up once the program has ended.
    if (slave >= 0)
        close(slave);
}

Program::~Program() {
    // A status_ below 0 means the process has not been reaped yet, so pid_ is still its own;
    // waitpid then leaves no zombie.
    if (pid_ > 0 && status_ < 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (terminal_ >= 0)
        close(terminal_);
    if (!dir_.empty()) {
        unlink((dir_ + "/out").c_str());
        unlink((dir_ + "/err").c_str());
        rmdir(dir_.c_str());
    }
}

std::string Program::output() const {
    return ReadWhole(dir_ + "/out");
}

std::string Program::error() const {
    if (terminal_ < 0)
        return ReadWhole(dir_ + "/err");
    // What the terminal shows has come so far.
    char buffer[4096];
    for (;;) {
        pollfd ready = {terminal_, POLLIN, 0};
        // The zero timeout takes what is there and never blocks. Reading uses the text up, so it
        // is gathered in terminalText_ across calls.
        if (poll(&ready, 1, 0) <= 0)
            break;
        ssize_t n = read(terminal_, buffer, sizeof buffer);
        // On Linux the read fails once nobody holds the slave any more, which simply ends the text
        // here.
        if (n <= 0)
            break;
        terminalText_.append(buffer, (size_t)n);
    }
    return terminalText_;
}

std::vector<std::string> Program::outputLines() const {
    std::string text = output();
    // A line still being written is left out: "a\nb" gives only "a".
    size_t end = text.rfind('\n');
    return Lines(end == std::string::npos ? std::string() : text.substr(0, end + 1));
}

bool Program::waitForLines(size_t count, int timeoutMs) const {
    return WaitUntil([&] { return outputLines().size() >= count; }, timeoutMs);
}

bool Program::waitForError(const std::string& text, int timeoutMs) const {
    return WaitUntil([&] { return error().find(text) != std::string::npos; }, timeoutMs);
}

void Program::signal(int number) const {
    // Once reaped, the number may belong to another process, so nothing is sent.
    if (pid_ > 0 && status_ < 0)
        kill(pid_, number);
}

int Program::wait(int timeoutMs) {
    if (pid_ <= 0)
        return -1;
    if (status_ >= 0)
        return status_;
    int raw = 0;
    // A terminal is read meanwhile, so that the program never waits for it.
    const bool ended = WaitUntil(
        [&] {
            if (terminal_ >= 0)
                error();
            return waitpid(pid_, &raw, WNOHANG) == pid_;
        },
        timeoutMs);
    if (!ended) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &raw, 0);
        // Marks the process as reaped, so that signal() and the destructor leave pid_ alone; a
        // later wait() returns this 255.
        status_ = 255;
        return -1;
    }
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    error(); // the last of the terminal's text
    return status_;
}

Finished RunToEnd(const std::vector<std::string>& arguments, const Options& options) {
    Program program(arguments, options);
    // Waiting comes first, so that both texts are complete when read; the destructor then removes
    // their files.
    int status = program.wait();
    return {status, program.output(), program.error()};
}

bool Listening(int port) {
    std::ifstream table("/proc/net/tcp");
    char wanted[16];
    // The table has ports as four hex digits: 2904 is looked for as ":0B58". It covers IPv4
    // sockets only.
    std::snprintf(wanted, sizeof wanted, ":%04X", port);
    for (std::string line; std::getline(table, line);)
        // local address, remote address, state 0A (LISTEN)
        if (line.find(wanted) != std::string::npos && line.find(" 0A ") != std::string::npos)
            return true;
    return false;
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is tried before the clock is looked at, so it runs at least once even with a
    // timeout of 0.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A last piece without a line feed counts as a line, while a closing line feed adds no empty
    // one.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string WithoutTime(const std::string& text) {
    // Matches only at the end of a line, so the same words inside a file name stay; $1 puts the
    // line feed back.
    static const std::regex time(" in [0-9]+\\.[0-9] s(\n|$)");
    return std::regex_replace(text, time, " in T s$1");
}

} // namespace headlesstest
