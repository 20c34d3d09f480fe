// The session's browse parse beside a plain parser. A peer on loopback
// answers the login and then sends a browse of 100,000 files in one go; the
// session lists them with the trace on. The anchor is a plain parser of the
// same bytes from the same kind of peer: it splits each frame into its
// fields, stores them and writes the trace lines of each receive with one
// write call. Also the heap the session holds per result.
//
//   browse_bench [files]
// SPDX-License-Identifier: GPL-2.0-or-later
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchFigures.h"
#include "net/NetTcpSocket.h"
#include "protocol/NapsterServer.h"
#include "tests/support/TempDirectory.h"
#include "tests/testserver/TestWire.h"

namespace {

using bench::Clock;
using bench::Seconds;

std::string FileName(int i)
{
    return "C:\\music\\some artist\\album " + std::to_string(i / 12) + "\\track " + std::to_string(i) + ".mp3";
}

// The bytes the server sends for the browse: one 212 per file, then 213.
std::string BrowseBytes(int files)
{
    std::string out;
    for (int i = 0; i < files; ++i) {
        int size = 3000000 + i;
        napstertest::EncodeFrame({212, "bob \"" + FileName(i) + "\" 0123456789abcdef0123456789abcdef-"
                                           + std::to_string(size) + " " + std::to_string(size) + " 128 44100 "
                                           + std::to_string(180 + i % 100)},
            out);
    }
    napstertest::EncodeFrame({213, "bob 16777343"}, out);
    return out;
}

// Reads one frame the client sent; false when the connection ended.
bool SkipFrame(NetTcpSocket& peer)
{
    unsigned char header[4];
    int got = 0;
    if (peer.ReceiveAll(header, 4, &got) != 0)
        return false;
    std::string payload(header[0] | (header[1] << 8), '\0');
    return payload.empty() || peer.ReceiveAll(payload.data(), static_cast<int>(payload.size()), &got) == 0;
}

// A peer that answers the first frame (the login) with `answer` when it is
// not empty, and the next one with the browse bytes; then waits for the end.
class Peer {
public:
    Peer(const std::string& browse, bool login) : bytes(browse)
    {
        listener.Listen(0);
        port = listener.LocalPort();
        thread = std::thread([this, login] {
            std::unique_ptr<NetTcpSocket> peer = listener.Accept(port);
            if (!peer)
                return;
            if (login) {
                if (!SkipFrame(*peer))
                    return;
                std::string ack;
                napstertest::EncodeFrame({3, "bench@localhost"}, ack);
                peer->Send(ack.data(), static_cast<int>(ack.size()));
            }
            if (SkipFrame(*peer))
                peer->Send(bytes.data(), static_cast<int>(bytes.size()));
            char rest[16];
            int got = 0;
            while (peer->Receive(rest, sizeof rest, &got) == 0) {
            }
        });
    }
    ~Peer() { thread.join(); }

