// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// Fixtures of the share announcement tests: a window recorder, synthetic and
// lame-made MP3 files, the payload a file must be announced with (worked out
// from the file's bytes by the test itself), and a session logged in to the
// scripted test server from a scratch current directory.

#include "library/Md5.h"
#include "library/ShareList.h"
#include "library/ShareWalkWindow.h"
#include "protocol/NapsterServer.h"
#include "tests/testserver/NapsterTestServer.h"

#include "LibraryFixtures.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace sharetest {

using libtest::Bytes;
using libtest::operator+=;

struct Box {
    std::string caption;
    std::string text;
    uint32_t flags = 0;
};

// Records what the walk does to the window. The walk runs on the calling
// thread here, so the hook may change the world between two entries.
class WindowRecorder : public CShareWalkWindow {
public:
    uint8_t Status() override { return status; }
    int32_t SharedCount() override { return count; }
    void SetSharedCount(int32_t value) override
    {
        count = value;
        if (onCount)
            onCount(value);
    }
    void SetSharedCell(const Estring& text) override { cells.push_back(text.Text()); }
    void ShowMessageBox(const Estring& caption, const Estring& text, uint32_t flags) override
    {
        boxes.push_back(Box{caption.Text(), text.Text(), flags});
    }

    uint8_t status = 0;  // Ready
    int32_t count = 0;
    std::vector<std::string> cells;
    std::vector<Box> boxes;
    std::function<void(int32_t)> onCount;
};

// MPEG-1 Layer III, 128 kbit/s, 44100 Hz, joint stereo.
inline Bytes Header128() { return {0xFF, 0xFB, 0x90, 0x44}; }

// A frame header, then bytes without any further sync, `size` bytes in all.
inline Bytes Mp3Bytes(size_t size, uint32_t seed, const Bytes& header = Header128())
{
    Bytes b = header;
    if (size > b.size())
        b += libtest::Pattern(size - b.size(), seed);
    b.resize(size);
    return b;
}

inline uint32_t Big32(const Bytes& b, size_t at)
{
    return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | uint32_t(b[at + 3]);
}

// Where the first frame sync after an optional ID3v2 tag is; the size when none.
inline size_t FirstSync(const Bytes& b)
{
    size_t at = 0;
    if (b.size() >= 10 && b[0] == 'I' && b[1] == 'D' && b[2] == '3')
        at = 10
             + ((size_t(b[6] & 0x7F) << 21) | (size_t(b[7] & 0x7F) << 14) | (size_t(b[8] & 0x7F) << 7)
                 | size_t(b[9] & 0x7F));
    for (; at + 1 < b.size(); ++at)
        if (b[at] == 0xFF && (b[at + 1] & 0xE0) == 0xE0)
            return at;
    return b.size();
}

inline std::string Hex(const unsigned char* d, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += digits[d[i] >> 4];
        s += digits[d[i] & 15];
    }
    return s;
}

// MD5 over the 300032 bytes from the first sync (fewer when the file ends).
inline std::string SignatureOf(const Bytes& b)
{
    const size_t at = FirstSync(b);
    const size_t n = std::min<size_t>(300032, b.size() - at);
    CMd5 md5;
    md5.Update(b.data() + at, n);
    unsigned char d[16];
    md5.Final(d);
    return Hex(d, 16);
}

// The announcement of an MPEG-1 Layer III file with the given rate and sample
// rate: path, signature-size, size, rate, frequency, seconds.
inline std::string Payload(const std::string& path, const Bytes& b, int rate, int frequency)
{
    const long long size = static_cast<long long>(b.size());
    const long long seconds = size / (rate / 8) / 1000;
    return "\"" + path + "\" " + SignatureOf(b) + "-" + std::to_string(size) + " " + std::to_string(size) + " "
           + std::to_string(rate) + " " + std::to_string(frequency) + " " + std::to_string(seconds);
}

inline bool HaveLame() { return std::system("lame --version > /dev/null 2>&1") == 0; }

