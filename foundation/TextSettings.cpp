// Reading a key from a plain-text settings file.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "foundation/TextSettings.h"

#include <cstdio>
#include <cstring>

#include "foundation/Paths.h"

namespace {

// Only the blank counts as white space in these files; a value also loses
// its line feed, a key does not (a line without "=" keeps it in its key, so
// such a line never matches and a later "key = value" line still can).
Estring StripBlanks(const char* begin, const char* end, bool lineFeeds)
{
    while (begin < end && *begin == ' ')
        ++begin;
    while (end > begin && (end[-1] == ' ' || (lineFeeds && end[-1] == '\n')))
        --end;
    return Estring(begin).Left(static_cast<int>(end - begin));
}

}  // namespace

Estring ReadTextSetting(const char* key, const char* filePath)
{
    Estring posixPath = DrivePathToPosix(filePath);
    std::FILE* file = posixPath.Length() ? std::fopen(posixPath.Text(), "r") : nullptr;
    if (!file)
        return Estring();

    Estring value;
    char line[100];  // a longer line is read, and matched, in pieces
    while (std::fgets(line, sizeof line, file)) {
        const char* end = line + std::strlen(line);
        const char* equals = std::strchr(line, '=');
        Estring lineKey = StripBlanks(line, equals ? equals : end, false);
        if (CompareNoCase(lineKey.Text(), key ? key : "") != 0)
            continue;
        if (equals) {
            const char* v = equals + 1;
            const char* comment = std::strchr(v, ';');
            value = StripBlanks(v, comment ? comment : end, true);
        }
        break;
    }
    std::fclose(file);
    return value;
}
