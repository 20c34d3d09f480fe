// The signature of one shared file, the work done for every shared file at
// each login: FileSignature (open, find the first audio frame past a
// 2000-byte tag, MD5 of the signature stretch) beside a plain read of the
// same stretch at its known offset with one read call and the same MD5,
// alternating; the page cache holds the file after the first round.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchFigures.h"
#include "foundation/Paths.h"
#include "foundation/StdFile.h"
#include "library/FileSignature.h"
#include "library/Md5.h"
#include "tests/support/TempDirectory.h"

namespace {

constexpr int Rounds = 200;  // signatures per timed run
constexpr long AudioStart = 2010;

}  // namespace

int main()
{
    testsupport::TempDirectory sandbox("quendrix-bench");
    if (sandbox.Root().empty())
        return 1;
    const std::filesystem::path dir = sandbox.Root();
    const std::filesystem::path path = dir / "song.mp3";
    {
        std::vector<char> bytes(4500000);
        const char tag[10] = {'I', 'D', '3', 3, 0, 0, 0, 0, 0x0F, 0x50};  // 2000 bytes
        std::copy(tag, tag + 10, bytes.begin());
        for (size_t i = AudioStart; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>((i * 37) & 0x7F);
        bytes[AudioStart] = char(0xFF);
        bytes[AudioStart + 1] = char(0xFB);
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
    const std::string name = PosixToDrivePath(path.c_str()).Text();
    int status = 0;
    auto own = [&] {
        auto start = bench::Clock::now();
        for (int i = 0; i < Rounds; ++i) {
            StdFile f(name.c_str(), 1, DenyWrite);
            Digest digest;
            if (f.error != 0 || !FileSignature(f, digest))
                status = 1;
        }
        return bench::Seconds(start) * 1e6 / Rounds;
    };
    auto anchor = [&] {
        std::vector<unsigned char> stretch(SignatureLength);
        auto start = bench::Clock::now();
        for (int i = 0; i < Rounds; ++i) {
            int fd = ::open(path.c_str(), O_RDONLY);
            ssize_t got = ::pread(fd, stretch.data(), stretch.size(), AudioStart);
            ::close(fd);
            if (got != static_cast<ssize_t>(stretch.size()))
                status = 1;
            CMd5 md5;
            md5.Update(stretch.data(), stretch.size());
            Digest digest;
            md5.Final(digest);
        }
        return bench::Seconds(start) * 1e6 / Rounds;
    };
    anchor();  // both read from the page cache
    bench::Figure signature("library_bench",
        "signature of one file (MD5 of " + std::to_string(SignatureLength) + " bytes after a 2000-byte tag)", "us",
        "own/anchor", "");
    std::vector<double> a, o;
    bench::Alternate(bench::Runs(), anchor, own, a, o);
    for (size_t i = 0; i < a.size(); ++i)
        signature.Add(a[i], o[i], o[i] / a[i]);
    signature.Print();
    if (status != 0)
        std::fprintf(stderr, "a signature failed\n");
    return status;
}
