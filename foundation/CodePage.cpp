// Code page 1252 and UTF-8: the tables and the conversions.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "foundation/CodePage.h"

#include <utility>

#include <iconv.h>
#include <langinfo.h>
#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstring>

// Converts text between the local character set, code page 1252 and UTF-8. BuildCodePageTables
// runs first: it sets utf8Local and, for a single-byte locale, fills the two tables through iconv.
// ConvertText then picks the route by the table it is given: IncomingTable leads to IncomingText,
// OutgoingTable with a UTF-8 locale to OutgoingText, and other cases to a plain byte lookup. The
// UTF-8 scans rest on DecodeUtf8, which checks one sequence at a time, and stop at the first NUL.
unsigned char OutgoingTable[256];
unsigned char IncomingTable[256];

namespace {

// A plain shared flag that the conversions read without a lock, so it must be set before other
// threads start. UTF-8 is assumed until BuildCodePageTables looks at the locale.
bool utf8Local = true;

// Code points of 1252's bytes 0x80..0x9F; the rest are Latin-1 itself.
constexpr uint16_t high1252[32] = {
    0x20AC,
    0x0081,
    0x201A,
    0x0192,
    0x201E,
    0x2026,
    0x2020,
    0x2021,
    0x02C6,
    0x2030,
    0x0160,
    0x2039,
    0x0152,
    0x008D,
    0x017D,
    0x008F,
    0x0090,
    0x2018,
    0x2019,
    0x201C,
    0x201D,
    0x2022,
    0x2013,
    0x2014,
    0x02DC,
    0x2122,
    0x0161,
    0x203A,
    0x0153,
    0x009D,
    0x017E,
    0x0178,
};

void FillIdentity(unsigned char table[256])
{
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<unsigned char>(i);
}

// Its one object gives both tables the identity during static initialization. Left zero-filled,
// they would turn bytes into NUL and cut texts short if a single-byte set were selected before
// BuildCodePageTables ran.
struct TableInit {
    TableInit()
    {
        FillIdentity(OutgoingTable);
        FillIdentity(IncomingTable);
    }
} tableInit;

uint32_t CodePointOf1252(unsigned char b) { return (b >= 0x80 && b < 0xA0) ? high1252[b - 0x80] : b; }

// -1 when 1252 has no byte for the code point.
int ByteOf1252(uint32_t cp)
{
    // In these two ranges byte and code point are equal. U+0080 to U+009F must go through the
    // search, because byte 0x80 stands for U+20AC: U+0080 yields -1, U+0081 yields 0x81, and
    // U+0152 at index 12 yields 0x8C.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<int>(cp);
    for (int i = 0; i < 32; ++i)
        if (high1252[i] == cp)
            return 0x80 + i;
    return -1;
}

// Length of the valid UTF-8 sequence at p (1..4) with its code point, or 0.
int DecodeUtf8(const unsigned char* p, uint32_t& cp)
{
    unsigned char b = p[0];
    int length;
    uint32_t min;
    // The lead byte gives the length and the top bits of the code point: 0xE2 0x82 0xAC starts
    // with 2, then becomes 0x82, then 0x20AC. A NUL counts as a valid one-byte sequence, so
    // callers test for the end first.
    if (b < 0x80) {
        cp = b;
        return 1;
    } else if ((b & 0xE0) == 0xC0) {
        length = 2, cp = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        length = 3, cp = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        length = 4, cp = b & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)  // also stops at the terminating NUL
            return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // min rejects overlong forms such as 0xC0 0x80, which decodes to 0, below 0x80. Surrogates and
    // values past U+10FFFF are not characters either. cp is already written by then, so it has a
    // meaning only when the result is not 0.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return length;
}

// Writes at most three bytes, so cp must stay below U+10000; the values from CodePointOf1252 end
// at U+2122. U+00E9 becomes 0xC3 0xA9.
void AppendUtf8(Estring& out, uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool IsUtf8Name(const char* charset)
{
    return charset
           && (std::strcmp(charset, "UTF-8") == 0 || std::strcmp(charset, "utf-8") == 0
               || std::strcmp(charset, "UTF8") == 0 || std::strcmp(charset, "utf8") == 0);
}

}  // namespace

bool LocalCodePageIsUtf8() { return utf8Local; }
void SetLocalCodePageUtf8(bool utf8) { utf8Local = utf8; }

void BuildCodePageTable(unsigned char table[256], const char* fromCharset, const char* toCharset)
{
    FillIdentity(table);
    // Each byte goes through UTF-32, where a character takes exactly four bytes, so it is easy to
    // check that one came out. Naming the byte order keeps iconv from adding a byte order mark. If
    // either open fails, the identity filled in above stays.
    iconv_t fromUcs = iconv_open("UTF-32LE", fromCharset);
    if (fromUcs == reinterpret_cast<iconv_t>(-1))  // NOLINT(performance-no-int-to-ptr): iconv's own error value
        return;
    // Only single-byte sets get tables; these lengths are all we can say.
    std::printf("mb_min_len=%d\n", 1);
    std::printf("mb_max_len=%d\n", 1);
    iconv_t toTarget = iconv_open(toCharset, "UTF-32LE");
    if (toTarget != reinterpret_cast<iconv_t>(-1)) {  // NOLINT(performance-no-int-to-ptr)
        for (int i = 0; i < 256; ++i) {
            char in = static_cast<char>(i);
            unsigned char ucs[8];
            char* inPtr = &in;
            size_t inLeft = 1;
            char* ucsPtr = reinterpret_cast<char*>(ucs);
            size_t ucsLeft = sizeof ucs;
            // Returns the converter to its initial state, so that a byte that failed or was left
            // incomplete cannot affect the next one.
            iconv(fromUcs, nullptr, nullptr, nullptr, nullptr);
            // A byte that is undefined or merely starts a longer sequence fails here; the length
            // test also demands exactly one code point.
            if (iconv(fromUcs, &inPtr, &inLeft, &ucsPtr, &ucsLeft) == static_cast<size_t>(-1)
                || ucsLeft != sizeof ucs - 4) {
                table[i] = '?';
                continue;
            }
            char out[8];
            char* ucsIn = reinterpret_cast<char*>(ucs);
            size_t ucsInLeft = 4;
            char* outPtr = out;
            size_t outLeft = sizeof out;
            iconv(toTarget, nullptr, nullptr, nullptr, nullptr);
            if (iconv(toTarget, &ucsIn, &ucsInLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)
                || outLeft != sizeof out - 1)
                table[i] = '?';
            else
                table[i] = static_cast<unsigned char>(out[0]);
        }
        iconv_close(toTarget);
    }
    iconv_close(fromUcs);
}

void BuildCodePageTable(unsigned char table[256], int fromCodePage, int toCodePage)
{
    char from[20];
    char to[20];
    std::snprintf(from, sizeof from, "CP%d", fromCodePage);
    std::snprintf(to, sizeof to, "CP%d", toCodePage);
    BuildCodePageTable(table, from, to);
}

void BuildCodePageTables()
{
    // At start, before any other thread: the locale is set once.
    std::setlocale(LC_CTYPE, "");                // NOLINT(concurrency-mt-unsafe)
    const char* charset = nl_langinfo(CODESET);  // NOLINT(concurrency-mt-unsafe)
    // The tables are reset before the UTF-8 return, so that another call after a change of locale
    // leaves no old mapping behind.
    FillIdentity(OutgoingTable);
    FillIdentity(IncomingTable);
    utf8Local = IsUtf8Name(charset);
    if (utf8Local)
        return;
    BuildCodePageTable(OutgoingTable, charset, "CP1252");
    BuildCodePageTable(IncomingTable, "CP1252", charset);
}

Estring Utf8ToCp1252(const Estring& text)
{
    // Enough room from the start: a sequence of one to four bytes shrinks to one byte, and a stray
    // byte stays one.
    Estring out(text.Length());
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.Text());
    while (*p) {
        // Runs of ASCII go over whole.
        const unsigned char* ascii = p;
        while (*ascii != 0 && *ascii < 0x80)
            ++ascii;
        if (ascii != p) {
            out.Append(reinterpret_cast<const char*>(p), static_cast<int>(ascii - p));
            p = ascii;
            continue;
        }
        uint32_t cp = 0;
        int length = DecodeUtf8(p, cp);
        if (length == 0) {
            out += static_cast<char>(*p);
            ++p;
            continue;
        }
        int b = ByteOf1252(cp);
        out += static_cast<char>(b < 0 ? '?' : b);
        p += length;
    }
    return out;
}

