// The scripted peer's transfers: GET, SEND and browse lists, from the protocol alone.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/peer/PeerTransfers.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace testpeer {
namespace {

// A scripted peer pauses to split its packets or pace its sending: the
// shapes under test, not a wait for something.
void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Compares with the ASCII digits directly, so it also takes negative char values, which
// std::isdigit must not be given.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads "nick\n", then a line per file until the empty line, then the close.
BrowseResult ReadList(PeerSocket& socket, bool nickRead, int timeoutMs)
{
    // ok is set only by the empty line. On a close or time-out before it, the lines read so far
    // are returned with ok still false.
    BrowseResult r;
    std::string line;
    if (!nickRead) {
        if (!socket.ReceiveLine(line, timeoutMs))
            return r;
        r.nick = line.substr(0, line.size() - 1);
    }
    while (socket.ReceiveLine(line, timeoutMs)) {
        // ReceiveLine returned true, so the last character is the line feed. A carriage return
        // before it is dropped too, which lets "\r\n" count as the empty line.
        line.pop_back();
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty()) {
            r.ok = true;
            break;
        }
        r.lines.push_back(line);
    }
    return r;
}

}  // namespace

std::string RequestLine(const std::string& nick, const std::string& wireName, long long number)
{
    // The number is the start offset for a GET and the file's size for a SEND. No line end is
    // added, so the receiver has to recognise the end by the digits.
    return nick + " \"" + wireName + "\" " + std::to_string(number);
}

bool SendRequest(PeerSocket& socket, const std::string& word, const std::string& line, Shape shape)
{
    switch (shape) {
    case Shape::WordAlone:
        if (!socket.Send(word))
            return false;
        // The pause gives the other side time to read the word by itself before the line arrives.
        Pause(250);
        return socket.Send(line);
    case Shape::Together: return socket.Send(word + line);
    case Shape::Pieces: {
        // Needs the quoted name and the space after it, as RequestLine builds them. For GET and
        // bob "song.mp3" 0, quote is 4, close 13 and middle 8, so the parts are GETbob ", then
        // son, then g.mp3" with its trailing space, then 0.
        size_t quote = line.find('"');
        size_t close = line.rfind('"');
        size_t middle = quote + (close - quote) / 2;
        const std::string parts[] = {word + line.substr(0, quote + 1), line.substr(quote + 1, middle - quote - 1),
            line.substr(middle, close + 2 - middle), line.substr(close + 2)};
        for (const std::string& part : parts) {
            if (!socket.Send(part))
                return false;
            Pause(60);
        }
        return true;
    }
    }
    return false;
}

GetResult GetFile(int port, const std::string& nick, const std::string& wireName, long long offset, Shape shape)
{
    GetResult r;
    auto socket = PeerSocket::Connect("127.0.0.1", port);
    if (!socket)
        return r;
    r.greeting = socket->Receive();
    if (r.greeting != "1" || !SendRequest(*socket, "GET", RequestLine(nick, wireName, offset), shape))
        return r;
    // The reply has no length of its own for a refusal, so everything up to the close is collected
    // first and sorted out afterwards.
    std::string reply = socket->ReceiveAll();
    size_t digits = 0;
    // No separator follows the size, so it runs to the first character that is not a digit:
    // "5hello" gives size 5 and data "hello".
    while (digits < reply.size() && IsDigit(reply[digits]))
        ++digits;
    if (digits == 0) {
        r.refusal = reply;
        return r;
    }
    r.sized = true;
    r.size = std::strtoll(reply.substr(0, digits).c_str(), nullptr, 10);
    r.data = reply.substr(digits);
    return r;
}

PushResult PushFile(int port, const std::string& nick, const std::string& wireName, const std::string& content,
    Shape shape)
{
    PushResult r;
    auto socket = PeerSocket::Connect("127.0.0.1", port);
    if (!socket)
        return r;
    r.greeting = socket->Receive();
    if (r.greeting != "1"
        || !SendRequest(*socket, "SEND", RequestLine(nick, wireName, static_cast<long long>(content.size())), shape))
        return r;
    r.offsetReply = socket->Receive();
    if (r.offsetReply.empty())
        return r;
    size_t offset = static_cast<size_t>(std::strtoll(r.offsetReply.c_str(), nullptr, 10));
    // An offset at or past the end leaves nothing to send, and Send reports true for an empty
    // string. The socket closes on return, which is how the receiver learns that the data is
    // complete.
    r.sentData = socket->Send(offset < content.size() ? content.substr(offset) : std::string());
    return r;
}

