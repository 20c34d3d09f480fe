// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/TempDirectory.h"

// A fresh directory per test, removed afterwards; XDG_CONFIG_HOME points
// into it so that no test touches the real configuration directory.
class ProfileTestDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        sandbox.emplace("quendrix-app");
        root = sandbox->Root();
        ASSERT_FALSE(root.empty());
        const char* old = std::getenv("XDG_CONFIG_HOME");
        hadXdg = old != nullptr;
        if (old)
            oldXdg = old;
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    }

    void TearDown() override
    {
        if (hadXdg)
            setenv("XDG_CONFIG_HOME", oldXdg.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        sandbox.reset();
    }

    // A path inside the directory, with a trailing "/" when asked.
    std::string Path(const std::string& name, bool asDirectory = false) const
    {
        std::string p = (root / name).string();
        if (asDirectory && p.back() != '/')
            p += '/';
        return p;
    }

    std::string KeyPath() const { return Path("config/Quendrix/Quendrix.key"); }

    // The configuration directory the program would use, made in advance.
    bool MakeDirs() const
    {
        std::error_code error;
        std::filesystem::create_directories(root / "config" / "Quendrix", error);
        return !error;
    }

    std::optional<testsupport::TempDirectory> sandbox;
    std::filesystem::path root;

private:
    bool hadXdg = false;
    std::string oldXdg;
};