Estring Cp1252ToUtf8(const Estring& text)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.Text());
    const unsigned char* ascii = p;
    while (*ascii != 0 && *ascii < 0x80)
        ++ascii;
    if (*ascii == 0)
        return text;  // ASCII, the usual case, is the same in both
    Estring out(text.Length() * 2);
    out.Append(text.Text(), static_cast<int>(ascii - p));
    for (p = ascii; *p; ++p)
        AppendUtf8(out, CodePointOf1252(*p));
    return out;
}

// One bad sequence anywhere rejects the whole text. A lone 0xE9 at the end asks for two more
// bytes, meets the NUL and gives false; 0xC3 0xA9 passes. Plain ASCII gives false too, since wide
// stays unset.
bool IsUtf8Text(const Estring& text)
{
    bool wide = false;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.Text());
    while (*p) {
        uint32_t cp = 0;
        int length = DecodeUtf8(p, cp);
        if (length == 0)
            return false;
        wide = wide || length > 1;
        p += length;
    }
    return wide;
}

bool IsAsciiText(const Estring& text)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.Text());
    while (*p != 0 && *p < 0x80)
        ++p;
    return *p == 0;
}

bool FitsCp1252(const Estring& text)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.Text());
    while (*p) {
        uint32_t cp = 0;
        int length = DecodeUtf8(p, cp);
        if (length == 0) {
            ++p;  // a stray byte goes out as it is, as Utf8ToCp1252 sends it
            continue;
        }
        if (ByteOf1252(cp) < 0)
            return false;
        p += length;
    }
    return true;
}

