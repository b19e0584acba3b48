// The process's command line: the options, the one file argument, and
// whether a display is named.
#include "platform/entry/command_line.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>

#include "platform/base/base.h"

const char kUsageText[] =
    "Usage: zaprel [FILE]\n"
    "       zaprel --help | --version\n"
    "\n"
    "Sends and receives single files over the local network. While its window is\n"
    "open, Zaprel listens on TCP port 2904 on every interface and stores each file\n"
    "that arrives in the store directory shown in the window: the download\n"
    "directory (XDG_DOWNLOAD_DIR, else ~/Downloads) until you choose one.\n"
    "FILE, a regular file, is chosen as the file to send.\n"
    "\n"
    "Settings: $XDG_CONFIG_HOME/zaprel/registry (normally ~/.config/zaprel/registry).\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n";

const char kVersionText[] = "Zaprel " ZAPREL_VERSION "\n";

const char kNoDisplayText[] =
    "zaprel: no display: set DISPLAY or run with QT_QPA_PLATFORM=offscreen\n";

namespace {

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// A device path names the file by backslashes, so a name that holds one
// cannot be named at all; an invalid UTF-8 name cannot be shown.
bool DevicePath(const char* argument, std::wstring* out) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(argument, error);
    if (error)
        return false;
    std::string path = absolute.lexically_normal().string();
    if (path.find('\\') != std::string::npos)
        return false;
    for (char& c : path) {
        if (c == '/')
            c = '\\';
    }
    int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.c_str(), -1, nullptr, 0);
    if (size <= 0)
        return false;
    std::wstring wide(size, L'\0');
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.c_str(), -1, wide.data(), size) !=
        size)
        return false;
    wide.resize(size - 1);
    *out = std::move(wide);
    return true;
}

} // namespace

StartCommand ReadCommandLine(int argc, char** argv) {
    if (argc <= 1)
        return {StartRequest::Run, {}};
    if (argc > 2)
        return {StartRequest::Usage, {}};
    const char* argument = argv[1];
    if (std::strcmp(argument, "--help") == 0)
        return {StartRequest::Help, {}};
    if (std::strcmp(argument, "--version") == 0)
        return {StartRequest::Version, {}};
    // Anything else that looks like an option is one we do not know.
    if (argument[0] == '-')
        return {StartRequest::Usage, {}};
    struct stat info;
    std::wstring file;
    if (stat(argument, &info) != 0 || !S_ISREG(info.st_mode) || !DevicePath(argument, &file))
        return {StartRequest::Usage, {}};
    return {StartRequest::Run, file};
}

bool DisplayNamed() {
    return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") || IsSet("QT_QPA_PLATFORM");
}
