// What the Configuration page accepts: ports and directories, in the user's path form.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/pages/ConfigurationRules.h"

#include <filesystem>
#include <system_error>

#include "foundation/Paths.h"

namespace {

// Turns typed ports and directories into usable values, or into sentences for the user where an
// empty string means nothing to report. Directory checks pass the text through UserPath first, and
// PlaceOf then sorts the result into one of these three places. Only MakeDownloadDirectory changes
// the disk; the other functions parse or look. Nothing is kept between calls, so an answer holds
// for the moment it was asked.
enum class CPlace { Directory, Missing, File };

// Errors land in ec instead of being thrown, so a path that cannot be examined comes out as
// Missing. File stands for whatever exists and is no directory. Links are followed, so a link to a
// directory counts as Directory.
CPlace PlaceOf(const Estring& path)
{
    std::error_code ec;
    std::filesystem::path p(path.Text());
    if (std::filesystem::is_directory(p, ec))
        return CPlace::Directory;
    if (std::filesystem::exists(p, ec))
        return CPlace::File;
    return CPlace::Missing;
}

}  // namespace

bool ReadListenPort(const Estring& text, int32_t& port)
{
    Estring digits = text.Trim();
    int n = digits.Length();
    // Five digits keep value at 99999 or below, so the sum cannot overflow. Leading zeros count
    // too: "00080" gives 80, while "000080" is refused.
    if (n == 0 || n > 5)
        return false;
    int32_t value = 0;
    for (int i = 0; i < n; ++i) {
        if (digits[i] < '0' || digits[i] > '9')
            return false;
        value = value * 10 + (digits[i] - '0');
    }
    if (value < 1 || value > 65535)
        return false;
    // Written only on success, so the caller's earlier value survives a refusal.
    port = value;
    return true;
}

Estring ListenPortProblem(const Estring& text, int32_t inUse)
{
    int32_t port = 0;
    if (ReadListenPort(text, port))
        return Estring();
    Estring what = text.Trim().Length() == 0 ? Estring("An empty listen port") : "\"" + text.Trim() + "\"";
    return what + " is not a listen port: it is a number from 1 to 65535 (check \"Behind firewall\" when "
           + "other users cannot connect to you). The port stays " + FromInt(inUse) + ".";
}

Estring UserPath(const Estring& typed)
{
    Estring path = typed.Trim();
    if (CompareNoCase(path.Left(3), "C:\\") == 0)
        return DrivePathToPosix(path.Text());
    return path;
}

Estring DownloadDirectoryProblem(const Estring& typed)
{
    Estring path = UserPath(typed);
    if (path.Length() == 0)
        return Estring();
    switch (PlaceOf(path)) {
    case CPlace::Missing:
        return "The download directory " + path + " does not exist yet: it is made for the first download.";
    case CPlace::File:
        return "The download directory " + path + " is a file, not a directory: downloads cannot be saved there.";
    default: return Estring();
    }
}

bool MakeDownloadDirectory(const Estring& typed, Estring& problem, bool* made)
{
    // Both results are reset first, so that every return leaves them defined.
    problem = Estring();
    if (made)
        *made = false;
    Estring path = UserPath(typed);
    if (path.Length() == 0)
        return true;
    CPlace place = PlaceOf(path);
    if (place == CPlace::Directory)
        return true;
    if (place == CPlace::File) {
        problem = DownloadDirectoryProblem(typed);
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path.Text()), ec);
    // The disk is asked again instead of trusting ec, so a directory that someone else made in the
    // meantime counts as success.
    if (PlaceOf(path) != CPlace::Directory) {
        problem = "The download directory " + path + " cannot be made: " + ec.message().c_str() + ".";
        return false;
    }
    if (made)
        *made = true;
    return true;
}

Estring ShareDirectoryProblems(const Estring& typed)
{
    Estring problems;
    Estring rest = typed.Trim();
    while (rest.Length() > 0) {
        int semicolon = rest.Find(';');
        Estring one = (semicolon < 0 ? rest : rest.Left(semicolon)).Trim();
        // Each pass cuts one entry off the front: "/a;;/b" gives "/a", then an empty entry that is
        // skipped, then "/b".
        rest = semicolon < 0 ? Estring() : rest.Mid(semicolon + 1);
        if (one.Length() == 0)
            continue;
        Estring path = UserPath(one);
        if (path.Length() == 0)
            path = one;  // another drive letter: no such place here
        // "D:\music" leaves UserPath unchanged and has ":\" from index 1, so it is Missing without
        // a look at the disk. A converted C: path differs from one and goes to PlaceOf.
        CPlace place = path == one && CompareNoCase(one.Mid(1, 2), ":\\") == 0 ? CPlace::Missing : PlaceOf(path);
        Estring sentence;
        if (place == CPlace::Missing)
            sentence = "The share directory " + path + " does not exist: nothing is shared from it.";
        else if (place == CPlace::File)
            sentence = "The share directory " + path + " is a file, not a directory: nothing is shared from it.";
        if (sentence.Length() > 0)
            problems += (problems.Length() > 0 ? Estring(" ") : Estring()) + sentence;
    }
    return problems;
}
