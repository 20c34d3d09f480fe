// SPDX-License-Identifier: GPL-2.0-or-later
// A whole file's bytes in and out, for tests that check what was written.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace testsupport {

// Empty for a file that cannot be read.
inline std::string ReadFile(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

inline void WriteFile(const std::string& name, const std::string& content)
{
    std::ofstream(name, std::ios::binary | std::ios::trunc) << content;
}

}  // namespace testsupport
