// SPDX-License-Identifier: MIT
// The process's command line: the options, the file arguments, and
// whether a display is named.
#include "platform/entry/command_line.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "platform/base/base.h"
#include "platform/base/utf8.h"
#include "platform/fs/host_path.h"

// Turns the process's arguments into one StartCommand, which tells the caller what to start, with
// which files, or what message to show; nothing is printed or started here. A first argument of
// receive, send or nearby hands the rest to that mode's reader, and otherwise the arguments are
// files for the window. File arguments pass through CheckFileArgument in both the window and the
// send case, so both refuse a file for the same reasons. A mistake in usage comes back as a Usage
// request carrying its text. The display functions at the end read only the environment.
const char kUsageText[] =
    "Usage: zaprel [FILE...]\n"
    "       zaprel receive [--store DIR] [--from ADDRESS]...\n"
    "       zaprel send HOST FILE...\n"
    "       zaprel nearby [--wait SECONDS]\n"
    "       zaprel -h | --help | --version\n"
    "\n"
    "Sends and receives single files over the local network. While its window is\n"
    "open, Zaprel listens on TCP port 2904 on every interface and stores each file\n"
    "that arrives in the store directory shown in the window: the download\n"
    "directory (XDG_DOWNLOAD_DIR, else ~/Downloads) until you choose one.\n"
    "Each FILE, a regular file, is chosen to send; Send sends them one after\n"
    "another. Names that begin with \"-\" follow \"--\".\n"
    "\n"
    "\n"
    "Without a window (no display needed):\n"
    "  receive  listen on port 2904 and store each file in DIR, else the chosen\n"
    "           store directory, else the download directory; one line per file\n"
    "           on standard output. --from takes files only from the addresses\n"
    "           named. Ends on SIGTERM or Ctrl+C; one receiver per user.\n"
    "  send     send each FILE to HOST (an address, a host name or a nearby\n"
    "           computer's name), one after another; status 1 when any was not\n"
    "           sent.\n"
    "  nearby   look for nearby computers (SECONDS, 4 unless given) and print\n"
    "           each as \"name address\".\n"
    "\n"
    "Settings: $XDG_CONFIG_HOME/zaprel/registry (normally ~/.config/zaprel/registry).\n"
    "\n"
    "  -h, --help show this text and exit\n"
    "  --version  show the version and exit\n";

const char kVersionText[] = "Zaprel " ZAPREL_VERSION "\n";

