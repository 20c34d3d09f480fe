// SPDX-License-Identifier: GPL-2.0-or-later
// A fresh directory that is the current one while a test runs (sessions
// write their trace and logs into the current directory).
#pragma once

#include <filesystem>

#include "tests/support/TempDirectory.h"

namespace testsupport {

// Makes prefix-XXXXXX under the temporary directory and goes into it; an
// empty path, staying where it was, when it cannot be made.
inline std::filesystem::path EnterScratchDirectory(const char* prefix)
{
    std::filesystem::path dir = MakeTempDirectory(prefix);
    if (!dir.empty())
        std::filesystem::current_path(dir);
    return dir;
}

// Goes back to previous and removes dir with all it holds.
inline void LeaveScratchDirectory(const std::filesystem::path& previous, const std::filesystem::path& dir)
{
    std::filesystem::current_path(previous);
    RemoveTempDirectory(dir);
}

}  // namespace testsupport
