// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "foundation/Estring.h"
#include "foundation/EstringStore.h"

// A line typed into a channel window, taken apart: "/me waves" gives the
// command "me" and the text "waves"; a line without a leading "/" has an
// empty command and is the text as a whole.
struct CChannelInput {
    Estring command;
    Estring text;
};

// line: already trimmed at both ends.
CChannelInput ParseChannelInput(const Estring& line);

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
