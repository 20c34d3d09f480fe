#include "foundation/Paths.h"

#include <cctype>
#include <climits>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace {

std::mutex overrideMutex;
char driveOverride = 0;
bool directoryOverridden[26] = {};
Estring directoryOverride[26];

int DriveIndex(char letter)
{
    int upper = std::toupper(static_cast<unsigned char>(letter));
    if (upper < 'A' || upper > 'Z')
        return -1;
    return upper - 'A';
}

char FoldUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char FoldLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Length of a "[...]" set starting at p, or 0 when no ']' closes it.
int SetLength(const char* p)
{
    const char* close = std::strchr(p + 1, ']');
    return close ? static_cast<int>(close - p + 1) : 0;
}

bool SetMatches(const char* set, int length, char c)
{
    const char* p = set + 1;
    const char* end = set + length - 1;
    bool invert = false;
    if (p < end && *p == '^') {
        invert = true;
        ++p;
    }
    char folded = FoldLower(c);
    bool found = false;
    while (p < end) {
        if (p + 2 < end && p[1] == '-') {
            if (folded >= FoldLower(p[0]) && folded <= FoldLower(p[2]))
                found = true;
            p += 3;
        } else {
            if (folded == FoldLower(*p))
                found = true;
            ++p;
        }
    }
    return found != invert;
}

bool Match(const char* p, const char* t);

// Matches one alternative of a "{...}" list against the start of t; returns
// the text position after it, or null.
const char* MatchAlternative(const char* a, const char* aEnd, const char* t)
{
    while (a < aEnd) {
        if (*t == '\0')
            return nullptr;
        if (*a == '?') {
            ++a;
        } else if (*a == '[' && SetLength(a) > 0 && a + SetLength(a) <= aEnd) {
            int n = SetLength(a);
            if (!SetMatches(a, n, *t))
                return nullptr;
            a += n;
        } else {
            if (FoldUpper(*a) != FoldUpper(*t))
                return nullptr;
            ++a;
        }
        ++t;
    }
    return t;
}

bool Match(const char* p, const char* t)
{
    while (*p) {
        if (*p == '?') {
            if (*t == '\0')
                return false;
            ++p;
            ++t;
        } else if (*p == '*') {
            ++p;
            if (*p == '\0')
                return true;
            for (const char* s = t;; ++s) {
                if (Match(p, s))
                    return true;
                if (*s == '\0')
                    return false;
            }
        } else if (*p == '[' && SetLength(p) > 0) {
            int n = SetLength(p);
            if (*t == '\0' || !SetMatches(p, n, *t))
                return false;
            p += n;
            ++t;
        } else if (*p == '{' && std::strchr(p + 1, '}')) {
            const char* close = std::strchr(p + 1, '}');
            const char* a = p + 1;
            for (;;) {
                const char* comma = a;
                while (comma < close && *comma != ',')
                    ++comma;
                const char* after = MatchAlternative(a, comma, t);
                if (after && Match(close + 1, after))
                    return true;
                if (comma >= close)
                    return false;
                a = comma + 1;
            }
        } else {
            if (FoldUpper(*p) != FoldUpper(*t))
                return false;
            ++p;
            ++t;
        }
    }
    return *t == '\0';
}

// The working directory below the root, with backslashes: "home\ann".
bool WorkingDirectoryBelowRoot(Estring& result)
{
    char buffer[PATH_MAX];
    if (!getcwd(buffer, sizeof buffer) || buffer[0] != '/')
        return false;
    const char* p = buffer;
    while (*p == '/')
        ++p;
    result = "";
    for (; *p; ++p)
        result += (*p == '/') ? '\\' : *p;
    return true;
}

}  // namespace

bool WildcardMatch(const char* pattern, const char* text)
{
    return Match(pattern ? pattern : "", text ? text : "");
}

char CurrentDrive()
{
    std::lock_guard<std::mutex> lock(overrideMutex);
    return driveOverride ? driveOverride : 'C';
}

