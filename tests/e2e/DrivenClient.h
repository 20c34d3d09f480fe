// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// One quendrix-driven process with its own profile, share, download and
// working directories under a root directory, and the driver's pipes.
// Every wait is bounded; the destructor kills a process still running.

#include <sys/types.h>

#include <string>
#include <vector>

namespace e2e {

// How a client is started when a test needs more than the usual start.
struct StartOptions {
    std::vector<std::string> arguments;  // the command line after the program's name
    std::string program;                 // empty: the driven program of the build tree
    // Off: no QUENDRIX_CONFIG_DIR; XDG_CONFIG_HOME is root/xdg-config, so the
    // profile is where an installed program keeps it.
    bool ownConfigDir = true;
    // Off: no trace or upload log is made in the work directory beforehand,
    // so the program writes them to its state directory, root/state/Quendrix.
    bool stateFilesInWorkDir = true;
};

class DrivenClient {
public:
    DrivenClient() = default;
    ~DrivenClient();
    DrivenClient(const DrivenClient&) = delete;
    DrivenClient& operator=(const DrivenClient&) = delete;

    // Makes root/config, root/share, root/download and root/work (once),
    // starts the program in root/work with its profile in root/config and
    // waits for the driver's "ready".
    bool Start(const std::string& root, std::string& error, int timeoutMs = 20000,
        const StartOptions& options = StartOptions());
    bool Running();

    // Sends one command line and returns the answer line ("ok ...",
    // "err ..."); "err no answer" after the time-out.
    std::string Send(const std::string& line, int timeoutMs = 20000);
    // The value of an "ok" answer, unescaped; false for any other answer,
    // which is then left in lastError.
    bool Ask(const std::string& line, std::string* value = nullptr, int timeoutMs = 20000);
    std::string lastError;

    // Waits for the process to end by itself; false after the time-out.
    // exitStatus then holds its wait status.
    bool WaitExit(int timeoutMs);
    int exitStatus = 0;
    // Sends the signal (SIGTERM, SIGINT, ...) to the running program.
    bool Signal(int number);
    void Kill();

    const std::string& Root() const { return root; }
    std::string ConfigDir() const { return root + "/config"; }
    std::string ShareDir() const { return root + "/share"; }
    std::string DownloadDir() const { return root + "/download"; }
    std::string WorkDir() const { return root + "/work"; }
    // What the program wrote to its standard error.
    std::string ErrorLog() const { return WorkDir() + "/driven.stderr"; }

private:
    bool ReadLine(std::string& line, int timeoutMs);
    void ClosePipes();

    std::string root;
    pid_t pid = -1;
    int toChild = -1;
    int fromChild = -1;
    std::string pending;
};

}  // namespace e2e
