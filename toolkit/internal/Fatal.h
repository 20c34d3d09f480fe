// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// Private to the toolkit. A window or control that cannot be created or
// found stops the program with a report naming the condition and the file.

namespace pmq {

[[noreturn]] void Fatal(const char* condition, const char* sourceFile);

inline void Require(bool ok, const char* condition, const char* sourceFile)
{
    if (!ok)
        Fatal(condition, sourceFile);
}

}  // namespace pmq
