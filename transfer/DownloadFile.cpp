// The download's local file: opening, the overlap check, attributes and clean-up.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "transfer/DownloadFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "foundation/Paths.h"
#include "foundation/StdFile.h"
#include "foundation/SystemError.h"
#include "library/Digest.h"
#include "library/FileAttributes.h"
#include "protocol/RemoteFile.h"

Estring ShownPath(const Estring& path)
{
    if (CompareNoCase(path.Left(3), "C:\\") != 0)
        return path;
    return DrivePathToPosix(path.Text());
}

namespace {

// The directory a download goes into, made when it is missing (a download
// directory typed on the Configuration page need not exist yet). Empty when
// it is there, or the reason why the file cannot be made in it.
Estring PrepareDirectory(const Estring& path)
{
    int cut = path.FindLast('\\');
    if (cut <= 0)
        return Estring();  // the current directory
    Estring shown = ShownPath(path.Left(cut));
    std::filesystem::path directory(shown.Text());
    std::error_code ec;
    if (std::filesystem::is_directory(directory, ec))
        return Estring();
    if (std::filesystem::exists(directory, ec))
        return "the download directory " + shown + " is a file, not a directory";
    std::filesystem::create_directories(directory, ec);
    if (ec && !std::filesystem::is_directory(directory))
        return "the download directory " + shown + " does not exist and cannot be made (" + ec.message().c_str() + ")";
    return Estring();
}

}  // namespace

bool IsPartialName(const Estring& path)
{
    const int n = static_cast<int>(sizeof PartialSuffix) - 1;
    return path.Length() > n && CompareNoCase(path.Right(n), Estring(PartialSuffix)) == 0;
}

Estring PartialNameOf(const Estring& finalPath) { return finalPath + PartialSuffix; }

Estring FinalNameOf(const Estring& path)
{
    if (!IsPartialName(path))
        return path;
    return path.Left(path.Length() - static_cast<int>(sizeof PartialSuffix) + 1);
}

namespace {

bool Exists(const Estring& path)
{
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::path(ShownPath(path).Text()), ec);
}

// "dir\name (n).ext": the number before the extension, so that the file
// keeps its type (a dot that starts the name is no extension).
Estring NumberedName(const Estring& finalPath, int number)
{
    int slash = finalPath.FindLast('\\');
    int dot = finalPath.FindLast('.');
    Estring suffix = " (" + FromInt64(number) + ")";
    if (dot <= slash + 1)
        return finalPath + suffix;
    return finalPath.Left(dot) + suffix + finalPath.Mid(dot);
}

