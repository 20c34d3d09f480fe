// The byte text that the whole program uses.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "foundation/Estring.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Holds NUL-terminated bytes either in the object's own buffer or in a heap block it alone owns;
// text points to whichever is in use, and capacity counts the terminator. length caches the size,
// and UnknownLength makes Length measure again, as after CharAt hands out a writable reference.
// Appending goes through AppendRaw or the single-character operator, which grow the storage to
// about double, while Left, Mid, Trim and the like build new strings through FromBytes.
// Comparisons ignore ASCII case, and the number parsers stop at the first byte that is not a
// digit.
constexpr unsigned MaxInline = Estring::InlineSize - 1;

bool IsSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

unsigned char Fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c; }

unsigned SafeLength(const char* t) { return t ? static_cast<unsigned>(std::strlen(t)) : 0; }

// Builds a new Estring of the given bytes with a reserve of their length.
Estring FromBytes(const char* bytes, int len)
{
    Estring result(len);
    result.Append(bytes, len);
    return result;
}

}  // namespace

Estring::Estring() : text(buffer), capacity(InlineSize) { buffer[0] = '\0'; }

Estring::Estring(int reserve) : text(buffer), capacity(InlineSize)
{
    // The cast keeps the comparison signed, so a negative reserve uses the inline buffer instead
    // of turning into a huge size.
    if (reserve > static_cast<int>(MaxInline)) {
        capacity = static_cast<uint32_t>(reserve) + 1;
        text = new char[capacity];
    }
    text[0] = '\0';
}

Estring::Estring(const char* source) : text(buffer), capacity(InlineSize)
{
    unsigned len = SafeLength(source);
    length = len;
    if (len > MaxInline) {
        // Leaves as much room again for appending: 100 bytes get a block of 201.
        capacity = 2 * len + 1;
        text = new char[capacity];
    }
    if (len > 0) {
        std::memcpy(text, source, len);
    }
    text[len] = '\0';
}

Estring::Estring(const Estring& other) : text(buffer), capacity(InlineSize)
{
    unsigned len = static_cast<unsigned>(other.Length());
    length = len;
    if (len > MaxInline) {
        capacity = 2 * len + 1;
        text = new char[capacity];
    }
    std::memcpy(text, other.text, len + 1);
}

Estring::Estring(Estring&& other) noexcept : text(buffer), capacity(InlineSize)
{
    length = other.length;
    // An inline text has to be copied: taking the pointer would leave this string pointing into
    // the other object. The whole buffer is copied, so an unknown length does no harm.
    if (other.text == other.buffer) {
        std::memcpy(buffer, other.buffer, InlineSize);
        return;
    }
    text = other.text;
    capacity = other.capacity;
    // Puts the source back on its own buffer as a valid empty string, so that its destructor does
    // not free the block it gave away.
    other.text = other.buffer;
    other.capacity = InlineSize;
    other.length = 0;
    other.buffer[0] = '\0';
}

Estring::~Estring()
{
    if (text != buffer) {
        delete[] text;
    }
}

Estring& Estring::operator=(const Estring& other)
{
    if (this != &other) {
        unsigned len = static_cast<unsigned>(other.Length());
        if (capacity < len + 1) {
            if (text != buffer) {
                delete[] text;
            }
            // A smaller reserve than when appending: 100 bytes get 131. An existing block that is
            // big enough is kept.
            capacity = 13 * len / 10 + 1;
            text = new char[capacity];
        }
        std::memcpy(text, other.text, len + 1);
        length = len;
    }
    return *this;
}

Estring& Estring::operator=(Estring&& other) noexcept
{
    if (this == &other) {
        return *this;
    }
    // Copies into the storage this string has and leaves the source unchanged; no allocation
    // happens, which suits noexcept.
    if (other.text == other.buffer) {
        unsigned len = static_cast<unsigned>(other.Length());
        if (capacity < len + 1) {
            if (text != buffer) {
                delete[] text;
            }
            text = buffer;
            capacity = InlineSize;
        }
        std::memcpy(text, other.text, len + 1);
        length = len;
        return *this;
    }
    if (text != buffer) {
        delete[] text;
    }
    text = other.text;
    capacity = other.capacity;
    length = other.length;
    other.text = other.buffer;
    other.capacity = InlineSize;
    other.length = 0;
    other.buffer[0] = '\0';
    return *this;
}

