// The connection to the server and its trace.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "protocol/NapsterServerConnection.h"

#include <sys/socket.h>

#include <cstring>
#include <utility>
#include <vector>

#include "foundation/CodePage.h"
#include "net/NetTcpSocket.h"

CNapsterServerConnection::CNapsterServerConnection() = default;

CNapsterServerConnection::~CNapsterServerConnection() { Close(); }

int CNapsterServerConnection::Connect(const char* host, int port, int timeoutSeconds)
{
    auto fresh = std::make_shared<NetTcpSocket>();
    fresh->SetTimeout(timeoutSeconds);
    int rc = fresh->Connect(host, port);
    lastError = rc;
    if (rc != 0)
        return rc;
    std::shared_ptr<NetTcpSocket> old;
    {
        std::lock_guard<std::mutex> hold(socketGuard);
        old = std::move(socket);
        socket = std::move(fresh);
    }
    if (old && old->HasHandle())
        ::shutdown(old->Handle(), SHUT_RDWR);
    return 0;
}

int CNapsterServerConnection::Close()
{
    trace.Flush();
    std::shared_ptr<NetTcpSocket> old;
    {
        std::lock_guard<std::mutex> hold(socketGuard);
        old = std::move(socket);
    }
    // Only a shutdown wakes a thread blocked on the socket; the descriptor
    // is closed when the last holder lets go.
    if (old && old->HasHandle())
        ::shutdown(old->Handle(), SHUT_RDWR);
    return 0;
}

std::shared_ptr<NetTcpSocket> CNapsterServerConnection::Socket() const
{
    std::lock_guard<std::mutex> hold(socketGuard);
    return socket;
}

int CNapsterServerConnection::SendMessage(const CNapsterMessage& message)
{
    Estring wire = message.utf8 ? OutgoingUtf8Text(message.payload) : OutgoingText(message.payload);
    std::vector<uint8_t> frame;
    MutexSemLock hold(sendLock);
    int rc;
    if (!FrameNapsterMessage(message.type, wire.Text(), static_cast<size_t>(wire.Length()), &frame)) {
        rc = MessageTooLong;
    } else if (std::shared_ptr<NetTcpSocket> target = Socket()) {
        rc = target->Send(frame.data(), static_cast<int>(frame.size()));
    } else {
        rc = -1;
    }
    trace.Write("-> ", message);
    return rc;
}

int CNapsterServerConnection::ReceiveMessage(CNapsterFrameReader& from, CNapsterMessage& message)
{
    uint16_t type = 0;
    const char* bytes = nullptr;
    uint16_t length = 0;
    int rc = from.Next(&type, &bytes, &length);
    if (rc != 0)
        return rc;
    // Everything after a NUL is cut, so the text simply ends there. The
    // payload goes into the buffer the message already has: the reader
    // reuses one message for all it receives.
    const char* nul = static_cast<const char*>(std::memchr(bytes, '\0', length));
    message.payload = "";
    message.payload.Append(bytes, static_cast<int>(nul ? nul - bytes : length));
    message.cut = nul != nullptr;
    message.utf8 = IncomingTextInPlace(message.payload);
    message.type = type;
    // The lines of what one receive brought go out together, before the
    // last of them is acted on.
    trace.Add("<- ", message);
    if (!from.HasFrame())
        trace.Flush();
    return 0;
}

int CNapsterServerConnection::ReceiveMessage(CNapsterMessage& message)
{
    std::shared_ptr<NetTcpSocket> from = Socket();
    if (!from)
        return -1;
    if (!ownReader || &ownReader->Socket() != from.get())
        ownReader = std::make_unique<CNapsterFrameReader>(from);
    return ReceiveMessage(*ownReader, message);
}
