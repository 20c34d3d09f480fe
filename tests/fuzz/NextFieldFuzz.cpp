// libFuzzer entry for the payload field reader; not part of the normal build.
//   clang++ -std=c++20 -g -fsanitize=fuzzer,address,undefined -I. \
//     tests/fuzz/NextFieldFuzz.cpp protocol/NapsterMessage.cpp foundation/Estring.cpp -o nextfield_fuzz
#include "protocol/NapsterMessage.h"

#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    Estring payload(text.c_str());  // stops at an embedded NUL, like the wire text
    int length = payload.Length();
    while (length > 0) {
        Estring field = NextField(payload);
        int rest = payload.Length();
        // Every call consumes something, drops the quotes and never grows the text.
        if (rest >= length || field.Find('"') >= 0 || field.Length() + rest > length) {
            std::abort();
        }
        length = rest;
    }
    Estring address(text.c_str());
    NextAddressField(address);
    return 0;
}
