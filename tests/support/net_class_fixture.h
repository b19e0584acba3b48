// SPDX-License-Identifier: MIT
// Fixtures for the address discovery tests: a network class folder of the
// test's own, the address source, and standard output read back.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/testing.h"

namespace netinfo_test {

enum class Medium { Wired, Wireless, Phy80211 };

// A temporary folder standing for /sys/class/net, in use while it lives.
class NetClassFolder {
  public:
    NetClassFolder() {
        char pattern[] = "/tmp/zaprel-netclass-XXXXXX";
        const char* made = mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        base_ = made ? made : "/nonexistent";
        root_ = base_ + "/net";
        std::filesystem::create_directory(root_);
        NdisTestSetNetClassRoot(root_.c_str());
    }
    ~NetClassFolder() {
        NdisTestSetNetClassRoot(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(base_, ignored);
    }
    NetClassFolder(const NetClassFolder&) = delete;
    NetClassFolder& operator=(const NetClassFolder&) = delete;

    // An interface folder, with the entry that marks a wireless one. A
    // wireless extension is a folder; phy80211 is a link to the radio.
    void Add(const std::string& name, Medium medium = Medium::Wired) {
        MakeDevice(root_, name, medium);
    }
    // An interface reached through a link, as sysfs lists real devices.
    void AddLinked(const std::string& name, Medium medium) {
        MakeDevice(base_ + "/devices", name, medium);
        std::filesystem::create_directory_symlink(base_ + "/devices/" + name,
                                                  std::filesystem::path(root_) / name);
    }
    // An entry whose device went away between listing and asking.
    void AddVanished(const std::string& name) {
        std::filesystem::create_directory_symlink(base_ + "/gone",
                                                  std::filesystem::path(root_) / name);
    }
    // A plain file beside the interfaces, as the kernel keeps some.
    void AddFile(const std::string& name) {
        std::ofstream(std::filesystem::path(root_) / name) << "x\n";
    }
    // Takes the folder away: the drivers are then missing.
    void RemoveAll() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    const std::string& root() const { return root_; }

  private:
    static void MakeDevice(const std::string& parent, const std::string& name, Medium medium) {
        std::filesystem::path dir = std::filesystem::path(parent) / name;
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "ifindex") << "1\n";
        if (medium == Medium::Wireless)
            std::filesystem::create_directory(dir / "wireless");
        if (medium == Medium::Phy80211)
            std::filesystem::create_directory_symlink("/nonexistent/phy0", dir / "phy80211");
    }

    std::string base_;
    std::string root_;
};

// Collects what is written to standard output (fd 1) while it lives.
class StdoutCapture {
  public:
    StdoutCapture() {
        std::fflush(stdout);
        file_ = std::tmpfile();
        saved_ = dup(1);
        dup2(fileno(file_), 1);
    }
    ~StdoutCapture() { Stop(); }
    // Ends the capture and returns everything written.
    std::string Stop() {
        if (saved_ >= 0) {
            std::fflush(stdout);
            dup2(saved_, 1);
            close(saved_);
            saved_ = -1;
            std::rewind(file_);
            char chunk[4096];
            size_t n;
            while ((n = std::fread(chunk, 1, sizeof chunk, file_)) > 0)
                text_.append(chunk, n);
            std::fclose(file_);
        }
        return text_;
    }

  private:
    std::FILE* file_ = nullptr;
    int saved_ = -1;
    std::string text_;
};

// One line of a route table as /proc/net/route writes it: addresses as the
// hexadecimal of their 32-bit value in network order.
inline std::string RouteLine(const std::string& iface, const char* destination, const char* mask,
                             unsigned flags, int metric) {
    char line[160];
    std::snprintf(line, sizeof line, "%s\t%08X\t00000000\t%04X\t0\t0\t%d\t%08X\t0\t0\t0\n",
                  iface.c_str(), (unsigned)inet_addr(destination), flags, metric,
                  (unsigned)inet_addr(mask));
    return line;
}

inline std::string RouteTable(const std::vector<std::string>& lines) {
    std::string table = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU"
                        "\tWindow\tIRTT\n";
    for (const std::string& line : lines)
        table += line;
    return table;
}

// Flags of a route in use, and of one through a gateway.
const unsigned ROUTE_UP = 0x1, ROUTE_GATEWAY = 0x2;

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// Every test starts from the host's sources and ends with nothing refused,
// no driver handle left open and no heap block left over.
class NetinfoTest : public ::testing::Test {
  protected:
    void SetUp() override { liveBlocks_ = HeapTestLiveAllocations(); }
    void TearDown() override {
        NdisTestRefuseOpen(L"NDS0:", 0);
        NdisTestRefuseOpen(L"UIO1:", 0);
        NdisTestUseHostAddresses();
        HeapTestFailAllocation(0);
        EXPECT_EQ(NdisTestOpenHandles(), 0);
        EXPECT_EQ(HeapTestLiveAllocations(), liveBlocks_);
    }

  private:
    long liveBlocks_ = 0;
};

} // namespace netinfo_test
