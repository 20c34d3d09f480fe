// The Search page's result records, columns and filters.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/pages/SearchPageResults.h"

#include <cstring>

#include "app/pages/TransferRow.h"
#include "library/Digest.h"
#include "protocol/DisplayText.h"
#include "protocol/MediaType.h"
#include "protocol/RemoteFile.h"
#include "toolkit/PMContainerDetailCtrl.h"

namespace {

const char* const qualityTexts[QualityItemCount] = {"32", "64", "96", "128", "160", "192", "224", "256", "Any", "320"};

}  // namespace

const char* QualityItemText(int index) { return index >= 0 && index < QualityItemCount ? qualityTexts[index] : ""; }

const char* SpeedItemText(int index)
{
    // Tested first, because 11 also passes the range check below and would be looked up as a link
    // speed.
    if (index == SpeedItemCount - 1)
        return "Any";
    return index >= 0 && index < SpeedItemCount ? LinkSpeedText(index) : "";
}

BitRateFilter SearchBitRateFilter(int32_t bitRate, bool equal, bool min, bool max)
{
    BitRateFilter filter;
    filter.bitRate = bitRate;
    // The order of the tests decides: with 128 and both min and max set, min wins and compare is
    // 2.
    if (bitRate == 0)
        filter.compare = 0;
    else if (equal)
        filter.compare = 1;
    else if (min)
        filter.compare = 2;
    else if (max)
        filter.compare = 3;
    return filter;
}

uint8_t SearchSpeedCondition(int selected)
{
    // The range is checked before the cast, since -1 as a uint8_t would become 255.
    if (selected < 0 || selected >= NoLinkSpeedFilter)
        return NoLinkSpeedFilter;
    return uint8_t(selected);
}

void AddSearchColumns(PMContainerDetailCtrl& list)
{
    list.AddColumn("", CFA_STRING, true);
    list.AddColumn("File Name", CFA_STRING, false);
    // In readable units, sorted by the number of bytes.
    list.AddColumn("Size", CFA_STRING, true);
    list.AddColumn("Speed", CFA_STRING, true);
    list.AddColumn("Kb/s", CFA_ULONG, true);
    list.AddColumn("Secs", CFA_ULONG, true);
    list.AddColumn("Nick", CFA_STRING, true);
    list.AddColumn("Remote IP", CFA_STRING, true);
    list.AddColumn("MD5", CFA_STRING, true);
    // The file's format by its name: servers give other media no bit rate
    // or time, so this is what tells a FLAC from an Ogg file at a glance.
    list.AddColumn("Type", CFA_STRING, false);
    // Where a result came from, while several servers are searched.
    list.AddColumn("Server", CFA_STRING, false);
    list.ShowColumn(SearchColServer, false);
    list.SetSplitBar(SearchColFileName, 250);
}

// Without a backslash FindLast gives -1, so Mid(0) keeps the whole name.
Estring ResultBaseName(const Estring& fileName) { return fileName.Mid(fileName.FindLast('\\') + 1); }

const char* ResultMarkText(ResultMark mark)
{
    switch (mark) {
    case ResultMark::Partial: return "*";
    case ResultMark::Had: return "\xE2\x9C\x93";  // a check mark
    case ResultMark::None: break;
    }
    return "";
}

void StageSearchResult(PMContainerDetailCtrl& list, const CRemoteFile& result, ResultMark mark)
{
    StageSearchResult(list.columns, result, mark);
}

void StageSearchResult(PMContainerField* c, const CRemoteFile& result, ResultMark mark)
{
    StageSearchResult(c, result, mark, result.ip.Text());
}

void StageSearchResult(PMContainerField* c, const CRemoteFile& result, ResultMark mark, const char* address)
{
    // Straight from the result's texts into the staging fields, which keep
    // their buffers: a browse stages a row per file while it arrives.
    for (int i = 0; i < SearchColumnCount; ++i)
        c[i].value = 0;
    c[SearchColPartial].text = ResultMarkText(mark);
    const char* path = result.fileName.Text();
    const char* last = std::strrchr(path, '\\');
    c[SearchColFileName].text = last ? last + 1 : path;
    MakeDisplayable(c[SearchColFileName].text);
    c[SearchColSize].text = SizeText(result.size);
    c[SearchColSize].value = result.size < 0 ? 0 : PMCellValue(result.size);
    c[SearchColSpeed].text = LinkSpeedText(result.linkSpeed);
    c[SearchColSpeed].value = result.linkSpeed;  // sorts by code, not by text
    c[SearchColBitRate].value = ULONG(result.bitRate);
    c[SearchColSeconds].value = ULONG(result.length);
    c[SearchColNick].text = result.nick.Text();
    MakeDisplayable(c[SearchColNick].text);
    c[SearchColAddress].text = address;
    char digest[33] = "";
    if (!IsEmptyDigest(result.md5))
        PutDigestText(result.md5, digest);
    c[SearchColMd5].text = digest;
    c[SearchColType].text = MediaFormatName(path);
    c[SearchColServer].text = "";
}
