// Fuzz target: the plain-text settings file.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/TextSettings.h"

// Writes the input as a settings file and looks a few keys up in it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/quendrix-fuzz-setting-" + std::to_string(getpid()) + ".ini";
    static const bool cleanUp = std::atexit([] { std::remove(path.c_str()); }) == 0;
    (void)cleanUp;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    for (const char* key : {"LinkSpeed", "", "a", "linkspeed"})
        ReadTextSetting(key, path.c_str());
    return 0;
}
