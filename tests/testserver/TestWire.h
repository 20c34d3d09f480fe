// SPDX-License-Identifier: GPL-2.0-or-later
// Framing and payload fields of the Napster server protocol, as the test
// server speaks them. Payloads are opaque code page 1252 bytes: nothing here
// converts text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace napstertest {

struct NapsterTestMsg {
    int type = 0;
    std::string payload;
};

bool operator==(const NapsterTestMsg& a, const NapsterTestMsg& b);

// Largest payload a 16-bit length field can announce.
constexpr std::size_t kMaxPayload = 65535;

// Appends the 4-byte header (length, type; both little-endian) and the
// payload. Returns false, appending nothing, for a payload that cannot be
// framed.
bool EncodeFrame(const NapsterTestMsg& msg, std::string& out);

// Collects received bytes and hands out whole messages.
class FrameDecoder {
public:
    void Append(const char* data, std::size_t size);
    // Takes the next complete message off the buffer; false when none is whole yet.
    bool Next(NapsterTestMsg& msg);
    std::size_t Buffered() const { return buffer.size() - start; }

private:
    std::string buffer;
    std::size_t start = 0;
};

// Removes and returns the leading field: up to the first space outside
// double quotes, quotes dropped, leading white space of the rest removed.
std::string NextField(std::string& payload);

// Removes and returns the leading field like NextField, but removes only the
// one space after it, so the rest (a chat text) stays byte for byte.
std::string NextWord(std::string& payload);

// Splits a whole payload into its fields.
std::vector<std::string> SplitFields(const std::string& payload);

// The wire form of an IPv4 address: the decimal 32-bit number whose least
// significant byte is the first byte of the address. 0 for a text that is
// not a dotted address.
std::string AddressNumber(const std::string& dotted);

// The dotted address of such a number text.
std::string DottedAddress(const std::string& number);

// "\"" + text + "\"".
std::string Quoted(const std::string& text);

std::string LowerAscii(std::string text);
bool EqualNoCase(const std::string& a, const std::string& b);
bool ContainsNoCase(const std::string& haystack, const std::string& needle);

// Decimal text to a number: optional sign, digits up to the first other
// byte, 0 when there are none.
long long ToNumber(const std::string& text);

}  // namespace napstertest
