// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

#include "foundation/Estring.h"

class CRemoteFile;
class StdFile;

// The 128 bytes before the local end that a resumed download asks for again
// and compares before it appends anything.
constexpr int32_t ResumeOverlap = 128;

// A path as the user writes it: the POSIX form of a C: path, others as given.
Estring ShownPath(const Estring& path);

// The name after the last backslash or slash of a path as peers send it.
const char* LastNamePart(const char* name);

// A download in progress is written beside its final name with this
// suffix, as browsers do, and renamed when complete: a half file never
// passes for a whole one in a player, a file manager or a share.
inline constexpr const char PartialSuffix[] = ".part";

// True when the path ends in the partial suffix (letter case ignored).
bool IsPartialName(const Estring& path);
// The in-progress name of a final name, and the final name of an
// in-progress one (other paths as they are).
Estring PartialNameOf(const Estring& finalPath);
Estring FinalNameOf(const Estring& path);

// True when the file records a full size and has reached it: a download
// of this client that completed.
bool IsFinishedDownload(const Estring& path);

// True when a whole copy lies under the final name: a download of this
// client that completed, or another file of at least size bytes; false
// while an in-progress file for the name exists (a download goes on).
bool HoldsWholeCopy(const Estring& finalPath, int64_t size);
// A final name beside finalPath for a second copy: the first of
// "name (2).ext", "name (3).ext", ... under which neither a file nor an
// in-progress file lies.
Estring SecondCopyName(const Estring& finalPath);

// The file a download to this final name writes: the in-progress file when
// there is one; else a file under the final name that is not known to be
// complete (an older version's partial download goes on in place, and one
// without attributes resumes from its length as it always did); else a new
// in-progress file.
Estring DownloadTarget(const Estring& finalPath);

// Gives a complete in-progress file its final name, atomically and never
// over another file: when the name is taken, the first free of
// "name (2).ext", "name (3).ext", ... . A target that is no in-progress
// file is already where it belongs. finalPath is where it went; false with
// the reason in errorText (the file keeps its in-progress name).
bool CompleteDownload(const Estring& target, Estring& finalPath, Estring& errorText);

// Opens a download target for reading and writing, creating it (and a
// missing directory for it) when missing and keeping its contents,
// positioned at the end. On failure errorText is "Error opening <path>: "
// and the cause, the path in the user's form. *created tells whether the
// file was not there before.
bool OpenDownloadFile(StdFile& file, const Estring& path, Estring& errorText, bool* created = nullptr);

// A download that made its file and never wrote a byte to it takes the
// file away again; a file that has bytes is kept for resuming.
void RemoveEmptyDownload(const Estring& path);

// Records full size, signature and search text on a fresh download file,
// so that a later search finds it again when it stays unfinished.
void WriteDownloadAttributes(StdFile& file, const Estring& sizeText, const CRemoteFile& record);

// Closes a download file. When some bytes could not be written (a full
// disk), bytesDone drops to what the file holds, so the row shows what was
// written rather than what was received. Returns the first error.
int CloseCounting(StdFile& file, CRemoteFile& record);

// True when the n bytes equal the local file's bytes at the position.
bool OverlapMatches(StdFile& file, uint64_t position, const char* bytes, int n);

// The overlap of a local file of this length: 128 bytes, or all of a shorter file.
inline int64_t OverlapOf(uint64_t localLength)
{
    return localLength < static_cast<uint64_t>(ResumeOverlap) ? static_cast<int64_t>(localLength) : ResumeOverlap;
}
