// The upload limits on every path: GETs that come without the server's
// 607, several 607s at once, the slot a 608 promises and its end, and the
// push that takes a promised slot.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <atomic>
#include <thread>
#include <vector>

#include "foundation/Clock.h"
#include "protocol/NapsterMessage.h"
#include "tests/transfer/TransferTestSupport.h"
#include "transfer/TransferList.h"
#include "transfer/UploadSlots.h"

namespace xfertest {
namespace {

class UploadLimitsTest : public TransferTest {
protected:
    // A downloader that asks for the file and then reads nothing, so its
    // upload stays running until the socket goes.
    static std::unique_ptr<NetTcpSocket> StalledGet(int port, const std::string& nick, const std::string& full)
    {
        auto s = std::make_unique<NetTcpSocket>();
        s->SetTimeout(5);
        if (s->Connect("127.0.0.1", port) != 0 || Receive(*s) != "1")
            return nullptr;
        SendWordThenRequest(*s, "GET", nick + " \"" + full + "\" 0");
        return s;
    }

    // The whole answer to a GET from the nick.
    static std::string Get(int port, const std::string& nick, const std::string& full)
    {
        NetTcpSocket s;
        s.SetTimeout(5);
        if (s.Connect("127.0.0.1", port) != 0 || Receive(s) != "1")
            return "no connection";
        SendWordThenRequest(s, "GET", nick + " \"" + full + "\" 0");
        return ReceiveAll(s);
    }

    // Answers of the server's 607s, in order: true for 608, false for 619.
    std::vector<bool> Answers(const std::string& nick, int count)
    {
        std::vector<bool> answers;
        EXPECT_TRUE(server.WaitFor(
            [&] {
                answers.clear();
                for (const auto& m : server.ReceivedFrom(nick))
                    if (m.type == MsgUploadAck || m.type == MsgQueueLimit)
                        answers.push_back(m.type == MsgUploadAck);
                return static_cast<int>(answers.size()) >= count;
            },
            10000));
        return answers;
    }
};

// Each connection gets the limits' answer at once: the running uploads
// never exceed the limit, every other GET is refused, and the refused
// connections end (no thread stays behind for them).
TEST_F(UploadLimitsTest, DirectGetsWithoutARequestCountAgainstTheLimit)
{
    Client& ann = MakeClient("ann");
    ann.session->Settings().maxUploads = 3;
    ann.settings.socketTimeoutSeconds = 60;  // the stalled uploads stay running
    const std::string content = Content(16 << 20, 61);
    const std::string full = Share(ann, "Big.mp3", content);
    const int peers = 40;
    std::vector<std::unique_ptr<NetTcpSocket>> held(peers);
    std::vector<std::string> firstReply(peers);
    std::vector<std::thread> threads;
    for (int i = 0; i < peers; ++i)
        threads.emplace_back([&, i] {
            held[i] = StalledGet(ann.listenPort, "peer" + std::to_string(i), full);
            if (held[i])
                firstReply[i] = Receive(*held[i], 15);
        });
    for (auto& t : threads)
        t.join();
    int served = 0;
    int refused = 0;
    for (const auto& reply : firstReply) {
        served += reply.rfind(std::to_string(content.size()), 0) == 0;
        refused += reply == "INVALID REQUEST";
    }
    EXPECT_EQ(served, 3);
    EXPECT_EQ(refused, peers - 3);
    EXPECT_EQ(CountInState(ann, DirectionUpload, TransferTransferring), 3);
    EXPECT_EQ(ann.Transfers().Count(), 3);
    EXPECT_TRUE(LogHas(" refused: the upload limit is reached"));

    // The per-user limit holds for GETs as well; a slot that comes free is
    // taken by the next GET.
    held.clear();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return CountInState(ann, DirectionUpload, TransferTransferring) == 0; }));
    ann.settings.maxUploadsPerUser = 1;
    auto first = StalledGet(ann.listenPort, "bob", full);
    ASSERT_TRUE(first);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return CountInState(ann, DirectionUpload, TransferTransferring) == 1; }));
    EXPECT_EQ(Get(ann.listenPort, "BOB", full), "INVALID REQUEST");
    first.reset();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return CountInState(ann, DirectionUpload, TransferTransferring) == 0; }));
    auto second = StalledGet(ann.listenPort, "bob", full);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return CountInState(ann, DirectionUpload, TransferTransferring) == 1; }));
}

// Three 607s arriving together under a limit of one: one 608, two 619s,
// and the promised slot is the promised nick's: another nick's GET is
// refused while the promise holds, the promised nick's GET is served.
TEST_F(UploadLimitsTest, RequestsArrivingTogetherAreAdmittedOneByOne)
{
    Client& ann = MakeClient("ann");
    ann.session->Settings().maxUploads = 1;
    const std::string content = Content(5000, 63);
    const std::string full = Share(ann, "One.mp3", content);
    const std::string whole = std::to_string(content.size()) + content;
    for (const char* nick : {"bob", "carl", "dave"})
        server.SendTo("ann", MsgUploadRequest, std::string(nick) + " \"" + full + "\"");
    EXPECT_EQ(Answers("ann", 3), (std::vector<bool>{true, false, false}));

    EXPECT_EQ(Get(ann.listenPort, "carl", full), "INVALID REQUEST");
    EXPECT_TRUE(SameBytes(Get(ann.listenPort, "bob", full), whole));
    // The upload ended and took the promise with it: the slot is free again.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return CountInState(ann, DirectionUpload, TransferComplete) == 1; }));
    EXPECT_EQ(ann.manager->UploadSlots().Count(), 0);
    EXPECT_TRUE(SameBytes(Get(ann.listenPort, "carl", full), whole));
}

