// What the user types in a channel window: commands, text and the input history.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/chat/ChannelWindowInput.h"

#include "protocol/NapsterMessage.h"

CChannelInput ParseChannelInput(const Estring& line)
{
    CChannelInput input;
    input.text = line;
    if (line[0] == '/') {
        // NextField takes the first word off input.text, so what stays there is the text after the
        // command.
        Estring word = NextField(input.text);
        input.command = word.Mid(1);
    }
    return input;
}

void CInputHistory::Add(const Estring& line)
{
    lines.Add(new Estring(line));
    position = lines.Count();
}

bool CInputHistory::Up(const Estring& typed, Estring& shown)
{
    // Only at the end does the field hold the user's own line rather than a recalled one. After
    // lines a and b, Up shows b, then a; Down shows b, then the unfinished line.
    if (position == lines.Count())
        unfinished = typed;
    if (position <= 0)
        return false;
    --position;
    shown = *lines.ItemAt(position);
    return true;
}

bool CInputHistory::Down(Estring& shown)
{
    if (position >= lines.Count())
        return false;
    ++position;
    shown = position == lines.Count() ? unfinished : *lines.ItemAt(position);
    return true;
}
