// Text and numbers received from peers.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "transfer/PeerText.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

// Turns raw peer bytes into text and range-checked sizes, with AnnouncedSize trying the expected
// size's spelling before it falls back to LeadingSize, which writes its outputs only on success.
Estring PeerText(const char* bytes, int n)
{
    Estring text(n);
    for (int i = 0; i < n && bytes[i] != '\0'; ++i)
        text += bytes[i];
    return text;
}

bool AllDigits(const Estring& text)
{
    if (text.Length() == 0)
        return false;
    for (int i = 0; i < text.Length(); ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

bool LeadingSize(const char* text, int n, int64_t* size, int* digits)
{
    int64_t value = 0;
    int i = 0;
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
        int digit = text[i] - '0';
        // Tested before multiplying, so value never overflows: at 922337203685477580 a digit 7
        // still passes, but for 8 the limit drops to 922337203685477579 and the number is refused.
        if (value > (INT64_MAX - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    if (i == 0)
        return false;
    *size = value;
    *digits = i;
    return true;
}

bool AnnouncedSize(const char* text, int n, int64_t expected, int64_t* size, int* digits)
{
    if (expected > 0) {
        char spelled[24];
        int length = std::snprintf(spelled, sizeof spelled, "%lld", static_cast<long long>(expected));
        // With expected 1234 and text "123456", four digits match and "56" is left as file data.
        if (length > 0 && length <= n && std::memcmp(text, spelled, static_cast<size_t>(length)) == 0) {
            *size = expected;
            *digits = length;
            return true;
        }
    }
    return LeadingSize(text, n, size, digits);
}