namespace {

// A variable that is set but empty counts as not set.
bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// Adds the program's name in front and the line end behind, so callers pass only the bare reason.
StartCommand Wrong(const std::string& why) {
    return {StartRequest::Usage, {}, "zaprel: " + why + "\n", {}, {}};
}

// A device path names the file by backslashes, so a name that holds one
// cannot be named at all; an invalid UTF-8 name cannot be shown.
bool DevicePath(const char* argument, std::wstring* out) {
    std::error_code error;
    // Both steps work on the path's text, so a name that does not exist still gets a device path.
    // In /home/u, "a/../b.txt" becomes /home/u/b.txt.
    std::filesystem::path absolute = std::filesystem::absolute(argument, error);
    if (error)
        return false;
    return DevicePathOf(absolute.lexically_normal().string(), *out);
}

// Why a file argument cannot be chosen, in words; empty when it can. Its
// device path is in *file when one names it, chosen or not; else *file is
// empty.
std::string CheckFileArgument(const std::string& argument, std::wstring* file) {
    file->clear();
    if (argument.empty())
        return "the file name is empty";
    // The device path is made before the file is looked at, so a folder or a missing file is
    // refused with its path still in *file. ReadCommandLine depends on this to tell a nameable
    // file from one that has no path at all.
    if (!DevicePath(argument.c_str(), file)) {
        file->clear();
        if (argument.find('\\') != std::string::npos)
            return argument + " holds a backslash, which Zaprel's paths cannot name";
        return argument + " is not a UTF-8 name, which Zaprel's paths need";
    }
    struct stat info;
    if (stat(argument.c_str(), &info) != 0) {
        // ENOTDIR means that something earlier in the path is not a directory, as in
        // "notes.txt/x", so for the user the file is just as absent.
        if (errno == ENOENT || errno == ENOTDIR)
            return argument + " does not exist";
        return "cannot reach " + argument + ": " + std::strerror(errno);
    }
    if (S_ISDIR(info.st_mode))
        return argument + " is a directory; only regular files can be sent";
    // Pipes, sockets and devices end here. stat follows symbolic links, so a link to a regular
    // file passes.
    if (!S_ISREG(info.st_mode))
        return argument + " is not a regular file; only regular files can be sent";
    if (access(argument.c_str(), R_OK) != 0)
        return argument + " cannot be read: " + std::strerror(errno);
    // The limit applies to the device path in wide characters, not to the argument as typed, so a
    // short relative name can exceed it from a deep directory. One place of MAX_PATH is kept for
    // the terminator.
    if (file->size() > (size_t)MAX_PATH - 1)
        return argument + " has a path longer than 259 characters, more than Zaprel's paths hold";
    return {};
}

const char kSeeUsage[] = "; zaprel --help shows the usage";

// The longest host: a name at the DNS limit.
constexpr size_t HOST_MAX_CHARS = 253;
// The longest look for nearby computers.
constexpr double WAIT_MAX_SECONDS = 3600;

// For mistakes in how the command is written. A well-formed command whose value cannot be used,
// such as a store directory that does not exist, goes through Wrong without the pointer to the
// usage.
StartCommand WrongUse(const std::string& why) {
    return Wrong(why + kSeeUsage);
}

// An option's value: "--name VALUE" or "--name=VALUE". True when argument is
// the option (its value in *value, *i moved past it); *missing when no value
// follows.
bool OptionValue(const std::string& name, int argc, char** argv, int* i, std::string* value,
                 bool* missing) {
    const std::string argument = argv[*i];
    *missing = false;
    // "--wait=5" gives "5", and "--wait=" gives an empty value that counts as present, so refusing
    // it is left to the caller.
    if (argument.rfind(name + "=", 0) == 0) {
        *value = argument.substr(name.size() + 1);
        return true;
    }
    if (argument != name)
        return false;
    // Still true, so that the caller reports a missing value and not an unknown option. When an
    // argument does follow, it is taken as the value even if it begins with "-".
    if (*i + 1 >= argc) {
        *missing = true;
        return true;
    }
    *value = argv[++*i];
    return true;
}

// A directory to store received files in, by its device path; empty, with
// why in *why, when it is none.
std::wstring StoreDirectory(const std::string& argument, std::string* why) {
    // The checks run in order and the first that fails sets *why. Callers must judge by *why,
    // since it stays empty only when all of them pass.
    struct stat info;
    std::wstring device;
    if (argument.empty())
        *why = "--store needs a directory";
    else if (stat(argument.c_str(), &info) != 0)
        *why = errno == ENOENT || errno == ENOTDIR
                   ? argument + " does not exist"
                   : "cannot reach " + argument + ": " + std::strerror(errno);
    else if (!S_ISDIR(info.st_mode))
        *why = argument + " is not a directory";
    else if (!DevicePath(argument.c_str(), &device))
        *why = argument.find('\\') != std::string::npos
                   ? argument + " holds a backslash, which Zaprel's paths cannot name"
                   : argument + " is not a UTF-8 name, which Zaprel's paths need";
    return device;
}

// A dotted IPv4 address, four numbers from 0 to 255 and nothing else.
bool DottedAddress(const std::string& text) {
    in_addr address;
    return inet_pton(AF_INET, text.c_str(), &address) == 1;
}

// Seconds: digits, maybe with a fraction, at most WAIT_MAX_SECONDS.
bool Seconds(const std::string& text, double* seconds) {
    // strtod alone would also take signs, exponents, hexadecimal, "inf" and "nan"; allowing only
    // digits and one point shuts these out, and with no sign possible only the upper bound is left
    // to check. ".5" and "5." both pass.
    if (text.empty() || text.size() > 16 ||
        text.find_first_not_of("0123456789.") != std::string::npos ||
        text.find('.') != text.rfind('.') || text == ".")
        return false;
    *seconds = std::strtod(text.c_str(), nullptr);
    return *seconds <= WAIT_MAX_SECONDS;
}

bool AsksForHelp(int argc, char** argv) {
    // Help counts only as the sole argument after the mode; in any other place the mode's reader
    // sees it as an ordinary argument.
    return argc == 3 && (std::string(argv[2]) == "--help" || std::string(argv[2]) == "-h");
}

StartCommand ReadReceive(int argc, char** argv) {
    StartCommand command = {StartRequest::Console, {}, {}, {}, {}};
    command.console.mode = ConsoleMode::Receive;
    bool storeGiven = false;
    // Starts behind the program name and the mode. OptionValue moves i when it takes a separate
    // value, so the loop's own step then lands on the next unread argument.
    for (int i = 2; i < argc; ++i) {
        std::string value, why;
        bool missing;
        if (OptionValue("--store", argc, argv, &i, &value, &missing)) {
            if (missing)
                return WrongUse("--store needs a directory");
            if (storeGiven)
                return WrongUse("--store is given twice");
            storeGiven = true;
            command.console.store = StoreDirectory(value, &why);
            if (!why.empty())
                return Wrong(why);
        } else if (OptionValue("--from", argc, argv, &i, &value, &missing)) {
            if (missing || !DottedAddress(value))
                return WrongUse("--from takes an IPv4 address such as 192.0.2.7" +
                                (missing ? std::string() : ", not " + value));
            // Widening byte by byte is correct here because DottedAddress has let through only
            // digits and points. Each --from adds one more address.
            command.console.from.push_back(std::wstring(value.begin(), value.end()));
        } else if (argv[i][0] == '-') {
            return WrongUse(std::string("unknown option ") + argv[i]);
        } else {
            return WrongUse(std::string("receive takes no argument ") + argv[i]);
        }
    }
    return command;
}

StartCommand ReadSend(int argc, char** argv) {
    StartCommand command = {StartRequest::Console, {}, {}, {}, {}};
    command.console.mode = ConsoleMode::Send;
    // The first argument that is no option is the host and all later ones are files. "--" may
    // stand before or after the host; from there on, names that begin with "-" are taken as they
    // are.
    bool options = true, hostGiven = false;
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        if (options && argument == "--") {
            options = false;
            continue;
        }
        // A lone "-" is not an option but an ordinary name.
        if (options && argument.size() > 1 && argument[0] == '-')
            return WrongUse("unknown option " + argument);
        if (!hostGiven) {
            hostGiven = true;
            if (argument.empty())
                return WrongUse("the host is empty");
            if (!Utf8ToWide(argument, command.console.host))
                return Wrong("the host " + argument + " is not UTF-8 text");
            if (command.console.host.size() > HOST_MAX_CHARS)
                return Wrong("the host name is longer than a host name can be");
            continue;
        }
        ConsoleFile file;
        // A refused file does not end the reading: it joins the list with its reason, in the order
        // given, so the other files are kept.
        file.refused = CheckFileArgument(argument, &file.path);
        command.console.files.push_back(std::move(file));
    }
    // Refused files count as well, so this catches only a command that names no file, or not even
    // a host.
    if (command.console.files.empty())
        return WrongUse("send needs a host and at least one file");
    return command;
}

