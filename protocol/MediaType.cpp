// Content types of shared media files, by their file names.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "protocol/MediaType.h"

#include <strings.h>
#include <cstring>

namespace {

struct Format {
    const char* extension;
    const char* contentType;
    const char* name;
};

const Format Formats[] = {
    {"mp3", nullptr, "MP3"},
    {"ogg", "audio", "Ogg"},
    {"oga", "audio", "Ogg"},
    {"opus", "audio", "Opus"},
    {"flac", "audio", "FLAC"},
    {"m4a", "audio", "M4A"},
    {"aac", "audio", "AAC"},
    {"wav", "audio", "WAV"},
    {"aif", "audio", "AIFF"},
    {"aiff", "audio", "AIFF"},
    {"wma", "audio", "WMA"},
    {"avi", "video", "AVI"},
    {"mpg", "video", "MPEG"},
    {"mpeg", "video", "MPEG"},
    {"mp4", "video", "MP4"},
    {"m4v", "video", "MP4"},
    {"mkv", "video", "Matroska"},
    {"webm", "video", "WebM"},
    {"ogv", "video", "Ogg video"},
    {"mov", "video", "QuickTime"},
    {"wmv", "video", "WMV"},
    {"jpg", "image", "JPEG"},
    {"jpeg", "image", "JPEG"},
    {"png", "image", "PNG"},
    {"gif", "image", "GIF"},
    {"bmp", "image", "BMP"},
    {"webp", "image", "WebP"},
    {"tif", "image", "TIFF"},
    {"tiff", "image", "TIFF"},
};

const Format* FormatOf(const char* fileName)
{
    if (fileName == nullptr)
        return nullptr;
    const char* dot = std::strrchr(fileName, '.');
    // A dot in a directory name is no extension; nor is a leading one.
    if (dot == nullptr || dot == fileName || std::strpbrk(dot, "\\/") != nullptr)
        return nullptr;
    for (const Format& format : Formats)
        if (strcasecmp(dot + 1, format.extension) == 0)
            return &format;
    return nullptr;
}

}  // namespace

const char* const MediaSearchTypes[MediaSearchTypeCount] = {"mp3", "audio", "video", "image", "any"};

const char* MediaContentType(const char* fileName)
{
    const Format* format = FormatOf(fileName);
    return format ? format->contentType : nullptr;
}

const char* MediaFormatName(const char* fileName)
{
    const Format* format = FormatOf(fileName);
    return format ? format->name : "";
}

bool IsMediaRefusal(const Estring& text)
{
    if (text.FindText("Unknown command code 10300") == 0)
        return true;
    const char* tail = " is not a valid type";
    const int length = static_cast<int>(std::strlen(tail));
    return text.Length() > length && text.Right(length) == Estring(tail);
}
