// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// Copies the bytes of from into a new file to, readable by its owner only,
// synced to the disk before it counts. False, and no file to left behind,
// when from cannot be read, to exists already (a link included) or a write
// fails.
bool CopyToOwnerOnlyFile(const char* from, const char* to);
