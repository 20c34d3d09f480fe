// The program's icons.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/resources/ResourceIds.h"
#include "app/resources/Resources.h"

// Icons as XPM rows: the program icon (a disc with a note), the chat
// windows' speech bubble and the online mark of the friends list.

namespace {

// Draws the program's three icons as XPM text and lists them by resource id for the toolkit. The
// first string of an icon gives width, height, number of colours and characters per pixel; the
// colour lines come next, then one string per pixel row. Here "32 32 5 1" means 5 colour lines and
// 32 rows of 32 characters, 38 strings in all. When editing, keep those counts true and use only
// letters that have a colour line.
const char* const programIcon[] = {
    "32 32 5 1",
    "  c None",
    "b c #1c3f7a",
    "l c #3f7fd6",
    "w c #ffffff",
    "n c #f4c430",
    "                                ",
    "           bbbbbbbbbb           ",
    "        bbbbbbbbbbbbbbbb        ",
    "       bbbbllllllllllbbbb       ",
    "      bbbllllllllllllllbbb      ",
    "     bbbllllllllllllllllbbb     ",
    "    bbllllllllllllllllllllbb    ",
    "   bbbllllllllllllllnnnnnnbbb   ",
    "  bbblllllllllllllllnnnnnnlbbb  ",
    "  bbllllllllllllllllnnnnnnllbb  ",
    "  bbllllllllllllllllnnlnnnllbb  ",
    " bblllllllllllllllllnnlllnlllbb ",
    " bblllllllllllllllllnnlllllllbb ",
    " bblllllllllllwwwwllnnlllllllbb ",
    " bbllllllllllwwwwwwlnnlllllllbb ",
    " bbllllllllllwwbbwwlnnlllllllbb ",
    " bbllllllllllwwbbwwlnnlllllllbb ",
    " bbllllllllllwwwwwwlnnlllllllbb ",
    " bblllllllllllwwwwllnnlllllllbb ",
    " bblllllllllllllllllnnlllllllbb ",
    " bbllllllllllllllnnnnnlllllllbb ",
    "  bbllllllllllllnnnnnnllllllbb  ",
    "  bblllllllllllnnnnnnnllllllbb  ",
    "  bbblllllllllllnnnnnllllllbbb  ",
    "   bbblllllllllllnnnllllllbbb   ",
    "    bbllllllllllllllllllllbb    ",
    "     bbbllllllllllllllllbbb     ",
    "      bbbllllllllllllllbbb      ",
    "       bbbbllllllllllbbbb       ",
    "        bbbbbbbbbbbbbbbb        ",
    "           bbbbbbbbbb           ",
    "                                ",
};

// With 3 colours and 16 rows this makes 1 + 3 + 16 = 20 strings. The blank has the colour None, so
// the area around the bubble and its tail stays transparent.
const char* const chatIcon[] = {
    "16 16 3 1",
    "  c None",
    "k c #303030",
    "y c #fff6c8",
    "                ",
    " kkkkkkkkkkkkkk ",
    " kyyyyyyyyyyyyk ",
    " kyyyyyyyyyyyyk ",
    " kyykkkkkkkkyyk ",
    " kyyyyyyyyyyyyk ",
    " kyyyyyyyyyyyyk ",
    " kyykkkkkkkkyyk ",
    " kyyyyyyyyyyyyk ",
    " kyyyyyyyyyyyyk ",
    " kkkkkkkkkkkkkk ",
    "   kyyk         ",
    "   kyk          ",
    "   kk           ",
    "   k            ",
    "                ",
};

// The few w pixels are a highlight on the green disc; the dark k ring sets it off from the list's
// background.
const char* const onlinePointer[] = {
    "16 16 4 1",
    "  c None",
    "k c #1d5e20",
    "g c #3cb043",
    "w c #d8f5d8",
    "                ",
    "                ",
    "      kkkk      ",
    "    kkggggkk    ",
    "   kggggggggk   ",
    "   kgwwgggggk   ",
    "  kggwwggggggk  ",
    "  kggggggggggk  ",
    "  kggggggggggk  ",
    "  kggggggggggk  ",
    "   kggggggggk   ",
    "   kggggggggk   ",
    "    kkggggkk    ",
    "      kkkk      ",
    "                ",
    "                ",
};

// An id needs to be unique only among the icons: IdChatIcon is 1046, and so is the menu command
// CmdAddFriend.
const PMIconTemplate icons[] = {
    {IdProgramIcon, programIcon},
    {IdChatIcon, chatIcon},
    {IdOnlinePointer, onlinePointer},
};

}  // namespace

std::span<const PMIconTemplate> IconTemplates() { return icons; }
