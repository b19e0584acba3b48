// SPDX-License-Identifier: MIT
// The real program in a process of its own, as a terminal, a script or the
// service manager starts it: with no display named, standard output and
// error read as they come, and signals sent to it.
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace headlesstest {

struct Options {
    // Put on standard error's place the slave of a terminal (a pty of this
    // many columns), whose output is read as it comes; else a file.
    int terminalColumns = 0;
    // NAME=VALUE settings added to (or, with an empty value, taken from)
    // the environment the test runs in.
    std::vector<std::string> environment;
    // The program's file, when not the build's.
    std::string binary;
};

class Program {
  public:
    explicit Program(const std::vector<std::string>& arguments, const Options& options = {});
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool started() const { return pid_ > 0; }
    // What it has written so far.
    std::string output() const;
    std::string error() const;
    // Its standard output's whole lines so far.
    std::vector<std::string> outputLines() const;
    // Waits until its standard output holds count lines, or error holds
    // text; false after timeoutMs.
    bool waitForLines(size_t count, int timeoutMs = 20000) const;
    bool waitForError(const std::string& text, int timeoutMs = 20000) const;
    void signal(int number) const;
    // Its exit status once it has ended; -1 when it did not end within
    // timeoutMs (it is killed then), 128 + N when signal N ended it.
    int wait(int timeoutMs = 20000);

  private:
    pid_t pid_ = -1;
    int status_ = -1;
    std::string dir_;
    int terminal_ = -1; // the pty's master
    mutable std::string terminalText_;
};

// Runs it to its end.
struct Finished {
    int status;
    std::string out, err;
};
Finished RunToEnd(const std::vector<std::string>& arguments, const Options& options = {});

// Whether something listens on the TCP port in this network namespace.
bool Listening(int port);

// Waits for a condition, polling; false after timeoutMs.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 20000);

// The lines of a text, without their line feeds.
std::vector<std::string> Lines(const std::string& text);
// Result lines with their times taken out: "... in 0.4 s" reads "... in T s".
std::string WithoutTime(const std::string& text);

} // namespace headlesstest
