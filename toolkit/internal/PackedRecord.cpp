// Packing of a container record's values and texts into one small block.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "toolkit/internal/PackedRecord.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "toolkit/PMContainerDetailCtrl.h"
#include "toolkit/internal/Text.h"

namespace pmq {
namespace {

// A packed hex text starts with this byte (never the first byte of a
// UTF-8 text), then its length in digits, then two digits a byte. A text
// of other bytes that starts with either mark gets the escape in front.
constexpr unsigned char HexMark = 0xFF;
constexpr unsigned char Escape = 0xFE;
// At 16 digits the packed form takes 2 + 8 = 10 bytes instead of 17; shorter texts stay plain.
constexpr size_t LeastHex = 16;

bool IsLowerHex(const char* text, size_t n)
{
    // The length has to fit the single byte PutText writes, and an odd digit would have no
    // partner. Uppercase is refused below because unpacking yields lowercase.
    if (n < LeastHex || n % 2 != 0 || n > 255)
        return false;
    for (size_t i = 0; i < n; ++i) {
        char c = text[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

int Digit(char c) { return c <= '9' ? c - '0' : c - 'a' + 10; }

const unsigned char* SkipValue(const unsigned char* p)
{
    while (*p & 0x80)
        ++p;
    return p + 1;
}

const unsigned char* SkipText(const unsigned char* p)
{
    // Packed digits may contain zero bytes, so the length byte decides and not strlen: 32 digits
    // take 2 + 16 bytes.
    if (*p == HexMark)
        return p + 2 + p[1] / 2;
    return p + std::strlen(reinterpret_cast<const char*>(p)) + 1;
}

// The start of the column's value.
const unsigned char* ColumnAt(const unsigned char* block, int column)
{
    // Columns have no index and are found by walking from the first one, after the count byte. A
    // column equal to the count gives the end of the block, which ReplaceText uses.
    const unsigned char* p = block + 1;
    for (int c = 0; c < column; ++c)
        p = SkipText(SkipValue(p));
    return p;
}

}  // namespace

std::string CutText(const char* text, LONG maxChars)
{
    if (!text)
        return std::string();
    // ASCII, the usual case, needs no round trip through UTF-16: its bytes
    // are its characters.
    size_t n = 0;
    // Stops at the first byte that is not ASCII. If that is the closing zero, the count is the
    // length in characters and the text can be cut by bytes.
    while (text[n] && static_cast<unsigned char>(text[n]) < 0x80)
        ++n;
    if (text[n] == '\0')
        return std::string(text, maxChars < 0 ? n : std::min(n, static_cast<size_t>(maxChars)));
    return FromQ(CutChars(ToQ(text), maxChars));
}

namespace {

size_t ValueBytes(uint64_t v)
{
    size_t n = 1;
    for (; v >= 0x80; v >>= 7)
        ++n;
    return n;
}

unsigned char* PutValueAt(unsigned char* out, uint64_t v)
{
    for (; v >= 0x80; v >>= 7)
        *out++ = static_cast<unsigned char>((v & 0x7F) | 0x80);
    *out++ = static_cast<unsigned char>(v);
    return out;
}

size_t TextBytes(const char* text, size_t n)
{
    if (IsLowerHex(text, n))
        return 2 + n / 2;
    return (n > 0 && static_cast<unsigned char>(text[0]) >= Escape ? 1 : 0) + n + 1;
}

unsigned char* PutTextAt(unsigned char* out, const char* text, size_t n)
{
    if (IsLowerHex(text, n)) {
        *out++ = HexMark;
        *out++ = static_cast<unsigned char>(n);
        for (size_t i = 0; i < n; i += 2)
            *out++ = static_cast<unsigned char>((Digit(text[i]) << 4) | Digit(text[i + 1]));
        return out;
    }
    if (n > 0 && static_cast<unsigned char>(text[0]) >= Escape)
        *out++ = Escape;
    std::memcpy(out, text, n);
    out += n;
    *out++ = '\0';
    return out;
}

}  // namespace

unsigned char* PackRecord(const PMContainerField* fields, int count)
{
    // Measured first, then written in place: one allocation per record and
    // no copy through a scratch text (a list of a million rows packs a
    // million of these).
    struct Text {
        const char* bytes;
        size_t length;
    };
    // Set column by column below: clearing all twenty first took a third
    // of the time.
    Text texts[PMContainerDetailCtrl::MaxColumns];
    // Made only for a text that is cut: twenty strings made and dropped for
    // every record cost as much as the packing.
    std::unique_ptr<std::string[]> cuts;
    count = std::clamp(count, 0, PMContainerDetailCtrl::MaxColumns);
    size_t size = 1;
    for (int c = 0; c < count; ++c) {
        const PMContainerField& f = fields[c];
        size += ValueBytes(f.value);
        const char* text = f.text.Text();
        if (f.type != CFA_STRING || !text || !*text) {
            texts[c] = {nullptr, 0};
            size += 1;
            continue;
        }
        size_t n = std::strlen(text);
        // No text has more characters than bytes.
        if (f.maxLength >= 0 && n > static_cast<size_t>(f.maxLength)) {
            if (!cuts)
                cuts = std::make_unique<std::string[]>(PMContainerDetailCtrl::MaxColumns);
            cuts[c] = CutText(text, f.maxLength);
            text = cuts[c].c_str();
            n = cuts[c].size();
        }
        texts[c] = {text, n};
        size += TextBytes(text, n);
    }
    auto* block = static_cast<unsigned char*>(std::malloc(size));
    if (!block)
        return nullptr;
    unsigned char* out = block;
    *out++ = static_cast<unsigned char>(count);
    for (int c = 0; c < count; ++c) {
        out = PutValueAt(out, fields[c].value);
        if (texts[c].bytes)
            out = PutTextAt(out, texts[c].bytes, texts[c].length);
        else
            *out++ = '\0';
    }
    return block;
}

void FreeRecord(unsigned char* block) { std::free(block); }

int RecordColumns(const unsigned char* block) { return block ? block[0] : 0; }

uint64_t RecordValue(const unsigned char* block, int column)
{
    if (column < 0 || column >= RecordColumns(block))
        return 0;
    const unsigned char* p = ColumnAt(block, column);
    uint64_t v = 0;
    for (int shift = 0;; shift += 7, ++p) {
        // The reverse of PutValue: 0xAC 0x02 gives 44 + (2 << 7) = 300.
        v |= static_cast<uint64_t>(*p & 0x7F) << shift;
        if (!(*p & 0x80))
            return v;
    }
}

// The result points into the block or into scratch, so it lasts only as long as both stay
// unchanged. A column out of range gives an empty text.
const char* RecordText(const unsigned char* block, int column, std::string& scratch)
{
    if (column < 0 || column >= RecordColumns(block))
        return "";
    const unsigned char* p = SkipValue(ColumnAt(block, column));
    if (*p == Escape)
        return reinterpret_cast<const char*>(p + 1);
    if (*p != HexMark)
        return reinterpret_cast<const char*>(p);
    static const char digits[] = "0123456789abcdef";
    size_t n = p[1];
    scratch.resize(n);
    for (size_t i = 0; i < n / 2; ++i) {
        scratch[2 * i] = digits[p[2 + i] >> 4];
        scratch[2 * i + 1] = digits[p[2 + i] & 15];
    }
    return scratch.c_str();
}

unsigned char* ReplaceText(const unsigned char* block, int column, const char* text)
{
    int count = RecordColumns(block);
    const unsigned char* start = SkipValue(ColumnAt(block, column));
    const unsigned char* end = SkipText(start);
    const unsigned char* last = ColumnAt(block, count);
    size_t n = std::strlen(text);
    size_t head = static_cast<size_t>(start - block), tail = static_cast<size_t>(last - end);
    auto* fresh = static_cast<unsigned char*>(std::malloc(head + TextBytes(text, n) + tail));
    if (!fresh)
        return nullptr;
    std::memcpy(fresh, block, head);
    unsigned char* out = PutTextAt(fresh + head, text, n);
    std::memcpy(out, end, tail);
    return fresh;
}

bool ReplaceTextInPlace(unsigned char* block, int column, const char* text)
{
    int count = RecordColumns(block);
    if (column < 0 || column >= count)
        return false;
    unsigned char* start = const_cast<unsigned char*>(SkipValue(ColumnAt(block, column)));
    const unsigned char* end = SkipText(start);
    const unsigned char* last = ColumnAt(block, count);
    size_t n = std::strlen(text);
    size_t room = static_cast<size_t>(end - start), need = TextBytes(text, n);
    if (need > room)
        return false;
    // The columns after it move up to the new end; the block keeps its size.
    unsigned char* out = PutTextAt(start, text, n);
    std::memmove(out, end, static_cast<size_t>(last - end));
    return true;
}

}  // namespace pmq
