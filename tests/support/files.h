// SPDX-License-Identifier: MIT
// Temporary directories and whole-file reads and writes for the tests.
#pragma once

#include <atomic>
#include <string>
#include <sys/resource.h>
#include <vector>

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Host path with a trailing slash.
    const std::string& path() const { return m_path; }
    // The same directory as a device path, with a trailing backslash.
    std::wstring device() const;

  private:
    std::string m_path;
};

// Device path of a host path: each slash a backslash.
std::wstring DevicePath(const std::string& hostPath);
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);
// The names of a directory's entries but . and .., sorted; none when it
// cannot be read.
std::vector<std::string> Entries(const std::string& dir);
// Bytes from a fixed pseudo-random sequence, so that misplaced data shows.
std::string Pattern(size_t size, unsigned seed = 1);

// While it stands, this process's writes past bytes in any file fail (EFBIG)
// as on a full disk, until Lift; SIGXFSZ does no harm from then on. Lift may
// come from any thread, and more than once.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(size_t bytes);
    ~FileSizeLimit() { Lift(); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool ok() const { return m_set; }
    void Lift();

  private:
    rlimit m_old = {};
    std::atomic<bool> m_set{false};
};
