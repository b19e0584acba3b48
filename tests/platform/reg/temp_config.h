// SPDX-License-Identifier: MIT
// A configuration folder of its own for each test: XDG_CONFIG_HOME points at
// a fresh temporary directory for the test's lifetime.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class TempConfigTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/zaprel-config-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("XDG_CONFIG_HOME");
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    std::string RegistryFile() const { return dir_ + "/zaprel/registry"; }
    std::string RegistryText() const {
        std::ifstream in(RegistryFile());
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    void WriteRegistryText(const std::string& text) const {
        std::filesystem::create_directories(dir_ + "/zaprel");
        std::ofstream(RegistryFile()) << text;
    }

    std::string dir_;
};
