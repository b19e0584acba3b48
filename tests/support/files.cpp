// SPDX-License-Identifier: MIT
// Temporary directories and file helpers.
#include "tests/support/files.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

// Makes directories that are removed with their object, moves whole files as raw bytes, and caps
// file size to imitate a full disk. When mkdtemp fails the path stays empty, and the destructor
// then removes nothing. The file helpers report no failure: reading a missing file gives an empty
// string.
TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/zaprel-test-XXXXXX";
    if (char* made = mkdtemp(templ.data()))
        m_path = std::string(made) + "/";
}

TempDir::~TempDir() {
    std::error_code ignored;
    if (!m_path.empty())
        std::filesystem::remove_all(m_path, ignored);
}

std::wstring TempDir::device() const {
    return DevicePath(m_path);
}

std::wstring DevicePath(const std::string& hostPath) {
    std::wstring out;
    // Through unsigned char, byte 0xC3 becomes 0x00C3; a signed char would widen to a negative
    // value.
    for (char c : hostPath)
        out.push_back(c == '/' ? L'\\' : (wchar_t)(unsigned char)c);
    return out;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), (std::streamsize)bytes.size());
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

bool FileExists(const std::string& path) {
    struct stat st;
    // lstat does not follow links, so a dangling one counts as existing.
    return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> Entries(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(dir, error), end; !error && it != end;
         it.increment(error))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string Pattern(size_t size, unsigned seed) {
    std::string out(size, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        // The low byte would repeat within 256 steps, so the top one is taken.
        out[i] = (char)(x >> 24);
    }
    return out;
}

FileSizeLimit::FileSizeLimit(size_t bytes) {
    if (getrlimit(RLIMIT_FSIZE, &m_old) != 0)
        return;
    signal(SIGXFSZ, SIG_IGN);
    rlimit small = m_old;
    // Only the soft limit drops; the untouched hard limit lets Lift raise it again without
    // privileges.
    small.rlim_cur = bytes;
    m_set = setrlimit(RLIMIT_FSIZE, &small) == 0;
}

void FileSizeLimit::Lift() {
    // The exchange lets one caller restore, and none if the limit was never set.
    if (m_set.exchange(false))
        setrlimit(RLIMIT_FSIZE, &m_old);
}
