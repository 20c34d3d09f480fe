// The conditions typed among a search's words.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "protocol/SearchText.h"

#include <cctype>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

namespace {

constexpr int64_t Kilo = 1024;

std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

std::optional<SearchBound::Field> FieldOf(const std::string& key)
{
    if (key == "br" || key == "bitrate")
        return SearchBound::BitRate;
    if (key == "freq")
        return SearchBound::Frequency;
    if (key == "size")
        return SearchBound::Size;
    if (key == "len" || key == "length" || key == "duration")
        return SearchBound::Duration;
    return std::nullopt;
}

// A number with an optional fraction as num / den, or nothing.
struct Fraction {
    int64_t num = 0;
    int64_t den = 1;
};

std::optional<Fraction> ReadNumber(const std::string& s, size_t& at)
{
    Fraction f;
    size_t digits = 0;
    bool point = false;
    for (; at < s.size(); ++at) {
        char c = s[at];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (!std::isdigit(static_cast<unsigned char>(c)))
            break;
        if (++digits > 12)
            return std::nullopt;
        f.num = f.num * 10 + (c - '0');
        if (point)
            f.den *= 10;
    }
    if (digits == 0)
        return std::nullopt;
    return f;
}

// The unit's multiplier for the field, 0 for a unit it does not take.
int64_t UnitOf(SearchBound::Field field, const std::string& unit)
{
    switch (field) {
    case SearchBound::Size:
        if (unit.empty() || unit == "b")
            return 1;
        if (unit == "k" || unit == "kb")
            return Kilo;
        if (unit == "m" || unit == "mb")
            return Kilo * Kilo;
        if (unit == "g" || unit == "gb")
            return Kilo * Kilo * Kilo;
        return 0;
    case SearchBound::Frequency:
        if (unit.empty() || unit == "hz")
            return 1;
        return unit == "k" || unit == "khz" ? 1000 : 0;
    case SearchBound::Duration:
        if (unit.empty() || unit == "s")
            return 1;
        return unit == "m" || unit == "min" ? 60 : 0;
    case SearchBound::BitRate: return unit.empty() || unit == "k" || unit == "kbps" ? 1 : 0;
    case SearchBound::LineSpeed: break;
    }
    return 0;
}

int64_t FloorDiv(int64_t a, int64_t b) { return a / b; }  // a, b >= 0
int64_t CeilDiv(int64_t a, int64_t b) { return a / b + (a % b != 0 ? 1 : 0); }

// "br>=192" and the like as a bound on the server's whole numbers.
std::optional<SearchBound> ReadBound(const std::string& token)
{
    size_t op = token.find_first_of("<>=");
    if (op == std::string::npos || op == 0)
        return std::nullopt;
    auto field = FieldOf(Lower(token.substr(0, op)));
    if (!field)
        return std::nullopt;
    std::string compare(1, token[op]);
    size_t at = op + 1;
    if (compare != "=" && at < token.size() && token[at] == '=')
        compare += token[at++];
    std::optional<Fraction> n = ReadNumber(token, at);
    if (!n)
        return std::nullopt;
    // m:ss
    if (*field == SearchBound::Duration && at < token.size() && token[at] == ':' && n->den == 1) {
        size_t secondsAt = ++at;
        std::optional<Fraction> s = ReadNumber(token, at);
        if (!s || s->den != 1 || at - secondsAt != 2 || s->num >= 60)
            return std::nullopt;
        n->num = n->num * 60 + s->num;
        if (at != token.size())
            return std::nullopt;
    }
    int64_t unit = UnitOf(*field, Lower(token.substr(at)));
    if (unit == 0)
        return std::nullopt;
    // The value is num * unit / den, mostly a whole number.
    if (n->num > std::numeric_limits<int64_t>::max() / unit)
        return std::nullopt;
    int64_t num = n->num * unit;
    int64_t den = n->den;
    SearchBound bound;
    bound.field = *field;
    if (compare == "=") {
        if (num % den != 0)
            return std::nullopt;
        bound.compare = 1;
        bound.value = num / den;
    } else if (compare == ">=" || compare == ">") {
        bound.compare = 2;
        bound.value = compare == ">" ? FloorDiv(num, den) + 1 : CeilDiv(num, den);
    } else {
        bound.compare = 3;
        bound.value = compare == "<" ? CeilDiv(num, den) - 1 : FloorDiv(num, den);
        if (bound.value < 0)
            return std::nullopt;
    }
    // Servers read the numbers into 32 bits.
    if (bound.value > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return bound;
}

std::optional<std::string> ReadType(const std::string& token)
{
    std::string lower = Lower(token);
    if (lower.rfind("type:", 0) != 0 && lower.rfind("type=", 0) != 0)
        return std::nullopt;
    static const char* const types[] = {"mp3", "audio", "video", "application", "image", "text", "any"};
    std::string type = lower.substr(5);
    for (const char* known : types)
        if (type == known)
            return type;
    return std::nullopt;
}

// "-word": the rest holds a letter or digit and no quote, which would end
// the clause's text.
bool IsExclusion(const std::string& token)
{
    if (token.size() < 2 || token[0] != '-' || token.find('"') != std::string::npos)
        return false;
    for (size_t i = 1; i < token.size(); ++i)
        if (std::isalnum(static_cast<unsigned char>(token[i])))
            return true;
    return false;
}

bool ReadToken(const std::string& token, SearchConditions& conditions)
{
    if (IsExclusion(token)) {
        conditions.excludes.emplace_back(token.substr(1).c_str());
        return true;
    }
    if (auto bound = ReadBound(token)) {
        conditions.bounds.push_back(*bound);
        return true;
    }
    if (auto type = ReadType(token)) {
        conditions.type = type->c_str();
        return true;
    }
    return false;
}

}  // namespace

Estring ReadSearchText(const Estring& text, SearchConditions& conditions)
{
    const std::string s(text.Text(), static_cast<size_t>(text.Length()));
    std::string left;
    bool read = false;
    size_t i = 0;
    while (i < s.size()) {
        size_t start = i;
        while (i < s.size() && IsSpace(s[i]))
            ++i;
        left.append(s, start, i - start);
        size_t begin = i;
        while (i < s.size() && !IsSpace(s[i]))
            ++i;
        if (begin == i)
            break;
        if (ReadToken(s.substr(begin, i - begin), conditions)) {
            read = true;
            // The space after the condition goes with it.
            while (i < s.size() && IsSpace(s[i]))
                ++i;
        } else {
            left.append(s, begin, i - begin);
        }
    }
    return read ? Estring(left.c_str()) : text;
}
