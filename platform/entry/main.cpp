// The process entry: the Qt application on the main thread, then WinMain.
#include <QApplication>
#include <QFileInfo>
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include "platform/ui/internal/module.h"
#include "platform/ui/windows.h"

int WinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int showCommand);

namespace {

// Every transfer holds a socket and a file; let the process use what the system allows.
void RaiseOpenFileLimit() {
    rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

} // namespace

int main(int argc, char** argv) {
    // A peer that goes away must fail a send, not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    RaiseOpenFileLimit();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zaprel"));
    QApplication::setQuitOnLastWindowClosed(false);
    // One argument: the file to choose, as an absolute device path.
    std::wstring commandLine;
    if (argc == 2)
        commandLine = QFileInfo(QString::fromLocal8Bit(argv[1]))
                          .absoluteFilePath()
                          .replace(QLatin1Char('/'), QLatin1Char('\\'))
                          .toStdWString();
    int code = WinMain(ThisModuleInstance(), nullptr, commandLine.data(), SW_SHOWNORMAL);
    std::fflush(stdout);
    // Running workers are not waited for.
    _exit(code);
}
