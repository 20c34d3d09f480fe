// The server's refusals of a push request (500) end the push wait at once.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/transfer/TransferTestSupport.h"

namespace xfertest {
namespace {

using Msg = napstertest::NapsterTestServer::Msg;

class PushRefusalTest : public TransferTest {};

// The server answers the 203 itself with the firewalled sharer's port 0;
// the 500 that follows is refused by the server (the sharer went) or by the
// sharer through it (its queue is full). Either is the push's answer: the
// wait does not run its turns.
TEST_F(PushRefusalTest, A620OrA404ForThePushEndsTheWaitWithItsText)
{
    struct Case {
        const char* what;
        const char* sharer;
        bool online;
        const char* text;
    } cases[] = {
        {"the sharer's queue is full", "vic", true, "No more downloads allowed"},
        {"the sharer is gone", "ghost", false, "Error requesting download: User ghost is not online"},
    };
    Client& bob = MakeClient("bob");
    bob.settings.pushWaitTurns = 90;
    bob.settings.pushTurnMilliseconds = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = "C:\\music\\Full.mp3";
        if (c.online) {
            napstertest::VirtualUser vic;
            vic.nick = c.sharer;
            vic.queueLimit = 2;
            vic.files.push_back({file, std::string(TestMd5) + "-1000", 1000, 128, 44100, 281});
            server.AddVirtualUser(vic);
        }
        const std::string sharer = c.sharer;
        server.SetHook(203, [sharer, file](const std::string&, const Msg&) {
            return std::vector<Msg>{{204, sharer + " 16777343 0 \"" + file + "\" " + TestMd5 + " 0"}};
        });
        EXPECT_EQ(bob.manager->RequestDownload(Result(bob, c.sharer, file, 1000)), DownloadFailed);
        EXPECT_STREQ(bob.manager->ErrorText().Text(), c.text);
        EXPECT_TRUE(server.WaitForMessage("bob", MsgAltDownloadReq, 5000));
        CRemoteFile* record = FinishedRecord(bob);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->state, TransferFailed);
        EXPECT_STREQ(record->errorText.Text(), c.text);
        EXPECT_FALSE(bob.session->QueryMutex().IsHeld());
        // The session is free for the next request at once.
        CWhoisInfo info;
        EXPECT_TRUE(bob.session->Whois("bob", info));
    }
}

// A download request the server never answers ends after its bound with
// the reason, and leaves no record behind.
TEST_F(PushRefusalTest, ADownloadRequestNeverAnsweredFailsWithItsReason)
{
    Client& bob = MakeClient("bob");
    bob.session->Settings().downloadHoldMilliseconds = 100;
    bob.session->Settings().downloadAnswerSeconds = 1;
    AddVirtualSharer("vic", 6699, "C:\\music\\Slow.mp3", 1000);
    server.SetHook(203, [](const std::string&, const Msg&) { return std::vector<Msg>{}; });
    CRemoteFile result = Result(bob, "vic", "C:\\music\\Slow.mp3", 1000);
    result.ip = "";  // no ping
    EXPECT_EQ(bob.manager->RequestDownload(result), DownloadFailed);
    EXPECT_STREQ(bob.manager->ErrorText().Text(), "Error waiting for download response: Connection timed out");
}

}  // namespace
}  // namespace xfertest
