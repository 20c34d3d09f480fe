// Which directory entries the shares offer.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "library/ShareableFile.h"

#include <cstring>

#include "library/ShareAnnounce.h"

namespace {

bool EndsWithNoCase(const char* name, const char* suffix)
{
    const size_t n = std::strlen(name);
    const size_t m = std::strlen(suffix);
    return n >= m && CompareNoCase(name + n - m, suffix) == 0;
}

// The size with thousands separated by commas, as the note shows it.
Estring Grouped(uint64_t value)
{
    Estring digits = FromInt64(static_cast<int64_t>(value));
    Estring grouped;
    const int length = digits.Length();
    for (int i = 0; i < length; ++i) {
        if (i > 0 && (length - i) % 3 == 0)
            grouped += ',';
        grouped += digits.CharAt(i);
    }
    return grouped;
}

}  // namespace

ShareVerdict ShareableFile(const char* name, uint64_t size)
{
    // A download being written, whatever it will be called once complete.
    if (EndsWithNoCase(name, ".part"))
        return ShareVerdict::Other;
    if (!EndsWithNoCase(name, ".mp3"))
        return ShareVerdict::Other;
    return size >= MinimumSharedSize ? ShareVerdict::Share : ShareVerdict::TooSmall;
}

Estring TooSmallNote(int count, const Estring& directory)
{
    Estring text = FromInt(count) + (count == 1 ? " MP3 file under " : " MP3 files under ") + Grouped(MinimumSharedSize)
                   + (count == 1 ? " bytes was not shared" : " bytes were not shared");
    if (directory.Length() > 0)
        text += " in " + directory;
    return text;
}