Estring IncomingText(const Estring& wire, bool* utf8)
{
    bool isUtf8 = IsUtf8Text(wire);
    if (utf8)
        *utf8 = isUtf8;
    if (utf8Local)
        return isUtf8 ? wire : Cp1252ToUtf8(wire);
    // A single-byte local set holds what 1252 holds of the UTF-8 text.
    Estring cp1252 = isUtf8 ? Utf8ToCp1252(wire) : wire;
    Estring out(cp1252);
    // Looks up the table directly: ConvertText with IncomingTable would call this method again
    // without end.
    for (int i = 0; i < out.Length(); ++i)
        out.CharAt(i) = static_cast<char>(IncomingTable[static_cast<unsigned char>(out.CharAt(i))]);
    return out;
}

Estring OutgoingText(const Estring& local)
{
    // With utf8Local false, ConvertText does the plain lookup and does not come back here, so the
    // two can call each other without looping.
    if (!utf8Local)
        return ConvertText(OutgoingTable, local);
    if (IsAsciiText(local))
        return local;
    return FitsCp1252(local) ? Utf8ToCp1252(local) : local;
}

Estring OutgoingUtf8Text(const Estring& local)
{
    if (utf8Local)
        return local;
    return Cp1252ToUtf8(ConvertText(OutgoingTable, local));
}

bool IncomingTextInPlace(Estring& text)
{
    // Read through the constant view: the text keeps its known length.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(std::as_const(text).Text());
    while (*p != 0 && *p < 0x80)
        ++p;
    bool utf8 = false;
    if (*p != 0)
        text = IncomingText(text, &utf8);
    return utf8;
}

void ConvertTextInPlace(const unsigned char* table, Estring& text)
{
    // These tables may change the length, so the text is replaced rather than edited, and only
    // when a high byte is found.
    if (table == IncomingTable || (utf8Local && table == OutgoingTable)) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(std::as_const(text).Text());
        while (*p != 0 && *p < 0x80)
            ++p;
        if (*p != 0)
            text = ConvertText(table, text);
        return;
    }
    for (char* p = text.Text(); *p; ++p)
        *p = static_cast<char>(table[static_cast<unsigned char>(*p)]);
}

Estring ConvertText(const unsigned char* table, const Estring& text)
{
    // Compares addresses, not contents: a copy of IncomingTable would be an ordinary byte table.
    if (table == IncomingTable)
        return IncomingText(text, nullptr);
    if (utf8Local && table == OutgoingTable)
        return OutgoingText(text);
    Estring out(text);
    for (char* p = out.Text(); *p; ++p)
        *p = static_cast<char>(table[static_cast<unsigned char>(*p)]);
    return out;
}
