// The driver's line protocol: words, quoting and escapes.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/e2e/driver/DriverProtocol.h"

namespace e2edriver {

// Carries commands and answers across the driver's one-line text protocol. Quote prepares a single
// word so that SplitWords reads it back whole, while Escape packs a multi-line value into one
// answer line and Unescape unpacks it. The functions share no state.
bool SplitWords(const std::string& line, std::vector<std::string>& words)
{
    words.clear();
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        if (i >= line.size())
            break;
        std::string word;
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            // A backslash here makes the next character literal, so "a\"b" gives a"b; \n inside
            // quotes gives a plain n, unlike in Unescape.
            while (i < line.size()) {
                char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c == '\\' && i < line.size())
                    c = line[i++];
                word += c;
            }
            if (!closed)
                return false;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
                word += line[i++];
        }
        words.push_back(word);
    }
    return true;
}

std::string Escape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        // Carriage returns are dropped, so Unescape cannot bring them back.
        case '\r': break;
        default: out += c;
        }
    }
    return out;
}

std::string Unescape(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A lone backslash at the end has nothing to escape and is kept.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        char c = text[++i];
        out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
    }
    return out;
}

std::string Quote(const std::string& word)
{
    // An empty word must become "", since SplitWords would skip a bare gap and shift the later
    // arguments.
    bool plain = !word.empty();
    for (char c : word)
        if (c == ' ' || c == '\t' || c == '"' || c == '\\')
            plain = false;
    if (plain)
        return word;
    std::string out = "\"";
    for (char c : word) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace e2edriver
