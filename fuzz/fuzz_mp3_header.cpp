// Fuzz target: MP3 frame headers.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "foundation/StdFile.h"
#include "library/Digest.h"
#include "library/FileSignature.h"
#include "library/Mp3Info.h"

// Writes the input as a file and inspects it as the share scan does.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/quendrix-fuzz-mp3-" + std::to_string(getpid()) + ".mp3";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    if (size >= 4) {
        HeaderBitRate(data);
        HeaderFrequency(data);
    }
    StdFile file(path.c_str(), 1, DenyWrite);
    if (file.error != 0)
        return 0;
    if (FindFirstFrame(file) == 0) {
        int rate = FileBitRate(file);
        PlayingTime(static_cast<int64_t>(size), rate);
    }
    file.Seek(0);
    Digest digest;
    if (FindFirstFrame(file) == 0)
        FileSignature(file, digest);
    return 0;
}
