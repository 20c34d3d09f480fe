// Tests: the list of transfers.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "protocol/NapsterMessage.h"
#include "protocol/RemoteFile.h"
#include "transfer/TransferFigures.h"
#include "transfer/TransferList.h"

namespace {

// Checks the transfer list and the functions that derive display figures from a record. The list
// tests build records without a session, set their state and direction and hand them to the list,
// which owns them once it has accepted them; numbering, counting, removal and abort requests are
// then read back by position. The figure tests need no list: they fill a local record and pass the
// current time as an argument, so their results depend on neither the clock nor a network.
CRemoteFile* Record(uint8_t state, uint8_t direction = DirectionDownload)
{
    auto* r = new CRemoteFile(nullptr, CNapsterMessage(), Estring());
    r->state = state;
    r->direction = direction;
    return r;
}

TEST(TransferList, NumbersFromZeroInOrderAndSharesTheCounterWithConnections)
{
    CTransferList list;
    ASSERT_TRUE(list.AddTransfer(Record(TransferNone)));
    // NextNumber uses up 1 without listing a record, which leaves a gap between records 0 and 2
    // for the upload inserted below.
    EXPECT_EQ(list.NextNumber(), 1);
    ASSERT_TRUE(list.AddTransfer(Record(TransferNone)));
    auto* upload = Record(TransferTransferring, DirectionUpload);
    upload->transferId = 1;
    ASSERT_TRUE(list.InsertNumbered(upload));
    auto* duplicate = Record(TransferNone);
    duplicate->transferId = 2;
    // Number 2 already belongs to the second added record. A refused record is not taken over by
    // the list, so the test has to delete it.
    EXPECT_FALSE(list.InsertNumbered(duplicate));
    delete duplicate;
    ASSERT_EQ(list.Count(), 3);
    // Index and number agree only if the upload went in by number; appended at the end, the order
    // would be 0, 2, 1.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(list.ItemAt(i)->transferId, i);
}

TEST(TransferList, ConcurrentAdditionsGetDistinctNumbers)
{
    CTransferList list;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                // Of its 200 turns a thread spends 100 on bare numbers and 100 on records, so
                // eight threads list 800 records and use 1600 numbers.
                if (i % 2)
                    list.NextNumber();
                else
                    list.AddTransfer(Record(TransferNone));
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(list.Count(), 8 * 100);
    // Strict growth rules out both a number given twice and a record listed out of turn. Gaps are
    // expected where bare numbers were drawn.
    for (int i = 1; i < list.Count(); ++i)
        EXPECT_LT(list.ItemAt(i - 1)->transferId, list.ItemAt(i)->transferId);
    EXPECT_EQ(list.NextNumber(), 8 * 200);
}

TEST(TransferList, ClearRemovesExactlyTheFinalStatesAndKeepsTheOrder)
{
    CTransferList list;
    for (uint8_t state = TransferNone; state <= TransferFailed; ++state)
        for (int copies = 0; copies < 2; ++copies)
            list.AddTransfer(Record(state));
    list.RemoveFinished();
    ASSERT_EQ(list.Count(), 8);
    for (int i = 0; i < 8; ++i) {
        // Two copies of each state leave 0, 0, 1, 1, 2, 2, 3, 3, hence i / 2. The removed records
        // were added last, so the survivors still carry the numbers 0 to 7.
        EXPECT_EQ(list.ItemAt(i)->state, i / 2);
        EXPECT_EQ(list.ItemAt(i)->transferId, i);
    }
}

TEST(TransferList, CountsActiveByDirectionAndKillsOnlyListedNumbers)
{
    CTransferList list;
    list.AddTransfer(Record(TransferTransferring, DirectionUpload));
    list.AddTransfer(Record(TransferTransferring, DirectionUpload));
    list.AddTransfer(Record(TransferTransferring, DirectionDownload));
    list.AddTransfer(Record(TransferComplete, DirectionUpload));
    list.AddTransfer(Record(TransferPending, DirectionDownload));
    // Only the transferring state counts as active: the complete upload and the pending download
    // are left out.
    EXPECT_EQ(list.CountActive(DirectionUpload), 2);
    EXPECT_EQ(list.CountActive(DirectionDownload), 1);

    // A number that is not listed must leave the records untouched.
    list.RequestAbort(42);
    for (int i = 0; i < list.Count(); ++i)
        EXPECT_EQ(list.ItemAt(i)->abortRequested, 0);
    list.RequestAbort(2);
    EXPECT_EQ(list.ItemAt(2)->abortRequested, 1);
}

struct FigureCase {
    const char* name;
    uint8_t state;
    int64_t size, startOffset, bytesDone;
    int32_t startTime, endTime, now;
    int32_t elapsed;
    int64_t rate;
    int32_t remaining;
};

TEST(TransferFigures, ElapsedRateAndRemainingTime)
{
    // In the first row 4000 bytes in 104 - 100 = 4 seconds give 1000 a second, and the 6000 bytes
    // left need 6 seconds. The resumed row subtracts its start offset first: (3000 - 1000) / 2 =
    // 1000. With no elapsed time the rate and the remaining time are 0 instead of a division by
    // zero.
    const FigureCase cases[] = {
        {"running", TransferTransferring, 10000, 0, 4000, 100, 0, 104, 4, 1000, 6},
        {"resumed upload counts this run only", TransferTransferring, 5000, 1000, 3000, 10, 0, 12, 2, 1000, 2},
        {"just started", TransferTransferring, 5000, 1000, 1000, 50, 0, 50, 0, 0, 0},
        {"finished uses the end time", TransferComplete, 8192, 0, 8192, 20, 24, 999, 4, 2048, 0},
        {"no time passed", TransferComplete, 100, 0, 100, 20, 20, 30, 0, 0, 0},
        {"large file in 64 bits", TransferTransferring, 2000000000, 0, 1000000, 0, 0, 1000, 1000, 1000, 1999000},
        {"beyond 4 GiB", TransferTransferring, 6000000000LL, 5000000000LL, 5500000000LL, 0, 0, 100, 100, 5000000, 100},
        {"bytes past the size leave nothing to wait for", TransferTransferring, 1000, 0, 5000, 0, 0, 10, 10, 500, 0},
    };
    for (const auto& c : cases) {
        CRemoteFile r(nullptr, CNapsterMessage(), Estring());
        r.state = c.state;
        r.size = c.size;
        r.startOffset = c.startOffset;
        r.bytesDone = c.bytesDone;
        r.startTime = c.startTime;
        r.endTime = c.endTime;
        EXPECT_EQ(ElapsedSeconds(r, c.now), c.elapsed) << c.name;
        EXPECT_EQ(TransferRate(r, c.now), c.rate) << c.name;
        EXPECT_EQ(RemainingSeconds(r, c.now), c.remaining) << c.name;
    }
    EXPECT_EQ(KiloBytes(1000), 0);
    // The division by 1024 drops the fraction: 5000 / 1024 is 4.88 and gives 4.
    EXPECT_EQ(KiloBytes(5000), 4);
    EXPECT_EQ(KiloBytes(5000000000LL), 4882812);
}

TEST(TransferFigures, ProgressNeverShowsMoreThanTheFile)
{
    struct Case {
        const char* name;
        int64_t size, bytesDone, shown;
        int percent;
    } cases[] = {
        {"half", 1000, 500, 500, 50},
        {"done", 1000, 1000, 1000, 100},
        {"an offset beyond the end", 709 * 1024, 1661992959, 709 * 1024, 100},
        {"beyond 4 GiB", 6000000000LL, 4500000000LL, 4500000000LL, 75},
        {"size unknown", 0, 300, 300, 0},
        {"a count below zero", 1000, -5, 0, 0},
    };
    // Shown bytes are held between 0 and the size, so a count of 1661992959 shows as 726016 for a
    // file of that length. With size 0 there is no upper bound to apply and the percentage stays
    // 0.
    for (const auto& c : cases) {
        CRemoteFile r(nullptr, CNapsterMessage(), Estring());
        r.size = c.size;
        r.bytesDone = c.bytesDone;
        EXPECT_EQ(ShownBytes(r), c.shown) << c.name;
        EXPECT_EQ(PercentDone(r), c.percent) << c.name;
    }
}

TEST(TransferList, CountsUploadsThatAreNotFinalInTotalAndPerNick)
{
    CTransferList list;
    auto add = [&](uint8_t state, uint8_t direction, const char* nick) {
        CRemoteFile* r = Record(state, direction);
        r->nick = nick;
        list.AddTransfer(r);
    };
    add(TransferTransferring, DirectionUpload, "bob");
    add(TransferConnecting, DirectionUpload, "BOB");  // a push upload on its way
    add(TransferNone, DirectionUpload, "carl");       // a push upload just listed
    add(TransferComplete, DirectionUpload, "bob");
    add(TransferFailed, DirectionUpload, "carl");
    add(TransferTransferring, DirectionDownload, "bob");
    int all = 0;
    int bob = 0;
    // The nick is compared without regard to case, so "bob" and "BOB" both count for "Bob". The
    // complete and failed uploads and bob's download are left out.
    list.CountUploads("Bob", &all, &bob);
    EXPECT_EQ(all, 3);
    EXPECT_EQ(bob, 2);
    int carl = 0;
    list.CountUploads("carl", &all, &carl);
    EXPECT_EQ(carl, 1);
}

// Failed uploads collapse: one row per nick and file, and at most the
// bound in all, the newest kept. Other rows are never touched.
TEST(TransferList, FailedUploadRowsCollapseAndStayBounded)
{
    CTransferList list;
    auto add = [&](uint8_t state, uint8_t direction, const char* nick, const char* file) {
        auto* r = Record(state, direction);
        r->nick = nick;
        r->fileName = file;
        EXPECT_TRUE(list.AddTransfer(r));
        return r->transferId;
    };
    auto count = [&](uint8_t state, uint8_t direction) {
        MutexSemLock hold(list.Mutex());
        int n = 0;
        for (int i = 0; i < list.Count(); ++i)
            n += list.ItemAt(i)->state == state && list.ItemAt(i)->direction == direction;
        return n;
    };
    add(TransferComplete, DirectionUpload, "bob", "C:\\a.mp3");
    add(TransferAborted, DirectionUpload, "bob", "C:\\a.mp3");
    add(TransferFailed, DirectionDownload, "bob", "C:\\a.mp3");
    add(TransferFailed, DirectionUpload, "bob", "C:\\b.mp3");
    for (int i = 0; i < 1000; ++i)
        add(TransferFailed, DirectionUpload, i % 2 ? "BOB" : "bob", "c:\\A.mp3");
    EXPECT_EQ(count(TransferFailed, DirectionUpload), 2) << "one for each file";
    // A running upload replaces nothing until it fails itself.
    add(TransferTransferring, DirectionUpload, "carl", "C:\\a.mp3");
    EXPECT_EQ(count(TransferFailed, DirectionUpload), 2);

    // A thousand nicks: the bound keeps the newest.
    int32_t last = 0;
    for (int i = 0; i < 1000; ++i)
        last = add(TransferFailed, DirectionUpload, ("n" + std::to_string(i)).c_str(), "C:\\a.mp3");
    EXPECT_EQ(count(TransferFailed, DirectionUpload), CTransferList::MaxFailedUploadRows);
    {
        MutexSemLock hold(list.Mutex());
        EXPECT_EQ(list.ItemAt(list.Count() - 1)->transferId, last);
    }
    EXPECT_EQ(count(TransferComplete, DirectionUpload), 1);
    EXPECT_EQ(count(TransferAborted, DirectionUpload), 1);
    EXPECT_EQ(count(TransferFailed, DirectionDownload), 1);
    EXPECT_EQ(count(TransferTransferring, DirectionUpload), 1);
}

TEST(TransferFigures, StateTextsByDirection)
{
    EXPECT_STREQ(TransferStateText(TransferNone, DirectionDownload), "");
    EXPECT_STREQ(TransferStateText(TransferPending, DirectionDownload), "Pending");
    // The direction chooses the wording of the same state value, so callers have to pass both.
    EXPECT_STREQ(TransferStateText(TransferTransferring, DirectionDownload), "Downloading");
    EXPECT_STREQ(TransferStateText(TransferTransferring, DirectionUpload), "Uploading");
    EXPECT_STREQ(TransferStateText(TransferAborted, DirectionUpload), "Upload Aborted");
    EXPECT_STREQ(TransferStateText(TransferFailed, DirectionDownload), "Download Failed");
    EXPECT_STREQ(TransferStateText(TransferComplete, DirectionUpload), "Upload Complete");
}

}  // namespace
