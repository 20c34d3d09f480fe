// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

class CRemoteFile;

// The current time in whole seconds from a steady clock; half a second or
// more counts as a full second. startTime and endTime hold these values.
int32_t TransferSeconds();

// The figures the Transfers page shows for a record, at the time `now`.
// Elapsed: now - startTime while data flows (state 3), else endTime - startTime.
int32_t ElapsedSeconds(const CRemoteFile& record, int32_t now);
// Bytes per second of this run; 0 when no time has passed.
int64_t TransferRate(const CRemoteFile& record, int32_t now);
// Seconds still needed at this run's rate; 0 before the first byte.
int32_t RemainingSeconds(const CRemoteFile& record, int32_t now);
// Progress is shown in KiB: bytesDone / 1024 of size / 1024.
inline int64_t KiloBytes(int64_t bytes) { return bytes / 1024; }
// bytesDone as far as the file goes: a peer's offset or a count can never
// make the page show more than the whole file.
int64_t ShownBytes(const CRemoteFile& record);
// Whole percent done, 0..100; 0 while the size is not known.
int PercentDone(const CRemoteFile& record);

// "Downloading", "Upload Complete", ...; empty for state 0.
const char* TransferStateText(uint8_t state, uint8_t direction);