Estring& Estring::operator=(const char* source)
{
    if (!source) {
        text[0] = '\0';
        length = 0;
        return *this;
    }
    unsigned len = SafeLength(source);
    if (capacity < len + 1) {
        // A source inside our own buffer is never longer than the buffer, so
        // releasing first cannot pull the text from under us.
        if (text != buffer) {
            delete[] text;
        }
        capacity = 13 * len / 10 + 1;
        text = new char[capacity];
    }
    std::memmove(text, source, len);
    text[len] = '\0';
    length = len;
    return *this;
}

int Estring::Length() const
{
    // Measures once and caches, even for a const string; a NUL written through CharAt shortens the
    // text here.
    if (length == UnknownLength) {
        length = static_cast<uint32_t>(std::strlen(text));
    }
    return static_cast<int>(length);
}

char& Estring::CharAt(int i)
{
    // The caller may write a NUL through the reference, so the cached length is given up. Write
    // before the next call to Length, which caches the size it finds then.
    length = UnknownLength;
    if (i < 0) {
        i = 0;
    }
    if (static_cast<unsigned>(i) >= capacity) {
        i = static_cast<int>(capacity) - 1;
    }
    return text[i];
}

char Estring::CharAt(int i) const
{
    if (i < 0) {
        i = 0;
    }
    if (static_cast<unsigned>(i) >= capacity) {
        i = static_cast<int>(capacity) - 1;
    }
    return text[i];
}

int Estring::Find(char c) const
{
    // strchr would find the terminator and report the length as a hit.
    if (c == '\0') {
        return -1;
    }
    const char* p = std::strchr(text, c);
    return p ? static_cast<int>(p - text) : -1;
}

int Estring::FindLast(char c) const
{
    if (c == '\0') {
        return -1;
    }
    const char* p = std::strrchr(text, c);
    return p ? static_cast<int>(p - text) : -1;
}

int Estring::FindText(const char* t) const
{
    if (!t) {
        return -1;
    }
    const char* p = std::strstr(text, t);
    return p ? static_cast<int>(p - text) : -1;
}

bool Estring::ReplaceFirst(const char* t, const char* r)
{
    // A null t is not found and gives false; an empty t matches at 0 and puts r in front; a null r
    // just deletes. In a-b-c, replacing - by + finds 1 and joins a, + and b-c.
    int i = FindText(t);
    if (i < 0) {
        return false;
    }
    // Built separately, so t and r may point into this text.
    Estring result = Left(i);
    result += r;
    result += text + i + SafeLength(t);
    *this = result;
    return true;
}

Estring Estring::Left(int n) const
{
    int len = Length();
    if (n < 0) {
        n = 0;
    }
    if (n > len) {
        n = len;
    }
    return FromBytes(text, n);
}

Estring Estring::Mid(int pos, int n) const
{
    int len = Length();
    if (pos < 0) {
        pos = 0;
    }
    if (pos > len) {
        pos = len;
    }
    int rest = len - pos;
    // Zero or a negative n means the rest: in abcdef, Mid(2, 3) gives cde and Mid(2, 0) gives
    // cdef.
    if (n <= 0 || n > rest) {
        n = rest;
    }
    return FromBytes(text + pos, n);
}

Estring Estring::Right(int n) const
{
    int len = Length();
    if (n < 0) {
        n = 0;
    }
    if (n > len) {
        n = len;
    }
    return FromBytes(text + len - n, n);
}

// Drops the last n bytes, so abcde with 2 gives abc; an n at or past the length gives an empty
// string.
Estring Estring::Chop(int n) const
{
    int len = Length();
    if (n < 0) {
        n = 0;
    }
    if (n >= len) {
        return FromBytes(text, 0);
    }
    return FromBytes(text, len - n);
}

