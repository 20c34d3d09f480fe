// Directory searches with wildcards.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "foundation/StdDirectory.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "foundation/Paths.h"
#include "foundation/SystemError.h"

namespace {

// Searches a directory by wildcard and attribute mask, and names the file system it lies on.
// FindFirst splits the search text into a directory and a name pattern, opens the stream and has
// FetchBatch collect matches; FindNext then copies them into entry one by one and fetches again
// when the batch runs out. Stream, pattern, mask, batch and index belong to one search, so a new
// FindFirst drops the previous one, and FindNext needs a FindFirst that succeeded.
struct FileSystemName {
    unsigned long magic;
    const char* name;
};

constexpr FileSystemName fileSystems[] = {
    {0xEF53, "EXT4"},
    {0x6969, "NFS"},
    {0x01021994, "TMPFS"},
    {0x9123683E, "BTRFS"},
    {0x58465342, "XFS"},
    {0xFF534D42, "CIFS"},
    {0xFE534D42, "SMB2"},
    {0x65735546, "FUSE"},
    {0x794C7630, "OVERLAY"},
    {0x4D44, "FAT"},
    {0x5346544E, "NTFS"},
    {0x2011BAB0, "EXFAT"},
    {0x9660, "ISO9660"},
};

// Seconds are halved to fit five bits, so odd ones are lost: 13:45:30 and 13:45:31 both give 26624
// + 1440 + 15 = 28079.
uint16_t PackTime(const std::tm& t)
{
    return static_cast<uint16_t>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
}

// The year has seven bits, so it is clamped to 1980..2107 while month and day are kept. 15 March
// 2024 gives year 44 and 22528 + 96 + 15 = 22639; tm_mon counts from 0, hence the + 1.
uint16_t PackDate(const std::tm& t)
{
    int year = t.tm_year + 1900 - 1980;
    if (year < 0)
        year = 0;
    if (year > 127)
        year = 127;
    return static_cast<uint16_t>((year << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
}

}  // namespace

StdDirectory::StdDirectory(const char* directoryName) : directory(directoryName)
{
    // A failure here is only recorded: FindFirst converts and opens the path itself and overwrites
    // lastResult.
    Estring posix = DrivePathToPosix(directory.Length() ? directory.Text() : ".");
    struct statfs info {};
    if (posix.Length() == 0) {
        lastResult = ErrorPathNotFound;
    } else if (statfs(posix.Text(), &info) != 0) {
        lastResult = SystemErrorFromErrno(errno);
    } else {
        lastResult = 0;
        fileSystem = "UNKNOWN";
        for (const FileSystemName& f : fileSystems)
            if (static_cast<unsigned long>(info.f_type) == f.magic)
                fileSystem = f.name;
    }
    // One listing mechanism serves every file system; the flag is kept for
    // callers that report it.
    legacyFind = CompareNoCase(fileSystem, Estring("NFS")) == 0 || CompareNoCase(fileSystem, Estring("SERVICE")) == 0
                 || CompareNoCase(fileSystem, Estring("NETWARE")) == 0;
}

StdDirectory::~StdDirectory() { CloseSearch(); }

// Leaves the state of an object that has never searched, so a repeated call does nothing more.
void StdDirectory::CloseSearch()
{
    if (search)
        closedir(static_cast<DIR*>(search));
    search = nullptr;
    batch.clear();
    index = 0;
}

int StdDirectory::FindFirst(const char* searchPattern, int attributeMask)
{
    CloseSearch();
    attributes = attributeMask;

    // A pattern may carry a directory part of its own: "sub\*.mp3".
    Estring full = directory;
    if (full.Length() && full.CharAt(full.Length() - 1) != '\\' && full.CharAt(full.Length() - 1) != '/')
        full += '\\';
    full += searchPattern ? searchPattern : "";
    for (char* p = full.Text(); *p; ++p)
        if (*p == '/')
            *p = '\\';
    // Directory "C:\music" with pattern "sub\*.mp3" is cut into "C:\music\sub\" and "*.mp3". The
    // separator stays with the directory, so that a root keeps its own.
    int cut = full.FindLast('\\');
    Estring dir = cut >= 0 ? full.Left(cut + 1) : Estring();
    pattern = cut >= 0 ? full.Mid(cut + 1) : full;
    // "*.*" has to list names without a dot too, so it becomes "*".
    if (pattern.Length() == 0 || CompareNoCase(pattern, Estring("*.*")) == 0)
        pattern = "*";

    searchDirectory = DrivePathToPosix(dir.Length() ? dir.Text() : ".");
    if (searchDirectory.Length() == 0) {
        lastResult = ErrorPathNotFound;
        return lastResult;
    }
    DIR* d = opendir(searchDirectory.Text());
    if (!d) {
        lastResult = errno == ENOENT ? ErrorPathNotFound : SystemErrorFromErrno(errno);
        return lastResult;
    }
    search = d;
    lastResult = FetchBatch();
    // On failure entry keeps its old contents, so callers must look at the result first.
    if (lastResult == 0)
        entry = batch[0];
    return lastResult;
}

int StdDirectory::FindNext()
{
    if (!search && batch.empty())
        return ErrorNoMoreFiles;
    ++index;
    if (index >= static_cast<int>(batch.size())) {
        lastResult = FetchBatch();
        if (lastResult != 0)
            return lastResult;
    }
    entry = batch[index];
    return 0;
}

int StdDirectory::FetchBatch()
{
    batch.clear();
    index = 0;
    DIR* d = static_cast<DIR*>(search);
    if (!d)
        return ErrorNoMoreFiles;

    Estring prefix = searchDirectory;
    if (prefix.CharAt(prefix.Length() - 1) != '/')
        prefix += '/';

    // The limit counts matches, not names read, so an empty batch means the stream ended or
    // failed. This needs a batchRequest of at least 1.
    while (static_cast<int>(batch.size()) < batchRequest) {
        // readdir returns null both at the end and on failure; only errno, cleared beforehand,
        // tells them apart. A failure after some matches still delivers those matches.
        errno = 0;
        dirent* raw = readdir(d);  // NOLINT(concurrency-mt-unsafe): the stream is this search's own
        if (!raw) {
            if (errno != 0 && batch.empty())
                return SystemErrorFromErrno(errno);
            break;
        }
        // A name needs room for its terminating NUL, so 259 bytes is the longest listed. The
        // strcpy below relies on this test.
        if (!PlainWildcardMatch(pattern.Text(), raw->d_name) || std::strlen(raw->d_name) >= sizeof entry.name)
            continue;

        // stat follows links, so a link is listed as what it points at; a
        // dangling one is left out.
        struct stat st;
        Estring path = prefix + raw->d_name;
        if (stat(path.Text(), &st) != 0)
            continue;
        bool isDirectory = S_ISDIR(st.st_mode);
        if (!isDirectory && !S_ISREG(st.st_mode))
            continue;

        DirEntry e;
        bool dots = std::strcmp(raw->d_name, ".") == 0 || std::strcmp(raw->d_name, "..") == 0;
        // "." and ".." are not hidden, so the directory bit alone admits them.
        if (raw->d_name[0] == '.' && !dots)
            e.attributes |= AttrHidden;
        if (!(st.st_mode & S_IWUSR))
            e.attributes |= AttrReadOnly;
        if (isDirectory)
            e.attributes |= AttrDirectory;

        int extra = e.attributes & ~(AttrDirectory);
        if (isDirectory && !(attributes & AttrDirectory))
            continue;
        // Each special bit an entry carries must be in the mask. A hidden read-only file has 0x03;
        // mask 0x02 leaves 0x01 over, so it is skipped. A hidden directory needs both 0x10 and
        // 0x02.
        if ((extra & ~attributes & (AttrReadOnly | AttrHidden | AttrSystem | AttrArchive)) != 0)
            continue;

        e.size = isDirectory ? 0 : static_cast<uint64_t>(st.st_size);
        std::tm local{};
        time_t when = st.st_mtime;
        localtime_r(&when, &local);
        e.writeTime = PackTime(local);
        e.writeDate = PackDate(local);
        std::strcpy(e.name, raw->d_name);
        batch.push_back(e);
    }
    return batch.empty() ? ErrorNoMoreFiles : 0;
}