    int port = 0;

private:
    const std::string& bytes;
    NetTcpSocket listener;
    std::thread thread;
};

// What the plain parser keeps of each file.
struct PlainFile {
    std::string nick, fileName, md5;
    int size = 0, bitRate = 0, frequency = 0, length = 0;
};

// Up to the first space outside double quotes, quotes dropped; the rest
// without leading spaces.
std::string PlainField(const char*& p, const char* end)
{
    std::string field;
    bool quoted = false;
    const char* run = p;
    for (; p < end; ++p) {
        if (*p == ' ' && !quoted)
            break;
        if (*p == '"') {
            field.append(run, static_cast<size_t>(p - run));
            run = p + 1;
            quoted = !quoted;
        }
    }
    field.append(run, static_cast<size_t>(p - run));
    while (p < end && *p == ' ')
        ++p;
    return field;
}

// The anchor: request, then read the frames in 64 KiB receives, split and
// store each, and trace the lines of each receive in one write. Seconds from the request to the end message.
double PlainBrowse(const std::string& bytes, int files, const std::string& tracePath)
{
    Peer peer(bytes, false);
    int trace = ::open(tracePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    NetTcpSocket socket;
    socket.Connect("127.0.0.1", peer.port);
    std::vector<PlainFile> stored;
    std::vector<char> buffer(65536 * 2);
    size_t start = 0, end = 0;
    auto begin = Clock::now();
    std::string request;
    napstertest::EncodeFrame({211, "bob"}, request);
    socket.Send(request.data(), static_cast<int>(request.size()));
    bool done = false;
    std::string batch;
    while (!done) {
        if (buffer.size() - end < 65536) {
            std::copy(buffer.begin() + static_cast<long>(start), buffer.begin() + static_cast<long>(end),
                buffer.begin());
            end -= start;
            start = 0;
        }
        int got = 0;
        if (socket.Receive(buffer.data() + end, 65536, &got) != 0)
            break;
        end += static_cast<size_t>(got);
        while (end - start >= 4) {
            const unsigned char* h = reinterpret_cast<const unsigned char*>(buffer.data() + start);
            size_t n = h[0] | (h[1] << 8);
            int type = h[2] | (h[3] << 8);
            if (end - start < 4 + n)
                break;
            const char* p = buffer.data() + start + 4;
            const char* e = p + n;
            batch.append("<- ").append(std::to_string(type)).append(": ").append(p, n).append("\r\n");
            start += 4 + n;
            if (type == 213) {
                done = true;
                break;
            }
            PlainFile f;
            f.nick = PlainField(p, e);
            f.fileName = PlainField(p, e);
            f.md5 = PlainField(p, e);
            f.size = std::atoi(PlainField(p, e).c_str());
            f.bitRate = std::atoi(PlainField(p, e).c_str());
            f.frequency = std::atoi(PlainField(p, e).c_str());
            f.length = std::atoi(PlainField(p, e).c_str());
            stored.push_back(std::move(f));
        }
        // The lines of one receive in one write.
        if (!batch.empty() && ::write(trace, batch.data(), batch.size()) < 0)
            done = true;
        batch.clear();
    }
    double seconds = Seconds(begin);
    ::close(trace);
    if (static_cast<int>(stored.size()) != files)
        std::fprintf(stderr, "plain parser kept %zu of %d\n", stored.size(), files);
    return seconds;
}

struct SessionRun {
    double seconds = -1;
    double bytesPerResult = 0;
};

// The session, logged in to the peer, lists the user's files.
SessionRun SessionBrowse(const std::string& bytes, int files)
{
    SessionRun run;
    Peer peer(bytes, true);
    CNapsterServer session;
    Estring text = ("127.0.0.1:" + std::to_string(peer.port)).c_str();
    if (session.Connect(text) && session.Login("bench", "pw")) {
        // The next request waits for replies that might trail the login; that
        // wait belongs to the login, not to the browse, so it passes first.
        std::this_thread::sleep_for(std::chrono::milliseconds(session.Settings().trailSettleMilliseconds + 20));
        double heap = bench::HeapBytes();
        auto start = Clock::now();
        if (session.ListUser("bob") && session.Results().Count() == files) {
            run.seconds = Seconds(start);
            run.bytesPerResult = (bench::HeapBytes() - heap) / files;
        }
    }
    if (run.seconds < 0)
        std::fprintf(stderr, "browse failed: %s\n", session.ErrorText().Text());
    session.Disconnect();
    return run;
}

}  // namespace

int main(int argc, char** argv)
{
    const int files = argc > 1 ? std::atoi(argv[1]) : 100000;
    // The session writes its trace in the current directory.
    testsupport::TempDirectory sandbox("quendrix-bench");
    if (!sandbox.Enter())
        return 1;
    const std::filesystem::path dir = sandbox.Root();
    const std::string bytes = BrowseBytes(files);
    const std::string plainTrace = (dir / "plain.trace").string();

    bench::Figure parse{"browse_bench", "browse of " + std::to_string(files) + " files, trace on", "s", "anchor/own",
        ">= 0.8"};
    bench::Figure memory{"browse_bench", "heap held by the session per result", "bytes", "own/wire", ""};
    const double wirePerResult = static_cast<double>(bytes.size()) / files;
    int status = 0;
    for (int i = 0; i < bench::Runs(); ++i) {
        double plain = 0;
        SessionRun own;
        if (i % 2 == 0) {
            plain = PlainBrowse(bytes, files, plainTrace);
            own = SessionBrowse(bytes, files);
        } else {
            own = SessionBrowse(bytes, files);
            plain = PlainBrowse(bytes, files, plainTrace);
        }
        if (own.seconds < 0) {
            status = 1;
            break;
        }
        parse.Add(plain, own.seconds, plain / own.seconds);
        memory.Add(wirePerResult, own.bytesPerResult, own.bytesPerResult / wirePerResult);
    }
    parse.Print();
    memory.Print();
    return status;
}
