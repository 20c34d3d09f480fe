// Browse throughput of the session: a user sharing 100,000 files is listed
// through the scripted test server on loopback, with the trace on, and the
// result rate is printed beside the rate at which the same bytes can merely
// be read from a loopback socket. Not a test: run it by hand.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "net/NetTcpSocket.h"
#include "protocol/NapsterServer.h"
#include "tests/testserver/NapsterTestServer.h"
#include "tests/testserver/TestWire.h"

namespace {

constexpr int FileCount = 100000;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

napstertest::SharedFile FileNumber(int i)
{
    napstertest::SharedFile f;
    f.fileName = "C:\\music\\some artist\\album " + std::to_string(i / 12) + "\\track " + std::to_string(i) + ".mp3";
    f.md5 = "0123456789abcdef0123456789abcdef-" + std::to_string(3000000 + i);
    f.size = 3000000 + i;
    f.bitRate = 128;
    f.frequency = 44100;
    f.length = 180 + i % 100;
    return f;
}

// The bytes the server sends for the browse: one 212 per file, then 213.
std::string BrowseBytes()
{
    std::string out;
    for (int i = 0; i < FileCount; ++i) {
        napstertest::SharedFile f = FileNumber(i);
        napstertest::EncodeFrame({212, "bob \"" + f.fileName + "\" " + f.md5 + " " + std::to_string(f.size) + " " +
                                           std::to_string(f.bitRate) + " " + std::to_string(f.frequency) + " " +
                                           std::to_string(f.length)},
                                 out);
    }
    napstertest::EncodeFrame({213, "bob 16777343"}, out);
    return out;
}

// Reads `bytes` from a loopback socket fed by a writer thread, in 64 KiB
// receives; returns the seconds it took.
double RawReadSeconds(const std::string& bytes)
{
    NetTcpSocket listener;
    listener.Listen(0);
    int port = listener.LocalPort();
    std::thread writer([&] {
        std::unique_ptr<NetTcpSocket> peer = listener.Accept(port);
        if (peer)
            peer->Send(bytes.data(), static_cast<int>(bytes.size()));
    });
    NetTcpSocket reader;
    reader.Connect("127.0.0.1", port);
    std::vector<char> buffer(65536);
    size_t total = 0;
    auto start = Clock::now();
    int got = 0;
    while (total < bytes.size() && reader.Receive(buffer.data(), static_cast<int>(buffer.size()), &got) == 0)
        total += static_cast<size_t>(got);
    double seconds = Seconds(start);
    writer.join();
    return seconds;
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

// The session browsing a peer that answers the login and then sends the
// prepared bytes at once: the session's own cost, without the test server's.
double SessionFromRawPeer(const std::string& bytes, CNapsterServer& session)
{
    NetTcpSocket listener;
    listener.Listen(0);
    int port = listener.LocalPort();
    std::thread peerThread([&] {
        std::unique_ptr<NetTcpSocket> peer = listener.Accept(port);
        if (!peer || !SkipFrame(*peer))
            return;
        std::string ack;
        napstertest::EncodeFrame({3, "bench@localhost"}, ack);
        peer->Send(ack.data(), static_cast<int>(ack.size()));
        if (SkipFrame(*peer))
            peer->Send(bytes.data(), static_cast<int>(bytes.size()));
        char rest[16];
        int got = 0;
        while (peer->Receive(rest, sizeof rest, &got) == 0) {
        }
    });
    Estring text = ("127.0.0.1:" + std::to_string(port)).c_str();
    double seconds = -1;
    if (session.Connect(text) && session.Login("bench", "pw")) {
        auto start = Clock::now();
        if (session.ListUser("bob") && session.Results().Count() == FileCount)
            seconds = Seconds(start);
    }
    session.Disconnect();
    peerThread.join();
    return seconds;
}

} // namespace

int main()
{
    // The session writes its trace and log in the current directory.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("quendrix-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);

    std::string bytes = BrowseBytes();
    double mb = static_cast<double>(bytes.size()) / 1e6;

    napstertest::NapsterTestServer server;
    if (!server.Start()) {
        std::fprintf(stderr, "test server did not start\n");
        return 1;
    }
    napstertest::VirtualUser bob;
    bob.nick = "bob";
    for (int i = 0; i < FileCount; ++i)
        bob.files.push_back(FileNumber(i));
    server.AddVirtualUser(bob);

    CNapsterSettings settings;
    settings.metaServerPort = server.MetaPort();
    CNapsterServer session(settings);
    Estring text = ("127.0.0.1:" + std::to_string(server.Port())).c_str();
    if (!session.Connect(text) || !session.Login("bench", "pw")) {
        std::fprintf(stderr, "login failed: %s\n", session.ErrorText().Text());
        return 1;
    }

    const int rounds = 3;
    double best = 1e9;
    for (int r = 0; r < rounds; ++r) {
        auto start = Clock::now();
        bool ok = session.ListUser("bob");
        double s = Seconds(start);
        if (!ok || session.Results().Count() != FileCount) {
            std::fprintf(stderr, "browse failed: %s (%d results)\n", session.ErrorText().Text(),
                         session.Results().Count());
            return 1;
        }
        best = s < best ? s : best;
    }
    session.Disconnect();

    double direct = 1e9;
    for (int r = 0; r < rounds; ++r) {
        double s = SessionFromRawPeer(bytes, session);
        if (s < 0) {
            std::fprintf(stderr, "browse from the raw peer failed: %s\n", session.ErrorText().Text());
            return 1;
        }
        direct = s < direct ? s : direct;
    }

    double raw = 1e9;
    for (int r = 0; r < rounds; ++r) {
        double s = RawReadSeconds(bytes);
        raw = s < raw ? s : raw;
    }

    std::printf("browse of %d files, %.1f MB on the wire, trace %s\n", FileCount, mb,
                session.TraceOpen() ? "on" : "off");
    std::printf("  session through the test server: %8.3f s  %10.0f results/s  %7.1f MB/s\n", best,
                FileCount / best, mb / best);
    std::printf("  session from a raw peer:          %8.3f s  %10.0f results/s  %7.1f MB/s\n", direct,
                FileCount / direct, mb / direct);
    std::printf("  raw socket read of the same bytes: %6.3f s  %10.0f frames/s   %7.1f MB/s\n", raw,
                (FileCount + 1) / raw, mb / raw);
    std::printf("  session / raw: %.3f through the test server, %.3f from the raw peer\n", raw / best,
                raw / direct);

    std::filesystem::current_path(std::filesystem::temp_directory_path());
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return 0;
}
