// The upload server against an independent peer that sends its first word
// and its request line the way other clients do: apart, together in one
// segment, or in pieces.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <thread>

#include "tests/peer/PeerTransfers.h"
#include "tests/transfer/TransferTestSupport.h"
#include "transfer/PeerRequest.h"

namespace xfertest {
namespace {

class PeerShapesTest : public TransferTest {};

struct ShapeCase {
    const char* name;
    testpeer::Shape shape;
};

// Both tests below run through these same three shapes, once for a peer that asks for a file and
// once for one that pushes it.
const ShapeCase shapes[] = {
    {"word alone, then the line", testpeer::Shape::WordAlone},
    {"word and line in one segment", testpeer::Shape::Together},
    {"line in pieces", testpeer::Shape::Pieces},
};

TEST_F(PeerShapesTest, GetIsServedInEveryShape)
{
    Client& ann = MakeClient("ann");
    const std::string content = Content(70000, 41);
    const std::string full = Share(ann, "Shapes.mp3", content);
    for (const auto& c : shapes) {
        SCOPED_TRACE(c.name);
        // The request starts at offset 1234. The size in the reply is still that of the whole
        // file, 70000, while the data holds only the remaining 68766 bytes.
        testpeer::GetResult r = testpeer::GetFile(ann.listenPort, "tekuser", full, 1234, c.shape);
        EXPECT_EQ(r.greeting, "1");
        ASSERT_TRUE(r.sized) << r.refusal;
        EXPECT_EQ(r.size, static_cast<long long>(content.size()));
        EXPECT_TRUE(SameBytes(r.data, content.substr(1234)));
    }
    EXPECT_TRUE(LogHas("sending " + full + " to tekuser from offset 1234"));
    // A word and line that were split wrongly would leave this message in the log even if a later
    // read put the request right.
    EXPECT_EQ(Log().find("Unrecognized request"), std::string::npos);
}

TEST_F(PeerShapesTest, PushIsReceivedInEveryShape)
{
    Client& bob = MakeClient("bob");
    const std::string content = Content(9000, 43);
    int n = 0;
    for (const auto& c : shapes) {
        SCOPED_TRACE(c.name);
        // A new name for each shape means bob has no local file to continue, which is why the
        // offset he answers must be "0" every time.
        const std::string name = "C:\\music\\Pushed" + std::to_string(n++) + ".mp3";
        AddVirtualSharer("vic", 0, name, content.size());
        CDownloadStart rc = DownloadFailed;
        std::thread request([&] { rc = bob.manager->RequestDownload(Result(bob, "vic", name, content.size())); });
        // The push is sent only after the request is pending, since before that bob has nothing to
        // match it with.
        ASSERT_TRUE(testsupport::WaitUntil([&] { return CountInState(bob, DirectionDownload, TransferPending) == 1; }));
        testpeer::PushResult pushed = testpeer::PushFile(bob.listenPort, "vic", name, content, c.shape);
        request.join();
        EXPECT_EQ(pushed.greeting, "1");
        EXPECT_EQ(pushed.offsetReply, "0");
        // `rc` is written by the request thread, so it may be read only after the join.
        EXPECT_EQ(rc, DownloadPushed) << bob.manager->ErrorText().Text();
        CRemoteFile* record = FinishedRecord(bob);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->state, TransferComplete) << record->errorText.Text();
        // The nine characters of "C:\\music\\" are cut off, because the download is stored under
        // the bare file name.
        EXPECT_TRUE(SameBytes(ReadFile(DownloadPath(bob, name.substr(9))), content));
    }
}

// Strict peers read the word with one receive and refuse it with the line
// attached: our own "GET" and "SEND" must reach them alone, even when they
// come to read a little late.
TEST_F(PeerShapesTest, OurWordReachesAStrictPeerAlone)
{
    Client& bob = MakeClient("bob");
    const std::string content = "ID3" + Content(20000, 45);
    {
        testpeer::PeerListener listener;
        AddVirtualSharer("vic", listener.Port(), "C:\\music\\Strict.mp3", content.size());
        testpeer::ServedGet served;
        std::thread sharer([&] {
            testpeer::SharerScript script{content, "", SIZE_MAX, 0};
            // The peer reads late, but within the pause the client leaves between word and line.
            // Half the pause leaves a margin on both sides; a delay longer than the whole pause
            // would find both waiting and prove nothing.
            script.firstReadAfterMs = bob.settings.getPauseMs / 2;
            served = testpeer::ServeOneGet(listener, script);
        });
        CDownloadStart rc = bob.manager->RequestDownload(Result(bob, "vic", "C:\\music\\Strict.mp3", content.size()));
        CRemoteFile* record = rc == DownloadDirect ? FinishedRecord(bob) : nullptr;
        // The join comes before the assertions, because a failing ASSERT returns from the test,
        // and destroying a thread that is still joinable ends the process.
        sharer.join();
        ASSERT_EQ(rc, DownloadDirect) << bob.manager->ErrorText().Text();
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->state, TransferComplete) << record->errorText.Text();
        EXPECT_TRUE(served.wordAlone) << "GET came with: " << served.line;
        EXPECT_EQ(served.line, testpeer::RequestLine("bob", "C:\\music\\Strict.mp3", 0));
    }
    {
        Client& ann = MakeClient("ann", true);
        const std::string full = Share(ann, "Pushed.mp3", content);
        testpeer::PeerListener listener;
        // This message from the server makes ann connect to the port named in it and push the
        // file, so the listener has to exist before it is sent.
        server.SendTo("ann", MsgAltDownloadAck,
            "bob 16777343 " + std::to_string(listener.Port()) + " \"" + full + "\" " + TestMd5 + " "
                + std::to_string(content.size()) + " 0");
        // The same late first read as above, measured this time against the pause after "SEND".
        testpeer::ReceivedPush pushed = testpeer::ReceivePush(listener, 0, 10000, ann.settings.pushSendPauseMs / 2);
        EXPECT_TRUE(pushed.ok);
        EXPECT_TRUE(pushed.wordAlone) << "SEND came with: " << pushed.announcement;
        // The announcement starts with the nick and not with "SEND", since the word was received
        // separately. Its last field is the size of the file, where a GET has the offset.
        EXPECT_EQ(pushed.announcement, "ann \"" + full + "\" " + std::to_string(content.size()));
        EXPECT_TRUE(SameBytes(pushed.data, content));
    }
}

