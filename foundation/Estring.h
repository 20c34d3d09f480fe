// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

// Mutable, NUL-terminated byte text. Texts of up to 20 bytes live inside the
// object; longer ones on the heap. The buffer never shrinks and a text never
// moves back inline, so a caller may keep writing into Text() up to Capacity().
// The length is remembered, so appending costs no scan of the text; any
// writable access (Text(), CharAt) forgets it and the next use measures again.
// All comparisons ignore the case of ASCII letters only.
class Estring {
public:
    static constexpr unsigned InlineSize = 21;  // 20 bytes + NUL

    Estring();                      // empty, reserve 20
    explicit Estring(int reserve);  // empty; n <= 20 inline, else n + 1 bytes
    Estring(const char* text);      // null gives the empty text
    Estring(const Estring& other);
    Estring(Estring&& other) noexcept;  // takes the heap block; other becomes empty
    ~Estring();

    Estring& operator=(const Estring& other);
    Estring& operator=(const char* text);  // null empties the text, keeps the buffer
    // Takes other's heap block (or copies an inline text); other becomes empty.
    Estring& operator=(Estring&& other) noexcept;

    int Length() const;
    unsigned Capacity() const { return capacity; }
    char* Text()
    {
        length = UnknownLength;
        return text;
    }
    const char* Text() const { return text; }

    // Index clamped to 0 .. Capacity() - 1, so the access stays in the buffer.
    char& CharAt(int i);
    char CharAt(int i) const;
    char& operator[](int i) { return CharAt(i); }
    char operator[](int i) const { return CharAt(i); }

    int Find(char c) const;             // -1 when absent or c is NUL
    int FindLast(char c) const;         // -1 when absent or c is NUL
    int FindText(const char* t) const;  // -1 when absent
    bool ReplaceFirst(const char* t, const char* r);

    Estring Left(int n) const;
    Estring Mid(int pos, int n = 0) const;  // n = 0 takes the rest
    Estring Right(int n) const;
    Estring Chop(int n) const;
    Estring TrimLeft() const;
    Estring TrimRight() const;
    Estring Trim() const;

    Estring& operator+=(const Estring& other);
    Estring& operator+=(const char* t);  // null appends nothing
    Estring& operator+=(char c);
    // Appends n bytes (n < 0 appends nothing); the bytes must hold no NUL.
    Estring& Append(const char* bytes, int n);
    // Drops the first n bytes (all of them when n >= Length()).
    void DropLeft(int n);

    static Estring FromInt(int32_t n);
    static Estring FromInt64(int64_t n);

private:
    static constexpr uint32_t UnknownLength = 0xFFFFFFFFu;

    void AppendRaw(const char* t, unsigned len);

    char* text;
    uint32_t capacity;
    mutable uint32_t length = 0;  // UnknownLength after a writable access
    char buffer[InlineSize];
};

// Negative when a sorts before b, ignoring the case of 'A'..'Z' only; bytes
// compare unsigned. A null text counts as empty.
int CompareNoCase(const char* a, const char* b);
int CompareNoCase(const Estring& a, const Estring& b);

// Leading white space, optional sign, decimal digits up to the first other
// byte; wraps in 32 bits; 0 when there are no digits.
int32_t ToInt(const char* text);
int32_t ToInt(const Estring& text);
// Reads the text as ToInt does, but in 64 bits and without wrapping: false,
// and *value untouched, when the digits do not fit a signed 64-bit number.
bool ToInt64(const char* text, int64_t* value);
bool ToInt64(const Estring& text, int64_t* value);
// The same for the bytes from text up to end, which need no NUL.
bool ToInt64(const char* text, const char* end, int64_t* value);

inline Estring FromInt(int32_t n) { return Estring::FromInt(n); }
inline Estring FromInt64(int64_t n) { return Estring::FromInt64(n); }

Estring operator+(const Estring& a, const Estring& b);
Estring operator+(const Estring& a, const char* b);
Estring operator+(const char* a, const Estring& b);

// != and the reversed forms come from C++20's rewritten comparisons.
bool operator==(const Estring& a, const Estring& b);
bool operator==(const Estring& a, const char* b);
bool operator<(const Estring& a, const Estring& b);
bool operator<(const Estring& a, const char* b);
bool operator<(const char* a, const Estring& b);
bool operator>(const Estring& a, const Estring& b);
bool operator>(const Estring& a, const char* b);
bool operator>(const char* a, const Estring& b);
bool operator<=(const Estring& a, const Estring& b);
bool operator<=(const Estring& a, const char* b);
bool operator<=(const char* a, const Estring& b);
bool operator>=(const Estring& a, const Estring& b);
bool operator>=(const Estring& a, const char* b);
bool operator>=(const char* a, const Estring& b);
