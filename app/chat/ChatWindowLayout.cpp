// Placing the chat windows' controls in dialog units.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/chat/ChatWindowLayout.h"

CControlRect CDluPlacer::Rect(std::span<const PMControlTemplate> layout, ULONG id) const
{
    for (const PMControlTemplate& c : layout)
        if (c.id == id)
            return CControlRect{X(c.x), Y(c.y), X(c.cx), Y(c.cy)};
    return CControlRect{};
}

CControlRect CDluPlacer::InputRect(int width) const
{
    return CControlRect{X(4), Y(ChatInputY - EntryFrame), width - X(8), Y(ChatInputHeight + 2 * EntryFrame)};
}
