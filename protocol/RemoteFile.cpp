// A remote file as a search result or browse entry.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "protocol/RemoteFile.h"

#include "foundation/StdFile.h"
#include "protocol/NapsterMessage.h"

namespace {

const char* const linkSpeedTexts[] = {
    "N/A",
    "14k",
    "28k",
    "33k",
    "56k",
    "64k",
    "128k",
    "Cable",
    "DSL",
    "T1",
    "T3+",
};

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

// Reads the next number into the field when it fits low..high; otherwise
// the field stays as it is and fits becomes false.
template <typename T>
void NextNumber(Estring& payload, int64_t low, int64_t high, T& field, bool& fits)
{
    int64_t value = 0;
    if (NextNumberField(payload, low, high, &value))
        field = static_cast<T>(value);
    else
        fits = false;
}

constexpr int64_t Int32Max = INT32_MAX;
constexpr int64_t Int32Min = INT32_MIN;

}  // namespace

const char* LinkSpeedText(int code)
{
    if (code < 0 || code > 10)
        return linkSpeedTexts[0];
    return linkSpeedTexts[code];
}

void ParseMd5Field(const char* text, unsigned char (&md5)[16])
{
    int digits = 0;
    while (text[digits] != '\0')
        ++digits;
    int bytes = digits / 2;
    if (bytes > 16)
        bytes = 16;
    for (int i = 0; i < bytes; ++i)
        md5[i] = static_cast<unsigned char>(HexValue(text[2 * i]) * 16 + HexValue(text[2 * i + 1]));
}

CRemoteFile::CRemoteFile(CNapsterServer* owner, const CNapsterMessage& message, const Estring& text)
    : searchText(text), session(owner)
{
    utf8Name = message.utf8;
    Estring payload = message.payload;
    switch (message.type) {
    case 201:
        fileName = NextField(payload);
        ParseMd5Field(NextField(payload).Text(), md5);
        NextSize(payload);
        NextNumber(payload, Int32Min, Int32Max, bitRate, numbersFit);
        NextNumber(payload, Int32Min, Int32Max, frequency, numbersFit);
        NextNumber(payload, Int32Min, Int32Max, length, numbersFit);
        nick = NextField(payload);
        NextIp(payload);
        NextNumber(payload, 0, UINT8_MAX, linkSpeed, numbersFit);
        break;
    case 212:
        nick = NextField(payload);
        fileName = NextField(payload);
        ParseMd5Field(NextField(payload).Text(), md5);
        NextSize(payload);
        NextNumber(payload, Int32Min, Int32Max, bitRate, numbersFit);
        NextNumber(payload, Int32Min, Int32Max, frequency, numbersFit);
        NextNumber(payload, Int32Min, Int32Max, length, numbersFit);
        break;
    case 216:
    case 501:
        nick = NextField(payload);
        NextIp(payload);
        NextNumber(payload, 0, UINT16_MAX, port, numbersFit);
        fileName = NextField(payload);
        ParseMd5Field(NextField(payload).Text(), md5);
        NextSize(payload);
        NextNumber(payload, 0, UINT8_MAX, linkSpeed, numbersFit);
        break;
    case 607: {
        nick = NextField(payload);
        fileName = NextField(payload);
        int64_t offset = 0;
        NextNumber(payload, INT64_MIN, INT64_MAX, offset, numbersFit);
        startOffset = offset;
        break;
    }
    default: break;
    }
}

void CRemoteFile::NextSize(Estring& payload)
{
    int64_t value = 0;
    NextNumber(payload, 0, INT64_MAX, value, numbersFit);
    size = value;
}

void CRemoteFile::NextIp(Estring& payload)
{
    if (!NextAddressField(payload, &ip))
        numbersFit = false;
}

CRemoteFile::CRemoteFile(const CRemoteFile& other)
    : state(other.state.load()),
      direction(other.direction),
      fileName(other.fileName),
      utf8Name(other.utf8Name),
      size(other.size.load()),
      bitRate(other.bitRate),
      frequency(other.frequency),
      length(other.length),
      nick(other.nick),
      ip(other.ip),
      port(other.port),
      linkSpeed(other.linkSpeed),
      localName(other.localName),
      searchText(other.searchText),
      errorText(other.errorText),
      numbersFit(other.numbersFit),
      session(other.session)
{
    for (int i = 0; i < 16; ++i)
        md5[i] = other.md5[i];
}

CRemoteFile::~CRemoteFile() = default;

StdFile& CRemoteFile::File()
{
    if (!file)
        file = std::make_unique<StdFile>();
    return *file;
}
