#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "protocol/NapsterMessage.h"
#include "protocol/RemoteFile.h"
#include "transfer/TransferFigures.h"
#include "transfer/TransferList.h"

namespace {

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
    EXPECT_EQ(list.NextNumber(), 1);
    ASSERT_TRUE(list.AddTransfer(Record(TransferNone)));
    auto* upload = Record(TransferTransferring, DirectionUpload);
    upload->transferId = 1;
    ASSERT_TRUE(list.InsertNumbered(upload));
    auto* duplicate = Record(TransferNone);
    duplicate->transferId = 2;
    EXPECT_FALSE(list.InsertNumbered(duplicate));
    delete duplicate;
    ASSERT_EQ(list.Count(), 3);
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
                if (i % 2)
                    list.NextNumber();
                else
                    list.AddTransfer(Record(TransferNone));
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(list.Count(), 8 * 100);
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
    EXPECT_EQ(list.CountActive(DirectionUpload), 2);
    EXPECT_EQ(list.CountActive(DirectionDownload), 1);

    list.RequestAbort(42);
    for (int i = 0; i < list.Count(); ++i)
        EXPECT_EQ(list.ItemAt(i)->abortRequested, 0);
    list.RequestAbort(2);
    EXPECT_EQ(list.ItemAt(2)->abortRequested, 1);
}

struct FigureCase {
    const char* name;
    uint8_t state;
    int32_t size, startOffset, bytesDone, startTime, endTime, now;
    int32_t elapsed, rate, remaining;
};

TEST(TransferFigures, ElapsedRateAndRemainingTime)
{
    const FigureCase cases[] = {
        {"running", TransferTransferring, 10000, 0, 4000, 100, 0, 104, 4, 1000, 6},
        {"resumed upload counts this run only", TransferTransferring, 5000, 1000, 3000, 10, 0, 12, 2, 1000, 2},
        {"just started", TransferTransferring, 5000, 1000, 1000, 50, 0, 50, 0, 0, 0},
        {"finished uses the end time", TransferComplete, 8192, 0, 8192, 20, 24, 999, 4, 2048, 0},
        {"no time passed", TransferComplete, 100, 0, 100, 20, 20, 30, 0, 0, 0},
        {"large file in 64 bits", TransferTransferring, 2000000000, 0, 1000000, 0, 0, 1000, 1000, 1000, 1999000},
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
    EXPECT_EQ(KiloBytes(5000), 4);
}

TEST(TransferFigures, StateTextsByDirection)
{
    EXPECT_STREQ(TransferStateText(TransferNone, DirectionDownload), "");
    EXPECT_STREQ(TransferStateText(TransferPending, DirectionDownload), "Pending");
    EXPECT_STREQ(TransferStateText(TransferTransferring, DirectionDownload), "Downloading");
    EXPECT_STREQ(TransferStateText(TransferTransferring, DirectionUpload), "Uploading");
    EXPECT_STREQ(TransferStateText(TransferAborted, DirectionUpload), "Upload Aborted");
    EXPECT_STREQ(TransferStateText(TransferFailed, DirectionDownload), "Download Failed");
    EXPECT_STREQ(TransferStateText(TransferComplete, DirectionUpload), "Upload Complete");
}

} // namespace
