// The program's command-line options.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/mainwindow/CommandLine.h"

#include "protocol/NapsterSettings.h"

#include <cstdlib>
#include <cstring>

namespace {

// host:port with a port of 1-65535 and a host without spaces.
bool IsServerAddress(const std::string& text)
{
    // The last colon divides host from port, so "::1:8875" gives the host "::1" and the port
    // "8875". An empty host or port fails.
    size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size())
        return false;
    if (text.find_first_of(" \t") != std::string::npos)
        return false;
    std::string port = text.substr(colon + 1);
    // With five digits at most and no sign, strtol cannot overflow. 70000 passes here and is
    // refused by the range test below.
    if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
        return false;
    long n = std::strtol(port.c_str(), nullptr, 10);
    return n >= 1 && n <= 65535;
}

// Starts from a fresh result, so values taken from earlier options do not travel with the error.
CCommandLine Error(std::string text)
{
    CCommandLine line;
    line.action = CCommandLine::Action::Error;
    line.error = std::move(text);
    return line;
}

}  // namespace

// Words are read from left to right, and the first help, version or mistake ends the parse:
// "--help --bogus" gives Help, "--bogus --help" an error. When an option is repeated, the last
// value stands.
CCommandLine ParseCommandLine(int argc, const char* const* argv, const std::string& workingDir)
{
    CCommandLine line;
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        std::string name = word;
        std::string value;
        bool hasValue = false;
        size_t eq = word.find('=');
        // Only words beginning with "--" are split, and at the first "=", so "--config-dir=/a=b"
        // gives the value "/a=b".
        if (word.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = word.substr(0, eq);
            value = word.substr(eq + 1);
            hasValue = true;
        }
        if (name == "--help" || name == "-h") {
            line.action = CCommandLine::Action::Help;
            return line;
        }
        if (name == "--version") {
            line.action = CCommandLine::Action::Version;
            return line;
        }
        if (name == "--config-dir" || name == "--server") {
            if (!hasValue) {
                if (i + 1 >= argc)
                    return Error("option " + name + " needs a value");
                // Stepping i past the value keeps the loop from reading it as an option of its
                // own.
                value = argv[++i];
            }
            // Catches "--server=" as well as an empty next word, and makes value[0] below a real
            // character.
            if (value.empty())
                return Error("option " + name + " needs a value");
            if (name == "--config-dir") {
                // With the working directory "/home/me", "data" becomes "/home/me/data"; a value
                // starting with "/" is kept as it is.
                line.configDir = value[0] == '/' ? value : (workingDir + "/").append(value);
            } else {
                if (!IsServerAddress(value)) {
                    std::string why = "--server takes HOST:PORT with a port of 1-65535, not \"";
                    why += value;
                    why += '"';
                    return Error(why);
                }
                line.server = value;
            }
            continue;
        }
        return Error("unknown option \"" + word + "\"");
    }
    return line;
}

std::string CommandLineUsage(const char* programName)
{
    // A null or empty name falls back to "quendrix", and "/usr/bin/quendrix" is cut to its last
    // part.
    std::string name = programName && programName[0] ? programName : "quendrix";
    size_t slash = name.rfind('/');
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    return "Usage: " + name + " [OPTION]...\n"
        "A client for the Napster file-sharing network (OpenNap servers).\n"
        "\n"
        "  --config-dir DIR    keep the profile and the password key in DIR\n"
        "                      (the same as QUENDRIX_CONFIG_DIR)\n"
        "  --server HOST:PORT  log in to this server (or meta-server) for this run,\n"
        "                      whichever account is chosen\n"
        "  --help              show this text and exit\n"
        "  --version           show the version and exit\n";
}

// The name the window's title and the login give, so that all three agree.
std::string CommandLineVersion() { return std::string(ClientIdentification) + "\n"; }
