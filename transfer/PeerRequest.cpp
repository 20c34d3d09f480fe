// Receiving a peer's request word and line; the parsing is PeerRequestParser's.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "transfer/PeerRequest.h"

#include <poll.h>

#include <cerrno>

#include "net/NetTcpSocket.h"

namespace {

constexpr int ReceiveSize = 4096;

// Waits up to ms for bytes to read; false when none came.
bool Readable(NetTcpSocket& connection, int ms)
{
    if (!connection.HasHandle())
        return false;
    pollfd p{connection.Handle(), POLLIN, 0};
    for (;;) {
        int n = ::poll(&p, 1, ms);
        if (n >= 0)
            return n > 0;
        if (errno != EINTR)
            return false;
    }
}

int ReceiveMore(NetTcpSocket& connection, std::string& into)
{
    char buffer[ReceiveSize];
    int got = 0;
    int rc = connection.Receive(buffer, ReceiveSize, &got);
    if (rc != 0)
        return rc;
    into.append(buffer, static_cast<size_t>(got));
    return 0;
}

}  // namespace

int ReadPeerWord(NetTcpSocket& connection, PeerRequest& request)
{
    std::string received;
    do {
        int rc = ReceiveMore(connection, received);
        if (rc != 0) {
            request = PeerRequest();
            request.received = received;
            return rc;
        }
    } while (ParsePeerWord(received, request) == PeerParse::NeedMore);
    return 0;
}

int ReadRequestLine(NetTcpSocket& connection, std::string& line, int settleMs, size_t maxLength)
{
    while (line.size() < maxLength) {
        bool complete = RequestLineComplete(line);
        if (complete && !Readable(connection, settleMs))
            return 0;
        int rc = ReceiveMore(connection, line);
        if (rc != 0)
            return complete ? 0 : rc;  // a peer that closed after a whole line still asked
    }
    return 0;
}
