// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <functional>

#include "foundation/Estring.h"

class CNapsterServer;
class CShareWalkWindow;

constexpr const char* InvalidShareDirectoryCaption = "Invalid share directory";
constexpr const char* ShareListErrorCaption = "Error sending shared file list";

// Announces every MP3 file of at least MinimumSharedSize bytes in one share
// directory, and in its subdirectories when recurse is on (names starting with
// "." are passed over; a link back to a directory being walked is not
// followed). Counts each announced file in the window's shared count and
// shows "Shared: " with it in status cell 1, a few times a second at most and
// once at the end. How many MP3 files were left out for their size goes to
// the session's log. ShareableFile decides which entries are announced. A
// failure is shown in a message box, or ends the walk silently once the
// window is Disconnected.
//
// True when the caller should go on with its next share directory: also when
// this one is empty or cannot be listed.
bool UploadShareList(CNapsterServer& session, CShareWalkWindow& window, bool recurse, const Estring& directory);

// UploadShareList over each of the ";"-separated directories as the user
// typed them, in turn, until one says to end or stop() says so.
void UploadShareDirectories(CNapsterServer& session, CShareWalkWindow& window, bool recurse, const Estring& typed,
    const std::function<bool()>& stop);

// The same walk for share directories that changed while logged in: files
// already shared are passed over, a directory that is not a valid path is
// passed over without a box (the Configuration page says what is wrong with
// it), and the walk ends, false, as soon as stop() is true.
bool AnnounceNewShares(CNapsterServer& session, CShareWalkWindow& window, bool recurse, const Estring& directory,
    const std::function<bool()>& stop);
