// SPDX-License-Identifier: GPL-2.0-or-later
// Whether a directory's file system keeps user extended attributes, asked of
// the system directly: a skip on this probe never rests on the code tested.
#pragma once

#include <sys/xattr.h>

#include <filesystem>
#include <fstream>

namespace testsupport {

inline bool KeepsUserAttributes(const std::filesystem::path& dir)
{
    const std::filesystem::path probe = dir / "quendrix-attribute-probe";
    {
        std::ofstream(probe) << "x";
    }
    const bool kept = setxattr(probe.c_str(), "user.quendrix.probe", "1", 1, 0) == 0;
    std::error_code ec;
    std::filesystem::remove(probe, ec);
    return kept;
}

}  // namespace testsupport
