// Fuzz target: the server's frame reader.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "net/NetTcpSocket.h"
#include "protocol/NapsterFrameReader.h"
#include "protocol/NapsterServerConnection.h"

namespace {

// Serves the fuzz input as the bytes a server sent, in short pieces.
class ScriptedSocket : public NetTcpSocket {
public:
    ScriptedSocket(const uint8_t* bytes, size_t length) : data(bytes), size(length) {}

    int Receive(void* destination, int wanted, int* received) override
    {
        if (offset >= size) {
            *received = 0;
            return -1;
        }
        size_t take = static_cast<size_t>(wanted);
        if (take > 7)
            take = 1 + (data[offset] % 7);
        if (take > size - offset)
            take = size - offset;
        std::memcpy(destination, data + offset, take);
        offset += take;
        *received = static_cast<int>(take);
        return 0;
    }

private:
    const uint8_t* data;
    size_t size;
    size_t offset = 0;
};

}  // namespace

// Reads messages until the input runs out, as the reader thread would.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CNapsterServerConnection connection;
    CNapsterFrameReader reader(std::make_shared<ScriptedSocket>(data, size));
    CNapsterMessage message;
    for (int i = 0; i < 1000 && connection.ReceiveMessage(reader, message) == 0; ++i) {
    }
    return 0;
}
