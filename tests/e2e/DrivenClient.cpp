// A copy of the program driven through its standard input.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/e2e/DrivenClient.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "tests/e2e/driver/DriverProtocol.h"
#include "tests/support/Polling.h"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

// Runs a program as a child process and talks to it in lines over two pipes. Start forks and execs
// the child and succeeds once the line "ready" arrives; Send then writes a command and takes the
// next line as its answer, and Ask turns that answer into a value or lastError. Bytes read past a
// newline wait in pending for the next ReadLine. A pid of -1 means there is no child left to reap:
// Running, WaitExit and Kill set it after waitpid and close the pipes.
int MsLeft(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // poll takes a negative time as "wait for ever", so a deadline already past becomes 0, which
    // checks once and returns.
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

DrivenClient::~DrivenClient() { Kill(); }

bool DrivenClient::Start(const std::string& rootDir, std::string& error, int timeoutMs, const StartOptions& options)
{
    root = rootDir;
    // The root comes first because mkdir makes one level only. The result is ignored, so
    // directories kept from an earlier start serve again.
    for (const std::string& d : {root, ConfigDir(), ShareDir(), DownloadDir(), WorkDir()})
        mkdir(d.c_str(), 0700);
    // The upload log and the trace stay in the work directory when they are
    // there already, as in setups from before the state directory: the tests
    // read them there, and no test writes into the user's state directory.
    for (const char* name : {"/Ostravel.log", "/ostravel.trace"})
        if (options.stateFilesInWorkDir)
            close(open((WorkDir() + name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    const std::string state = root + "/state";
    int in[2], out[2];
    // Close-on-exec keeps these four descriptors out of the program; the copies dup2 puts on 0 and
    // 1 do not inherit the flag and survive execv.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
        error = "pipe failed";
        return false;
    }
    const std::string config = ConfigDir();
    const std::string work = WorkDir();
    const std::string log = ErrorLog();
    const std::string xdgConfig = root + "/xdg-config";
    const std::string program = options.program.empty() ? std::string(QUENDRIX_DRIVEN) : options.program;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : options.arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid = fork();
    if (pid < 0) {
        error = "fork failed";
        return false;
    }
    if (pid == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        int err = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (err >= 0)
            dup2(err, STDERR_FILENO);
        if (chdir(work.c_str()) != 0)
            _exit(126);
        if (options.ownConfigDir) {
            setenv("QUENDRIX_CONFIG_DIR", config.c_str(), 1);
        } else {
            unsetenv("QUENDRIX_CONFIG_DIR");
            setenv("XDG_CONFIG_HOME", xdgConfig.c_str(), 1);
        }
        setenv("XDG_STATE_HOME", state.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    // The parent gives up the child's ends. If it kept out[1] open, read would not report end of
    // file when the program dies.
    close(in[0]);
    close(out[1]);
    toChild = in[1];
    fromChild = out[0];
    // Bytes left over from an earlier run must not be taken for this run's "ready".
    pending.clear();
    std::string line;
    if (!ReadLine(line, timeoutMs) || line != "ready") {
        error = "no ready from the program (" + line + "); see " + log;
        Kill();
        return false;
    }
    return true;
}

bool DrivenClient::Running()
{
    if (pid <= 0)
        return false;
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
        // Once reaped, the number may be given to another process, so it is forgotten before Kill
        // could signal it.
        pid = -1;
        ClosePipes();
        return false;
    }
    return true;
}

bool DrivenClient::ReadLine(std::string& line, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // pending is searched before poll, which knows nothing of bytes already read. If "ok 1\nok
        // 2\n" arrives in one read, this call returns "ok 1" and the next finds "ok 2" here.
        size_t nl = pending.find('\n');
        if (nl != std::string::npos) {
            line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            return true;
        }
        if (fromChild < 0)
            return false;
        pollfd p{fromChild, POLLIN, 0};
        int r = poll(&p, 1, MsLeft(deadline));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        char buffer[4096];
        ssize_t n = read(fromChild, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        pending.append(buffer, static_cast<size_t>(n));
    }
}

std::string DrivenClient::Send(const std::string& line, int timeoutMs)
{
    if (toChild < 0)
        return "err not running";
    std::string out = line + "\n";
    if (write(toChild, out.data(), out.size()) != static_cast<ssize_t>(out.size()))
        return "err cannot write";
    std::string answer;
    if (!ReadLine(answer, timeoutMs))
        return "err no answer";
    return answer;
}

bool DrivenClient::Ask(const std::string& line, std::string* value, int timeoutMs)
{
    std::string answer = Send(line, timeoutMs);
    if (answer.rfind("ok", 0) != 0) {
        lastError = line + " -> " + answer;
        return false;
    }
    // "ok 12" gives "12", the text after three characters; a bare "ok" gives an empty value.
    if (value)
        *value = answer.size() > 3 ? e2edriver::Unescape(answer.substr(3)) : std::string();
    return true;
}

bool DrivenClient::WaitExit(int timeoutMs)
{
    const bool ended = testsupport::WaitUntil(
        [&] {
            int status = 0;
            if (pid > 0 && waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                exitStatus = status;
            }
            return pid <= 0;
        },
        timeoutMs);
    if (!ended)
        return false;
    ClosePipes();
    return true;
}

bool DrivenClient::Signal(int number) { return pid > 0 && kill(pid, number) == 0; }

void DrivenClient::Kill()
{
    if (pid > 0) {
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
    }
    ClosePipes();
}

void DrivenClient::ClosePipes()
{
    if (toChild >= 0)
        close(toChild);
    if (fromChild >= 0)
        close(fromChild);
    // The -1 makes a second call harmless and lets Send answer "err not running".
    toChild = fromChild = -1;
}

}  // namespace e2e
