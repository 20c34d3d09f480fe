// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

#include "foundation/Estring.h"
#include "protocol/SearchPayload.h"

class CRemoteFile;
class PMContainerDetailCtrl;
struct PMContainerField;

// The result list's columns; "SortField" names one of them.
enum SearchColumn : int {
    SearchColPartial = 0,
    SearchColFileName = 1,
    SearchColSize = 2,
    SearchColSpeed = 3,
    SearchColBitRate = 4,
    SearchColSeconds = 5,
    SearchColNick = 6,
    SearchColAddress = 7,
    SearchColMd5 = 8,
    // Last, so that a stored sort column keeps its meaning.
    SearchColType = 9,
    // The server a result came from, shown while more than one is searched.
    SearchColServer = 10,
    SearchColumnCount = 11,
};

// The "Quality" list: eight bit rates, "Any" (index 8), then 320 kbit/s
// (after "Any": "BitRate" stores the position).
inline constexpr int QualityItemCount = 10;
const char* QualityItemText(int index);
// The "Speed" list: the eleven link-speed texts, then "Any" (index 11).
inline constexpr int SpeedItemCount = 12;
const char* SpeedItemText(int index);

// The bit-rate condition: none when the rate reads as 0 ("Any"), else the
// first of equal, min, max that is set; none when no button is set.
BitRateFilter SearchBitRateFilter(int32_t bitRate, bool equal, bool min, bool max);
// The "Speed" list's position as the minimum line speed; no selection or
// "Any" means no condition.
uint8_t SearchSpeedCondition(int selected);

// What the first column says of a result: nothing, a file that can be
// resumed ("*"), or one the user has already.
enum class ResultMark { None, Partial, Had };
const char* ResultMarkText(ResultMark mark);

// Adds the eleven columns (the last, "Server", hidden) and the split bar after
// "File Name".
void AddSearchColumns(PMContainerDetailCtrl& list);
// Puts a result's values into the list's staging fields, the mark in the
// first, the server's empty.
void StageSearchResult(PMContainerDetailCtrl& list, const CRemoteFile& result, ResultMark mark);
void StageSearchResult(PMContainerField* columns, const CRemoteFile& result, ResultMark mark);
// The same with another address text.
void StageSearchResult(PMContainerField* columns, const CRemoteFile& result, ResultMark mark, const char* address);
// The file name after its last backslash.
Estring ResultBaseName(const Estring& fileName);
