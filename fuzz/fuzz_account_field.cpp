// Fuzz target: the account value splitter.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/settings/AccountField.h"

// Splits a stored account value into fields, and checks that a field written
// back is read back unchanged.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string input(reinterpret_cast<const char*>(data), size);
    Estring value(input.c_str());
    for (int i = 0; i < 10000 && value.Length() > 0; ++i)
        TakeAccountField(value);

    Estring stored = AccountFieldText(input.c_str());
    Estring back = TakeAccountField(stored);
    // Line feeds are the one byte a field cannot keep as typed.
    if (input.find('\n') == std::string::npos && std::string(back.Text()) != input.c_str())
        std::abort();
    return 0;
}
