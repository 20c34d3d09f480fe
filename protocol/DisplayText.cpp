// Names from the network made fit for display.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "protocol/DisplayText.h"

namespace {

bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }

}  // namespace

void MakeDisplayable(Estring& text)
{
    const int length = text.Length();  // taken first: writable access forgets it
    const char* p = static_cast<const Estring&>(text).Text();
    int i = 0;
    while (i < length && !IsControl(p[i]))
        ++i;
    if (i == length)
        return;
    char* q = text.Text();
    for (; i < length; ++i)
        if (IsControl(q[i]))
            q[i] = '?';
}
