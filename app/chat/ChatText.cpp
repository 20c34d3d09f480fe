/*
 * Prepares the text of chat lines and appends them to log files. A line passes through
 * VisibleControls first, so that it is a single line both on screen and in the log; ChatTimePrefix
 * supplies the time for the screen, while AppendChatLog writes its own fuller stamp. AppendChatLog
 * gets its file name from ChatLogFileName, which keeps a chat's name from leading out of the log
 * directory. CompleteNick stands apart and works on the input field's text. The functions share no
 * state, and results or reasons for failure go back through return values and reference
 * parameters.
 */
#include "app/chat/ChatText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "foundation/Paths.h"

Estring ChatTimePrefix(const std::tm& local)
{
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d ", local.tm_hour, local.tm_min);
    return text;
}

namespace {

// strerror is not safe beside other threads; this copy is.
Estring ErrnoText(int error)
{
    char buffer[256];
    // The returned pointer is used, not buffer, because the GNU form of strerror_r may return a
    // fixed text and leave buffer untouched.
    return Estring(strerror_r(error, buffer, sizeof buffer));
}


bool StartsWithNoCase(const Estring& text, const Estring& start)
{
    return start.Length() <= text.Length() && CompareNoCase(text.Left(start.Length()), start) == 0;
}

}  // namespace

// With Alice and Alan in the list, "hi a" has its word at 3 and becomes "hi Al", their shared
// beginning. With Alice alone, "al" becomes "Alice: " and "hi al" becomes "hi Alice ".
bool CompleteNick(const Estring& input, const std::vector<Estring>& nicks, Estring& completed)
{
    int wordStart = input.FindLast(' ') + 1;
    Estring word = input.Mid(wordStart);
    if (word.Length() == 0)
        return false;
    std::vector<const Estring*> matches;
    for (const Estring& nick : nicks)
        if (StartsWithNoCase(nick, word))
            matches.push_back(&nick);
    if (matches.empty())
        return false;
    Estring common = *matches[0];
    // common starts as the first match and can only get shorter, so its letter case is that of the
    // first matching nick, not of what was typed.
    for (const Estring* m : matches) {
        int n = 0;
        while (n < common.Length() && n < m->Length() &&
               CompareNoCase(common.Mid(n).Left(1), m->Mid(n).Left(1)) == 0)
            ++n;
        common = common.Left(n);
    }
    Estring result = input.Left(wordStart) + common;
    if (matches.size() == 1 && wordStart == 0)
        result += ": ";
    else if (matches.size() == 1)
        result += " ";
    // Several matches may share no more than what was typed; completed is then left untouched.
    if (result == input)
        return false;
    completed = result;
    return true;
}

Estring ChatLogFileName(const Estring& name)
{
    Estring out;
    for (int i = 0; i < name.Length(); ++i) {
        char c = name[i];
        bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '_' || c == '#' || c == '.';
        out += kept ? c : '_';
    }
    // A leading dot would make a hidden file, and an empty name would leave only ".log". For
    // example, "../x" first becomes ".._x" and then "_.._x.log".
    if (out.Length() == 0 || out[0] == '.')
        out = "_" + out;
    return out + ".log";
}

bool AppendChatLog(const Estring& directory, const Estring& name, const Estring& line, const std::tm& local,
    Estring& error)
{
    Estring dir = directory.Trim();
    if (CompareNoCase(dir.Left(3), "C:\\") == 0)
        dir = DrivePathToPosix(dir.Text());
    if (dir.Length() == 0) {
        error = "no directory chosen for chat logs";
        return false;
    }
    // mkdir makes the last level only, so a missing parent ends in the error. A directory that
    // exists already is the usual case.
    if (mkdir(dir.Text(), 0700) != 0 && errno != EEXIST) {
        error = "cannot create " + dir + ": " + ErrnoText(errno);
        return false;
    }
    if (dir[dir.Length() - 1] != '/')
        dir += '/';
    Estring path = dir + ChatLogFileName(name);
    // O_APPEND puts each write at the file's present end, and the mode counts only when the file
    // is created.
    int fd = open(path.Text(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot write " + path + ": " + ErrnoText(errno);
        return false;
    }
    char stamp[80];
    std::snprintf(stamp, sizeof stamp, "[%04d-%02d-%02d %02d:%02d] ", local.tm_year + 1900, local.tm_mon + 1,
        local.tm_mday, local.tm_hour, local.tm_min);
    Estring text = stamp + line + "\n";
    bool ok = write(fd, text.Text(), static_cast<size_t>(text.Length())) == text.Length();
    if (!ok)
        error = "cannot write " + path + ": " + ErrnoText(errno);
    close(fd);
    return ok;
}

Estring VisibleControls(const Estring& text)
{
    Estring shown;
    for (int i = 0; i < text.Length(); ++i) {
        // Unsigned, because bytes from 0x80 up could otherwise be negative, pass the test below
        // 0x20 and be shown as controls.
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) {
            shown += '^';
            // Adding '@' (0x40) gives the caret letter: CR is 0x0D, and 0x4D is 'M'.
            shown += static_cast<char>(c == 0x7F ? '?' : c + '@');
        } else {
            shown += text[i];
        }
    }
    return shown;
}
