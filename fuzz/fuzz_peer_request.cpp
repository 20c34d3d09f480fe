// Fuzz target: a peer's first bytes on the upload server, word and line.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <cstddef>
#include <cstdint>
#include <string>

#include "transfer/PeerRequestParser.h"

// Parses the bytes as the first receive, then what followed the word as
// the request line, and the whole input as a line as well.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    PeerRequest request;
    ParsePeerWord(text, request);
    PeerLine line;
    ParsePeerLine(request.rest, line);
    ParsePeerLine(text, line);
    RequestLineComplete(text);
    return 0;
}
