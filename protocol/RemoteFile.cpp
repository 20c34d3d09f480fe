#include "protocol/RemoteFile.h"

#include "foundation/StdFile.h"
#include "protocol/NapsterMessage.h"

namespace {

const char* const linkSpeedTexts[] = {
    "N/A", "14k", "28k", "33k", "56k", "64k", "128k", "Cable", "DSL", "T1", "T3+",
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

int32_t NextInt(Estring& payload)
{
    return ToInt(NextField(payload));
}

} // namespace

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
    Estring payload = message.payload;
    switch (message.type) {
    case 201:
        fileName = NextField(payload);
        ParseMd5Field(NextField(payload).Text(), md5);
        size = NextInt(payload);
        bitRate = NextInt(payload);
        frequency = NextInt(payload);
        length = NextInt(payload);
        nick = NextField(payload);
        ip = NextAddressField(payload);
        linkSpeed = static_cast<uint8_t>(NextInt(payload));
        break;
    case 212:
        nick = NextField(payload);
        fileName = NextField(payload);
        ParseMd5Field(NextField(payload).Text(), md5);
        size = NextInt(payload);
        bitRate = NextInt(payload);
        frequency = NextInt(payload);
        length = NextInt(payload);
        break;
    case 216:
    case 501:
        nick = NextField(payload);
        ip = NextAddressField(payload);
        port = NextInt(payload);
        fileName = NextField(payload);
        ParseMd5Field(NextField(payload).Text(), md5);
        size = NextInt(payload);
        linkSpeed = static_cast<uint8_t>(NextInt(payload));
        break;
    case 607:
        nick = NextField(payload);
        fileName = NextField(payload);
        startOffset = NextInt(payload);
        break;
    default:
        break;
    }
}

CRemoteFile::CRemoteFile(const CRemoteFile& other)
    : state(other.state.load()),
      direction(other.direction),
      fileName(other.fileName),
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
