// The download's file writer: every byte in order whatever the pieces, a
// failed write stops it, and a stop is seen while the disk holds it up.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "foundation/StdFile.h"
#include "tests/support/Polling.h"
#include "tests/support/TempDirectory.h"
#include "transfer/DownloadWriter.h"

namespace {

std::string Pattern(size_t n)
{
    std::string s(n, '\0');
    uint32_t x = 7;
    for (char& c : s)
        c = static_cast<char>((x = x * 1103515245u + 12345u) >> 16);
    return s;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Fills the rooms with pieces of the given sizes in turn, as receives would.
void Feed(CDownloadWriter& writer, const std::string& bytes, const std::vector<int>& pieces)
{
    size_t at = 0;
    for (size_t k = 0; at < bytes.size(); ++k) {
        int room = 0;
        char* into = writer.Room(&room, nullptr);
        ASSERT_NE(into, nullptr);
        ASSERT_GT(room, 0);
        int n = pieces[k % pieces.size()];
        n = std::min({n, room, static_cast<int>(bytes.size() - at)});
        std::memcpy(into, bytes.data() + at, static_cast<size_t>(n));
        writer.Filled(n);
        at += static_cast<size_t>(n);
    }
}

TEST(DownloadWriterTest, TheFileGetsEveryByteInOrder)
{
    struct Case {
        const char* name;
        size_t size;
        std::vector<int> pieces;
        std::string before;  // already in the file, as when resuming
    };
    const size_t many = 3 * 1024 * 1024 + 17;  // three times round the ring of 1 MiB
    const Case cases[] = {
        {"nothing", 0, {2048}, ""},
        {"one byte", 1, {2048}, ""},
        {"one block", CDownloadWriter::BlockSize, {2048}, ""},
        {"a block and a byte", CDownloadWriter::BlockSize + 1, {2048}, ""},
        {"receives of 2048", many, {2048}, ""},
        {"receives of 4096", many, {4096}, ""},
        {"uneven receives", many, {1, 2047, 4095, 3, 1000}, ""},
        {"receives of a whole block", many, {CDownloadWriter::BlockSize}, ""},
        {"after bytes already there", many, {2048}, "ID3 partial"},
    };
    testsupport::TempDirectory dir;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir.Root() / ("w" + std::to_string(n++))).string();
        if (!c.before.empty())
            std::ofstream(path, std::ios::binary) << c.before;
        StdFile file;
        ASSERT_EQ(file.Open(path.c_str(), OpenReadWrite | OpenWrite | OpenCreate | OpenAppend, DenyWrite), 0);
        const std::string bytes = Pattern(c.size);
        {
            CDownloadWriter writer(file);
            Feed(writer, bytes, c.pieces);
            EXPECT_EQ(writer.Finish(), 0);
        }
        EXPECT_EQ(file.Tell(), c.before.size() + c.size);
        EXPECT_EQ(file.Close(), 0);
        EXPECT_TRUE(ReadAll(path) == c.before + bytes);
    }
}

TEST(DownloadWriterTest, CopiedBytesAndRoomsMix)
{
    testsupport::TempDirectory dir;
    const std::string path = (dir.Root() / "mixed").string();
    StdFile file;
    ASSERT_EQ(file.Open(path.c_str(), OpenReadWrite | OpenWrite | OpenCreate | OpenAppend, DenyWrite), 0);
    const std::string first = Pattern(3000);
    const std::string rest = Pattern(50000);
    {
        CDownloadWriter writer(file);
        ASSERT_TRUE(writer.Append(first.data(), static_cast<int>(first.size()), nullptr));
        Feed(writer, rest, {2048});
    }  // the destructor finishes
    file.Close();
    EXPECT_TRUE(ReadAll(path) == first + rest);
}

TEST(DownloadWriterTest, AFailedWriteStopsTheWriterAndTellsItsError)
{
    testsupport::TempDirectory dir;
    const std::string path = (dir.Root() / "readonly").string();
    std::ofstream(path, std::ios::binary) << "x";
    StdFile file;
    // Opened for reading only: the first flush to the system fails.
    ASSERT_EQ(file.Open(path.c_str(), 0, DenyNone), 0);
    const std::string bytes = Pattern(64 * 4096);
    CDownloadWriter writer(file);
    size_t at = 0;
    auto failed = [&] { return writer.Error() != 0; };
    auto start = std::chrono::steady_clock::now();
    while (!failed() && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
        int room = 0;
        char* into = writer.Room(&room, nullptr);
        if (!into)
            break;
        int n = std::min(room, 2048);
        std::memcpy(into, bytes.data() + at % bytes.size(), static_cast<size_t>(n));
        writer.Filled(n);
        at += static_cast<size_t>(n);
    }
    int rc = writer.Finish();
    EXPECT_NE(rc, 0);
    EXPECT_EQ(writer.Error(), rc);
    int room = 0;
    EXPECT_EQ(writer.Room(&room, nullptr), nullptr);
    EXPECT_EQ(room, 0);
    // The file's position tells what it took: less than was handed in.
    EXPECT_LT(file.Tell(), at);
}

TEST(DownloadWriterTest, AStopIsSeenWhileEveryBlockWaitsForTheDisk)
{
    testsupport::TempDirectory dir;
    const std::string path = (dir.Root() / "pipe").string();
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // A pipe nobody reads stands for a disk that does not take the bytes.
    int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    StdFile file;
    ASSERT_EQ(file.Open(path.c_str(), OpenWrite, DenyNone), 0);
    std::atomic<bool> stop{false};
    std::atomic<size_t> handedIn{0};
    bool stopped = false;
    std::chrono::steady_clock::time_point stopAt;
    {
        CDownloadWriter writer(file);
        // Less than the pipe, the file's buffer and the writer's ring hold
        // together: from about here on every room waits for the disk.
        std::thread stopper([&] {
            testsupport::WaitUntil([&] { return handedIn >= 300 * 1024; }, 10000);
            stopAt = std::chrono::steady_clock::now();
            stop = true;
        });
        const std::string block = Pattern(CDownloadWriter::BlockSize);
        while (handedIn < 64 * 1024 * 1024) {
            int room = 0;
            char* into = writer.Room(&room, [&] { return stop.load(); });
            if (!into) {
                stopped = true;
                break;
            }
            std::memcpy(into, block.data(), static_cast<size_t>(room));
            writer.Filled(room);
            handedIn += static_cast<size_t>(room);
        }
        auto returned = std::chrono::steady_clock::now();
        stopper.join();
        EXPECT_TRUE(stopped);
        EXPECT_LT(returned - stopAt, std::chrono::seconds(1));
        // Let the writer go: read away what it wrote until it ends.
        std::atomic<bool> finished{false};
        std::thread drain([&] {
            char sink[65536];
            while (!finished)
                if (::read(reader, sink, sizeof sink) <= 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        writer.Finish();
        file.Close();  // its last block goes into the pipe too
        finished = true;
        drain.join();
    }
    ::close(reader);
}

}  // namespace
