// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "foundation/Estring.h"

class CNapsterServer;

// What goes out for a media file other than MP3. share: the 10300 payload,
// the quoted full path, the size, the signature and the content type.
// listing: the file's line in a direct browse, in the form of an "Add File"
// payload with the bit rate, sample rate and playing time TagLib read (0
// where the format gives none, as for pictures).
struct MediaAnnouncement {
    Estring share;
    Estring listing;
};

// The signature is the MD5 of the file's first 300032 bytes (all of a
// shorter file) with "-" and the size, as for MP3 but from the first byte:
// other formats have no frame sync. The path is normalised in place. False,
// with errorText, when the name is no media file's, the file cannot be read
// or is empty.
bool MediaPayloads(Estring& path, MediaAnnouncement& out, Estring& errorText);

// Makes the payloads and shares the file with the session (ShareMedia). On
// false errorText says why; refused is set when the server takes no media
// files, which ends their sharing for this login.
bool AddMediaFile(CNapsterServer& session, Estring& path, Estring& errorText, bool& refused);
