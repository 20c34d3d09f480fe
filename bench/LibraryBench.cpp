// Throughput of MD5 and the cost of one file signature, the work done for
// every shared file at each login.

#include "foundation/Paths.h"
#include "foundation/StdFile.h"
#include "library/FileSignature.h"
#include "library/Md5.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

void BM_Md5(benchmark::State& state)
{
    std::vector<unsigned char> data(static_cast<size_t>(state.range(0)));
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i * 131 + 7);
    Digest digest;
    for (auto _ : state) {
        CMd5 md5;
        md5.Update(data.data(), data.size());
        md5.Final(digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Md5)->Arg(64)->Arg(4096)->Arg(SignatureLength)->Arg(16 << 20);

// A 4.5 MB file with a 2000-byte tag in front of the audio; the page cache
// holds it after the first round, so this measures our reads and the hash.
class SignatureFile {
public:
    SignatureFile()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quendrix-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            return;
        dir = pattern;
        const std::filesystem::path path = dir / "song.mp3";
        std::vector<char> bytes(4500000);
        const char tag[10] = {'I', 'D', '3', 3, 0, 0, 0, 0, 0x0F, 0x50};  // 2000 bytes
        std::copy(tag, tag + 10, bytes.begin());
        for (size_t i = 2010; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>((i * 37) & 0x7F);
        bytes[2010] = char(0xFF);
        bytes[2011] = char(0xFB);
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        name = PosixToDrivePath(path.c_str()).Text();
    }
    ~SignatureFile()
    {
        std::error_code ignored;
        if (!dir.empty())
            std::filesystem::remove_all(dir, ignored);
    }

    std::filesystem::path dir;
    std::string name;
};

void BM_FileSignature(benchmark::State& state)
{
    SignatureFile file;
    if (file.name.empty()) {
        state.SkipWithError("cannot create the file");
        return;
    }
    Digest digest;
    for (auto _ : state) {
        StdFile f(file.name.c_str(), 1, DenyWrite);
        if (f.error != 0 || !FileSignature(f, digest)) {
            state.SkipWithError("signature failed");
            return;
        }
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * SignatureLength);
}
BENCHMARK(BM_FileSignature);

}  // namespace
