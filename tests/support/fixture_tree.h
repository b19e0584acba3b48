// SPDX-License-Identifier: MIT
// A temporary directory tree for browsing tests, addressed by device paths.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class FixtureTree {
  public:
    FixtureTree() {
        char pattern[] = "/tmp/zaprel-tree-XXXXXX";
        if (mkdtemp(pattern))
            root_ = pattern;
    }
    ~FixtureTree() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    FixtureTree(const FixtureTree&) = delete;
    FixtureTree& operator=(const FixtureTree&) = delete;

    // Host path of a path relative to the fixture ("a/b").
    std::string Host(const std::string& relative = "") const {
        return relative.empty() ? root_ : root_ + "/" + relative;
    }
    // Device path: backslashes, with a trailing backslash for a directory.
    std::wstring Device(const std::string& relative = "", bool directory = true) const {
        std::string host = Host(relative);
        std::wstring out;
        for (char c : host)
            out += c == '/' ? L'\\' : (wchar_t)(unsigned char)c;
        if (directory)
            out += L'\\';
        return out;
    }

    void Dir(const std::string& relative) const {
        std::filesystem::create_directories(Host(relative));
    }
    void File(const std::string& relative, const std::string& content = "x") const {
        std::filesystem::path p(Host(relative));
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << content;
    }
    void Link(const std::string& target, const std::string& relative) const {
        EXPECT_EQ(symlink(target.c_str(), Host(relative).c_str()), 0);
    }
    void Remove(const std::string& relative) const { std::filesystem::remove_all(Host(relative)); }

  private:
    std::string root_;
};
