// Loopback download speed: a 256 MiB file downloaded directly and by push
// between two sessions through the test server, beside a plain socket copy
// of the same file in 64 KiB blocks (sent, received and written so), and
// beside curl fetching it from a plain HTTP server on loopback; they run in
// turn five times in one process. Also the CPU per MiB of the direct
// download beside the plain copy's (both ends in this process each time).
//
//   transfer_bench [size in MiB]
// SPDX-License-Identifier: GPL-2.0-or-later
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchFigures.h"
#include "foundation/Paths.h"
#include "protocol/NapsterMessage.h"
#include "protocol/NapsterServer.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/ProgramPath.h"
#include "tests/support/TempDirectory.h"
#include "tests/testserver/NapsterTestServer.h"
#include "transfer/TransferManager.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

using testsupport::FreePort;
using testsupport::ProgramPath;

// Compares in lockstep, one 1 MiB block at a time. A file that cannot be opened reads as empty, so
// it differs from a source that has bytes.
bool SameFiles(const std::string& a, const std::string& b)
{
    std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
    std::vector<char> p(1 << 20), q(1 << 20);
    for (;;) {
        x.read(p.data(), static_cast<std::streamsize>(p.size()));
        y.read(q.data(), static_cast<std::streamsize>(q.size()));
        // Only the bytes just read count: after a short last block the rest of the buffer still
        // holds older data. The length check comes first, so a file that is merely a prefix of the
        // other is caught too.
        if (x.gcount() != y.gcount() || !std::equal(p.begin(), p.begin() + x.gcount(), q.begin()))
            return false;
        // Reached only when both counts agree, so zero means both files ended together. A file of
        // 2.5 MiB takes three rounds with data and a fourth that reads nothing.
        if (x.gcount() == 0)
            return true;
    }
}

constexpr size_t PlainBlock = 64 * 1024;

// A loopback listener on a port of its own; returns its descriptor.
int Listen(sockaddr_in& at)
{
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    at = sockaddr_in{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at);
    ::listen(listener, 1);
    socklen_t length = sizeof at;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&at), &length);
    return listener;
}

