// Ending the program on a fault of the window layer.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/internal/Fatal.h"

#include <cstdio>
#include <cstdlib>

namespace pmq {

void Fatal(const char* condition, const char* sourceFile)
{
    std::fprintf(stderr, "Assertion failed: %s, file %s\n", condition, sourceFile);
    std::fflush(stderr);
    std::abort();
}

}  // namespace pmq
