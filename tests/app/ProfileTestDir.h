#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

// A fresh directory per test, removed afterwards; XDG_CONFIG_HOME points
// into it so that no test touches the real configuration directory.
class ProfileTestDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quendrix-app-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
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
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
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

    std::filesystem::path root;

private:
    bool hadXdg = false;
    std::string oldXdg;
};
