// File names in UTF-8: names 1252 cannot hold are announced in UTF-8 and
// served when asked for with those bytes; names that came in UTF-8 are
// saved under their real names and asked for with the announced bytes.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <filesystem>
#include <thread>

#include "foundation/CodePage.h"
#include "tests/peer/PeerTransfers.h"
#include "tests/transfer/TransferTestSupport.h"
#include "transfer/DownloadQueue.h"

namespace xfertest {
namespace {

class Utf8NamesTest : public TransferTest {
protected:
    void SetUp() override
    {
        wasUtf8 = LocalCodePageIsUtf8();
        SetLocalCodePageUtf8(true);
        TransferTest::SetUp();
    }
    void TearDown() override
    {
        TransferTest::TearDown();
        SetLocalCodePageUtf8(wasUtf8);
    }
    // The first file a browse of the nick lists.
    CRemoteFile Browsed(Client& c, const std::string& nick)
    {
        EXPECT_TRUE(c.session->ListUser(nick.c_str()));
        EXPECT_GT(c.session->Results().Count(), 0);
        return CRemoteFile(*c.session->Results().ItemAt(0));
    }
    bool wasUtf8 = true;
};

// "Łódź Ωmega.mp3": no 1252 byte for Ł, ź or Ω.
const std::string Lodz =
    "\xC5\x81\xC3\xB3"
    "d\xC5\xBA \xCE\xA9mega.mp3";

TEST_F(Utf8NamesTest, ANameThat1252CannotHoldIsAnnouncedInUtf8AndServed)
{
    Client& ann = MakeClient("ann");
    Client& bob = MakeClient("bob");
    const std::string content = "ID3" + Content(40000, 71);
    const std::string full = Share(ann, Lodz, content);
    ASSERT_EQ(server.SharedFiles("ann").size(), 1u);
    EXPECT_EQ(server.SharedFiles("ann")[0].fileName, full);  // the UTF-8 bytes, no '?'

    // Asked for with the announced bytes by a peer.
    testpeer::GetResult got = testpeer::GetFile(ann.listenPort, "peer", full, 0, testpeer::Shape::Together);
    ASSERT_TRUE(got.sized) << got.refusal;
    EXPECT_TRUE(SameBytes(got.data, content));

    // And by Quendrix itself, through the server.
    CRemoteFile result = Browsed(bob, "ann");
    EXPECT_STREQ(result.fileName.Text(), full.c_str());
    ASSERT_EQ(bob.manager->RequestDownload(result), DownloadDirect) << bob.manager->ErrorText().Text();
    CRemoteFile* record = FinishedRecord(bob);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->state, TransferComplete) << record->errorText.Text();
    EXPECT_TRUE(SameBytes(ReadFile(DownloadPath(bob, Lodz)), content));
}

// Firewalled, the same file goes out by push: asked for with its UTF-8
// bytes, it is announced with them.
TEST_F(Utf8NamesTest, ANameThat1252CannotHoldIsPushedWithItsUtf8Bytes)
{
    Client& ann = MakeClient("ann", true);
    const std::string content = "ID3" + Content(30000, 75);
    const std::string full = Share(ann, Lodz, content);
    testpeer::PeerListener listener;
    server.SendTo("ann", MsgAltDownloadAck,
        "bob 16777343 " + std::to_string(listener.Port()) + " \"" + full + "\" " + TestMd5 + " "
            + std::to_string(content.size()) + " 0");
    testpeer::ReceivedPush pushed = testpeer::ReceivePush(listener, 0);
    ASSERT_TRUE(pushed.ok);
    EXPECT_EQ(pushed.announcement, "ann \"" + full + "\" " + std::to_string(content.size()));
    EXPECT_TRUE(SameBytes(pushed.data, content));
}

struct ForeignCase {
    const char* name;
    std::string announced;  // the sharer's bytes for the base name
    std::string saved;      // the local (UTF-8) name it is saved under
};

TEST_F(Utf8NamesTest, ForeignNamesAreSavedUnderTheirRealNamesAndAskedForAsAnnounced)
{
    Client& bob = MakeClient("bob");
    const std::string content = "ID3" + Content(10000, 73);
    const ForeignCase cases[] = {
        {"announced in UTF-8", "Sigur R\xC3\xB3s.mp3", "Sigur R\xC3\xB3s.mp3"},
        {"announced in 1252", "Sigur R\xF3s - 2.mp3", "Sigur R\xC3\xB3s - 2.mp3"},
        {"UTF-8 that 1252 cannot hold", Lodz, Lodz},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testpeer::PeerListener listener;
        const std::string wireName = "C:\\music\\" + c.announced;
        AddVirtualSharer("vic", listener.Port(), wireName, content.size());
        testpeer::ServedGet served;
        std::thread sharer([&] { served = testpeer::ServeOneGet(listener, {content, "", SIZE_MAX, 0}); });
        CRemoteFile result = Browsed(bob, "vic");
        EXPECT_STREQ(result.fileName.Text(), ("C:\\music\\" + c.saved).c_str());
        CDownloadStart rc = bob.manager->RequestDownload(result);
        CRemoteFile* record = rc == DownloadDirect ? FinishedRecord(bob) : nullptr;
        sharer.join();
        ASSERT_EQ(rc, DownloadDirect) << bob.manager->ErrorText().Text();
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->state, TransferComplete) << record->errorText.Text();
        EXPECT_EQ(served.line, testpeer::RequestLine("bob", wireName, 0));
        EXPECT_TRUE(SameBytes(ReadFile(DownloadPath(bob, c.saved)), content));
        // The server was asked with the announced bytes too.
        bool asked = false;
        for (const auto& m : server.ReceivedFrom("bob"))
            asked = asked || (m.type == MsgDownloadReq && m.payload == "vic \"" + wireName + "\"");
        EXPECT_TRUE(asked);
    }
}