// Renames without replacing: 0, EEXIST when the name is taken, or the
// cause. A file system that knows neither the no-replace rename nor hard
// links gets a look before a plain rename.
int RenameNoReplace(const std::string& from, const std::string& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
    if (link(from.c_str(), to.c_str()) == 0) {
        unlink(from.c_str());
        return 0;
    }
    if (errno == EEXIST)
        return EEXIST;
    if (access(to.c_str(), F_OK) == 0)
        return EEXIST;
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

bool IsFinishedDownload(const Estring& path)
{
    StdFile file;
    if (file.Open(path.Text(), 0, DenyNone) != 0)
        return false;
    int64_t fullSize = 0;
    if (!ToInt64(GetTextAttribute(file, FileSizeAttribute), &fullSize) || fullSize <= 0)
        return false;
    return file.Size() >= static_cast<uint64_t>(fullSize);
}

bool HoldsWholeCopy(const Estring& finalPath, int64_t size)
{
    if (Exists(PartialNameOf(finalPath)) || !Exists(finalPath))
        return false;
    if (IsFinishedDownload(finalPath))
        return true;
    std::error_code ec;
    uintmax_t length = std::filesystem::file_size(std::filesystem::path(ShownPath(finalPath).Text()), ec);
    return !ec && size > 0 && length >= static_cast<uintmax_t>(size);
}

Estring SecondCopyName(const Estring& finalPath)
{
    for (int number = 2; number < 10000; ++number) {
        Estring name = NumberedName(finalPath, number);
        if (!Exists(name) && !Exists(PartialNameOf(name)))
            return name;
    }
    return NumberedName(finalPath, 10000);
}

Estring DownloadTarget(const Estring& finalPath)
{
    Estring partial = PartialNameOf(finalPath);
    if (!Exists(partial) && Exists(finalPath) && !IsFinishedDownload(finalPath))
        return finalPath;
    return partial;
}

bool CompleteDownload(const Estring& target, Estring& finalPath, Estring& errorText)
{
    finalPath = target;
    if (!IsPartialName(target))
        return true;
    const Estring wanted = FinalNameOf(target);
    const std::string from = ShownPath(target).Text();
    int rc = EEXIST;
    for (int number = 1; number < 10000 && rc == EEXIST; ++number) {
        finalPath = number == 1 ? wanted : NumberedName(wanted, number);
        rc = RenameNoReplace(from, ShownPath(finalPath).Text());
    }
    if (rc == 0)
        return true;
    char reason[256];  // strerror_r: strerror is not safe beside other threads
    errorText = "Error renaming " + ShownPath(target) + " to " + ShownPath(finalPath) + ": "
                + strerror_r(rc, reason, sizeof reason);
    finalPath = target;
    return false;
}

bool OpenDownloadFile(StdFile& file, const Estring& path, Estring& errorText, bool* created)
{
    Estring directoryProblem = PrepareDirectory(path);
    if (created) {
        std::error_code ec;
        *created = !std::filesystem::exists(std::filesystem::path(ShownPath(path).Text()), ec) && !ec;
    }
    // DenyWrite: a second download into the same file is refused.
    int rc = file.Open(path.Text(), OpenReadWrite | OpenWrite | OpenCreate | OpenAppend, DenyWrite);
    if (rc == 0)
        return true;
    Estring cause = directoryProblem;
    if (cause.Length() == 0 && rc == ErrorAccessDenied) {
        int cut = path.FindLast('\\');
        cause =
            "no permission to write " + ShownPath(path) + (cut > 0 ? " in " + ShownPath(path.Left(cut)) : Estring());
    }
    if (cause.Length() == 0)
        cause = SystemErrorText(rc);
    errorText = "Error opening " + ShownPath(path) + ": " + cause;
    return false;
}

void RemoveEmptyDownload(const Estring& path)
{
    std::filesystem::path shown(ShownPath(path).Text());
    std::error_code ec;
    if (std::filesystem::is_regular_file(shown, ec) && std::filesystem::file_size(shown, ec) == 0 && !ec)
        std::filesystem::remove(shown, ec);
}

void WriteDownloadAttributes(StdFile& file, const Estring& sizeText, const CRemoteFile& record)
{
    // Failures are silent: without attributes the scan merely ignores the file.
    SetTextAttribute(file, FileSizeAttribute, sizeText.Text());
    SetTextAttribute(file, Md5Attribute, DigestText(record.md5).Text());
    SetTextAttribute(file, SearchAttribute, record.searchText.Text());
}

int CloseCounting(StdFile& file, CRemoteFile& record)
{
    int flushed = file.Flush();
    uint64_t written = file.Size();
    bool known = file.Error() == 0;
    int closed = file.Close();
    int rc = flushed != 0 ? flushed : closed;
    if (rc != 0 && known && static_cast<int64_t>(written) < record.bytesDone)
        record.bytesDone = static_cast<int64_t>(written);
    return rc;
}

bool OverlapMatches(StdFile& file, uint64_t position, const char* bytes, int n)
{
    char local[ResumeOverlap];
    if (n > ResumeOverlap || file.Seek(position) != 0)
        return false;
    int32_t got = 0;
    if (file.Read(local, n, &got) != 0 || got != n)
        return false;
    return std::memcmp(local, bytes, static_cast<size_t>(n)) == 0;
}

const char* LastNamePart(const char* name)
{
    const char* last = name;
    for (const char* p = name; *p != '\0'; ++p)
        if (*p == '\\' || *p == '/')
            last = p + 1;
    return last;
}
