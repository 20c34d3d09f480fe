#include "transfer/PeerText.h"

#include <cstdint>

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

bool LeadingSize(const char* text, int n, int32_t* size, int* digits)
{
    int64_t value = 0;
    int i = 0;
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > INT32_MAX)
            return false;
    }
    if (i == 0)
        return false;
    *size = static_cast<int32_t>(value);
    *digits = i;
    return true;
}