// 16-bit stereo PCM at 44100 Hz: two tones and some noise.
inline Bytes Wav(int seconds)
{
    auto little = [](Bytes& b, uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            b.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    const uint32_t rate = 44100;
    const uint32_t frames = rate * uint32_t(seconds);
    Bytes w = {'R', 'I', 'F', 'F'};
    little(w, 36 + frames * 4, 4);
    for (char c : std::string("WAVEfmt "))
        w.push_back(static_cast<unsigned char>(c));
    little(w, 16, 4);
    little(w, 1, 2);
    little(w, 2, 2);
    little(w, rate, 4);
    little(w, rate * 4, 4);
    little(w, 4, 2);
    little(w, 16, 2);
    for (char c : std::string("data"))
        w.push_back(static_cast<unsigned char>(c));
    little(w, frames * 4, 4);
    uint32_t noise = 7;
    for (uint32_t i = 0; i < frames; ++i) {
        noise = noise * 1664525u + 1013904223u;
        const double t = double(i) / rate;
        const double jitter = double(int32_t(noise) >> 19);
        little(w, uint32_t(uint16_t(int16_t(int(5000 * std::sin(2 * M_PI * 523 * t) + jitter)))), 2);
        little(w, uint32_t(uint16_t(int16_t(int(5000 * std::sin(2 * M_PI * 880 * t) - jitter)))), 2);
    }
    return w;
}

// A session logged in as "ann" to the test server, run from a scratch current
// directory (the session writes its trace and log there), and a share
// directory under it.
class ShareSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sandbox.Valid());
        previous = std::filesystem::current_path();
        std::filesystem::current_path(sandbox.path);
        ASSERT_TRUE(server.Start());
        CNapsterSettings settings;
        settings.metaServerPort = server.MetaPort();
        settings.replySeconds = 5;
        settings.pollMilliseconds = 10;
        settings.socketTimeoutSeconds = 5;
        session = std::make_unique<CNapsterServer>(settings);
        Estring text = ("127.0.0.1:" + std::to_string(server.Port())).c_str();
        ASSERT_TRUE(session->Connect(text)) << session->ErrorText().Text();
        ASSERT_TRUE(session->Login("ann", "secret")) << session->ErrorText().Text();
        std::filesystem::create_directory(sandbox.path / "share");
    }
    void TearDown() override
    {
        session.reset();
        server.Stop();
        if (!previous.empty())
            std::filesystem::current_path(previous);
    }

    // C:\ form of a path below the share directory ("" for the directory).
    std::string Name(const std::string& below = "") const
    {
        return sandbox.Name(below.empty() ? "share" : "share/" + below);
    }
    std::string Write(const std::string& below, const Bytes& bytes) const
    {
        return sandbox.Write("share/" + below, bytes);
    }
    void MakeDirectory(const std::string& below) const
    {
        std::filesystem::create_directories(sandbox.Posix("share/" + below));
    }

    bool Upload(const std::string& directory, bool recurse)
    {
        return UploadShareList(*session, window, recurse, Estring(directory.c_str()));
    }

    // Every Add File payload the server got, in order. A watch request sent
    // after the walk marks the end: the connection keeps the order.
    std::vector<std::string> Announced()
    {
        const std::string marker = "end-marker-" + std::to_string(++markers);
        EXPECT_TRUE(session->WatchUser(marker.c_str()));
        EXPECT_TRUE(server.WaitFor(
            [&] {
                for (const auto& m : server.ReceivedFrom("ann"))
                    if (m.payload == marker)
                        return true;
                return false;
            },
            5000));
        std::vector<std::string> payloads;
        for (const auto& m : server.ReceivedFrom("ann"))
            if (m.type == 100)
                payloads.push_back(m.payload);
        return payloads;
    }

    std::vector<std::string> SharedList()
    {
        std::vector<std::string> paths;
        MutexSemLock hold(session->SharedListLock());
        StringCollection& list = session->SharedList();
        for (int i = 0; i < list.Count(); ++i)
            paths.push_back(list.ItemAt(i)->Text());
        return paths;
    }

    libtest::TempDir sandbox;
    std::filesystem::path previous;
    napstertest::NapsterTestServer server;
    std::unique_ptr<CNapsterServer> session;
    WindowRecorder window;
    int markers = 0;
};

}  // namespace sharetest
