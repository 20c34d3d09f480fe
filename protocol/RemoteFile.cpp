// A remote file as a search result or browse entry.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "protocol/RemoteFile.h"

#include "foundation/StdFile.h"
#include "protocol/NapsterMessage.h"

#include <string>
#include <string_view>

namespace {

// Builds a record from a message by walking its payload once from left to right. The constructor
// picks the field order by message type, and each read through FieldReader moves past one field,
// so the order of the calls is the layout of the message. A number out of range does not stop the
// parsing: it clears numbersFit, the later fields are still read, and whoever made the record has
// to look at the flag.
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

// A character that is no hexadecimal digit counts as 0, so a malformed signature still gives bytes
// and no error.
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

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A checksum is 32 hexadecimal digits (servers may add "-size" or more);
// anything else (another client's "NOMD5COMPUTED", a short field) is no
// checksum, and the bytes stay as they were: a made-up value would be
// shared by every such file.
void ParseMd5Bytes(std::string_view text, unsigned char (&md5)[16])
{
    if (text.size() < 32)
        return;
    for (size_t i = 0; i < 32; ++i)
        if (!IsHexDigit(text[i]))
            return;
    for (size_t i = 0; i < 16; ++i)
        md5[i] = static_cast<unsigned char>(HexValue(text[2 * i]) * 16 + HexValue(text[2 * i + 1]));
}

bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Reads the fields of a payload in place, as NextField does: up to the first
// space outside double quotes, the quotes dropped, then past white space.
// A record is made from each result of a browse, so no field is copied
// unless quotes inside it must go.
class FieldReader {
public:
    // Only pointers into the payload are kept, so the payload must outlive the reader and stay
    // unchanged.
    explicit FieldReader(const Estring& payload) : p(payload.Text()), end(p + payload.Length()) {}

    // Valid until the next call.
    std::string_view Next()
    {
        const char* start = p;
        int quotes = 0;
        bool quoted = false;
        for (; p < end; ++p) {
            if (*p == ' ' && !quoted)
                break;
            if (*p == '"') {
                quoted = !quoted;
                ++quotes;
            }
        }
        const char* stop = p;
        // A run of white space counts as one separator, so two spaces make no empty field; an
        // empty one has to come as "". At the end of the payload each further call returns an
        // empty text.
        while (p < end && IsWhite(*p))
            ++p;
        if (quotes == 0)
            return {start, static_cast<size_t>(stop - start)};
        // The usual quoted name: one quote at each end.
        if (quotes == 2 && *start == '"' && stop[-1] == '"' && stop - start >= 2)
            return {start + 1, static_cast<size_t>(stop - start - 2)};
        // Quotes in other places need a copy without them: a"b c"d becomes ab cd. The buffer is
        // used again by later calls, which is why a returned view does not last.
        scratch.clear();
        for (const char* c = start; c < stop; ++c)
            if (*c != '"')
                scratch += *c;
        return scratch;
    }

    // The next field as a number in low..high; otherwise the field stays as
    // it is and fits becomes false.
    template <typename T>
    void Number(int64_t low, int64_t high, T& field, bool& fits)
    {
        std::string_view text = Next();
        int64_t value = 0;
        // The range is checked on the 64-bit value, before the cast: 300 for an 8-bit field would
        // otherwise be stored as 44.
        if (ToInt64(text.data(), text.data() + text.size(), &value) && value >= low && value <= high)
            field = static_cast<T>(value);
        else
            fits = false;
    }

    void Text(SharedText& field)
    {
        std::string_view text = Next();
        field.Assign(text.data(), static_cast<int>(text.size()));
    }

private:
    const char* p;
    const char* end;
    std::string scratch;
};

constexpr int64_t Int32Max = INT32_MAX;
constexpr int64_t Int32Min = INT32_MIN;

}  // namespace

const char* LinkSpeedText(int code)
{
    // The parser accepts a linkSpeed up to 255, but the table has 11 entries; this bound must
    // change together with the table.
    if (code < 0 || code > 10)
        return linkSpeedTexts[0];
    return linkSpeedTexts[code];
}

void ParseMd5Field(const char* text, unsigned char (&md5)[16]) { ParseMd5Bytes(text, md5); }