// Sends the file's bytes in 64 KiB blocks after `head`.
void SendFile(int peer, const std::string& source, const std::string& head)
{
    if (!head.empty() && ::send(peer, head.data(), head.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(head.size()))
        return;
    int in = ::open(source.c_str(), O_RDONLY);
    std::vector<char> block(PlainBlock);
    ssize_t n;
    while ((n = ::read(in, block.data(), block.size())) > 0)
        for (ssize_t sent = 0; sent < n;) {
            ssize_t put = ::send(peer, block.data() + sent, static_cast<size_t>(n - sent), MSG_NOSIGNAL);
            if (put <= 0)
                break;
            sent += put;
        }
    ::close(in);
}

// The anchor: the file sent in 64 KiB blocks, received 64 KiB at a time and
// each receive written as it came.
double PlainCopy(const std::string& source, const std::string& target)
{
    sockaddr_in at{};
    int listener = Listen(at);
    auto start = Clock::now();
    std::thread sender([&] {
        int peer = ::accept(listener, nullptr, nullptr);
        SendFile(peer, source, "");
        ::close(peer);
    });
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    ::connect(s, reinterpret_cast<sockaddr*>(&at), sizeof at);
    int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char> block(PlainBlock);
    ssize_t n;
    while ((n = ::recv(s, block.data(), block.size(), 0)) > 0)
        if (::write(out, block.data(), static_cast<size_t>(n)) != n) {
            std::fprintf(stderr, "plain copy: write failed\n");
            break;
        }
    double seconds = Seconds(start);
    ::close(out);
    ::close(s);
    sender.join();
    ::close(listener);
    return seconds;
}

// The second anchor: curl fetching the same file from a plain HTTP server
// on loopback (the server sends 64 KiB blocks). Seconds, or -1 without curl.
double CurlCopy(const std::string& source, const std::string& target, uint64_t size)
{
    sockaddr_in at{};
    int listener = Listen(at);
    std::thread server([&] {
        int peer = ::accept(listener, nullptr, nullptr);
        if (peer < 0)
            return;
        char request[4096];
        std::string got;
        ssize_t n;
        while (got.find("\r\n\r\n") == std::string::npos && (n = ::recv(peer, request, sizeof request, 0)) > 0)
            got.append(request, static_cast<size_t>(n));
        SendFile(peer, source,
            "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\nContent-Length: " + std::to_string(size) + "\r\n\r\n");
        ::close(peer);
    });
    std::string url = "http://127.0.0.1:" + std::to_string(ntohs(at.sin_port)) + "/Bench.mp3";
    const char* args[] = {"curl", "-s", "-o", target.c_str(), url.c_str(), nullptr};
    auto start = Clock::now();
    pid_t child = 0;
    int rc = posix_spawnp(&child, "curl", nullptr, nullptr, const_cast<char* const*>(args), environ);
    int status = -1;
    if (rc == 0)
        ::waitpid(child, &status, 0);
    double seconds = Seconds(start);
    if (rc != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        // Wake the server if curl never came.
        int s = ::socket(AF_INET, SOCK_STREAM, 0);
        ::connect(s, reinterpret_cast<sockaddr*>(&at), sizeof at);
        ::close(s);
        seconds = -1;
    }
    server.join();
    ::close(listener);
    return seconds;
}

double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Members are destroyed in reverse order: the manager goes before the session and the settings it
// was built from. Keep the declaration order.
struct Client {
    CTransferSettings settings;
    std::unique_ptr<CNapsterServer> session;
    std::unique_ptr<CTransferManager> manager;
};

// Returns null if connecting or logging in fails. A firewalled client opens no upload listener, so
// a download from it has to go by push.
std::unique_ptr<Client> MakeClient(napstertest::NapsterTestServer& server, const std::string& nick, bool firewalled,
    const std::string& downloads)
{
    auto c = std::make_unique<Client>();
    c->settings.SetDownloadDirectory(ProgramPath(downloads).c_str());
    CNapsterSettings s;
    s.firewalled = firewalled;
    c->session = std::make_unique<CNapsterServer>(s);
    c->manager = std::make_unique<CTransferManager>(*c->session, c->settings);
    if (!firewalled) {
        int port = FreePort();
        c->manager->StartUploadListener(port);
        // Set before the login below, so the session already knows the port that its manager is
        // listening on.
        c->session->Settings().listenPort = port;
    }
    Estring text = ("127.0.0.1:" + std::to_string(server.Port())).c_str();
    if (!c->session->Connect(text) || !c->session->Login(nick.c_str(), "secret"))
        return nullptr;
    return c;
}

// The negative defaults mean that the download failed; callers test `whole` for it.
struct Timing {
    double whole = -1;  // from the request to the last byte
    double data = -1;   // from the first data to the last byte
};

// Downloads the shared file from the sharer.
Timing Download(Client& sharer, Client& downloader, const std::string& path, uint64_t size, const std::string& savedAs)
{
    Timing timing;
    std::string full = ProgramPath(path);
    std::string digits = std::to_string(size);
    sharer.session->Send(CNapsterMessage(MsgAddFile,
        ("\"" + full + "\" 0123456789abcdef0123456789abcdef-" + digits + " " + digits + " 128 44100 281").c_str()));
    sharer.session->AddShared(full.c_str());
    // Gives the announcement time to reach the server. The pause lies before the clock starts, so
    // it is not measured.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    // The search result is put together by hand from the announced fields plus the sharer's nick,
    // so no search is part of the timing.
    std::string payload = "\"" + full + "\" 0123456789abcdef0123456789abcdef-" + digits + " " + digits
                          + " 128 44100 281 " + sharer.session->Nick().Text() + " 16777343 0";
    CRemoteFile result(downloader.session.get(), CNapsterMessage(MsgFound, payload.c_str()), "bench");
    // Direct and pushed downloads are saved under the same name; a file left from the previous one
    // could otherwise pass the comparison.
    std::filesystem::remove(savedAs);
    auto start = Clock::now();
    CDownloadStart rc = downloader.manager->RequestDownload(result);
    if (rc == DownloadFailed) {
        std::fprintf(stderr, "download failed: %s\n", downloader.manager->ErrorText().Text());
        return timing;
    }
    CTransferList& list = downloader.manager->Transfers();
    Clock::time_point flowing{};
    for (;;) {
        {
            // The lock covers one look at the record and is released before the sleep, so the
            // transfer can use the list between polls. The download just requested is taken to be
            // the last entry.
            MutexSemLock hold(list.Mutex());
            CRemoteFile* record = list.ItemAt(list.Count() - 1);
            if (flowing == Clock::time_point{} && record->state == TransferTransferring)
                flowing = Clock::now();
            if (record->state >= TransferComplete) {
                if (record->state != TransferComplete) {
                    std::fprintf(stderr, "download ended in state %d: %s\n", record->state.load(),
                        record->errorText.Text());
                    return timing;
                }
                timing.whole = Seconds(start);
                // A short transfer can finish between two polls without being seen in progress;
                // the data time then counts from the request.
                timing.data = Seconds(flowing == Clock::time_point{} ? start : flowing);
                return timing;
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    uint64_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 256;
    uint64_t size = mib << 20;
    testsupport::TempDirectory sandbox("quendrix-bench");
    if (!sandbox.Enter())
        return 1;
    const std::filesystem::path dir = sandbox.Root();
    std::filesystem::create_directories(dir / "share");
    std::filesystem::create_directories(dir / "downloads");
    const std::string source = (dir / "share" / "Bench.mp3").string();
    {
        std::ofstream out(source, std::ios::binary);
        std::vector<char> block(1 << 20);
        uint32_t x = 1;
        for (uint64_t done = 0; done < size; done += block.size()) {
            for (char& c : block)
                c = static_cast<char>((x = x * 1103515245u + 12345u) >> 16);
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
    }
    const std::string plainCopy = (dir / "downloads" / "plain.bin").string();
    napstertest::NapsterTestServer server;
    if (!server.Start())
        return 1;
    int status = 0;
    {
        auto bob = MakeClient(server, "bob", false, (dir / "downloads").string());
        auto ann = MakeClient(server, "ann", false, (dir / "downloads").string());
        auto carl = MakeClient(server, "carl", true, (dir / "downloads").string());
        if (!bob || !ann || !carl)
            return 1;
        const std::string saved = (dir / "downloads" / "Bench.mp3").string();
        const std::string what = std::to_string(mib) + " MiB over loopback, request to last byte";
        bench::Figure direct("transfer_bench", "direct download of " + what, "s", "anchor/own", ">= 0.9");
        bench::Figure push("transfer_bench", "download by push of " + what, "s", "anchor/own", ">= 0.9");
        bench::Figure curl("transfer_bench", "direct download of " + what + ", beside curl", "s", "anchor/own", "");
        bench::Figure cpu("transfer_bench", "CPU per MiB of the direct download (both ends in one process)", "ms",
            "own/anchor", "<= 1.2");
        bool haveCurl = true;
        for (int i = 0; i < bench::Runs() && status == 0; ++i) {
            const std::string curlCopy = (dir / "downloads" / "curl.bin").string();
            double curlSeconds = haveCurl ? CurlCopy(source, curlCopy, size) : -1;
            if (curlSeconds >= 0 && std::filesystem::file_size(curlCopy) != size)
                curlSeconds = -1;
            haveCurl = curlSeconds >= 0;
            std::filesystem::remove(curlCopy);
            double cpu0 = CpuSeconds();
            double plain = PlainCopy(source, plainCopy);
            double plainCpu = CpuSeconds() - cpu0;
            cpu0 = CpuSeconds();
            Timing d = Download(*ann, *bob, source, size, saved);
            double ownCpu = CpuSeconds() - cpu0;
            if (d.whole < 0 || !SameFiles(source, saved))
                status = std::printf("direct download failed or differs from its source\n");
            double plainAgain = PlainCopy(source, plainCopy);
            Timing p = Download(*carl, *bob, source, size, saved);
            if (p.whole < 0 || !SameFiles(source, saved))
                status = std::printf("pushed download failed or differs from its source\n");
            if (status == 0) {
                direct.Add(plain, d.whole, plain / d.whole);
                push.Add(plainAgain, p.whole, plainAgain / p.whole);
                if (haveCurl)
                    curl.Add(curlSeconds, d.whole, curlSeconds / d.whole);
                const double perMiB = 1000.0 / static_cast<double>(mib);
                cpu.Add(plainCpu * perMiB, ownCpu * perMiB, ownCpu / plainCpu);
            }
        }
        if (!haveCurl)
            std::fprintf(stderr, "curl did not run: no figure beside it\n");
        direct.Print();
        push.Print();
        if (!curl.own.empty())
            curl.Print();
        cpu.Print();
    }
    server.Stop();
    return status != 0;
}
