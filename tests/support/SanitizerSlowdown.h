// SPDX-License-Identifier: GPL-2.0-or-later
// How many times longer a time-out that a test shortens for speed lasts in
// the ThreadSanitizer build, which runs the program several times slower:
// there a long transfer would otherwise end by the shortened time-out
// rather than by what the test checks.
#pragma once

namespace testsupport {

#if defined(__SANITIZE_THREAD__)
inline constexpr int SanitizerSlowdown = 4;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
inline constexpr int SanitizerSlowdown = 4;
#else
inline constexpr int SanitizerSlowdown = 1;
#endif
#else
inline constexpr int SanitizerSlowdown = 1;
#endif

}  // namespace testsupport
