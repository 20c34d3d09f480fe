// Tests: the texts of a Transfers page row.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "app/pages/TransferRow.h"
#include "protocol/NapsterMessage.h"
#include "protocol/RemoteFile.h"
#include "transfer/DownloadQueue.h"

namespace {

// Checks the texts and figures of a Transfers row without a network or a window. The tests with
// figures build a CRemoteFile in memory through Record and hand it to ComputeTransferRow with the
// current second as an argument, so rates and remaining times come out exact. The text functions
// are checked apart, against tables of input and expected text. Times are whole seconds and sizes
// are bytes; an endTime of 0 stands for a transfer that has not ended.
std::unique_ptr<CRemoteFile> Record(uint8_t state, uint8_t direction, int32_t size, int32_t startOffset,
    int32_t bytesDone, int32_t startTime, int32_t endTime)
{
    auto r = std::make_unique<CRemoteFile>(nullptr, CNapsterMessage(0), Estring());
    r->fileName = "C:\\share\\Band - Song.mp3";
    r->nick = "ann";
    r->state = state;
    r->direction = direction;
    r->size = size;
    r->startOffset = startOffset;
    r->bytesDone = bytesDone;
    r->startTime = startTime;
    r->endTime = endTime;
    return r;
}

}  // namespace

// Hours are padded with a blank, not a zero, and simply grow wider from 100 on: 3661 s is 1 h, 1
// min and 1 s, 360000 s is 100 h. A negative time shows as zero.
TEST(TransfersPageRow, EtaIsHoursMinutesSecondsWithTheHoursInTwoPlaces)
{
    struct {
        int32_t seconds;
        const char* text;
    } cases[] = {
        {0, " 0:00:00"},
        {10, " 0:00:10"},
        {59, " 0:00:59"},
        {60, " 0:01:00"},
        {3599, " 0:59:59"},
        {3600, " 1:00:00"},
        {3661, " 1:01:01"},
        {36000, "10:00:00"},
        {360000, "100:00:00"},
        {-5, " 0:00:00"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(EtaText(c.seconds).Text(), c.text) << c.seconds;
}

TEST(TransfersPageRow, SizesRatesAndPercentInReadableUnits)
{
    struct {
        int64_t bytes;
        const char* size;
        const char* rate;
    } cases[] = {
        {0, "0 B", "0 B/s"},
        {1023, "1023 B", "1023 B/s"},
        {1024, "1.0 KB", "1.0 KB/s"},
        {1536, "1.5 KB", "1.5 KB/s"},
        {1024 * 1024 - 1, "1024.0 KB", "1024.0 KB/s"},
        {1024 * 1024, "1.0 MB", "1.0 MB/s"},
        // A fast local download: megabytes a second, not 329397.0 KB/s.
        {337302528, "321.7 MB", "321.7 MB/s"},
        {5 * 1024 * 1024 + 512 * 1024, "5.5 MB", "5.5 MB/s"},
        {5000000000LL, "4.7 GB", "4768.4 MB/s"},
        {-5, "0 B", "0 B/s"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(SizeText(c.bytes).Text(), c.size) << c.bytes;
        EXPECT_STREQ(RateText(c.bytes).Text(), c.rate) << c.bytes;
    }
    EXPECT_STREQ(ProgressText(51200, 102400).Text(), "50.0 KB / 100.0 KB");
    EXPECT_STREQ(PercentText(45).Text(), "45%");
    EXPECT_STREQ(PercentText(-1).Text(), "");
}

TEST(TransfersPageRow, FiguresOfRunningResumedAndFinishedTransfers)
{
    struct {
        const char* what;
        uint8_t state;
        int32_t size, startOffset, bytesDone, startTime, endTime, now;
        const char* status;
        const char* transfered;
        uint32_t cps;
        const char* eta;  // and the rate's text is empty exactly when it is
    } cases[] = {
        // 50 of 100 KiB after 10 s from 0: 5120 B/s and 10 s to go.
        {"fresh", 3, 102400, 0, 51200, 100, 0, 110, "Downloading", "50.0 KB / 100.0 KB", 5120, " 0:00:10"},
        // Resumed at 40960: only the bytes of this run count.
        {"resumed", 3, 102400, 40960, 51200, 100, 0, 110, "Downloading", "50.0 KB / 100.0 KB", 1024, " 0:00:50"},
        // Ended: how far it got, but no rate and no time left.
        {"finished", 4, 102400, 0, 102400, 100, 120, 500, "Download Complete", "100.0 KB / 100.0 KB", 0, ""},
        {"no time yet", 3, 102400, 0, 4096, 100, 0, 100, "Downloading", "4.0 KB / 100.0 KB", 0, " 0:00:00"},
        {"no byte yet", 1, 102400, 0, 0, 0, 0, 100, "Connecting", "0 B / 100.0 KB", 0, " 0:00:00"},
        {"failed", 6, 5000, 1000, 1000, 100, 100, 500, "Download Failed", "1000 B / 4.9 KB", 0, ""},
        {"under a second", 4, 102400, 0, 102400, 100, 100, 500, "Download Complete", "100.0 KB / 100.0 KB", 0, ""},
        {"aborted", 5, 102400, 0, 51200, 100, 110, 500, "Download Aborted", "50.0 KB / 100.0 KB", 0, ""},
    };
    for (const auto& c : cases) {
        auto r = Record(c.state, DirectionDownload, c.size, c.startOffset, c.bytesDone, c.startTime, c.endTime);
        CTransferRow row = ComputeTransferRow(*r, "C:\\mp3\\Band - Song.mp3", "C:\\mp3\\", c.now);
        EXPECT_STREQ(row.fileName.Text(), "Band - Song.mp3") << c.what;
        EXPECT_STREQ(row.nick.Text(), "ann") << c.what;
        EXPECT_STREQ(row.status.Text(), c.status) << c.what;
        EXPECT_STREQ(row.transfered.Text(), c.transfered) << c.what;
        EXPECT_EQ(row.cps, c.cps) << c.what;
        EXPECT_STREQ(row.eta.Text(), c.eta) << c.what;
        EXPECT_EQ(row.rateText.Length() == 0, *c.eta == 0) << c.what;
    }
}

// A waiting download's row is made from its state and the time to its next
// try, as the page shows it; the queue holds no display text.
TEST(TransfersPageRow, AQueuedDownloadShowsItsStateAndTheTimeToItsNextTry)
{
    const struct {
        QueueState state;
        int32_t retryIn;
        const char* status;
    } cases[] = {
        {QueueState::Waiting, 0, "Queued"},
        {QueueState::WaitingSources, 0, "Queued"},
        {QueueState::Waiting, 40, "Retrying in 40 s"},
        {QueueState::Waiting, 119, "Retrying in 119 s"},
        {QueueState::Waiting, 120, "Retrying in 2 min"},
        {QueueState::WaitingSources, 290, "Retrying in 5 min"},
        {QueueState::Starting, 0, "Connecting"},
        {QueueState::FindingSources, 0, "Finding sources"},
        {QueueState::GaveUp, 0, "Download Failed"},
        {QueueState::GaveUp, 300, "Download Failed"},
        {QueueState::Paused, 0, "Paused"},
    };
    for (const auto& c : cases) {
        QueueRow queued;
        queued.fileName = "Song.mp3";
        queued.nick = "vic";
        queued.state = c.state;
        queued.retryIn = c.retryIn;
        queued.reason = "No more downloads allowed";
        queued.size = 102400;
        queued.bytesDone = 51200;
        CTransferRow row = ComputeQueueRow(queued);
        EXPECT_STREQ(row.status.Text(), c.status) << c.status;
        EXPECT_STREQ(row.fileName.Text(), "Song.mp3");
        EXPECT_STREQ(row.reason.Text(), "No more downloads allowed");
        EXPECT_STREQ(row.transfered.Text(), "50.0 KB / 100.0 KB");
        EXPECT_EQ(row.percent, 50);
    }
}

// A size of 0 means unknown, and the figures stay blank instead of reading 0 B or 0:00:00.
TEST(TransfersPageRow, UnknownSizeShowsNameAndStateButNoFigures)
{
    auto r = Record(1, DirectionUpload, 0, 0, 0, 0, 0);
    CTransferRow row = ComputeTransferRow(*r, "C:\\mp3\\Band - Song.mp3", "C:\\mp3\\", 10);
    EXPECT_STREQ(row.status.Text(), "Connecting");
    EXPECT_STREQ(row.fileName.Text(), "Band - Song.mp3");
    EXPECT_STREQ(row.transfered.Text(), "");
    EXPECT_STREQ(row.eta.Text(), "");
    EXPECT_EQ(row.cps, 0u);
}

// A path that equals the directory is shown whole, since dropping the directory would leave an
// empty name.
TEST(TransfersPageRow, DisplayNameDropsTheDownloadDirectoryOnlyWhenItIsThere)
{
    struct {
        const char* path;
        const char* directory;
        const char* shown;
    } cases[] = {
        {"C:\\mp3\\a.mp3", "C:\\mp3\\", "a.mp3"},
        {"c:\\MP3\\a.mp3", "C:\\mp3\\", "a.mp3"},           // letter case of the directory
        {"C:\\old\\a.mp3", "C:\\mp3\\", "C:\\old\\a.mp3"},  // the directory changed since
        {"a.mp3", "", "a.mp3"},
        {"C:\\mp3\\", "C:\\mp3\\", "C:\\mp3\\"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(TransferDisplayName(c.path, c.directory).Text(), c.shown) << c.path;
}

// b goes back to a before each of the last two changes, so that a single field accounts for the
// result. The rate is changed while nick still differs in letter case, which the check before it
// has shown to count as equal.
TEST(TransfersPageRow, ChangesIgnoreLetterCaseOfTextsButNotTheRate)
{
    CTransferRow a;
    a.fileName = "song.mp3";
    a.nick = "ann";
    a.status = "Downloading";
    a.cps = 10;
    CTransferRow b = a;
    EXPECT_FALSE(a.DiffersFrom(b));
    b.nick = "ANN";
    EXPECT_FALSE(a.DiffersFrom(b));
    b.cps = 11;
    EXPECT_TRUE(a.DiffersFrom(b));
    b = a;
    b.eta = " 0:00:01";
    EXPECT_TRUE(a.DiffersFrom(b));
    b = a;
    b.status = "Download Complete";
    EXPECT_TRUE(a.DiffersFrom(b));
}

// With startTime 100 and now 110, 10240 bytes give 1024 B/s, and the other 92160 take 90 s. When
// 1500 bytes came of an announced 1000, the shown bytes are cut to the size, the remaining time is
// 0 and the percent 100.
TEST(TransfersPageRow, SortKeysAreTheFiguresAsNumbersAndPercentStopsAt100)
{
    struct {
        const char* what;
        int32_t size, bytesDone, now;
        int64_t shownBytes;
        int32_t etaSeconds;
        int percent;
    } cases[] = {
        {"half after 10 s", 102400, 51200, 110, 51200, 10, 50},
        {"a tenth after 10 s", 102400, 10240, 110, 10240, 90, 10},
        {"more than announced", 1000, 1500, 110, 1000, 0, 100},
    };
    for (const auto& c : cases) {
        auto r = Record(3, DirectionDownload, c.size, 0, c.bytesDone, 100, 0);
        CTransferRow row = ComputeTransferRow(*r, "C:\\mp3\\Band - Song.mp3", "C:\\mp3\\", c.now);
        EXPECT_EQ(row.bytesDone, c.shownBytes) << c.what;
        EXPECT_EQ(row.etaSeconds, c.etaSeconds) << c.what;
        EXPECT_EQ(row.percent, c.percent) << c.what;
        // The number to sort by and the text on screen must agree.
        EXPECT_STREQ(row.eta.Text(), EtaText(c.etaSeconds).Text()) << c.what;
    }
}