StartCommand ReadNearby(int argc, char** argv) {
    StartCommand command = {StartRequest::Console, {}, {}, {}, {}};
    command.console.mode = ConsoleMode::Nearby;
    for (int i = 2; i < argc; ++i) {
        std::string value;
        bool missing;
        double seconds = 0;
        if (OptionValue("--wait", argc, argv, &i, &value, &missing)) {
            if (missing || !Seconds(value, &seconds))
                return WrongUse("--wait takes a number of seconds from 0 to 3600" +
                                (missing ? std::string() : ", not " + value));
            // Rounds to the nearest millisecond: 2.5 seconds gives 2500, and 0.0006 gives 1. The
            // largest value, 3600 seconds, gives 3600000, which fits a DWORD.
            command.console.waitMs = (DWORD)(seconds * 1000 + 0.5);
            // Tells a given wait of 0 apart from no --wait.
            command.console.waitGiven = true;
        } else if (argv[i][0] == '-') {
            return WrongUse(std::string("unknown option ") + argv[i]);
        } else {
            return WrongUse(std::string("nearby takes no argument ") + argv[i]);
        }
    }
    return command;
}

} // namespace

StartCommand ReadCommandLine(int argc, char** argv) {
    if (argc >= 2) {
        // Only the first argument can be a mode. A file named "send" can still be chosen as
        // "./send" or after "--".
        const std::string mode = argv[1];
        if (mode == "receive" || mode == "send" || mode == "nearby") {
            if (AsksForHelp(argc, argv))
                return {StartRequest::Help, {}, {}, {}, {}};
            return mode == "receive" ? ReadReceive(argc, argv)
                   : mode == "send"  ? ReadSend(argc, argv)
                                     : ReadNearby(argc, argv);
        }
    }
    // Help and version are answered only when they are the sole argument; in company they reach
    // the loop below and are refused there.
    if (argc == 2) {
        const std::string only = argv[1];
        if (only == "--help" || only == "-h")
            return {StartRequest::Help, {}, {}, {}, {}};
        if (only == "--version")
            return {StartRequest::Version, {}, {}, {}, {}};
    }
    StartCommand command = {StartRequest::Run, {}, {}, {}, {}};
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (options && argument == "--") {
            options = false;
            continue;
        }
        if (options && (argument == "--help" || argument == "-h" || argument == "--version"))
            return Wrong(argument + " stands alone; zaprel --help shows the usage");
        // Anything else that looks like an option is one we do not know.
        if (options && argument.size() > 1 && argument[0] == '-')
            return Wrong("unknown option " + argument + "; zaprel --help shows the usage");
        // A good file goes into both files and given; one refused but nameable goes into given and
        // adds a line to error; one without a device path only adds the line. A good file, a
        // folder and an empty name thus leave one entry in files, two in given and two lines in
        // error.
        std::wstring file;
        std::string why = CheckFileArgument(argument, &file);
        if (why.empty())
            command.files.push_back(file);
        else
            command.error += "zaprel: " + why + "\n";
        if (!file.empty())
            command.given.push_back(file);
    }
    // Files left out, and none the window could even name: the command line
    // was wrong. One it can name (a folder, say) is told there.
    if (command.given.empty() && !command.error.empty())
        command.request = StartRequest::Usage;
    // Without arguments all three lists stay empty and the request stays Run. A Run may also carry
    // error text about files that were left out.
    return command;
}

