// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <string>

// What the command line asks for. Options take their value as the next
// word or after "=": --config-dir DIR, --config-dir=DIR.
struct CCommandLine {
    enum class Action { Run, Help, Version, Error };

    Action action = Action::Run;
    std::string configDir;  // absolute; empty when not given
    std::string server;     // "host:port"; empty when not given
    std::string error;      // for Action::Error, one line for the user
};

// workingDir makes a relative --config-dir absolute.
CCommandLine ParseCommandLine(int argc, const char* const* argv, const std::string& workingDir);

// The text of --help, and of --version, each ending with a line feed.
std::string CommandLineUsage(const char* programName);
std::string CommandLineVersion();

// Exit code for a command line that cannot be used, as other programs use it.
inline constexpr int CommandLineErrorExit = 2;
