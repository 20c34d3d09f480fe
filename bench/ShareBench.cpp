// Share announcement: a directory of many MP3 files is announced to the
// scripted test server on loopback, trace on, from the start of the walk to
// the last announcement sent, beside md5sum over the same signature
// stretches (started directly, without a shell), alternating, with all files
// in the page cache. The walk's status cell is paid as in the program: each
// update waits for a stand-in window thread to take it. Not a test: run it by hand, optionally with the number
// of files.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchFigures.h"
#include "foundation/Paths.h"
#include "foundation/StdFile.h"
#include "library/FileSignature.h"
#include "library/ShareList.h"
#include "library/ShareWalkWindow.h"
#include "protocol/NapsterServer.h"
#include "tests/support/TempDirectory.h"
#include "tests/testserver/NapsterTestServer.h"

namespace {

constexpr int DefaultFiles = 1000;
constexpr size_t FileBytes = 320000;

using bench::Clock;
using bench::Seconds;

// A 128 kbit/s MPEG-1 Layer III header, then bytes without a frame sync.
std::vector<char> Mp3(int seed)
{
    std::vector<char> b(FileBytes);
    const unsigned char header[4] = {0xFF, 0xFB, 0x90, 0x44};
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<char>(header[i]);
    uint32_t x = uint32_t(seed) * 2654435761u + 1;
    for (size_t i = 4; i < b.size(); ++i) {
        x = x * 1664525u + 1013904223u;
        b[i] = static_cast<char>((x >> 24) & 0x7F);
    }
    return b;
}

void WriteFile(const std::filesystem::path& path, const char* data, size_t n)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data, static_cast<std::streamsize>(n));
}

// A stand-in window thread: each call waits until that thread has taken it,
// as the program's status cell is a blocking call to the window thread.
class WindowThread {
public:
    WindowThread()
        : thread([this] {
              std::unique_lock<std::mutex> hold(mutex);
              for (;;) {
                  changed.wait(hold, [this] { return asked != served || stopping; });
                  if (stopping)
                      return;
                  served = asked;
                  changed.notify_all();
              }
          })
    {
    }
    ~WindowThread()
    {
        {
            std::lock_guard<std::mutex> hold(mutex);
            stopping = true;
        }
        changed.notify_all();
        thread.join();
    }
    void Call()
    {
        std::unique_lock<std::mutex> hold(mutex);
        uint64_t mine = ++asked;
        changed.notify_all();
        changed.wait(hold, [&] { return served >= mine; });
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    uint64_t asked = 0, served = 0;
    bool stopping = false;
    std::thread thread;
};

// The walk's window as the main window is to it: the status and the count
// are plain values, the status cell a call to the window thread, counted.
class CountingWindow : public CShareWalkWindow {
public:
    explicit CountingWindow(WindowThread& w) : windowThread(w) {}
    uint8_t Status() override { return 0; }
    int32_t SharedCount() override { return count; }
    void SetSharedCount(int32_t value) override { count = value; }
    void SetSharedCell(const Estring&) override
    {
        ++cellUpdates;
        windowThread.Call();
    }
    void ShowMessageBox(const Estring& caption, const Estring& text, uint32_t) override
    {
        std::printf("box: %s: %s\n", caption.Text(), text.Text());
    }
    int32_t count = 0;
    int cellUpdates = 0;

private:
    WindowThread& windowThread;
};

// Runs the program with its output thrown away; no shell in between.
void RunQuietly(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
}

}  // namespace

int main(int argc, char** argv)
{
    const int files = argc > 1 ? std::atoi(argv[1]) : DefaultFiles;
    if (files <= 0)
        return 2;

    testsupport::TempDirectory sandbox("quendrix-share-bench");
    if (sandbox.Root().empty())
        return 1;
    const std::filesystem::path root = sandbox.Root();
    const std::filesystem::path share = root / "share";
    const std::filesystem::path stretches = root / "stretches";
    std::filesystem::create_directories(share);
    std::filesystem::create_directories(stretches);
    sandbox.Enter();  // the session's trace and log go here

    for (int i = 0; i < files; ++i) {
        const std::vector<char> bytes = Mp3(i);
        const std::string name = "track " + std::to_string(i) + ".mp3";
        WriteFile(share / name, bytes.data(), bytes.size());
        // The files start with their first frame: the signature covers the
        // first SignatureLength bytes, which md5sum gets as files of their own.
        WriteFile(stretches / name, bytes.data(), SignatureLength);
    }
    // Both sides read from the page cache.
    std::system(("cat '" + share.string() + "'/* '" + stretches.string() + "'/* > /dev/null").c_str());

    napstertest::NapsterTestServer server;
    if (!server.Start())
        return 1;
    int rc = 0;
    {
        CNapsterServer session;
        Estring text = ("127.0.0.1:" + std::to_string(server.Port())).c_str();
        if (!session.Connect(text) || !session.Login("bench", "secret")) {
            std::printf("login failed: %s\n", session.ErrorText().Text());
            rc = 1;
        } else {
            const Estring directory = PosixToDrivePath(share.string().c_str());
            std::vector<std::string> args = {"md5sum"};
            for (int i = 0; i < files; ++i)
                args.push_back((stretches / ("track " + std::to_string(i) + ".mp3")).string());
            bench::Figure announce("share_bench", "announce of " + std::to_string(files) + " files", "s", "own/anchor",
                "");
            WindowThread windowThread;
            int cellUpdates = 0;
            auto own = [&] {
                CountingWindow window(windowThread);
                Clock::time_point start = Clock::now();
                UploadShareList(session, window, false, directory);
                double s = Seconds(start);
                if (window.count != files)
                    std::printf("walk announced %d of %d\n", window.count, files);
                cellUpdates = window.cellUpdates;
                return s;
            };
            auto anchor = [&] {
                Clock::time_point start = Clock::now();
                RunQuietly(args);
                return Seconds(start);
            };
            std::vector<double> a, o;
            bench::Alternate(bench::Runs(), anchor, own, a, o);
            for (size_t i = 0; i < a.size(); ++i)
                announce.Add(a[i], o[i], o[i] / a[i]);
            announce.Print();
            std::printf("status cell updates in the last walk: %d for %d files\n", cellUpdates, files);
        }
    }
    server.Stop();
    return rc;
}
