// Fuzz target: program paths and wildcard matching.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/Paths.h"

// The input's first line is a path to make canonical; the rest is split into a
// wildcard pattern and a text at the first NUL-free tab.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string input(reinterpret_cast<const char*>(data), size);
    std::string path = input.substr(0, input.find('\n'));
    Estring full(path.c_str());
    MakeFullPath(full);

    std::string rest = input.size() > path.size() ? input.substr(path.size() + 1) : std::string();
    size_t tab = rest.find('\t');
    std::string pattern = rest.substr(0, tab);
    std::string text = tab == std::string::npos ? std::string() : rest.substr(tab + 1);
    WildcardMatch(pattern.c_str(), text.c_str());
    return 0;
}
