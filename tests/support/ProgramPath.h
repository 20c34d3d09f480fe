// SPDX-License-Identifier: GPL-2.0-or-later
// A POSIX path in the drive form the program keeps paths in.
#pragma once

#include <string>

#include "foundation/Estring.h"
#include "foundation/Paths.h"

namespace testsupport {

inline std::string ProgramPath(const std::string& posix)
{
    Estring path = posix.c_str();
    MakeFullPath(path);
    return path.Text();
}

}  // namespace testsupport
