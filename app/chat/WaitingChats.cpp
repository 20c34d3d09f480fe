// The private conversations waiting for a window, bounded in count, lines and bytes.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/chat/WaitingChats.h"

#include <algorithm>

namespace {

// What a kept line costs besides its text.
constexpr size_t LineOverhead = sizeof(Estring);

size_t CostOf(const Estring& line) { return static_cast<size_t>(line.Length()) + LineOverhead; }

}  // namespace

CWaitingChats::CWaitingChats(int conversationLimit, int lineLimit, size_t byteLimit)
    : maxConversations(std::max(1, conversationLimit)),
      maxLinesEach(std::max(1, lineLimit)),
      maxBytes(std::max<size_t>(byteLimit, 1))
{
}

std::string CWaitingChats::KeyOf(const Estring& nick)
{
    std::string key(nick.Text(), static_cast<size_t>(nick.Length()));
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return key;
}

void CWaitingChats::DropLine(Conversation& conversation)
{
    size_t cost = CostOf(conversation.lines.front());
    conversation.lines.pop_front();
    conversation.bytes -= cost;
    bytes -= cost;
    ++conversation.droppedLines;
}

void CWaitingChats::Remove(List::iterator it)
{
    bytes -= it->bytes;
    byNick.erase(KeyOf(it->nick));
    conversations.erase(it);
}

void CWaitingChats::Add(const Estring& nick, const Estring& line)
{
    std::string key = KeyOf(nick);
    auto found = byNick.find(key);
    List::iterator it;
    if (found != byNick.end()) {
        it = found->second;
    } else {
        if (Count() >= maxConversations) {
            Remove(conversations.begin());
            ++dropped;
        }
        conversations.push_back(Conversation{nick, {}, 0, 0});
        it = std::prev(conversations.end());
        byNick.emplace(key, it);
    }
    size_t cost = CostOf(line);
    it->lines.push_back(line);
    it->bytes += cost;
    bytes += cost;
    if (static_cast<int>(it->lines.size()) > maxLinesEach)
        DropLine(*it);
    // Over the byte budget: the oldest other conversations go first, then
    // this one's oldest lines; its newest line always stays.
    while (bytes > maxBytes) {
        auto oldest = conversations.begin();
        if (oldest != it) {
            Remove(oldest);
            ++dropped;
        } else if (it->lines.size() > 1) {
            DropLine(*it);
        } else {
            break;
        }
    }
}

bool CWaitingChats::Contains(const Estring& nick) const { return byNick.count(KeyOf(nick)) > 0; }

bool CWaitingChats::Take(const Estring& nick, Conversation& taken)
{
    auto found = byNick.find(KeyOf(nick));
    if (found == byNick.end())
        return false;
    List::iterator it = found->second;
    bytes -= it->bytes;
    byNick.erase(found);
    taken = std::move(*it);
    conversations.erase(it);
    return true;
}

bool CWaitingChats::TakeOldest(Conversation& taken)
{
    if (conversations.empty())
        return false;
    Estring nick = conversations.front().nick;
    return Take(nick, taken);
}

void CWaitingChats::Clear()
{
    conversations.clear();
    byNick.clear();
    bytes = 0;
}

std::vector<Estring> CWaitingChats::Nicks() const
{
    std::vector<Estring> nicks;
    nicks.reserve(conversations.size());
    for (const Conversation& conversation : conversations)
        nicks.push_back(conversation.nick);
    return nicks;
}
