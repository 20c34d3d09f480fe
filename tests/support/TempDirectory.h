// The one way tests make a fresh directory of their own and remove it.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace testsupport {

// Makes prefix-XXXXXX under parent (the system's temporary directory unless
// a test needs another file system); an empty path when it cannot be made.
inline std::filesystem::path MakeTempDirectory(const char* prefix,
    const std::filesystem::path& parent = std::filesystem::temp_directory_path())
{
    std::string pattern = (parent / (std::string(prefix) + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr)
        return std::filesystem::path();
    return pattern;
}

// Removes dir with all it holds; nothing for an empty path.
inline void RemoveTempDirectory(const std::filesystem::path& dir)
{
    if (dir.empty())
        return;
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

// A fresh directory for the life of the object.
class TempDirectory {
public:
    explicit TempDirectory(const char* prefix = "quendrix-test") : root(MakeTempDirectory(prefix)) {}
    TempDirectory(const char* prefix, const std::filesystem::path& parent) : root(MakeTempDirectory(prefix, parent)) {}
    ~TempDirectory() { RemoveTempDirectory(root); }
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::filesystem::path& Root() const { return root; }

private:
    std::filesystem::path root;
};

}  // namespace testsupport
