// Telling a peer's request word and line apart, without any I/O.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "transfer/PeerRequestParser.h"

#include <cctype>

#include "foundation/CodePage.h"
#include "protocol/NapsterMessage.h"
#include "transfer/PeerText.h"

namespace {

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
    if (text.size() >= n)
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

}  // namespace

PeerParse ParsePeerWord(const std::string& got, PeerRequest& request)
{
    request.received = got;
    request.word = PeerWord::Unknown;
    request.rest.clear();
    if (got.empty() || PrefixOfNoCase(got, "GET") || PrefixOfNoCase(got, "SEND"))
        return PeerParse::NeedMore;
    if (StartsNoCase(got, 0, "GET")) {
        // "GETLIST" alone is a browse; a nick that starts with LIST is
        // followed by a quoted name.
        if (StartsNoCase(got, 3, "LIST") && OnlyLineEnd(got, 7)) {
            request.word = PeerWord::GetList;
            return PeerParse::Whole;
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
            return PeerParse::Whole;
        }
        request.word = PeerWord::Send;
        request.rest = got.substr(4);
    }
    return PeerParse::Whole;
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

PeerParse ParsePeerLine(const std::string& line, PeerLine& into)
{
    into = PeerLine();
    if (!RequestLineComplete(line))
        return PeerParse::NeedMore;
    Estring raw = PeerText(line.data(), static_cast<int>(line.size()));
    into.text = ConvertText(IncomingTable, raw);
    Estring rest = into.text;
    into.nick = NextField(rest);
    into.fileName = NextField(rest);
    into.numberField = NextField(rest);
    // A local name that is not UTF-8 went out byte for byte; it comes back so.
    Estring rawRest = raw;
    NextField(rawRest);
    into.rawFileName = NextField(rawRest);
    // A number too large for 64 bits would wrap to some value the peer
    // never sent.
    return ToInt64(into.numberField, &into.number) ? PeerParse::Whole : PeerParse::BadNumber;
}
