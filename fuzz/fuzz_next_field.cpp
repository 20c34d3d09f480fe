// Fuzz target: reading fields of a payload.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <cstddef>
#include <cstdint>
#include <string>

#include "protocol/NapsterMessage.h"

// Reads every field of an arbitrary payload, both as text and as address.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    Estring payload(text.c_str());
    Estring addresses(payload);
    for (int i = 0; i < 10000 && payload.Length() > 0; ++i)
        NextField(payload);
    for (int i = 0; i < 10000 && addresses.Length() > 0; ++i)
        NextAddressField(addresses);
    return 0;
}
