// Bit rate, sample rate, playing time and tags of media files, by TagLib.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "library/MediaInfo.h"

#include <taglib/audioproperties.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>
#include <taglib/tstring.h>

namespace {

Estring TagText(const TagLib::String& text)
{
    // Tags hold Unicode; the program's texts are UTF-8 inside.
    return Estring(text.toCString(true));
}

}  // namespace

bool ReadMediaInfo(const Estring& posixPath, MediaInfo& info)
{
    // Average: the exact figures cost a read of the whole stream for some
    // formats, and a share walk reads thousands of files.
    const TagLib::FileRef file(posixPath.Text(), true, TagLib::AudioProperties::Average);
    if (file.isNull())
        return false;
    MediaInfo read;
    if (const TagLib::AudioProperties* audio = file.audioProperties()) {
        read.bitRate = audio->bitrate();
        read.frequency = audio->sampleRate();
        read.seconds = audio->lengthInSeconds();
    }
    if (const TagLib::Tag* tag = file.tag()) {
        read.title = TagText(tag->title());
        read.artist = TagText(tag->artist());
        read.album = TagText(tag->album());
    }
    info = read;
    return true;
}