// A queued name that came in UTF-8 is asked for in UTF-8 after a restart
// too; "Beyoncé" would otherwise go out in 1252 and name no file.
TEST_F(Utf8NamesTest, AQueuedUtf8NameIsAskedForAsAnnouncedAfterARestart)
{
    const std::string content = "ID3" + Content(12000, 77);
    const std::string wireName = "C:\\music\\Beyonc\xC3\xA9.mp3";
    const std::string store = (dir / "Quendrix.queue").string();
    {
        Client& bob = MakeClient("bob");
        bob.manager->Queue().SetStoreFile(store.c_str());
        CRemoteFile result = Result(bob, "vic", wireName, content.size());
        result.utf8Name = true;
        // vic is not online: the entry waits.
        ASSERT_EQ(bob.manager->Queue().Download(result), DownloadQueued);
    }
    Client& bob = MakeClient("bob");
    EXPECT_EQ(bob.manager->Queue().SetStoreFile(store.c_str()), 0);
    ASSERT_EQ(bob.manager->Queue().Count(), 1);
    testpeer::PeerListener listener;
    AddVirtualSharer("vic", listener.Port(), wireName, content.size());
    testpeer::ServedGet served;
    std::thread sharer([&] { served = testpeer::ServeOneGet(listener, {content, "", SIZE_MAX, 0}); });
    bob.manager->Queue().SessionIsBack();
    sharer.join();
    EXPECT_EQ(served.line, testpeer::RequestLine("bob", wireName, 0));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return bob.manager->Queue().Count() == 0; }));
    CRemoteFile* record = FinishedRecord(bob);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->state, TransferComplete) << record->errorText.Text();
    bool asked = false;
    for (const auto& m : server.ReceivedFrom("bob"))
        asked = asked || (m.type == MsgDownloadReq && m.payload == "vic \"" + wireName + "\"");
    EXPECT_TRUE(asked);
}

}  // namespace
}  // namespace xfertest