Estring Estring::TrimLeft() const
{
    const char* p = text;
    while (*p && IsSpace(static_cast<unsigned char>(*p))) {
        ++p;
    }
    return FromBytes(p, static_cast<int>(std::strlen(p)));
}

Estring Estring::TrimRight() const
{
    int len = Length();
    while (len > 0 && IsSpace(static_cast<unsigned char>(text[len - 1]))) {
        --len;
    }
    return FromBytes(text, len);
}

Estring Estring::Trim() const { return TrimLeft().TrimRight(); }

// Shared by the appends that take a run of bytes. t must have add readable bytes and needs no
// terminator. A NUL among them is counted in length, though a later measuring stops at it.
void Estring::AppendRaw(const char* t, unsigned add)
{
    unsigned len = static_cast<unsigned>(Length());
    length = len + add;
    if (capacity < len + add + 1) {
        uint32_t newCapacity = 2 * (len + add) + 1;
        char* block = new char[newCapacity];
        std::memcpy(block, text, len);
        // t may point into the old block: copy it before releasing that block.
        std::memcpy(block + len, t, add);
        block[len + add] = '\0';
        if (text != buffer) {
            delete[] text;
        }
        text = block;
        capacity = newCapacity;
        return;
    }
    std::memmove(text + len, t, add);
    text[len + add] = '\0';
}

Estring& Estring::operator+=(const Estring& other)
{
    AppendRaw(other.text, static_cast<unsigned>(other.Length()));
    return *this;
}

Estring& Estring::operator+=(const char* t)
{
    if (t) {
        AppendRaw(t, SafeLength(t));
    }
    return *this;
}

Estring& Estring::Append(const char* bytes, int n)
{
    if (bytes && n > 0) {
        AppendRaw(bytes, static_cast<unsigned>(n));
    }
    return *this;
}

void Estring::DropLeft(int n)
{
    int len = Length();
    if (n <= 0) {
        return;
    }
    if (n > len) {
        n = len;
    }
    // The ranges can overlap, hence memmove; the extra byte carries the terminator along. Dropping
    // 2 from abcdef moves 5 bytes and leaves length 4.
    std::memmove(text, text + n, static_cast<size_t>(len - n) + 1);
    length = static_cast<uint32_t>(len - n);
}

Estring& Estring::operator+=(char c)
{
    unsigned len = static_cast<unsigned>(Length());
    if (capacity < len + 2) {
        uint32_t newCapacity = 2 * len + 1;
        char* block = new char[newCapacity];
        std::memcpy(block, text, len + 1);
        if (text != buffer) {
            delete[] text;
        }
        text = block;
        capacity = newCapacity;
    }
    text[len] = c;
    text[len + 1] = '\0';
    // A NUL byte ends the text where it stands.
    length = c == '\0' ? len : len + 1;
    return *this;
}

Estring Estring::FromInt(int32_t n)
{
    // INT32_MIN is the longest value, with 11 characters and the NUL.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", static_cast<int>(n));
    return Estring(digits);
}

Estring Estring::FromInt64(int64_t n)
{
    char digits[24];
    std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(n));
    return Estring(digits);
}

// Null counts as empty. Bytes are compared unsigned after folding to lower case, so high bytes
// sort after ASCII, and _ at 95 comes before A, which folds to 97. The loop cannot run past the
// shorter text, since its NUL differs from the other's byte.
int CompareNoCase(const char* a, const char* b)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(a ? a : "");
    const unsigned char* q = reinterpret_cast<const unsigned char*>(b ? b : "");
    for (;; ++p, ++q) {
        unsigned char x = Fold(*p);
        unsigned char y = Fold(*q);
        if (x != y || x == '\0') {
            return static_cast<int>(x) - static_cast<int>(y);
        }
    }
}

int CompareNoCase(const Estring& a, const Estring& b) { return CompareNoCase(a.Text(), b.Text()); }

