// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "foundation/Estring.h"

class StdFile;

// Named text attributes kept with a file by the file system: on Linux the
// user extended attribute "user." + name, holding the text value alone.
// They record a download's full size, signature and search text so that a
// later search can recognise the unfinished file.

inline constexpr const char FileSizeAttribute[] = "QMZ.Ostravel.FileSize";
inline constexpr const char Md5Attribute[] = "QMZ.Ostravel.MD5";
inline constexpr const char SearchAttribute[] = "QMZ.Ostravel.Search";

// OS/2's number for a file system that keeps no extended attributes; used
// when Linux refuses user attributes (ENOTSUP), e.g. on tmpfs without xattr
// support, vfat or some network file systems.
constexpr int ErrorEasNotSupported = 282;

// The value of the attribute on the file's last opened name; empty when it
// is absent or cannot be read for any reason.
Estring GetTextAttribute(const StdFile& file, const char* name);

// Stores the text as the attribute's value; an empty or null text removes the
// attribute (removing an absent one succeeds). Returns 0, ErrorEasNotSupported
// when the file system keeps no user attributes, or another OS/2-style number.
// Callers may go on without the attribute: a reader then finds it empty.
int SetTextAttribute(const StdFile& file, const char* name, const char* text);
