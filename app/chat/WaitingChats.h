// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstddef>
#include <deque>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/Estring.h"

// Private conversations that others started while the chat windows were at
// their limit: they wait here, with their lines, until the user opens them.
// Everything is bounded, so a flood of nicks or of lines holds a fixed
// amount of memory at most: each conversation keeps its newest lines, the
// list its newest conversations, and all lines together a number of bytes.
class CWaitingChats {
public:
    struct Conversation {
        Estring nick;
        std::deque<Estring> lines;  // as a window shows them, oldest first
        int droppedLines = 0;       // older lines not kept
        size_t bytes = 0;
    };

    explicit CWaitingChats(int maxConversations = 1000, int maxLinesEach = 200, size_t maxBytes = 4u << 20);

    // A line for nick's conversation, which is made when missing (the
    // oldest other conversation goes when the list is full).
    void Add(const Estring& nick, const Estring& line);
    // Letter case ignored.
    bool Contains(const Estring& nick) const;
    // Takes the conversation out; false when nick has none.
    bool Take(const Estring& nick, Conversation& taken);
    // The one that waited longest.
    bool TakeOldest(Conversation& taken);
    void Clear();

    int Count() const { return static_cast<int>(conversations.size()); }
    // Conversations dropped whole since the start.
    int Dropped() const { return dropped; }
    size_t Bytes() const { return bytes; }
    // In the order they came.
    std::vector<Estring> Nicks() const;

private:
    using List = std::list<Conversation>;
    static std::string KeyOf(const Estring& nick);
    void DropLine(Conversation& conversation);
    void Remove(List::iterator it);

    int maxConversations;
    int maxLinesEach;
    size_t maxBytes;
    List conversations;  // oldest first
    std::unordered_map<std::string, List::iterator> byNick;
    size_t bytes = 0;
    int dropped = 0;
};
