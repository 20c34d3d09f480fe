// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "foundation/Estring.h"
#include "foundation/EstringStore.h"

// The input history of a channel window: Up walks back through the lines
// entered, Down forward again and finally back to the line being typed.
class CInputHistory {
public:
    // Appends the line; the position goes to the end.
    void Add(const Estring& line);
    // typed: the input field's text. True when shown is to replace it.
    bool Up(const Estring& typed, Estring& shown);
    bool Down(Estring& shown);

    int Count() const { return lines.Count(); }
    int Position() const { return position; }

private:
    EstringStore lines;
    int position = 0;
    Estring unfinished;
};
