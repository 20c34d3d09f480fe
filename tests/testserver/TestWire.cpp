// The test server's framing and fields.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/testserver/TestWire.h"

#include <algorithm>
#include <cstdio>

namespace napstertest {

// Converts between bytes and messages, and between payload text and its fields, addresses and
// numbers. Received bytes go into FrameDecoder::Append, and Next is called until it returns false,
// since one read may hold several messages or part of one. The payload is then taken apart by
// NextField, NextWord or SplitFields, which share one quoting rule in ReadField. EncodeFrame is
// the way back.
bool operator==(const NapsterTestMsg& a, const NapsterTestMsg& b) { return a.type == b.type && a.payload == b.payload; }

bool EncodeFrame(const NapsterTestMsg& msg, std::string& out)
{
    if (msg.payload.size() > kMaxPayload || msg.type < 0 || msg.type > 0xFFFF)
        return false;
    const auto n = static_cast<unsigned>(msg.payload.size());
    const auto t = static_cast<unsigned>(msg.type);
    // A 300-byte payload of type 205 gets the header bytes 2C 01 CD 00.
    out.push_back(static_cast<char>(n & 0xFF));
    out.push_back(static_cast<char>((n >> 8) & 0xFF));
    out.push_back(static_cast<char>(t & 0xFF));
    out.push_back(static_cast<char>((t >> 8) & 0xFF));
    out += msg.payload;
    return true;
}

// Waiting until about half the buffer is consumed keeps the cost low: an erase then moves roughly
// no more bytes than were already handed out.
void FrameDecoder::Append(const char* data, std::size_t size)
{
    // Drop consumed bytes now and then so the buffer does not grow forever.
    if (start > 0 && start >= buffer.size() / 2) {
        buffer.erase(0, start);
        start = 0;
    }
    buffer.append(data, size);
}

// The header stays in the buffer until its payload is complete, so a false result changes nothing.
// With the header 05 00 CD 00, n is 5 and the type 205, and 9 bytes must be buffered.
bool FrameDecoder::Next(NapsterTestMsg& msg)
{
    if (Buffered() < 4)
        return false;
    const auto* p = reinterpret_cast<const unsigned char*>(buffer.data() + start);
    const std::size_t n = p[0] | (p[1] << 8);
    if (Buffered() < 4 + n)
        return false;
    msg.type = p[2] | (p[3] << 8);
    msg.payload.assign(buffer, start + 4, n);
    start += 4 + n;
    return true;
}

namespace {

// Reads the leading field of payload into field: up to the first space
// outside double quotes, quotes dropped. Returns where it ended.
std::size_t ReadField(const std::string& payload, std::string& field)
{
    // A quote only toggles the state and may stand inside a field: a"b c"d gives ab cd. Without a
    // closing quote the field runs to the end.
    bool quoted = false;
    std::size_t i = 0;
    for (; i < payload.size(); ++i) {
        const char c = payload[i];
        if (c == ' ' && !quoted)
            break;
        if (c == '"')
            quoted = !quoted;
        else
            field.push_back(c);
    }
    return i;
}

}  // namespace

std::string NextField(std::string& payload)
{
    std::string field;
    std::size_t i = ReadField(payload, field);
    while (i < payload.size() && (payload[i] == ' ' || payload[i] == '\t' || payload[i] == '\r' || payload[i] == '\n'))
        ++i;
    payload.erase(0, i);
    return field;
}

std::string NextWord(std::string& payload)
{
    std::string field;
    std::size_t i = ReadField(payload, field);
    payload.erase(0, i < payload.size() ? i + 1 : i);
    return field;
}

std::vector<std::string> SplitFields(const std::string& payload)
{
    std::vector<std::string> fields;
    std::string rest = payload;
    // Each call removes at least one byte, so this ends. A leading space yields an empty first
    // field.
    while (!rest.empty())
        fields.push_back(NextField(rest));
    return fields;
}

std::string AddressNumber(const std::string& dotted)
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    char tail = 0;
    if (std::sscanf(dotted.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail) != 4 || a > 255 || b > 255 || c > 255
        || d > 255)
        return "0";
    const std::uint32_t v = a | (b << 8) | (c << 16) | (static_cast<std::uint32_t>(d) << 24);
    return std::to_string(v);
}

std::string DottedAddress(const std::string& number)
{
    // The cast keeps the low 32 bits, so an address written as a signed number works too: -1 gives
    // 255.255.255.255.
    const auto v = static_cast<std::uint32_t>(ToNumber(number));
    return std::to_string(v & 0xFF) + "." + std::to_string((v >> 8) & 0xFF) + "." + std::to_string((v >> 16) & 0xFF)
           + "." + std::to_string(v >> 24);
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Folds A to Z only, whatever the locale; bytes above 127, such as accented letters, stay as they
// are and compare exactly.
std::string LowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool EqualNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && LowerAscii(a) == LowerAscii(b);
}

bool ContainsNoCase(const std::string& haystack, const std::string& needle)
{
    return LowerAscii(haystack).find(LowerAscii(needle)) != std::string::npos;
}

long long ToNumber(const std::string& text)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    unsigned long long v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        v = v * 10 + static_cast<unsigned>(text[i] - '0');
    return negative ? -static_cast<long long>(v) : static_cast<long long>(v);
}

}  // namespace napstertest
