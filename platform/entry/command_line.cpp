// SPDX-License-Identifier: MIT
// The process's command line: the options, the file arguments, and
// whether a display is named.
#include "platform/entry/command_line.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "platform/base/base.h"
#include "platform/fs/host_path.h"

const char kUsageText[] =
    "Usage: zaprel [FILE...]\n"
    "       zaprel -h | --help | --version\n"
    "\n"
    "Sends and receives single files over the local network. While its window is\n"
    "open, Zaprel listens on TCP port 2904 on every interface and stores each file\n"
    "that arrives in the store directory shown in the window: the download\n"
    "directory (XDG_DOWNLOAD_DIR, else ~/Downloads) until you choose one.\n"
    "Each FILE, a regular file, is chosen to send; Send sends them one after\n"
    "another. Names that begin with \"-\" follow \"--\".\n"
    "\n"
    "Settings: $XDG_CONFIG_HOME/zaprel/registry (normally ~/.config/zaprel/registry).\n"
    "\n"
    "  -h, --help show this text and exit\n"
    "  --version  show the version and exit\n";

const char kVersionText[] = "Zaprel " ZAPREL_VERSION "\n";

namespace {

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

StartCommand Wrong(const std::string& why) {
    return {StartRequest::Usage, {}, "zaprel: " + why + "\n", {}};
}

// A device path names the file by backslashes, so a name that holds one
// cannot be named at all; an invalid UTF-8 name cannot be shown.
bool DevicePath(const char* argument, std::wstring* out) {
    std::error_code error;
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
    if (!DevicePath(argument.c_str(), file)) {
        file->clear();
        if (argument.find('\\') != std::string::npos)
            return argument + " holds a backslash, which Zaprel's paths cannot name";
        return argument + " is not a UTF-8 name, which Zaprel's paths need";
    }
    struct stat info;
    if (stat(argument.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return argument + " does not exist";
        return "cannot reach " + argument + ": " + std::strerror(errno);
    }
    if (S_ISDIR(info.st_mode))
        return argument + " is a directory; only regular files can be sent";
    if (!S_ISREG(info.st_mode))
        return argument + " is not a regular file; only regular files can be sent";
    if (access(argument.c_str(), R_OK) != 0)
        return argument + " cannot be read: " + std::strerror(errno);
    if (file->size() > (size_t)MAX_PATH - 1)
        return argument + " has a path longer than 259 characters, more than Zaprel's paths hold";
    return {};
}

} // namespace

StartCommand ReadCommandLine(int argc, char** argv) {
    if (argc == 2) {
        const std::string only = argv[1];
        if (only == "--help" || only == "-h")
            return {StartRequest::Help, {}, {}, {}};
        if (only == "--version")
            return {StartRequest::Version, {}, {}, {}};
    }
    StartCommand command = {StartRequest::Run, {}, {}, {}};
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
    return command;
}

std::string NoDisplayText() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const bool wayland = (platform && std::strncmp(platform, "wayland", 7) == 0) ||
                         (!IsSet("DISPLAY") && IsSet("WAYLAND_DISPLAY"));
    if (wayland)
        return std::string("zaprel: cannot open the Wayland display ") +
               (IsSet("WAYLAND_DISPLAY") ? std::getenv("WAYLAND_DISPLAY") : "wayland-0") + "\n";
    if (IsSet("DISPLAY"))
        return std::string("zaprel: cannot open display ") + std::getenv("DISPLAY") + "\n";
    if (platform && *platform)
        return std::string("zaprel: cannot start the window platform ") + platform + "\n";
    return "zaprel: no display: set DISPLAY or run with QT_QPA_PLATFORM=offscreen\n";
}

bool DisplayNamed() {
    return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") || IsSet("QT_QPA_PLATFORM");
}