Estring CurrentDirectory(char drive)
{
    char letter = drive ? drive : CurrentDrive();
    int index = DriveIndex(letter);
    if (index < 0)
        return Estring();

    Estring below;
    {
        std::lock_guard<std::mutex> lock(overrideMutex);
        if (directoryOverridden[index]) {
            below = directoryOverride[index];
        } else if (index != 'C' - 'A') {
            return Estring();
        } else if (!WorkingDirectoryBelowRoot(below)) {
            return Estring();
        }
    }

    Estring result;
    result += letter;
    result += ":\\";
    result += below;
    return result;
}

void SetCurrentDriveOverride(char drive)
{
    std::lock_guard<std::mutex> lock(overrideMutex);
    driveOverride = drive ? FoldUpper(drive) : 0;
}

void SetCurrentDirectoryOverride(char drive, const char* belowRoot)
{
    int index = DriveIndex(drive);
    if (index < 0)
        return;
    std::lock_guard<std::mutex> lock(overrideMutex);
    directoryOverridden[index] = belowRoot != nullptr;
    directoryOverride[index] = belowRoot;
}

void ResetPathOverrides()
{
    std::lock_guard<std::mutex> lock(overrideMutex);
    driveOverride = 0;
    for (int i = 0; i < 26; ++i) {
        directoryOverridden[i] = false;
        directoryOverride[i] = "";
    }
}

int MakeFullPath(Estring& path)
{
    for (char* p = path.Text(); *p; ++p)
        if (*p == '/')
            *p = '\\';

    const char* text = path.Text();
    if (path.Find(':') >= 0 && (path.Length() < 2 || text[1] != ':'))
        return -1;

    Estring result;
    const char* p = text;
    if (WildcardMatch("?:\\*", text)) {
        // The drive and colon become the first component.
    } else if (WildcardMatch("?:*", text)) {
        result = CurrentDirectory(text[0]);
        if (result.Length() == 0)
            return -1;
        p = text + 2;
    } else if (text[0] == '\\') {
        result += CurrentDrive();
        result += ':';
    } else {
        result = CurrentDirectory(0);
        if (result.Length() == 0)
            return -1;
    }

    if (*p == '\\') {
        if (p[1] == '\\') {
            result = "\\\\";
            p += 2;
        } else {
            p += 1;
        }
    }

    // Components are split at every backslash; an empty one inside the path
    // only adds the separator, which the next component reuses.
    for (;;) {
        const char* end = std::strchr(p, '\\');
        int length = end ? static_cast<int>(end - p) : static_cast<int>(std::strlen(p));
        // Nothing after the last backslash: a single trailing backslash goes.
        if (!end && length == 0)
            break;
        Estring component = Estring(p).Left(length);

        bool dotsOnly = length > 0;
        for (int i = 0; i < length; ++i)
            if (p[i] != '.')
                dotsOnly = false;

        if (dotsOnly) {
            for (int level = 1; level < length; ++level) {
                int cut = result.FindLast('\\');
                if (cut < 0 || result.Length() <= 3)
                    return -1;
                result = result.Left(cut);
            }
        } else {
            if (result.Length() > 0 && result.CharAt(result.Length() - 1) != '\\')
                result += '\\';
            result += component;
        }

        if (!end)
            break;
        p = end + 1;
    }

    if (result.Length() <= 2)
        result += '\\';
    path = result;
    return 0;
}

Estring PosixToDrivePath(const char* posixPath)
{
    Estring result;
    if (!posixPath)
        return result;
    const char* p = posixPath;
    if (*p == '/') {
        result = "C:";
        while (p[1] == '/')
            ++p;
    }
    for (; *p; ++p)
        result += (*p == '/') ? '\\' : *p;
    return result;
}

Estring DrivePathToPosix(const char* path)
{
    Estring result;
    if (!path)
        return result;
    const char* p = path;
    if (p[0] && p[1] == ':') {
        if (FoldUpper(p[0]) != 'C')
            return result;
        p += 2;
        if (*p != '\\' && *p != '/') {
            // Drive-relative: C:name is relative to C:'s current directory.
            Estring full(path);
            if (MakeFullPath(full) != 0)
                return Estring();
            return DrivePathToPosix(full.Text());
        }
    }
    for (; *p; ++p)
        result += (*p == '\\') ? '/' : *p;
    return result;
}
