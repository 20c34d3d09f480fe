#pragma once

// Helpers shared by the library tests: a scratch directory removed afterwards
// and builders for small synthetic MP3 files.

#include "foundation/Paths.h"
#include "foundation/StdFile.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace libtest {

using Bytes = std::vector<unsigned char>;

inline Bytes& operator+=(Bytes& a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all += p;
    return all;
}

inline Bytes Filler(size_t n, unsigned char value = 0) { return Bytes(n, value); }

// Bytes that never contain an 11-bit frame sync, so they only count where the
// test puts them.
inline Bytes Pattern(size_t n, uint32_t seed)
{
    Bytes b(n);
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1664525u + 1013904223u;
        b[i] = static_cast<unsigned char>((x >> 24) & 0x7F);
    }
    return b;
}

// ID3v2.3 header declaring a tag of `size` bytes (syncsafe), then the tag
// body; the body is filled with `fill`.
inline Bytes Id3Tag(uint32_t size, unsigned char fill = 0)
{
    Bytes tag = {'I', 'D', '3', 3, 0, 0, static_cast<unsigned char>((size >> 21) & 0x7F),
        static_cast<unsigned char>((size >> 14) & 0x7F), static_cast<unsigned char>((size >> 7) & 0x7F),
        static_cast<unsigned char>(size & 0x7F)};
    tag += Filler(size, fill);
    return tag;
}

inline void PutBigEndian32(Bytes& b, size_t at, uint32_t v)
{
    b[at] = static_cast<unsigned char>(v >> 24);
    b[at + 1] = static_cast<unsigned char>(v >> 16);
    b[at + 2] = static_cast<unsigned char>(v >> 8);
    b[at + 3] = static_cast<unsigned char>(v);
}

// A first frame: header h0..h3, zero side information of `sideInfo` bytes and,
// when `withXing`, a Xing block with the given flags and counts; padded to
// `frameBytes`.
inline Bytes Frame(unsigned char h1, unsigned char h2, unsigned char h3, size_t sideInfo = 32, bool withXing = false,
    uint32_t flags = 3, uint32_t frames = 0, uint32_t byteCount = 0, size_t frameBytes = 417)
{
    Bytes f = {0xFF, h1, h2, h3};
    f += Filler(sideInfo);
    if (withXing) {
        Bytes x = {'X', 'i', 'n', 'g'};
        x += Filler(12);
        PutBigEndian32(x, 4, flags);
        PutBigEndian32(x, 8, frames);
        PutBigEndian32(x, 12, byteCount);
        f += x;
    }
    if (f.size() < frameBytes)
        f += Filler(frameBytes - f.size());
    return f;
}

// A scratch directory under the system temporary directory, or under the
// working directory when asked; removed with everything in it afterwards.
class TempDir {
public:
    explicit TempDir(const std::filesystem::path& parent = std::filesystem::temp_directory_path())
        : scratch("quendrix-lib", parent), path(scratch.Root())
    {
    }

    bool Valid() const { return !path.empty(); }
    std::filesystem::path Posix(const std::string& name) const { return path / name; }

    // The program's own form of the path, C:\...
    std::string Name(const std::string& name) const { return PosixToDrivePath(Posix(name).string().c_str()).Text(); }

    std::string Write(const std::string& name, const Bytes& bytes) const
    {
        std::ofstream out(Posix(name), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return Name(name);
    }

private:
    testsupport::TempDirectory scratch;

public:
    const std::filesystem::path& path;
};

// The flags every reader of a shared or downloaded file uses.
constexpr int ReadOnly = 1;

// Test fixture: one scratch directory per test.
class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.Valid()) << "cannot create a temporary directory"; }

    // Writes the bytes and opens them for reading as the program does.
    void Open(StdFile& file, const std::string& name, const Bytes& bytes)
    {
        const std::string path = dir.Write(name, bytes);
        ASSERT_EQ(0, file.Open(path.c_str(), ReadOnly, DenyWrite)) << path;
    }

    TempDir dir;
};

}  // namespace libtest
