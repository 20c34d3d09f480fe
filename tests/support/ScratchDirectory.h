// A fresh directory that is the current one while a test runs (sessions
// write their trace and logs into the current directory).
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace testsupport {

// Makes prefix-XXXXXX under the temporary directory and goes into it; an
// empty path, staying where it was, when it cannot be made.
inline std::filesystem::path EnterScratchDirectory(const char* prefix)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr)
        return std::filesystem::path();
    std::filesystem::path dir = pattern;
    std::filesystem::current_path(dir);
    return dir;
}

// Goes back to previous and removes dir with all it holds.
inline void LeaveScratchDirectory(const std::filesystem::path& previous, const std::filesystem::path& dir)
{
    std::filesystem::current_path(previous);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

}  // namespace testsupport
