// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class NetTcpSocket;

// Cuts whole frames out of one socket's byte stream. It reads as much as the
// socket has ready into its own buffer, so a burst of small messages (a
// browse of a large share) costs one receive per buffer, not two per message.
class CNapsterFrameReader {
public:
    explicit CNapsterFrameReader(std::shared_ptr<NetTcpSocket> socket);

    // The next frame's type and payload bytes (valid until the next call);
    // 0, or the socket's error number. A frame cut short by an error is not
    // returned: the stream is then unusable.
    int Next(uint16_t* type, const char** payload, uint16_t* length);

    NetTcpSocket& Socket() { return *socket; }
    // True when a whole frame is buffered: Next returns it without waiting.
    bool HasFrame() const;
    // True while the reader waits for bytes with none of the stream left
    // unread in the buffer; safe to ask from another thread.
    bool WaitsDrained() const { return waitsDrained.load(std::memory_order_acquire); }

private:
    // Makes at least n unread bytes available.
    int Ensure(size_t n);

    std::shared_ptr<NetTcpSocket> socket;
    std::vector<char> buffer;
    size_t start = 0;
    size_t end = 0;
    std::atomic<bool> waitsDrained{false};
};
