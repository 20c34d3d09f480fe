// Napster messages: framing, names and payload fields.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "protocol/NapsterMessage.h"

#include <cstdio>
#include <utility>

namespace {

// One type code and the name that the trace shows for it.
struct MessageTypeRow {
    uint16_t type;
    const char* name;
};

// The protocol's vocabulary, in the order the trace has always searched it.
constexpr MessageTypeRow MessageTypes[] = {
    {0, "Login Error"},
    {2, "Login"},
    {3, "Login Ack"},
    {6, "Alternate Login"},
    {7, "Register Nick"},
    {8, "Register Ack"},
    {9, "Nick Taken"},
    {10, "Register Failed"},
    {100, "Add File"},
    {200, "Search"},
    {201, "Found"},
    {202, "Search End"},
    {203, "Download Req"},
    {204, "Download Ack"},
    {205, "Priv Message"},
    {206, "Download Refused"},
    {209, "User On"},
    {210, "User Off"},
    {211, "List User"},
    {212, "User File"},
    {213, "User Done"},
    {214, "Stats"},
    {215, "MD5 Search"},
    {216, "MD5 Search Match"},
    {217, "MD5 Search End"},
    {218, "Download Inform"},
    {219, "Download Done Inform"},
    {220, "Upload Inform"},
    {221, "Upload Done Inform"},
    {404, "Error"},
    {500, "Alt Download Req"},
    {501, "Alt Download Ack"},
    {603, "Whois"},
    {604, "Whois Answer"},
    {605, "WhoWas Answer"},
    {607, "Upload Request"},
    {608, "Upload Ack"},
    {619, "Queue Limit"},
    {620, "Queue Limit"},
    {621, "MOTD"},
    {751, "Ping"},
    {752, "Pong"},
    {400, "Join Channel"},
    {405, "Join Channel Ack"},
    {401, "Leave Channel"},
    {403, "Public Message"},
    {617, "List Channels"},
    {618, "Channel"},
    {207, "Add User Watch"},
    {301, "User Watch Added"},
    {302, "User Watch Not Added"},
    {303, "Remove User Watch"},
    {824, "Public Emote"},
    {406, "User Joined"},
    {407, "User Left"},
    {408, "Channel User"},
    {409, "Channel User End"},
    {410, "Channel Topic"},
    {402, "Send Public Message"},
    {628, "Wall"},
};
// A row added or removed must change this count too, so none is lost unnoticed.
static_assert(sizeof MessageTypes / sizeof MessageTypes[0] == 60);

}  // namespace

// Low byte first, whatever the machine's own order: length 300 and type 200 give the bytes 2C 01
// C8 00.
bool EncodeNapsterHeader(size_t payloadLength, uint16_t type, uint8_t header[NapsterHeaderSize])
{
    if (payloadLength > MaxNapsterPayload) {
        return false;
    }
    header[0] = static_cast<uint8_t>(payloadLength & 0xff);
    header[1] = static_cast<uint8_t>(payloadLength >> 8);
    header[2] = static_cast<uint8_t>(type & 0xff);
    header[3] = static_cast<uint8_t>(type >> 8);
    return true;
}

void DecodeNapsterHeader(const uint8_t header[NapsterHeaderSize], uint16_t* payloadLength, uint16_t* type)
{
    *payloadLength = static_cast<uint16_t>(header[0] | (header[1] << 8));
    *type = static_cast<uint16_t>(header[2] | (header[3] << 8));
}

bool FrameNapsterMessage(uint16_t type, const char* payload, size_t payloadLength, std::vector<uint8_t>* frame)
{
    uint8_t header[NapsterHeaderSize];
    // Encoding into a local header first is what leaves the caller's frame as it was when the
    // payload is too long.
    if (!EncodeNapsterHeader(payloadLength, type, header)) {
        return false;
    }
    // Replaces what the vector held, so one vector can serve for many messages.
    frame->assign(header, header + NapsterHeaderSize);
    // With length 0 the payload pointer is never used and may be null.
    if (payloadLength > 0) {
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(payload);
        frame->insert(frame->end(), bytes, bytes + payloadLength);
    }
    return true;
}

bool FrameNapsterMessage(const CNapsterMessage& message, std::vector<uint8_t>* frame)
{
    // The utf8 flag is not looked at here: the payload must already be in the encoding that is to
    // go out.
    return FrameNapsterMessage(message.type, message.payload.Text(), static_cast<size_t>(message.payload.Length()),
        frame);
}

