// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <ctime>
#include <vector>

#include "foundation/Estring.h"

// How the chat and channel windows show and keep their lines: the time
// before each line, Tab completion of nicks, and the file each chat is
// logged to.

// The text with every control byte shown as caret notation ("^M" for CR,
// "^J" for LF, "^?" for DEL), so that a message is one line and a peer
// cannot start a line that looks like someone else's.
Estring VisibleControls(const Estring& text);

// "hh:mm " of the local time.
Estring ChatTimePrefix(const std::tm& local);

// Completes the last word of the input to a nick of the list (letter case
// ignored): the one nick it begins, or the longest beginning that several
// share. A whole nick at the start of the line gets ": " after it, as one
// addresses someone. False when nothing could be added.
bool CompleteNick(const Estring& input, const std::vector<Estring>& nicks, Estring& completed);

// The log file's name for a chat or channel: letters, digits and "-_#."
// kept, anything else (a "/" above all) made "_", never starting with ".".
Estring ChatLogFileName(const Estring& name);

// Appends "[yyyy-mm-dd hh:mm] line" to the chat's log in directory (POSIX
// or drive form), creating the directory when missing. The file is the
// user's alone (mode 0600). False, with the reason, when it cannot be written.
bool AppendChatLog(const Estring& directory, const Estring& name, const Estring& line, const std::tm& local,
    Estring& error);
