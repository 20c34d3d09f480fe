// Splitting the bytes from the server into messages.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "protocol/NapsterFrameReader.h"

#include <cstring>

#include "net/NetTcpSocket.h"
#include "protocol/NapsterMessage.h"

namespace {

// Room for the largest frame twice over, so a whole one always fits after
// the unread rest has been moved to the front.
constexpr size_t BufferSize = 2 * (NapsterHeaderSize + MaxNapsterPayload);

}  // namespace

CNapsterFrameReader::CNapsterFrameReader(std::shared_ptr<NetTcpSocket> from)
    : socket(std::move(from)), buffer(BufferSize)
{
}

// Needs n to be at most half the buffer, which holds for the largest frame: 4 + 65535 bytes. On an
// error the bytes already read stay where they are.
int CNapsterFrameReader::Ensure(size_t n)
{
    while (end - start < n) {
        // Moves the unread bytes only when n can't fit behind start. Either way there is room for
        // at least one more byte, so Receive is never asked for zero.
        if (buffer.size() - start < n) {
            std::memmove(buffer.data(), buffer.data() + start, end - start);
            end -= start;
            start = 0;
        }
        int got = 0;
        // False while part of a frame is buffered, so another thread doesn't take a half-read
        // message for a drained stream.
        waitsDrained.store(start == end, std::memory_order_release);
        int rc = socket->Receive(buffer.data() + end, static_cast<int>(buffer.size() - end), &got);
        waitsDrained.store(false, std::memory_order_release);
        if (rc != 0)
            return rc;
        end += static_cast<size_t>(got);
    }
    return 0;
}

bool CNapsterFrameReader::HasFrame() const
{
    if (end - start < NapsterHeaderSize)
        return false;
    uint16_t n = 0;
    uint16_t t = 0;
    DecodeNapsterHeader(reinterpret_cast<const uint8_t*>(buffer.data() + start), &n, &t);
    return end - start >= NapsterHeaderSize + n;
}

int CNapsterFrameReader::Next(uint16_t* type, const char** payload, uint16_t* length)
{
    int rc = Ensure(NapsterHeaderSize);
    if (rc != 0)
        return rc;
    uint16_t n = 0;
    uint16_t t = 0;
    DecodeNapsterHeader(reinterpret_cast<const uint8_t*>(buffer.data() + start), &n, &t);
    // May move the buffered bytes, so the payload pointer is taken only afterwards.
    rc = Ensure(NapsterHeaderSize + n);
    if (rc != 0)
        return rc;
    *type = t;
    *length = n;
    *payload = buffer.data() + start + NapsterHeaderSize;
    start += NapsterHeaderSize + n;
    // Rewinding lets the next Receive use the whole buffer. The payload's bytes stay in place
    // until the next call.
    if (start == end)
        start = end = 0;
    return 0;
}