int32_t ToInt(const char* text)
{
    if (!text) {
        return 0;
    }
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p && IsSpace(*p)) {
        ++p;
    }
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    uint32_t value = 0;
    // Too many digits wrap modulo 2 to the 32nd without notice: 4294967297 gives 1. Unsigned
    // arithmetic keeps the wrapping defined. No digits give 0.
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + static_cast<uint32_t>(*p - '0');
        ++p;
    }
    if (negative) {
        value = 0u - value;
    }
    return static_cast<int32_t>(value);
}

int32_t ToInt(const Estring& text) { return ToInt(text.Text()); }

bool ToInt64(const char* text, int64_t* value)
{
    if (!text) {
        *value = 0;
        return true;
    }
    return ToInt64(text, text + std::strlen(text), value);
}

// Reads up to end, so no NUL is needed. Without digits the result is 0 and true; false means
// overflow, and *value is then left as it was.
bool ToInt64(const char* text, const char* end, int64_t* value)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* stop = reinterpret_cast<const unsigned char*>(end);
    while (p < stop && IsSpace(*p)) {
        ++p;
    }
    bool negative = false;
    if (p < stop && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    // Counted as a negative number, which has the one extra value.
    int64_t result = 0;
    while (p < stop && *p >= '0' && *p <= '9') {
        int digit = *p - '0';
        // Tests before multiplying, as signed overflow is undefined. At -922337203685477580 a
        // further 8 gives exactly INT64_MIN and passes; for 9 the bound is -922337203685477579, so
        // it fails.
        if (result < (INT64_MIN + digit) / 10) {
            return false;
        }
        result = result * 10 - digit;
        ++p;
    }
    if (!negative) {
        // The lowest value has no positive counterpart, so 9223372036854775808 fails without a
        // minus sign.
        if (result == INT64_MIN) {
            return false;
        }
        result = -result;
    }
    *value = result;
    return true;
}

bool ToInt64(const Estring& text, int64_t* value) { return ToInt64(text.Text(), value); }

Estring operator+(const Estring& a, const Estring& b) { return a + b.Text(); }

Estring operator+(const Estring& a, const char* b)
{
    int la = a.Length();
    int lb = static_cast<int>(SafeLength(b));
    // Reserving the sum means the two appends need no further allocation.
    Estring result(la + lb);
    result += a;
    result += b;
    return result;
}

Estring operator+(const char* a, const Estring& b)
{
    int la = static_cast<int>(SafeLength(a));
    int lb = b.Length();
    Estring result(la + lb);
    result += a;
    result += b;
    return result;
}

// Equality ignores case like the ordering, so Abc equals ABC, and a container sorted by < would
// treat them as one key. A null pointer on the plain text side compares as empty.
bool operator==(const Estring& a, const Estring& b) { return CompareNoCase(a, b) == 0; }
bool operator==(const Estring& a, const char* b) { return CompareNoCase(a.Text(), b) == 0; }
bool operator<(const Estring& a, const Estring& b) { return CompareNoCase(a, b) < 0; }
bool operator<(const Estring& a, const char* b) { return CompareNoCase(a.Text(), b) < 0; }
bool operator<(const char* a, const Estring& b) { return CompareNoCase(a, b.Text()) < 0; }
bool operator>(const Estring& a, const Estring& b) { return CompareNoCase(a, b) > 0; }
bool operator>(const Estring& a, const char* b) { return CompareNoCase(a.Text(), b) > 0; }
bool operator>(const char* a, const Estring& b) { return CompareNoCase(a, b.Text()) > 0; }
bool operator<=(const Estring& a, const Estring& b) { return CompareNoCase(a, b) <= 0; }
bool operator<=(const Estring& a, const char* b) { return CompareNoCase(a.Text(), b) <= 0; }
bool operator<=(const char* a, const Estring& b) { return CompareNoCase(a, b.Text()) <= 0; }
bool operator>=(const Estring& a, const Estring& b) { return CompareNoCase(a, b) >= 0; }
bool operator>=(const Estring& a, const char* b) { return CompareNoCase(a.Text(), b) >= 0; }
bool operator>=(const char* a, const Estring& b) { return CompareNoCase(a, b.Text()) >= 0; }
