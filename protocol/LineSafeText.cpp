// Text made safe for one log line: control bytes written out.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "protocol/LineSafeText.h"

#include <cstdio>

Estring LineSafeText(const Estring& text)
{
    const char* bytes = text.Text();
    int length = text.Length();
    int i = 0;
    while (i < length && static_cast<unsigned char>(bytes[i]) >= 0x20 && bytes[i] != 0x7F)
        ++i;
    if (i == length)
        return text;  // the usual case: nothing to write out
    Estring out(length + 16);
    out += text.Left(i);
    for (; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c < 0x20 || c == 0x7F) {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02X", c);
            out += code;
        } else
            out += static_cast<char>(c);
    }
    return out;
}
