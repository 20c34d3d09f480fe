// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "foundation/Estring.h"

// Files other than MP3 go to the server with 10300 "Share File":
// "<path>" <size> <hash> <content-type>. OpenNap servers take the content
// types audio, video, application, image and text, and search them with
// TYPE; MP3 stays with 100 and the default search.

// The content type for a file name by its extension (ASCII case ignored):
// "audio", "video" or "image"; nullptr for MP3 and for anything that is not
// a media file (documents and programs are never offered).
const char* MediaContentType(const char* fileName);
inline const char* MediaContentType(const Estring& fileName) { return MediaContentType(fileName.Text()); }

// A short name of the file's format for the user ("FLAC", "Ogg", "JPEG"),
// by its extension; "MP3" for MP3 files, "" when not a media file. A
// constant text: staging a row of a big browse allocates nothing for it.
const char* MediaFormatName(const char* fileName);

// The 404 with which a server refuses 10300: one that does not know the
// message ("Unknown command code 10300"), or that does not take the type
// ("video is not a valid type").
bool IsMediaRefusal(const Estring& text);

// The search types a user may ask for beside the default (MP3). Index 0 is
// the default and adds no TYPE clause to a search.
constexpr int MediaSearchTypeCount = 5;
extern const char* const MediaSearchTypes[MediaSearchTypeCount];
