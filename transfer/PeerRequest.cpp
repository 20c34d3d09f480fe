// Reading a peer's request word and line.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "transfer/PeerRequest.h"

#include <poll.h>

#include <cctype>
#include <cerrno>

#include "net/NetTcpSocket.h"

namespace {

constexpr int ReceiveSize = 4096;

bool StartsNoCase(const std::string& text, size_t at, const char* word)
{
    for (size_t i = 0; word[i] != '\0'; ++i)
        if (at + i >= text.size() || std::toupper(static_cast<unsigned char>(text[at + i])) != word[i])
            return false;
    return true;
}

// True when text is a shorter start of the word, as when a word was split.
bool PrefixOfNoCase(const std::string& text, const char* word)
{
    size_t n = 0;
    while (word[n] != '\0')
        ++n;
    if (text.empty() || text.size() >= n)
        return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) != word[i])
            return false;
    return true;
}

bool OnlyLineEnd(const std::string& text, size_t from)
{
    for (size_t i = from; i < text.size(); ++i)
        if (text[i] != '\r' && text[i] != '\n' && text[i] != ' ')
            return false;
    return true;
}

void Classify(PeerRequest& request)
{
    const std::string& got = request.received;
    request.word = PeerWord::Unknown;
    request.rest.clear();
    if (StartsNoCase(got, 0, "GET")) {
        // "GETLIST" alone is a browse; a nick that starts with LIST is
        // followed by a quoted name.
        if (StartsNoCase(got, 3, "LIST") && OnlyLineEnd(got, 7)) {
            request.word = PeerWord::GetList;
            return;
        }
        request.word = PeerWord::Get;
        request.rest = got.substr(3);
    } else if (StartsNoCase(got, 0, "SEND")) {
        // "SENDLIST nick" ends with a line feed and quotes nothing; a push
        // from a nick that starts with LIST quotes its file name.
        std::string first = got.substr(0, got.find('\n'));
        if (StartsNoCase(got, 4, "LIST") && (got.size() == 8 || got[8] == ' ' || got[8] == '\r' || got[8] == '\n')
            && first.find('"') == std::string::npos) {
            request.word = PeerWord::SendList;
            size_t from = 8;
            while (from < got.size() && got[from] == ' ')
                ++from;
            request.rest = got.substr(from);
            return;
        }
        request.word = PeerWord::Send;
        request.rest = got.substr(4);
    }
}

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
    request = PeerRequest();
    do {
        int rc = ReceiveMore(connection, request.received);
        if (rc != 0)
            return rc;
    } while (PrefixOfNoCase(request.received, "GET") || PrefixOfNoCase(request.received, "SEND"));
    Classify(request);
    return 0;
}

bool RequestLineComplete(const std::string& line)
{
    size_t end = line.size();
    while (end > 0 && (line[end - 1] == '\r' || line[end - 1] == '\n' || line[end - 1] == ' '))
        --end;
    size_t nickEnd = line.find(' ');
    if (nickEnd == 0 || nickEnd >= end)
        return false;
    size_t name = nickEnd;
    while (name < end && line[name] == ' ')
        ++name;
    size_t afterName = name;
    if (line[name] == '"') {
        // The last quote closes the name, so a quote inside it does no harm.
        size_t close = line.rfind('"', end - 1);
        if (close == std::string::npos || close == name)
            return false;
        afterName = close + 1;
    } else {
        afterName = line.find(' ', name);
    }
    // A space and the last field; end already stands after its last byte.
    return afterName < end && line[afterName] == ' ';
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
