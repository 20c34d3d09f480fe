// SPDX-License-Identifier: GPL-2.0-or-later
// The one way tests and benchmarks make a fresh directory of their own,
// work in it, and remove it.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace testsupport {

// A fresh directory prefix-XXXXXX under parent (the system's temporary
// directory unless a test needs another file system), removed with all it
// holds when the object goes. Root() is empty when it could not be made.
class TempDirectory {
public:
    explicit TempDirectory(const char* prefix = "quendrix-test",
        const std::filesystem::path& parent = std::filesystem::temp_directory_path())
    {
        std::string pattern = (parent / (std::string(prefix) + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) != nullptr)
            root = pattern;
    }
    ~TempDirectory()
    {
        std::error_code ignored;
        if (!previous.empty())
            std::filesystem::current_path(previous, ignored);
        if (!root.empty() && !kept)
            std::filesystem::remove_all(root, ignored);
    }
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::filesystem::path& Root() const { return root; }
    const std::string& Path() const { return root.native(); }
    // A path inside the directory.
    std::string File(const std::string& name) const { return (root / name).string(); }
    void Write(const std::string& name, const std::string& content) const
    {
        std::ofstream(File(name), std::ios::binary) << content;
    }
    std::string ReadBack(const std::string& name) const
    {
        std::ifstream in(File(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Makes it the current directory until the object goes (sessions write
    // their trace and logs there); false, staying where it was, without one.
    bool Enter()
    {
        std::error_code error;
        if (root.empty() || !previous.empty())
            return !root.empty();
        previous = std::filesystem::current_path(error);
        if (error)
            return false;
        std::filesystem::current_path(root, error);
        if (error)
            previous.clear();
        return !error;
    }
    // Leaves the directory in place, for looking at after a failed run.
    void Keep() { kept = true; }

private:
    std::filesystem::path root;
    std::filesystem::path previous;
    bool kept = false;
};

}  // namespace testsupport
