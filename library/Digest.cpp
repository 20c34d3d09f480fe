// File digests as text: parsing, printing and the empty digest.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "library/Digest.h"

#include <cstring>

void PutDigestText(const Digest& digest, char (&text)[33])
{
    static const char digits[] = "0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        text[2 * i] = digits[digest[i] >> 4];
        text[2 * i + 1] = digits[digest[i] & 15];
    }
    text[32] = '\0';
}

Estring DigestText(const Digest& digest)
{
    char text[33];
    PutDigestText(digest, text);
    return Estring(text);
}

namespace {

// Both cases of a-f give 10-15; anything else gives a meaningless value,
// as received fields are not validated.
int DigitValue(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    if (u <= '9')
        return u - '0';
    return (u & ~0x20) - 55;
}

}  // namespace

void ParseDigest(const char* text, Digest& digest)
{
    if (text == nullptr)
        return;
    size_t pairs = std::strlen(text) / 2;
    if (pairs > 16)
        pairs = 16;
    for (size_t i = 0; i < pairs; ++i)
        digest[i] = static_cast<unsigned char>(DigitValue(text[2 * i]) * 16 + DigitValue(text[2 * i + 1]));
}

bool IsEmptyDigest(const Digest& digest)
{
    for (unsigned char b : digest)
        if (b != 0)
            return false;
    return true;
}