bool ResultLineReadable(const char* bytes, int length)
{
    int quotes = 0;
    for (int i = 0; i < length; ++i) {
        if (bytes[i] == '\0')
            return false;
        if (bytes[i] == '"')
            ++quotes;
    }
    return quotes % 2 == 0;
}

bool ResultLineReadable(const CNapsterMessage& message)
{
    return !message.cut && ResultLineReadable(message.payload.Text(), message.payload.Length());
}

CRemoteFile::CRemoteFile(CNapsterServer* owner, const CNapsterMessage& message, const SharedText& text,
    const CRemoteFile* like)
    : searchText(text), session(owner)
{
    utf8Name = message.utf8;
    FieldReader fields(message.payload);
    // The records of a browse repeat one nick, so with like given the text can be shared instead
    // of stored again for each file.
    auto nickField = [&] {
        std::string_view name = fields.Next();
        if (like)
            nick.AssignShared(name.data(), static_cast<int>(name.size()), like->nick);
        else
            nick.Assign(name.data(), static_cast<int>(name.size()));
    };
    // Number assigns through a plain reference, which the atomic size does not allow, hence the
    // local. If the number does not fit, the local is still 0 and so is size.
    auto sizeField = [&] {
        int64_t value = 0;
        fields.Number(0, INT64_MAX, value, numbersFit);
        size = value;
    };
    // The address comes as one unsigned 32-bit number and is kept as text. A local flag tells
    // whether this very field fitted, since numbersFit may already be false from an earlier one;
    // on failure ip stays empty.
    auto ipField = [&] {
        uint32_t value = 0;
        bool fits = true;
        fields.Number(0, UINT32_MAX, value, fits);
        if (fits)
            ip = AddressText(value);
        else
            numbersFit = false;
    };
    // The layouts differ in more than length: 201 has the nick after the numbers, the others begin
    // with it. Moving one call shifts every field after it.
    switch (message.type) {
    case 201:
        fields.Text(fileName);
        ParseMd5Bytes(fields.Next(), md5);
        sizeField();
        fields.Number(Int32Min, Int32Max, bitRate, numbersFit);
        fields.Number(Int32Min, Int32Max, frequency, numbersFit);
        fields.Number(Int32Min, Int32Max, length, numbersFit);
        nickField();
        ipField();
        fields.Number(0, UINT8_MAX, linkSpeed, numbersFit);
        break;
    case 212:
        nickField();
        fields.Text(fileName);
        ParseMd5Bytes(fields.Next(), md5);
        sizeField();
        fields.Number(Int32Min, Int32Max, bitRate, numbersFit);
        fields.Number(Int32Min, Int32Max, frequency, numbersFit);
        fields.Number(Int32Min, Int32Max, length, numbersFit);
        break;
    case 216:
    case 501:
        nickField();
        ipField();
        fields.Number(0, UINT16_MAX, port, numbersFit);
        fields.Text(fileName);
        ParseMd5Bytes(fields.Next(), md5);
        sizeField();
        fields.Number(0, UINT8_MAX, linkSpeed, numbersFit);
        break;
    case 607: {
        nickField();
        fields.Text(fileName);
        int64_t offset = 0;
        fields.Number(INT64_MIN, INT64_MAX, offset, numbersFit);
        startOffset = offset;
        break;
    }
    default: break;
    }
}

CRemoteFile::CRemoteFile(const CRemoteFile& other)
    : state(other.state.load()),
      direction(other.direction),
      utf8Name(other.utf8Name),
      linkSpeed(other.linkSpeed),
      numbersFit(other.numbersFit),
      failure(other.failure),
      bitRate(other.bitRate),
      frequency(other.frequency),
      length(other.length),
      port(other.port),
      size(other.size.load()),
      fileName(other.fileName),
      nick(other.nick),
      ip(other.ip),
      localName(other.localName),
      searchText(other.searchText),
      errorText(other.errorText),
      session(other.session)
{
    for (int i = 0; i < 16; ++i)
        md5[i] = other.md5[i];
}

// Defined here because the header only declares StdFile, and unique_ptr needs the complete type to
// delete it.
CRemoteFile::~CRemoteFile() = default;

StdFile& CRemoteFile::File()
{
    if (!file)
        file = std::make_unique<StdFile>();
    return *file;
}