// Returns a pointer to a string literal, which the caller must not free.
const char* MessageTypeNameText(uint16_t type)
{
    for (const MessageTypeRow& row : MessageTypes) {
        if (row.type == type) {
            return row.name;
        }
    }
    return nullptr;
}

Estring MessageTypeName(uint16_t type)
{
    if (const char* name = MessageTypeNameText(type)) {
        return Estring(name);
    }
    // The cast makes codes from 32768 up negative: 65535 reads "Numeric -1".
    return "Numeric " + Estring::FromInt(static_cast<int16_t>(type));
}

Estring MessageName(const CNapsterMessage& message)
{
    Estring name = MessageTypeName(message.type);
    name += ": ";
    name += message.payload;
    return name;
}

// Takes two passes: the first finds the field's end, the second copies it without its quotes. From
// "My Song.mp3" 320, with the name in quotes, it returns My Song.mp3 and leaves 320. A quote that
// is never closed makes the field run to the end of the text, and a payload that starts with a
// space gives an empty field.
Estring NextField(Estring& payload)
{
    // Runs of bytes between quotes go in whole, and the rest moves down in
    // place: a field costs one pass over its bytes.
    // Read through the constant view, so the payload keeps its known length.
    const char* start = std::as_const(payload).Text();
    const char* p = start;
    bool quoted = false;
    for (; *p != '\0'; ++p) {
        if (*p == ' ' && !quoted) {
            break;
        }
        if (*p == '"') {
            quoted = !quoted;
        }
    }
    // Room for exactly the field's bytes: a kept field wastes nothing.
    Estring field(static_cast<int>(p - start));
    // Each round copies the bytes up to the next quote and steps over it; two quotes in a row add
    // an empty run.
    for (const char* run = start; run < p;) {
        const char* quote = run;
        while (quote < p && *quote != '"') {
            ++quote;
        }
        field.Append(run, static_cast<int>(quote - run));
        run = quote + 1;
    }
    // Only a space ends a field, but any whitespace after that space is skipped, so the next field
    // starts at its first byte.
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r') {
        ++p;
    }
    // Must come last, since start and p point into the payload's own text.
    payload.DropLeft(static_cast<int>(p - start));
    return field;
}

Estring NextAddressField(Estring& payload) { return AddressText(static_cast<uint32_t>(ToInt(NextField(payload)))); }

bool NextAddressField(Estring& payload, Estring* address)
{
    int64_t value = 0;
    // On failure the address is left alone, though the field is already gone from the payload.
    if (!NextNumberField(payload, 0, UINT32_MAX, &value))
        return false;
    *address = AddressText(static_cast<uint32_t>(value));
    return true;
}

bool NextNumberField(Estring& payload, int64_t low, int64_t high, int64_t* value)
{
    int64_t number = 0;
    // The field is consumed whether or not the number is accepted, so the caller can go on with
    // the next one. The value is written only on success.
    if (!ToInt64(NextField(payload), &number) || number < low || number > high)
        return false;
    *value = number;
    return true;
}

Estring AddressText(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff,
        (value >> 24) & 0xff);
    return Estring(text);
}

// The inverse of AddressText, and strict: four decimal parts of one to three digits, with no
// spaces and nothing behind them. Leading zeros don't mean octal, so 010 is 10. The value is
// written only when the whole text fits.
bool AddressValue(const char* dotted, uint32_t* value)
{
    if (!dotted) {
        return false;
    }
    uint32_t result = 0;
    const char* p = dotted;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (*p != '.') {
                return false;
            }
            ++p;
        }
        // Refuses an empty part, as in 1..2.3, and text that ends too early.
        if (*p < '0' || *p > '9') {
            return false;
        }
        unsigned byte = 0;
        int digits = 0;
        while (*p >= '0' && *p <= '9') {
            byte = byte * 10 + static_cast<unsigned>(*p - '0');
            // Checked at each digit, so byte can't grow far enough to overflow however long the
            // run of digits is.
            if (++digits > 3 || byte > 255) {
                return false;
            }
            ++p;
        }
        result |= static_cast<uint32_t>(byte) << (8 * part);
    }
    if (*p != '\0') {
        return false;
    }
    *value = result;
    return true;
}