std::string NoDisplayText() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    // The prefix also matches variants such as "wayland-egl". Without such a platform name,
    // DISPLAY goes first: when both displays are set, the message names the one in DISPLAY.
    const bool wayland = (platform && std::strncmp(platform, "wayland", 7) == 0) ||
                         (!IsSet("DISPLAY") && IsSet("WAYLAND_DISPLAY"));
    // "wayland-0" is the name Wayland clients try when WAYLAND_DISPLAY is not set.
    if (wayland)
        return std::string("zaprel: cannot open the Wayland display ") +
               (IsSet("WAYLAND_DISPLAY") ? std::getenv("WAYLAND_DISPLAY") : "wayland-0") + "\n";
    if (IsSet("DISPLAY"))
        return std::string("zaprel: cannot open display ") + std::getenv("DISPLAY") + "\n";
    if (platform && *platform)
        return std::string("zaprel: cannot start the window platform ") + platform + "\n";
    return "zaprel: no display: set DISPLAY or run with QT_QPA_PLATFORM=offscreen\n";
}

// Looks only at whether something is named and opens nothing, so a display that cannot be reached
// still counts. QT_QPA_PLATFORM is enough by itself because a platform such as offscreen needs no
// display.
bool DisplayNamed() {
    return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") || IsSet("QT_QPA_PLATFORM");
}
