// One gibibyte over loopback: through the program (its sender and its
// receiver, the window updating as it goes) and through nc on the same file,
// in this process's own network namespace. Prints both throughputs, their
// ratio and the program's peak memory.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/files.h"
#include "tests/support/main_window.h"

namespace {

const int64_t kSize = 1LL << 30;

double Seconds(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

int64_t FileSize(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (int64_t)st.st_size : -1;
}

// Writes size bytes of a repeating pseudo-random block.
bool MakeSource(const std::string& path, int64_t size) {
    const std::string block = Pattern(1 << 20, 3);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    for (int64_t done = 0; done < size; done += (int64_t)block.size())
        std::fwrite(block.data(), 1, block.size(), f);
    return std::fclose(f) == 0;
}

// Starts a program with stdin and stdout on the given files.
pid_t Spawn(std::vector<std::string> argv, const std::string& in, const std::string& out) {
    std::vector<char*> args;
    for (std::string& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int i = open(in.c_str(), O_RDONLY),
            o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (i < 0 || o < 0 || dup2(i, 0) < 0 || dup2(o, 1) < 0)
            _exit(126);
        execvp(args[0], args.data());
        _exit(127);
    }
    return pid;
}

bool Waited(pid_t pid) {
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// Seconds nc takes to move the file from one nc to another, the listener
// writing it to a file as the program's receiver does.
double TimeNc(const std::string& source, const std::string& target) {
    pid_t listener = Spawn({"nc", "-l", "127.0.0.1", "29060"}, "/dev/null", target);
    usleep(300000);
    auto start = std::chrono::steady_clock::now();
    pid_t sender = Spawn({"nc", "-N", "127.0.0.1", "29060"}, source, "/dev/null");
    bool ok = Waited(sender) && Waited(listener);
    double seconds = Seconds(start);
    return ok && FileSize(target) == kSize ? seconds : -1;
}

long PeakKiB() {
    FILE* f = std::fopen("/proc/self/status", "r");
    char line[256];
    long kib = -1;
    while (f && std::fgets(line, sizeof line, f))
        std::sscanf(line, "VmHWM: %ld kB", &kib);
    if (f)
        std::fclose(f);
    return kib;
}

// Seconds the program takes from Send until its own receiver has the file.
double TimeProgram(HWND main, const std::string& source, const TempDir& store) {
    SetWindowTextW(GetDlgItem(main, IDC_STORE_PATH), store.device().c_str());
    SetWindowTextW(GetDlgItem(main, IDC_FILE_PATH), DevicePath(source).c_str());
    SetWindowTextW(GetDlgItem(main, IDC_RECIPIENT_IP), L"127.0.0.1");
    StatusWatch watch;
    auto start = std::chrono::steady_clock::now();
    if (!uitest::PostCommand(main, IDC_SEND))
        return -1;
    bool done = uitest::WaitUntil(
        [&] { return watch.saw(L"File received.") || watch.saw(L"File not received."); }, 600000);
    double seconds = Seconds(start);
    bool ok = done && watch.saw(L"File received.") && watch.saw(L"File sent.") &&
              FileSize(store.path() + "gibibyte.bin") == kSize;
    uitest::WaitUntil([] { return ShowsIdle(); });
    return ok ? seconds : -1;
}

TEST(TransferBench, GibibyteThroughTheProgramAgainstNc) {
    ASSERT_TRUE(testsupport::HasOwnNetworkNamespace())
        << "the benchmark needs a network namespace of its own for port 2904";
    const int rounds = std::getenv("BENCH_ROUNDS") ? std::atoi(std::getenv("BENCH_ROUNDS")) : 3;
    TempDir from, store;
    const std::string source = from.path() + "gibibyte.bin";
    const std::string target = store.path() + "gibibyte.bin";
    ASSERT_TRUE(MakeSource(source, kSize));

    // Rounds alternate between nc and the program, each starting with no
    // dirty pages left from the one before; the best of each counts.
    double nc = 1e9, program = 1e9;
    int code = testsupport::RunMainWindow(
        [&](HWND main) {
            ASSERT_TRUE(
                uitest::WaitUntil([] { return MainText(IDC_STATUS) == L"Server running"; }));
            for (int round = 0; round < rounds; ++round) {
                sync();
                double n = TimeNc(source, target);
                ASSERT_GT(n, 0) << "nc did not move the file";
                unlink(target.c_str());
                sync();
                double p = TimeProgram(main, source, store);
                ASSERT_GT(p, 0) << "the program did not move the file";
                unlink(target.c_str());
                std::printf("  round %d: nc %.2f s, zaprel %.2f s\n", round + 1, n, p);
                nc = std::min(nc, n);
                program = std::min(program, p);
            }
        },
        1800);
    ASSERT_EQ(code, 0);

    const double mib = (double)kSize / (1 << 20);
    std::printf("\n1 GiB over loopback, same file, same namespace, best of %d rounds:\n", rounds);
    std::printf("  nc      %7.2f s  %8.1f MiB/s\n", nc, mib / nc);
    std::printf("  zaprel  %7.2f s  %8.1f MiB/s  (sender and receiver, window updating)\n", program,
                mib / program);
    std::printf("  ratio zaprel/nc: %.2f\n", nc / program);
    std::printf("  peak memory of the program's process (VmHWM): %.1f MiB\n\n",
                (double)PeakKiB() / 1024);
}

} // namespace
