// Program paths in the drive form, and wildcard matching of names.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "foundation/Paths.h"

#include <unistd.h>
#include <cctype>
#include <climits>
#include <cstring>
#include <mutex>
#include <vector>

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

// The pattern as states, one at each offset where a token starts, and one
// at its end that accepts. The offsets inside a "{...}" list are the states
// of its alternatives; each alternative's last token leads to the offset
// after the '}'.
struct PatternStep {
    enum Kind : unsigned char { Literal, AnyOne, AnyRun, Set, Alternatives, End } kind = End;
    int length = 1;           // bytes of the token
    int next = 0;             // the state after the token
    std::vector<int> starts;  // Alternatives: the first state of each
};

// Inside an alternative only '?', "[set]" and plain letters count: a '*'
// or '{' there is a letter like any other. Without sets, '[' and '{' are
// letters everywhere.
std::vector<PatternStep> CompilePattern(const char* p, bool sets)
{
    int m = static_cast<int>(std::strlen(p));
    std::vector<PatternStep> steps(static_cast<size_t>(m) + 1);
    auto plain = [&](int i, int end, int after) {
        PatternStep& s = steps[static_cast<size_t>(i)];
        if (p[i] == '?') {
            s.kind = PatternStep::AnyOne;
        } else if (sets && p[i] == '[' && SetLength(p + i) > 0 && (end < 0 || i + SetLength(p + i) <= end)) {
            s.kind = PatternStep::Set;
            s.length = SetLength(p + i);
        } else {
            s.kind = PatternStep::Literal;
        }
        s.next = i + s.length;
        if (end >= 0 && s.next == end)
            s.next = after;
        return i + s.length;
    };
    int i = 0;
    while (i < m) {
        PatternStep& s = steps[static_cast<size_t>(i)];
        if (p[i] == '*') {
            s.kind = PatternStep::AnyRun;
            s.next = i + 1;
            ++i;
        } else if (sets && p[i] == '{' && std::strchr(p + i + 1, '}')) {
            int close = static_cast<int>(std::strchr(p + i + 1, '}') - p);
            s.kind = PatternStep::Alternatives;
            s.next = close + 1;
            int a = i + 1;
            for (;;) {
                int comma = a;
                while (comma < close && p[comma] != ',')
                    ++comma;
                // An empty alternative leads straight on.
                s.starts.push_back(a == comma ? close + 1 : a);
                for (int j = a; j < comma;)
                    j = plain(j, comma, close + 1);
                if (comma >= close)
                    break;
                a = comma + 1;
            }
            i = close + 1;
        } else {
            i = plain(i, -1, 0);
        }
    }
    return steps;
}

// Adds the state and every state it reaches without taking a letter.
void AddState(const std::vector<PatternStep>& steps, int first, std::vector<char>& active, std::vector<int>& list)
{
    std::vector<int> pending{first};
    while (!pending.empty()) {
        int state = pending.back();
        pending.pop_back();
        if (active[static_cast<size_t>(state)])
            continue;
        active[static_cast<size_t>(state)] = 1;
        list.push_back(state);
        const PatternStep& s = steps[static_cast<size_t>(state)];
        if (s.kind == PatternStep::AnyRun)
            pending.push_back(s.next);
        else if (s.kind == PatternStep::Alternatives)
            pending.insert(pending.end(), s.starts.begin(), s.starts.end());
    }
}

// Follows every reading of the pattern at once, letter by letter, so the
// cost is the text's length times the pattern's at worst; backtracking on
// each '*' would be exponential in the number of stars.
bool Match(const char* p, const char* t, bool sets)
{
    std::vector<PatternStep> steps = CompilePattern(p, sets);
    size_t accept = steps.size() - 1;
    std::vector<char> active(steps.size(), 0);
    std::vector<char> following(steps.size(), 0);
    std::vector<int> list;
    std::vector<int> nextList;
    AddState(steps, 0, active, list);
    for (; *t && !list.empty(); ++t) {
        nextList.clear();
        for (int state : list) {
            const PatternStep& s = steps[static_cast<size_t>(state)];
            bool takes = false;
            if (s.kind == PatternStep::AnyRun)
                AddState(steps, state, following, nextList);  // the run takes the letter and stays
            else if (s.kind == PatternStep::AnyOne)
                takes = true;
            else if (s.kind == PatternStep::Set)
                takes = SetMatches(p + state, s.length, *t);
            else if (s.kind == PatternStep::Literal)
                takes = FoldUpper(p[state]) == FoldUpper(*t);
            if (takes)
                AddState(steps, s.next, following, nextList);
        }
        for (int state : list)
            active[static_cast<size_t>(state)] = 0;
        active.swap(following);
        list.swap(nextList);
    }
    return active[accept] != 0;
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
    return Match(pattern ? pattern : "", text ? text : "", true);
}

bool PlainWildcardMatch(const char* pattern, const char* text)
{
    return Match(pattern ? pattern : "", text ? text : "", false);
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
        } else if (index != 'C' - 'A' || !WorkingDirectoryBelowRoot(below)) {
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
