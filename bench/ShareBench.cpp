// Share announcement throughput: a directory of many MP3 files is announced
// to the scripted test server on loopback, trace on, and the files per second
// and MB/s of signature work are printed beside md5sum over the same
// 300032-byte stretches, in the same run and with the same files in the page
// cache. Not a test: run it by hand, optionally with the number of files.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/Paths.h"
#include "foundation/StdFile.h"
#include "library/FileSignature.h"
#include "library/ShareList.h"
#include "library/ShareWalkWindow.h"
#include "protocol/NapsterServer.h"
#include "tests/testserver/NapsterTestServer.h"

namespace {

constexpr int DefaultFiles = 1000;
constexpr size_t FileBytes = 320000;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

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

class QuietWindow : public CShareWalkWindow {
public:
    uint8_t Status() override { return 0; }
    int32_t SharedCount() override { return count; }
    void SetSharedCount(int32_t value) override { count = value; }
    void SetSharedCell(const Estring&) override {}
    void ShowMessageBox(const Estring& caption, const Estring& text, uint32_t) override
    {
        std::printf("box: %s: %s\n", caption.Text(), text.Text());
    }
    int32_t count = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    const int files = argc > 1 ? std::atoi(argv[1]) : DefaultFiles;
    if (files <= 0)
        return 2;

    std::string pattern = (std::filesystem::temp_directory_path() / "quendrix-share-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        return 1;
    const std::filesystem::path root = pattern;
    const std::filesystem::path share = root / "share";
    const std::filesystem::path stretches = root / "stretches";
    std::filesystem::create_directories(share);
    std::filesystem::create_directories(stretches);
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(root);  // the session's trace and log go here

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
            QuietWindow window;
            const Estring directory = PosixToDrivePath(share.string().c_str());

            Clock::time_point start = Clock::now();
            const bool ok = UploadShareList(session, window, false, directory);
            const double walk = Seconds(start);
            server.WaitFor([&] { return server.SharedCount("bench") >= files; }, 60000);
            const double received = Seconds(start);

            start = Clock::now();
            for (int i = 0; i < files; ++i) {
                const std::string name = (share / ("track " + std::to_string(i) + ".mp3")).string();
                StdFile file(name.c_str(), OpenReadWrite, DenyWrite);
                Digest digest = {};
                FileSignature(file, digest);
            }
            const double signatures = Seconds(start);

            start = Clock::now();
            std::system(("md5sum '" + stretches.string() + "'/* > /dev/null").c_str());
            const double md5sum = Seconds(start);

            const double mb = double(files) * SignatureLength / 1e6;
            std::printf("walk %s: %d announced, %d listed by the server\n", ok ? "ok" : "stopped", window.count,
                        server.SharedCount("bench"));
            std::printf("announce:   %8.0f files/s  %7.1f MB/s of signature work  (%.3f s; %.3f s until the server had all)\n",
                        files / walk, mb / walk, walk, received);
            std::printf("signatures: %8.0f files/s  %7.1f MB/s  (%.3f s)\n", files / signatures, mb / signatures,
                        signatures);
            std::printf("md5sum:     %8.0f files/s  %7.1f MB/s  (%.3f s)\n", files / md5sum, mb / md5sum, md5sum);
            std::printf("signatures / md5sum: %.2f (aim: at most 1.5)\n", signatures / md5sum);
        }
    }
    server.Stop();
    std::filesystem::current_path(previous);
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return rc;
}