// A promise whose GET never comes runs out, and its slot goes to others.
TEST_F(UploadLimitsTest, APromiseRunsOutWhenItsRequestNeverComes)
{
    Client& ann = MakeClient("ann");
    ann.session->Settings().maxUploads = 1;
    ann.settings.uploadPromiseSeconds = 1;
    const std::string content = Content(3000, 65);
    const std::string full = Share(ann, "Late.mp3", content);
    server.SendTo("ann", MsgUploadRequest, "bob \"" + full + "\"");
    ASSERT_EQ(Answers("ann", 1), std::vector<bool>{true});
    Estring name = full.c_str();
    EXPECT_FALSE(ann.manager->AcceptsUpload("carl", name)) << "the slot is bob's for now";
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] {
            name = full.c_str();
            return ann.manager->AcceptsUpload("carl", name);
        },
        5000));
    EXPECT_TRUE(SameBytes(Get(ann.listenPort, "carl", full), std::to_string(content.size()) + content));
}

// A firewalled sharer: the 501 that follows a 608 takes the promised slot
// instead of being refused for it, and one without a promise is refused
// while the slot is taken.
TEST_F(UploadLimitsTest, APushTakesThePromisedSlot)
{
    Client& ann = MakeClient("ann", true);
    ann.session->Settings().maxUploads = 1;
    const std::string full = Share(ann, "Pushed.mp3", Content(4000, 67));
    NetTcpSocket silent;  // takes the connection and never greets
    ASSERT_EQ(silent.Listen(0), 0);
    server.SendTo("ann", MsgUploadRequest, "bob \"" + full + "\"");
    ASSERT_EQ(Answers("ann", 1), std::vector<bool>{true});
    const std::string push =
        " 16777343 " + std::to_string(silent.LocalPort()) + " \"" + full + "\" " + TestMd5 + " 4000 0";
    server.SendTo("ann", MsgAltDownloadAck, "bob" + push);
    server.SendTo("ann", MsgAltDownloadAck, "carl" + push);
    std::vector<bool> answers = Answers("ann", 2);
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));
    ASSERT_EQ(ann.Transfers().Count(), 1);
    MutexSemLock hold(ann.Transfers().Mutex());
    EXPECT_STREQ(ann.Transfers().ItemAt(0)->nick.Text(), "bob");
}

// The slots on their own: a promise renews, is taken by its nick first,
// and runs out; a taken slot stays until it is listed or let go.
TEST(UploadSlots, PromisesAndTakenSlotsCountWithTheListedUploads)
{
    CTransferList list;
    CUploadSlots slots(list);
    EXPECT_TRUE(slots.Promise("bob", "C:\\a.mp3", 2, 2, 60000));
    EXPECT_TRUE(slots.Promise("BOB", "c:\\A.mp3", 2, 2, 60000)) << "a second promise of the same file renews";
    EXPECT_EQ(slots.Count(), 1);
    EXPECT_TRUE(slots.Promise("carl", "C:\\a.mp3", 2, 2, 60000));
    EXPECT_FALSE(slots.Promise("dave", "C:\\a.mp3", 2, 2, 60000));
    EXPECT_EQ(slots.Take("dave", "C:\\a.mp3", 2, 2), CUploadSlots::NoTicket);
    EXPECT_FALSE(slots.HasRoom("dave", 2, 2));

    // Bob's GET, even for another file, takes bob's promise.
    CUploadSlots::Ticket bob = slots.Take("bob", "C:\\b.mp3", 2, 2);
    ASSERT_NE(bob, CUploadSlots::NoTicket);
    auto* record = new CRemoteFile(nullptr, CNapsterMessage(), Estring());
    record->nick = "bob";
    record->direction = DirectionUpload;
    record->state = TransferTransferring;
    ASSERT_TRUE(slots.List(bob, record, false));
    EXPECT_EQ(slots.Count(), 1) << "carl's promise";
    EXPECT_FALSE(slots.HasRoom("dave", 2, 2)) << "the listed upload counts in place of the slot";

    // The record's end frees its slot.
    record->state = TransferComplete;
    EXPECT_TRUE(slots.HasRoom("dave", 2, 2));
    {
        CUploadSlotHold held(slots, slots.Take("dave", "C:\\a.mp3", 2, 2));
        EXPECT_TRUE(held.Held());
        EXPECT_FALSE(slots.HasRoom("erin", 2, 2));
    }
    EXPECT_TRUE(slots.HasRoom("erin", 2, 2)) << "a slot let go unlisted";

    // A promise that ran out counts no more.
    EXPECT_TRUE(slots.Promise("erin", "C:\\a.mp3", 2, 2, 1));
    EXPECT_FALSE(slots.HasRoom("frank", 2, 2));
    uint32_t until = MilliSeconds() + 50;
    while (MilliSeconds() - until > 0x80000000u) {
    }
    EXPECT_TRUE(slots.HasRoom("frank", 2, 2));
    EXPECT_EQ(slots.Count(), 1) << "only carl's promise is left";
}

}  // namespace
}  // namespace xfertest