ServedGet ServeOneGet(PeerListener& listener, const SharerScript& script, int timeoutMs)
{
    ServedGet r;
    auto socket = listener.Accept(timeoutMs);
    if (!socket || !socket->Send("1"))
        return r;
    if (script.firstReadAfterMs > 0)
        Pause(script.firstReadAfterMs);
    // The word may come alone or with the line; the line ends with the offset.
    std::string got = socket->Receive(timeoutMs);
    if (got.rfind("GET", 0) != 0)
        return r;
    r.word = "GET";
    // Only an exact match means the word came by itself; "GET" with even part of the line behind
    // it does not count.
    r.wordAlone = got == "GET";
    r.line = got.substr(3);
    // TCP keeps no message boundaries and the line has no terminator, so reading goes on until the
    // text ends in a digit. A close or time-out before that returns what came, with served false.
    while (r.line.empty() || !IsDigit(r.line.back())) {
        std::string more = socket->Receive(timeoutMs);
        if (more.empty())
            return r;
        r.line += more;
    }
    if (!script.refusal.empty()) {
        socket->Send(script.refusal);
        return r;
    }
    // The offset follows the last space, since the name may contain spaces too: bob "a b.mp3" 512
    // gives 512.
    size_t offset = static_cast<size_t>(std::strtoll(r.line.substr(r.line.rfind(' ') + 1).c_str(), nullptr, 10));
    // The size is that of the whole content, even when the transfer starts at an offset.
    if (!socket->Send(std::to_string(script.content.size())))
        return r;
    size_t end = script.content.size();
    // SIZE_MAX means no early close and is tested first, because adding it to an offset would
    // wrap. With 5000 bytes of content, offset 1000 and closeAfter 2000, end is 3000, so the
    // chunks are 1024 and 976 bytes.
    if (script.closeAfter != SIZE_MAX && offset + script.closeAfter < end)
        end = offset + script.closeAfter;
    for (size_t at = offset; at < end; at += 1024) {
        if (!socket->Send(script.content.substr(at, std::min<size_t>(1024, end - at))))
            return r;
        if (script.pauseEveryKiB > 0)
            Pause(script.pauseEveryKiB);
    }
    // Also true after a scripted early close: it says that every byte up to end was handed to the
    // system.
    r.served = true;
    return r;
}

ReceivedPush ReceivePush(PeerListener& listener, long long offset, int timeoutMs, int firstReadAfterMs)
{
    ReceivedPush r;
    auto socket = listener.Accept(timeoutMs);
    if (!socket || !socket->Send("1"))
        return r;
    if (firstReadAfterMs > 0)
        Pause(firstReadAfterMs);
    std::string got = socket->Receive(timeoutMs);
    if (got.rfind("SEND", 0) != 0)
        return r;
    r.wordAlone = got == "SEND";
    r.announcement = got.substr(4);
    // As in ServeOneGet, the announcement is complete once it ends in a digit, here the last one
    // of the size.
    while (r.announcement.empty() || !IsDigit(r.announcement.back())) {
        std::string more = socket->Receive(timeoutMs);
        if (more.empty())
            return r;
        r.announcement += more;
    }
    // From here on ok depends only on whether the offset could be sent; a short transfer has to be
    // noticed by comparing data with the announced size.
    r.ok = socket->Send(std::to_string(offset));
    r.data = socket->ReceiveAll(timeoutMs);
    return r;
}

BrowseResult BrowseDirect(int port, int timeoutMs)
{
    auto socket = PeerSocket::Connect("127.0.0.1", port);
    if (!socket || socket->Receive(timeoutMs) != "1" || !socket->Send("GETLIST"))
        return BrowseResult();
    BrowseResult r = ReadList(*socket, false, timeoutMs);
    // The list must also be followed by a close. A byte after the empty line, or a connection left
    // open until the time-out, turns ok false.
    r.ok = r.ok && socket->PeerClosed(timeoutMs);
    return r;
}

BrowseResult ReceiveSendList(PeerListener& listener, int timeoutMs)
{
    auto socket = listener.Accept(timeoutMs);
    if (!socket || !socket->Send("1"))
        return BrowseResult();
    std::string first;
    if (!socket->ReceiveLine(first, timeoutMs) || first.rfind("SENDLIST ", 0) != 0)
        return BrowseResult();
    BrowseResult r = ReadList(*socket, true, timeoutMs);
    // Skips the nine characters of "SENDLIST " and drops the line feed: "SENDLIST bob\n" has 13
    // characters, so 3 are taken. It follows ReadList because that returns a new result with an
    // empty nick.
    r.nick = first.substr(9, first.size() - 10);
    r.ok = r.ok && socket->PeerClosed(timeoutMs);
    return r;
}

bool ServeList(PeerListener& listener, const std::string& nick, const std::vector<std::string>& lines, int timeoutMs)
{
    auto socket = listener.Accept(timeoutMs);
    if (!socket || !socket->Send("1"))
        return false;
    std::string got;
    // Seven is the length of GETLIST, which may arrive in pieces. Extra bytes received with it
    // make the comparison below fail.
    while (got.size() < 7) {
        std::string more = socket->Receive(timeoutMs);
        if (more.empty())
            return false;
        got += more;
    }
    if (got != "GETLIST")
        return false;
    std::string list = nick + "\n";
    for (const std::string& line : lines)
        list += line + "\n";
    // The extra line feed is the empty line that ends the list; without it ReadList would not set
    // ok.
    return socket->Send(list + "\n");
}

std::vector<std::string> ListLineFields(const std::string& line)
{
    std::vector<std::string> fields;
    size_t i = 0;
    if (line.empty() || line[0] != '"')
        return fields;
    // The name runs to the next quote, so it may hold spaces but no quotes. The remaining fields
    // are split at runs of spaces.
    size_t close = line.find('"', 1);
    if (close == std::string::npos)
        return fields;
    fields.push_back(line.substr(1, close - 1));
    i = close + 1;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ')
            ++i;
        size_t end = line.find(' ', i);
        if (end == std::string::npos)
            end = line.size();
        if (end > i)
            fields.push_back(line.substr(i, end - i));
        i = end;
    }
    // A line with more or fewer than six fields is rejected as a whole, so a caller may index all
    // six once the result is not empty.
    if (fields.size() != 6)
        fields.clear();
    return fields;
}

}  // namespace testpeer
