// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// Files the scenario shares and compares: MP3 files made with lame at test
// time from random samples (so that no two share a signature), free loopback
// ports, and small file helpers.

#include <string>

namespace e2e {

// seconds of noise at the constant bit rate; false when lame fails.
bool MakeMp3(const std::string& path, int seconds, int kbps);
bool SameBytes(const std::string& a, const std::string& b);
long long FileSize(const std::string& path);
std::string ReadWhole(const std::string& path);
// A TCP port on 127.0.0.1 that nothing listened on a moment ago.
int FreeLoopbackPort();

}  // namespace e2e