TEST(RequestLine, IsCompleteOnceItsThreeFieldsAreThere)
{
    // A line need not end in a newline, so it counts as complete as soon as the third field has
    // begun. A trailing space after the path is not enough. Quotes inside the path do not end it,
    // and a line that starts with a space has no nick and stays incomplete.
    const struct {
        const char* line;
        bool complete;
    } cases[] = {
        {"nick \"C:\\a b\\Song.mp3\" 0", true},
        {"nick \"C:\\a b\\Song.mp3\" 12345\r\n", true},
        {"nick \"C:\\a b\\Song.mp3\" -5", true},
        {"nick \"C:\\a b\\Song.mp3\" many", true},  // complete; the reader refuses the value
        {"nick \"C:\\a \"quoted\" b.mp3\" 7", true},
        {"nick C:\\Song.mp3 0", true},
        {"nick \"C:\\a b\\Song.mp3\" ", false},
        {"nick \"C:\\a b\\Song.mp3\"", false},
        {"nick \"C:\\a b\\So", false},
        {"nick \"", false},
        {"nick", false},
        {"nick C:\\Song.mp3", false},
        {"", false},
        {" \"C:\\Song.mp3\" 0", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RequestLineComplete(c.line), c.complete) << c.line;
}

}  // namespace
}  // namespace xfertest
