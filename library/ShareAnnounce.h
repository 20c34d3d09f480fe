// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

#include "foundation/Estring.h"

class CNapsterServer;

// Smaller MP3 files are never announced.
constexpr uint64_t MinimumSharedSize = 310000;

// The "Add File" payload for one file: the quoted full path, the signature
// text with "-" and the size, the size, bit rate, sample rate and playing
// time, separated by single blanks. The path is normalised in place. On
// false errorText says why and payload holds a part of the fields.
bool AddFilePayload(Estring& path, Estring& payload, Estring& errorText);

// Announces the file to the server (no answer is awaited) and enters its full
// path into the session's shared list. The path is normalised in place. On
// false errorText says why.
//
// The reason goes to the caller, not to the session's error text: the walk
// runs beside search threads that write that text.
bool AddFile(CNapsterServer& session, Estring& path, Estring& errorText);

// The sending half of AddFile, for a payload already made.
bool SendAddFile(CNapsterServer& session, const Estring& path, const Estring& payload, Estring& errorText);
