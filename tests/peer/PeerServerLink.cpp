// The scripted peer's session with the Napster server.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/peer/PeerServerLink.h"

#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdlib>
#include <vector>

namespace testpeer {

// The shutdown wakes the reader, which could otherwise sit in poll for up to 60 seconds. The
// socket object must outlive the join because ReadLoop still uses its handle.
PeerServerLink::~PeerServerLink()
{
    if (socket)
        ::shutdown(socket->Handle(), SHUT_RDWR);
    if (reader.joinable())
        reader.join();
}

// Call it once per link: assigning to a reader that is still joinable would call std::terminate.
// The reader starts before the request goes out, since Wait only sees what ReadLoop has queued.
// False means no connection, a failed send or no message 3 within 5 seconds.
bool PeerServerLink::Login(int serverPort, const std::string& nick, const std::string& password, int dataPort)
{
    socket = PeerSocket::Connect("127.0.0.1", serverPort);
    if (!socket)
        return false;
    reader = std::thread([this] { ReadLoop(); });
    ServerMessage reply;
    return Send(2, nick + " " + password + " " + std::to_string(dataPort) + " \"peer 1.0\" 7") && Wait(3, reply, 5000);
}

// A frame is the payload length and the type, two bytes each with the low byte first, then the
// payload. Type 2 with 300 bytes starts 2C 01 02 00. The payload may have at most 65535 bytes to
// fit the length field.
bool PeerServerLink::Send(int type, const std::string& payload)
{
    std::string frame;
    frame += static_cast<char>(payload.size() & 0xFF);
    frame += static_cast<char>((payload.size() >> 8) & 0xFF);
    frame += static_cast<char>(type & 0xFF);
    frame += static_cast<char>((type >> 8) & 0xFF);
    frame += payload;
    return socket && socket->Send(frame);
}

void PeerServerLink::ReadLoop()
{
    std::string buffer;
    for (;;) {
        while (buffer.size() >= 4) {
            size_t length = static_cast<unsigned char>(buffer[0]) | (static_cast<unsigned char>(buffer[1]) << 8);
            int type = static_cast<unsigned char>(buffer[2]) | (static_cast<unsigned char>(buffer[3]) << 8);
            // TCP may split a frame anywhere, so an unfinished one stays in the buffer until more
            // bytes arrive.
            if (buffer.size() < 4 + length)
                break;
            ServerMessage m{type, buffer.substr(4, length)};
            buffer.erase(0, 4 + length);
            if (type == 751) {  // a ping is answered at once
                Send(752, m.payload);
                // Pings never reach the queue, so Wait cannot return one.
                continue;
            }
            std::lock_guard<std::mutex> hold(lock);
            queue.push_back(std::move(m));
            arrived.notify_all();
        }
        pollfd p{socket->Handle(), POLLIN, 0};
        // A minute without traffic ends the loop just as an error does.
        if (::poll(&p, 1, 60000) <= 0)
            break;
        char chunk[65536];
        ssize_t n = ::recv(socket->Handle(), chunk, sizeof chunk, 0);
        if (n <= 0)
            break;
        buffer.append(chunk, static_cast<size_t>(n));
    }
    // Set under the lock so that a Wait between its check and its sleep cannot miss it.
    std::lock_guard<std::mutex> hold(lock);
    closed = true;
    arrived.notify_all();
}

// Takes the oldest fitting message and leaves the others queued for later calls. The deadline is
// fixed at the start, so unrelated arrivals do not extend it. The matching function runs under the
// lock and must not call Wait on the same link.
bool PeerServerLink::Wait(int type, ServerMessage& out, int timeoutMs,
    const std::function<bool(const ServerMessage&)>& matching)
{
    std::unique_lock<std::mutex> hold(lock);
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        for (auto it = queue.begin(); it != queue.end(); ++it) {
            if (it->type == type && (!matching || matching(*it))) {
                out = *it;
                queue.erase(it);
                return true;
            }
        }
        // Checked after the scan, so messages queued before the connection ended are still handed
        // out.
        if (closed || arrived.wait_until(hold, until) == std::cv_status::timeout)
            return false;
    }
}

// Splits at spaces but keeps quoted text whole and drops its quotes: a "b c" d gives three fields.
// A quote that is never closed takes the rest of the payload.
std::vector<std::string> PayloadFields(const std::string& payload)
{
    std::vector<std::string> fields;
    size_t i = 0;
    while (i < payload.size()) {
        while (i < payload.size() && payload[i] == ' ')
            ++i;
        if (i >= payload.size())
            break;
        if (payload[i] == '"') {
            size_t close = payload.find('"', i + 1);
            if (close == std::string::npos)
                close = payload.size();
            fields.push_back(payload.substr(i + 1, close - i - 1));
            i = close + 1;
        } else {
            size_t end = payload.find(' ', i);
            if (end == std::string::npos)
                end = payload.size();
            fields.push_back(payload.substr(i, end - i));
            i = end;
        }
    }
    return fields;
}

std::string DottedAddress(const std::string& number)
{
    // The first part of the address is the lowest byte: 16777343 is 0x0100007F and gives
    // 127.0.0.1.
    unsigned long value = std::strtoul(number.c_str(), nullptr, 10);
    return std::to_string(value & 0xFF) + "." + std::to_string((value >> 8) & 0xFF) + "."
           + std::to_string((value >> 16) & 0xFF) + "." + std::to_string((value >> 24) & 0xFF);
}

}  // namespace testpeer
