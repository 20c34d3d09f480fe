// The upload server as peers meet it: GET requests of every kind, Kill
// during an upload, floods of connections, pushes in both directions with
// scripted partners, and the acceptance rule for the server's 607.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "protocol/NapsterMessage.h"
#include "tests/transfer/TransferTestSupport.h"

namespace xfertest {
namespace {

// Drives a client's upload listener and push handling over real loopback sockets, with the test
// playing the other peer byte by byte. Direct requests go through RawGet; pushes to a downloader
// go through AnnouncePush and PushTo, and pushes from a sharer are set off by a server message and
// received by a PushTarget. Replies are compared as raw bytes, while the transfer list and the
// shared upload log show how the client judged each exchange. Since transfers run on other
// threads, the tests wait for a record state, a log line or a server message before they check
// results.
class UploadServerTest : public TransferTest {};

// Both strings stay empty when the connection fails, so a comparison with an expected greeting or
// reply also catches that.
struct RawReply {
    std::string greeting;
    std::string reply;
};

// A downloader written by hand: the greeting, the first word, a pause, the
// request line, and everything the sharer sends back.
RawReply RawGet(int port, const std::string& word, const std::string& line, bool together = false)
{
    RawReply r;
    NetTcpSocket s;
    s.SetTimeout(5);
    if (s.Connect("127.0.0.1", port) != 0)
        return r;
    r.greeting = Receive(s);
    // One send makes it likely that word and line arrive in a single receive, where the sharer has
    // to split them itself.
    if (together) {
        SendBytes(s, word + line);
    } else if (!word.empty()) {
        SendBytes(s, word);
        // In packets of their own, as peers send them.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // The case with an unknown first word has no request line and must be turned away on the
        // word alone.
        if (!line.empty())
            SendBytes(s, line);
    }
    // With an empty word the function returns at once and the socket closes as it goes out of
    // scope, which plays a peer that connects and leaves. Otherwise reading goes on until the
    // sharer closes, so the reply is complete.
    if (!word.empty())
        r.reply = ReceiveAll(s);
    return r;
}

// The sharer's side of a push up to its announcement: connects, takes the
// greeting, sends "SEND" and, after a pause, the announcement. False when
// there is no connection.
bool AnnouncePush(NetTcpSocket& s, int port, const std::string& announcement)
{
    s.SetTimeout(5);
    if (s.Connect("127.0.0.1", port) != 0)
        return false;
    // The greeting has to be taken off the socket here; left unread, it would be mistaken for the
    // offset that callers read next.
    Receive(s);
    SendBytes(s, "SEND");
    // In packets of their own, as peers send them.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    SendBytes(s, announcement);
    return true;
}

std::string Lower(std::string text)
{
    // The parameter is unsigned because tolower is undefined for negative values other than EOF,
    // which a plain char can hold.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The reply is compared whole. For a served file it is the full length in decimal followed
// directly by the data, with no separator. An empty logLine skips the log check.
struct GetCase {
    const char* name;
    std::string word;
    std::string line;
    bool together;
    std::string reply;
    std::string logLine;
};

TEST_F(UploadServerTest, AnswersEveryKindOfRequest)
{
    Client& ann = MakeClient("ann");
    const std::string content = Content(50000, 21);
    const std::string full = Share(ann, "Tune.mp3", content);
    const std::string size = std::to_string(content.size());
    // Same directory, other case: Linux keeps them apart, the shared list does not.
    WriteFile((dir / "share" / "TUNE.mp3").string(), Content(50000, 22));
    // This file exists beside the shared one but is never announced, so only the shared list can
    // be the reason for refusing it.
    WriteFile((dir / "share" / "Other.mp3").string(), Content(100, 23));
    const std::string shareDir = full.substr(0, full.size() - std::string("Tune.mp3").size());
    auto line = [](const std::string& name, const std::string& offset) { return "raw \"" + name + "\" " + offset; };

    // The length sent is that of the whole file, not of the rest: offset 7 gives "50000" and then
    // 49993 bytes. Offsets at or beyond the end and below zero give the length alone. Of the
    // twelve rows nine are served; the two invalid requests and the unknown word leave no complete
    // upload, which is the count checked after the loop.
    const GetCase cases[] = {
        {"exact name", "GET", line(full, "0"), false, size + content, "sending " + full + " to raw from offset 0"},
        {"file name in other case opens the announced file", "GET", line(shareDir + "TUNE.mp3", "0"), false,
            size + content, "sending " + full + " to raw from offset 0"},
        {"whole path in lower case", "GET", line(Lower(full), "0"), false, size + content, ""},
        {"two-dot components are resolved", "GET", line(shareDir + "sub\\..\\Tune.mp3", "7"), false,
            size + content.substr(7), "sending " + full + " to raw from offset 7"},
        {"resume offset", "get", line(full, "1000"), false, size + content.substr(1000), ""},
        {"offset at the end", "GET", line(full, size), false, size, ""},
        {"offset beyond the end", "GET", line(full, "99999999"), false, size, ""},
        {"negative offset", "GET", line(full, "-5"), false, size, ""},
        {"above the root", "GET", line("C:\\..\\etc\\passwd", "0"), false, "INVALID REQUEST",
            "request for bad file: C:\\..\\etc\\passwd"},
        {"not shared though it exists", "GET", line(shareDir + "Other.mp3", "0"), false, "INVALID REQUEST",
            "requested file is not allowed: " + shareDir + "Other.mp3"},
        {"unknown first word", "HELLO", "", false, "", "Unrecognized request \"HELLO\""},
        {"GET with the request line in one receive", "GET", line(full, "10"), true, size + content.substr(10),
            "sending " + full + " to raw from offset 10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawReply r = RawGet(ann.listenPort, c.word, c.line, c.together);
        EXPECT_EQ(r.greeting, "1");
        EXPECT_TRUE(SameBytes(r.reply, c.reply));
        if (!c.logLine.empty()) {
            EXPECT_TRUE(LogHas(c.logLine)) << c.logLine;
        }
    }
    // A peer that closes without a word.
    RawGet(ann.listenPort, "", "");
    // The empty request got its greeting and then closed, so the wait for the first word ends in
    // an error that is logged.
    EXPECT_TRUE(LogHas("Error waiting for request: "));
    // Every served request left a finished upload record; no shared file changed.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return CountInState(ann, DirectionUpload, TransferComplete) == 9; }));
    EXPECT_TRUE(SameBytes(ReadFile((dir / "share" / "Tune.mp3").string()), content));
    // This line comes from a request whose offset left nothing to send; such a request still ends
    // as a complete upload.
    EXPECT_TRUE(LogHas("sent 0 bytes in 0 secs"));
}

// A move takes the new port before it lets the old one go, and the old
// listener's accept thread is gone with it.
TEST_F(UploadServerTest, TheListenerMovesToAnotherPortOrStops)
{
    Client& ann = MakeClient("ann");
    const std::string content = Content(1000, 31);
    const std::string full = Share(ann, "Moved.mp3", content);
    const std::string whole = std::to_string(content.size()) + content;
    auto served = [&](int port) { return SameBytes(RawGet(port, "GET", "raw \"" + full + "\" 0").reply, whole); };
    // A failed connection is the sign that nothing listens on the port; the short timeout bounds
    // the attempt.
    auto refused = [](int port) {
        NetTcpSocket probe;
        probe.SetTimeout(2);
        return probe.Connect("127.0.0.1", port) != 0;
    };
    ASSERT_TRUE(served(ann.listenPort));

    // The holder listens until the test ends, so the port stays occupied throughout the attempted
    // move.
    NetTcpSocket holder;
    const int taken = FreePort();
    ASSERT_EQ(holder.Listen(taken), 0);
    EXPECT_FALSE(ann.manager->MoveUploadListener(taken)) << "a port someone else holds";
    // The client's listenPort member is the fixture's own copy and does not follow a move, so it
    // still names the old port here and in the checks below.
    EXPECT_EQ(ann.manager->ListenPort(), ann.listenPort);
    EXPECT_TRUE(served(ann.listenPort)) << "the old listener stays";

    const int moved = FreePort();
    ASSERT_TRUE(ann.manager->MoveUploadListener(moved));
    EXPECT_EQ(ann.manager->ListenPort(), moved);
    EXPECT_TRUE(served(moved));
    EXPECT_TRUE(refused(ann.listenPort)) << "the old port is let go";

    // Port 0 is the request to stop: no new listener is opened and the old one goes away.
    ASSERT_TRUE(ann.manager->MoveUploadListener(0));
    EXPECT_EQ(ann.manager->ListenPort(), 0);
    EXPECT_TRUE(refused(moved));
}

TEST_F(UploadServerTest, AcceptanceRuleCountsUploadsAndLooksUpTheCanonicalName)
{
    Client& ann = MakeClient("ann");
    const std::string full = Share(ann, "Rule.mp3", Content(1000));
    // The name is passed by reference and may be rewritten, so canonical holds what it must read
    // afterwards, for refused names too. Resolving "x\..\Rule.mp3" drops the two components, while
    // a name in lower case is accepted and keeps its case.
    struct RuleCase {
        std::string name;
        int maxUploads;
        bool accepted;
        std::string canonical;
        int uploads = 0;  // records in state 3 of each direction
        int downloads = 0;
    };
    // Eight is the length of "Rule.mp3"; what remains ends in the separator.
    const std::string dirPart = full.substr(0, full.size() - 8);
    const RuleCase cases[] = {
        {full, 5, true, full}, {Lower(full), 5, true, Lower(full)}, {dirPart + "x\\..\\Rule.mp3", 5, true, full},
        {dirPart + "Other.mp3", 5, false, dirPart + "Other.mp3"}, {"C:\\..", 5, false, "C:\\.."},
        {full, 0, false, full}, {full, 2, false, full, 2, 0}, {full, 2, true, full, 1, 0},
        {full, 2, true, full, 1, 3},  // downloads do not count
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + " with " + std::to_string(c.uploads) + " uploads");
        // Uploads are listed first, then downloads. Against a limit of 2, two uploads refuse the
        // next one, while one upload with three downloads still leaves room.
        for (int i = 0; i < c.uploads + c.downloads; ++i) {
            auto* active = new CRemoteFile(ann.session.get(), CNapsterMessage(), Estring());
            active->state = TransferTransferring;
            active->direction = i < c.uploads ? DirectionUpload : DirectionDownload;
            ASSERT_TRUE(ann.Transfers().AddTransfer(active));
        }
        ann.session->Settings().maxUploads = c.maxUploads;
        Estring name = c.name.c_str();
        EXPECT_EQ(ann.manager->AcceptsUpload("bob", name), c.accepted);
        EXPECT_STREQ(name.Text(), c.canonical.c_str());
        // The listed records have to go before the next row. Left in place, the two uploads of the
        // refused row would add to the one of the following row, and 3 against a limit of 2 would
        // refuse it as well. Marking them complete makes them final, which is what RemoveFinished
        // looks for.
        MutexSemLock hold(ann.Transfers().Mutex());
        for (int i = 0; i < ann.Transfers().Count(); ++i)
            ann.Transfers().ItemAt(i)->state = TransferComplete;
        ann.Transfers().RemoveFinished();
    }
}

TEST_F(UploadServerTest, KillStopsARunningUpload)
{
    Client& ann = MakeClient("ann");
    // 32 << 20 is 33554432 bytes, meant to be far more than the socket buffers take, so the upload
    // cannot finish while the test is not reading.
    const std::string content = Content(32 << 20, 25);
    const std::string full = Share(ann, "Big.mp3", content);
    NetTcpSocket s;
    s.SetTimeout(5);
    ASSERT_EQ(s.Connect("127.0.0.1", ann.listenPort), 0);
    EXPECT_EQ(Receive(s), "1");
    SendBytes(s, "GET");
    // In packets of their own, as peers send them.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    SendBytes(s, "raw \"" + full + "\" 0");
    // Not reading: the upload fills the socket and waits in its send.
    CRemoteFile* record = nullptr;
    // The record appears on an upload thread, so it is looked up under the list's mutex. Waiting
    // for the transferring state makes sure the abort meets an upload that is already sending.
    ASSERT_TRUE(testsupport::WaitUntil([&] {
        MutexSemLock hold(ann.Transfers().Mutex());
        record = ann.Transfers().Count() ? ann.Transfers().ItemAt(0) : nullptr;
        return record && record->state == TransferTransferring;
    }));
    ann.Transfers().RequestAbort(record->transferId);
    // Reading starts only after the abort and drains what was already buffered. Fewer bytes than
    // the file holds prove that the upload was cut short.
    std::string received = ReceiveAll(s);
    EXPECT_LT(received.size(), content.size());
    record = FinishedRecord(ann);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->state, TransferAborted);
    EXPECT_TRUE(LogHas("Aborted by user"));
}

TEST_F(UploadServerTest, KeepsServingThroughAFloodOfConnections)
{
    Client& ann = MakeClient("ann");
    Client& bob = MakeClient("bob");
    const std::string content = Content(100000, 27);
    const std::string full = Share(ann, "Flood.mp3", content);
    // These sockets close at once, with no greeting read and no request sent. The results of the
    // connection attempts do not matter; only the later download does.
    for (int i = 0; i < 300; ++i) {
        NetTcpSocket s;
        s.Connect("127.0.0.1", ann.listenPort);
    }
    // The vector keeps these fifty connections open and silent until the test ends, so the
    // download has to be served beside them.
    std::vector<std::unique_ptr<NetTcpSocket>> idle;
    for (int i = 0; i < 50; ++i) {
        idle.push_back(std::make_unique<NetTcpSocket>());
        idle.back()->Connect("127.0.0.1", ann.listenPort);
    }
    // The direct result shows that bob reached ann's listener; the transfer itself runs on and is
    // judged by its record.
    ASSERT_EQ(bob.manager->RequestDownload(Result(bob, "ann", full, content.size())), DownloadDirect)
        << bob.manager->ErrorText().Text();
    CRemoteFile* record = FinishedRecord(bob);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->state, TransferComplete) << record->errorText.Text();
    EXPECT_TRUE(SameBytes(ReadFile(DownloadPath(bob, "Flood.mp3")), content));
}

// A downloader that waits for a push on its own listener.
class PushTarget {
public:
    using Script = std::function<void(NetTcpSocket& sharer)>;
    // The script runs on the sharer's thread, which the destructor joins. Strings a script fills
    // are therefore complete once the block around the target has ended.
    explicit PushTarget(Script script) : sharer(std::move(script)) {}
    int Port() const { return sharer.Port(); }

private:
    ScriptedSharer sharer;  // the same accept-and-run, in the other role
};

TEST_F(UploadServerTest, PushUploadsOnlySharedFilesAndOpensThemAsAnnounced)
{
    // A firewalled client gets no upload listener, so a push is its way to deliver the file.
    Client& ann = MakeClient("ann", true);
    const std::string content = Content(30000, 29);
    const std::string full = Share(ann, "Pushme.mp3", content);
    // Other content under the name in capitals would show in the comparison if the push opened the
    // file by the name asked for.
    WriteFile((dir / "share" / "PUSHME.mp3").string(), Content(30000, 30));

    std::string announcement;
    std::string received;
    {
        PushTarget target([&](NetTcpSocket& s) {
            SendBytes(s, "1");
            if (Receive(s) != "SEND")
                return;
            announcement = Receive(s);
            // The offset skips the first 100 bytes, so 29900 remain to be sent.
            SendBytes(s, "100");
            received = ReceiveAll(s);
        });
        // Looked up without regard to case; opened as announced.
        const std::string asked = full.substr(0, full.size() - 10) + "PUSHME.mp3";
        server.SendTo("ann", MsgAltDownloadAck,
            "bob 16777343 " + std::to_string(target.Port()) + " \"" + asked + "\" " + TestMd5 + " 30000 0");
        CRemoteFile* record = FinishedRecord(ann);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->state, TransferComplete);
        EXPECT_EQ(record->startOffset, 100);
        // bytesDone is a position in the file, with the offset included: 100 + 29900 = 30000.
        EXPECT_EQ(record->bytesDone, 30000);
        // The target stored the announcement before it sent its offset, so it is set by the time
        // the record is complete. It repeats the name as asked, not as shared, since the
        // downloader finds its record by that name.
        EXPECT_EQ(announcement, "ann \"" + asked + "\" 30000");
    }
    EXPECT_TRUE(SameBytes(received, content.substr(100)));
    EXPECT_TRUE(LogHas("Sent 29900 bytes in "));

    // Not shared: no record, no answer.
    server.SendTo("ann", MsgAltDownloadAck, "bob 16777343 1 \"C:\\nope.mp3\" " + std::string(TestMd5) + " 10 0");
    // Messages are handled in order: once these figures are in, the request was dealt with.
    server.SendTo("ann", MsgStats, "7 70 700");
    ASSERT_TRUE(testsupport::WaitUntil([&] { return std::string(ann.session->Statistics().Text()) == "7 70 700"; }));
    // The single record is that of the first push.
    EXPECT_EQ(ann.Transfers().Count(), 1);

    // A downloader that greets with anything but "1" gets no "SEND".
    std::string afterGreeting = "none";
    {
        PushTarget rude([&](NetTcpSocket& s) {
            SendBytes(s, "X");
            afterGreeting = ReceiveAll(s);
        });
        server.SendTo("ann", MsgAltDownloadAck,
            "bob 16777343 " + std::to_string(rude.Port()) + " \"" + full + "\" " + TestMd5 + " 30000 0");
        // The record is awaited inside the block because leaving it shuts the target's listener
        // down, and the push has to reach it first.
        ASSERT_TRUE(testsupport::WaitUntil([&] { return CountInState(ann, DirectionUpload, TransferFailed) == 1; }));
    }
    // The initial "none" is gone, so the script did run, and the sharer closed without sending a
    // byte.
    EXPECT_EQ(afterGreeting, "");
    EXPECT_TRUE(LogHas("Push: Unexpected response from client: X"));
    EXPECT_TRUE(LogHas("(Stopped)"));
}

TEST_F(UploadServerTest, PushDownloadRefusesWhatNoPendingRecordExpects)
{
    Client& bob = MakeClient("bob");
    // An empty result means that the downloader closed without asking for an offset, which is how
    // it turns a push away.
    auto push = [&](const std::string& announcement) {
        NetTcpSocket s;
        AnnouncePush(s, bob.listenPort, announcement);
        return ReceiveAll(s);
    };
    EXPECT_EQ(push("vic \"C:\\music\\Unasked.mp3\" 100"), "");
    EXPECT_TRUE(LogHas("Not expected, closing connection"));

    // A Pending download whose push announces a length of letters.
    AddVirtualSharer("vic", 0, "C:\\music\\Letters.mp3", 1000);
    // Starting from the failed value, the variable reads as pushed only if the request really
    // returned that.
    CDownloadStart rc = DownloadFailed;
    std::thread request([&] { rc = bob.manager->RequestDownload(Result(bob, "vic", "C:\\music\\Letters.mp3", 1000)); });
    // RequestDownload waits for the push on its own thread. Announcing before the record is
    // pending would test the unexpected case again.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return CountInState(bob, DirectionDownload, TransferPending) == 1; }));
    EXPECT_EQ(push("vic \"c:\\MUSIC\\letters.mp3\" many"), "");
    request.join();
    // The request's result says only that the push arrived. What became of the transfer stands in
    // the record, which failed on the length.
    EXPECT_EQ(rc, DownloadPushed);
    CRemoteFile* record = FinishedRecord(bob);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->state, TransferFailed);
    EXPECT_STREQ(record->errorText.Text(), "Invalid file size from file server: \"many\"");
}

TEST_F(UploadServerTest, PushIsMatchedToTheNewestPendingRecordOfThatAddressAndName)
{
    Client& bob = MakeClient("bob");
    bob.settings.pushWaitTurns = 30;
    const std::string content = Content(4000, 31);
    AddVirtualSharer("vic", 0, "C:\\music\\Twice.mp3", content.size());
    // Two requests for the same file, one after the other; the first gives up.
    bob.settings.pushWaitTurns = 1;
    // One turn of 50 milliseconds lets the first request give up quickly. Later values of 30 turns
    // at 300 milliseconds allow up to nine seconds, enough for the test to connect. The settings
    // change only while no request is running.
    bob.settings.pushTurnMilliseconds = 50;
    EXPECT_EQ(bob.manager->RequestDownload(Result(bob, "vic", "C:\\music\\Twice.mp3", content.size())), DownloadFailed);
    bob.settings.pushWaitTurns = 30;
    bob.settings.pushTurnMilliseconds = 300;
    CDownloadStart rc = DownloadFailed;
    std::thread request(
        [&] { rc = bob.manager->RequestDownload(Result(bob, "vic", "C:\\music\\Twice.mp3", content.size())); });
    // A count of exactly one also shows that the abandoned first record is no longer pending and
    // cannot take the push.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return CountInState(bob, DirectionDownload, TransferPending) == 1; }));
    {
        NetTcpSocket s;
        AnnouncePush(s, bob.listenPort, "vic \"C:\\Music\\TWICE.mp3\" " + std::to_string(content.size()));
        // No part of the file is present locally, so the download asks for it from the start.
        EXPECT_EQ(Receive(s), "0");
        SendBytes(s, content);
    }
    request.join();
    EXPECT_EQ(rc, DownloadPushed);
    CRemoteFile* record = FinishedRecord(bob);
    ASSERT_NE(record, nullptr);
    // The first request used number 0, so number 1 proves that the push went to the second.
    EXPECT_EQ(record->transferId, 1);
    EXPECT_EQ(record->state, TransferComplete) << record->errorText.Text();
    EXPECT_TRUE(SameBytes(ReadFile(DownloadPath(bob, "Twice.mp3")), content));
}

TEST_F(UploadServerTest, AfterANewLoginEarlierAnnouncementsAreRefusedUntilAnnouncedAgain)
{
    Client& ann = MakeClient("ann");
    const std::string content = Content(2000, 37);
    const std::string full = Share(ann, "Old.mp3", content);
    const std::string request = "raw \"" + full + "\" 0";
    // The upload listener is not tied to the login: it still answers the request below, although
    // the announcements are gone.
    ann.session->Disconnect();
    Estring text = ("127.0.0.1:" + std::to_string(server.Port())).c_str();
    ASSERT_TRUE(ann.session->Connect(text));
    ASSERT_TRUE(ann.session->Login("ann", "secret"));

    Estring name = full.c_str();
    // The file is unchanged on disk, so the refusal rests on the emptied shared list alone.
    EXPECT_FALSE(ann.manager->AcceptsUpload("bob", name));
    EXPECT_EQ(RawGet(ann.listenPort, "GET", request).reply, "INVALID REQUEST");
    EXPECT_TRUE(LogHas("requested file is not allowed: " + full));

    Share(ann, "Old.mp3", content);
    // AcceptsUpload may have rewritten the name, so it is set afresh.
    name = full.c_str();
    EXPECT_TRUE(ann.manager->AcceptsUpload("bob", name));
    EXPECT_TRUE(SameBytes(RawGet(ann.listenPort, "GET", request).reply, std::to_string(content.size()) + content));
}

// A Pending download listed as the download request lists it, with no
// request waiting on it.
CRemoteFile* ListPending(Client& c, const std::string& fileName, size_t size)
{
    std::string payload = "\"" + fileName + "\" " + TestMd5 + "-" + std::to_string(size) + " " + std::to_string(size)
                          + " 128 44100 281 vic 16777343 0";
    // The list owns the record once it is added; the returned pointer is only borrowed and ends
    // with the record's removal.
    auto* record = new CRemoteFile(c.session.get(), CNapsterMessage(MsgFound, payload.c_str()), "push search");
    // A push is matched by the sender's address as well as the file name, so the record must carry
    // the address the test connects from.
    record->ip = "127.0.0.1";
    // The state is set before the record is listed, so the listener thread cannot find it in
    // another one.
    record->state = TransferPending;
    // A fatal assertion would need a function that returns void, so a failure here is reported and
    // the function goes on.
    EXPECT_TRUE(c.Transfers().AddTransfer(record));
    return record;
}

// The sharer's side of a push: "SEND", the announcement, then the offset the
// downloader asks for ("" when it closes instead) and the bytes.
std::string PushTo(int port, const std::string& announcement, const std::string& bytes)
{
    // "no connection" is kept apart from the empty string, which stands for a push that was turned
    // away.
    NetTcpSocket s;
    if (!AnnouncePush(s, port, announcement))
        return "no connection";
    std::string offset = Receive(s);
    // Bytes follow only when an offset came back. The socket closes on return, so a row that sends
    // too little looks like a sharer that leaves early.
    if (!offset.empty() && !bytes.empty())
        SendBytes(s, bytes);
    return offset;
}

// A row sets the local file's length before the push and bytesAfter its length once the push has
// ended. The slice from sendFrom to sendTo is what the sharer really sends, whatever length it
// announced. A null logLine skips the log check.
struct PushOutcomeCase {
    const char* name;
    size_t localLength;
    std::string length;  // as announced
    size_t sendFrom;     // the sharer sends the content from here on
    size_t sendTo;
    std::string offset;  // the downloader's reply
    uint8_t state;
    const char* errorText;
    const char* logLine;
    size_t bytesAfter;
};

TEST_F(UploadServerTest, PushDownloadOutcomes)
{
    Client& bob = MakeClient("bob");
    const std::string content = Content(4000, 33);
    const PushOutcomeCase cases[] = {
        {"complete locally: nothing compared, nothing received", 4000, "4000", 0, 0, "3872", TransferComplete, "",
            "Received 0 in ", 4000},
        // Refused at once, before the offset, and the part kept.
        {"local file longer than announced", 4000, "3000", 0, 0, "", TransferFailed,
            "File server's file is smaller than the local file, not resuming",
            "File server's file is smaller than the local file, not resuming", 4000},
        {"length beyond 64 bits", 0, "18446744073709551716", 0, 4000, "", TransferFailed,
            "Invalid file size from file server: \"18446744073709551716\"", nullptr, 0},
        {"sharer closes early", 0, "4000", 0, 1000, "0", TransferFailed, "Unexpected end of file",
            "Unexpected end of file", 1000},
        {"resumed", 1000, "4000", 872, 4000, "872", TransferComplete, "", "Overlap data match verified", 4000},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "Push" + std::to_string(n++) + ".mp3";
        WriteFile(DownloadPath(bob, name), content.substr(0, c.localLength));
        CRemoteFile* listed = ListPending(bob, "C:\\music\\" + name, content.size());
        const int32_t id = listed->transferId;
        std::string offset = PushTo(bob.listenPort, "vic \"C:\\music\\" + name + "\" " + c.length,
            content.substr(c.sendFrom, c.sendTo - c.sendFrom));
        EXPECT_EQ(offset, c.offset);
        CRemoteFile* record = FinishedRecord(bob);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->transferId, id);
        EXPECT_EQ(record->state, c.state);
        EXPECT_STREQ(record->errorText.Text(), c.errorText);
        if (c.logLine) {
            EXPECT_TRUE(LogHas(c.logLine)) << c.logLine;
        }
        EXPECT_TRUE(SameBytes(ReadFile(DownloadPath(bob, name)), content.substr(0, c.bytesAfter)));
    }
}

TEST_F(UploadServerTest, OfTwoPendingRecordsThePushTakesTheHigherNumber)
{
    Client& bob = MakeClient("bob");
    const std::string content = Content(3000, 35);
    // The two records differ only in their number, so the number alone can decide which one the
    // push takes.
    CRemoteFile* older = ListPending(bob, "C:\\music\\Same.mp3", content.size());
    CRemoteFile* newer = ListPending(bob, "C:\\music\\Same.mp3", content.size());
    EXPECT_EQ(PushTo(bob.listenPort, "vic \"C:\\MUSIC\\same.MP3\" 3000", content), "0");
    CRemoteFile* record = FinishedRecord(bob);
    // The pointers are compared because the name and size of the two records are the same.
    ASSERT_EQ(record, newer);
    EXPECT_EQ(record->state, TransferComplete) << record->errorText.Text();
    EXPECT_TRUE(SameBytes(ReadFile(DownloadPath(bob, "Same.mp3")), content));
    MutexSemLock hold(bob.Transfers().Mutex());
    EXPECT_EQ(older->state, TransferPending);
    // A wait of zero milliseconds only polls. A result other than 0 means the event was not set,
    // so a request waiting on the older record would not have been woken.
    EXPECT_NE(older->pushEvent.Wait(0), 0);
}

// A downloader that takes the connection (the kernel does, from its backlog)
// and never greets: a push upload to it stays on its way.
class SilentDownloader {
public:
    SilentDownloader()
    {
        // Port 0 lets the system choose a free port, which LocalPort then reports. Accept is never
        // called, so a connecting sharer waits for its greeting in vain.
        listener.Listen(0);
        port = listener.LocalPort();
    }
    int Port() const { return port; }

private:
    NetTcpSocket listener;
    int port = 0;
};

TEST_F(UploadServerTest, UploadLimitsCountPushesAndRefuseWithThePerUserLimit)
{
    Client& ann = MakeClient("ann");
    const std::string full = Share(ann, "Limit.mp3", Content(5000, 41));
    // The total of 3 and the limit of 2 per nick differ, so the checks below can tell which of
    // them refused a request.
    ann.session->Settings().maxUploads = 3;
    ann.settings.maxUploadsPerUser = 2;
    // Records are listed directly, with no transfer behind them, so their state and the count stay
    // fixed for the whole test.
    auto listUpload = [&](const char* nick, uint8_t state) {
        auto* r = new CRemoteFile(ann.session.get(), CNapsterMessage(), Estring());
        r->nick = nick;
        r->state = state;
        r->direction = DirectionUpload;
        ASSERT_TRUE(ann.Transfers().AddTransfer(r));
    };
    // The client answers with either of two message types, so both are polled without waiting
    // inside one timed loop. If neither arrives, an empty message comes back and the checks on its
    // type fail.
    auto answerTo = [&](const std::string& nick) {
        server.SendTo("ann", MsgUploadRequest, nick + " \"" + full + "\"");
        napstertest::NapsterTestMsg reply;
        if (testsupport::WaitUntil([&] {
                return server.WaitForMessage("ann", MsgUploadAck, 0, &reply)
                       || server.WaitForMessage("ann", MsgQueueLimit, 0, &reply);
            }))
            return reply;
        return napstertest::NapsterTestMsg{};
    };

    // A push upload on its way (state 1) counts like a running one.
    listUpload("bob", TransferTransferring);
    listUpload("bob", TransferConnecting);
    // Bob holds two uploads and has reached his own limit, although the total still has room for
    // one more.
    napstertest::NapsterTestMsg reply = answerTo("bob");
    EXPECT_EQ(reply.type, MsgQueueLimit);
    EXPECT_EQ(reply.payload, "bob \"" + full + "\" 2");  // the per-user limit, not 0
    // Carl holds none and the total stands at 2 of 3, so he is accepted.
    reply = answerTo("carl");
    EXPECT_EQ(reply.type, MsgUploadAck);
    listUpload("carl", TransferTransferring);
    // The total is now 3 of 3, so dave is refused without having an upload of his own. The reply
    // still names the limit of 2 per nick.
    reply = answerTo("dave");
    EXPECT_EQ(reply.type, MsgQueueLimit);
    EXPECT_EQ(reply.payload, "dave \"" + full + "\" 2");

    // A push request beyond the limits is refused the same way and lists nothing.
    const int listed = ann.Transfers().Count();
    server.SendTo("ann", MsgAltDownloadAck, "bob 16777343 1 \"" + full + "\" " + TestMd5 + " 5000 0");
    // The refusal has to arrive before the count is compared; otherwise the list might be read
    // before the request was handled.
    ASSERT_TRUE(server.WaitForMessage("ann", MsgQueueLimit, 5000, &reply));
    EXPECT_EQ(reply.payload, "bob \"" + full + "\" 2");
    EXPECT_EQ(ann.Transfers().Count(), listed);

    // A per-user limit above the total is the total.
    ann.settings.maxUploadsPerUser = 10;
    // The smaller of 10 and 3 applies.
    EXPECT_EQ(ann.manager->UploadsPerUser(), 3);
    ann.settings.maxUploadsPerUser = 0;
    // Zero means no separate limit for a nick, so the total of 3 applies again.
    EXPECT_EQ(ann.manager->UploadsPerUser(), 3);
}

TEST_F(UploadServerTest, RefusedNicksGetNoUploadOfAnyKindUntilTheListIsCleared)
{
    Client& ann = MakeClient("ann");
    const std::string content = Content(3000, 43);
    const std::string full = Share(ann, "Ignored.mp3", content);
    const std::string size = std::to_string(content.size());
    // The mixed case is deliberate: nicks are compared without regard to case, but as a whole, so
    // "BOB" is refused and "bobby" is not.
    ann.manager->SetRefusedNicks({"Bob", "carl"});
    auto reply = [&](const std::string& nick) {
        server.SendTo("ann", MsgUploadRequest, nick + " \"" + full + "\"");
        napstertest::NapsterTestMsg got;
        if (testsupport::WaitUntil([&] {
                return server.WaitForMessage("ann", MsgUploadAck, 0, &got)
                       || server.WaitForMessage("ann", MsgQueueLimit, 0, &got);
            }))
            return got;
        return napstertest::NapsterTestMsg{};
    };
    // In a direct request the nick is the first word of the request line, so this path depends on
    // what the peer calls itself.
    auto get = [&](const std::string& nick) {
        return RawGet(ann.listenPort, "GET", nick + " \"" + full + "\" 0").reply;
    };

    struct NickCase {
        std::string nick;
        bool refused;
    };
    const NickCase cases[] = {{"bob", true}, {"BOB", true}, {"Carl", true}, {"dave", false}, {"bobby", false}};
    // Each nick takes all the ways to the same rule: the direct question, the acceptance check,
    // the server's request and a peer's GET. The last two answer a refusal differently, with a
    // queue limit message and with "INVALID REQUEST".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nick);
        EXPECT_EQ(ann.manager->RefusesNick(c.nick.c_str()), c.refused);
        Estring name = full.c_str();
        EXPECT_EQ(ann.manager->AcceptsUpload(c.nick.c_str(), name), !c.refused);
        EXPECT_EQ(reply(c.nick).type, c.refused ? MsgQueueLimit : MsgUploadAck);
        EXPECT_TRUE(SameBytes(get(c.nick), c.refused ? std::string("INVALID REQUEST") : size + content));
    }
    EXPECT_TRUE(LogHas("upload to bob refused: the user is ignored"));

    // A push request of a refused nick lists nothing and is answered as the limits answer it.
    const int listed = ann.Transfers().Count();
    server.SendTo("ann", MsgAltDownloadAck, "bob 16777343 1 \"" + full + "\" " + TestMd5 + " 3000 0");
    napstertest::NapsterTestMsg refusal;
    ASSERT_TRUE(server.WaitForMessage("ann", MsgQueueLimit, 5000, &refusal));
    // Only the nick at the start is checked, to tie the refusal to this request.
    EXPECT_EQ(refusal.payload.substr(0, 4), "bob ");
    EXPECT_EQ(ann.Transfers().Count(), listed);

    // An empty list refuses no one any more.
    ann.manager->SetRefusedNicks({});
    // Setting a list replaces the earlier one, so the change takes effect at once and without a
    // new login.
    EXPECT_FALSE(ann.manager->RefusesNick("bob"));
    EXPECT_EQ(reply("bob").type, MsgUploadAck);
    EXPECT_TRUE(SameBytes(get("bob"), size + content));
}

TEST_F(UploadServerTest, AFloodOfForgedPushRequestsStartsNoMoreThanTheLimit)
{
    Client& ann = MakeClient("ann", true);
    const std::string full = Share(ann, "Flood.mp3", Content(5000, 43));
    // The requests below carry 200 different nicks with one push each, so the total is the limit
    // they run into.
    ann.session->Settings().maxUploads = 4;
    // A target that never greets keeps the accepted pushes unfinished, so they go on holding their
    // places while the other requests are handled. Quick endings would free places and let more
    // than four start.
    SilentDownloader target;
    const int requests = 200;
    for (int i = 0; i < requests; ++i)
        server.SendTo("ann", MsgAltDownloadAck,
            "n" + std::to_string(i) + " 16777343 " + std::to_string(target.Port()) + " \"" + full + "\" " + TestMd5
                + " 5000 0");
    // Every request is answered: four pushes, the rest refused.
    ASSERT_TRUE(server.WaitFor(
        [&] {
            int refused = 0;
            for (const auto& m : server.ReceivedFrom("ann"))
                refused += m.type == MsgQueueLimit;
            // 200 requests less 4 accepted leave 196 refusals. Waiting for all of them shows that
            // the client has dealt with the whole flood before its list is counted.
            return refused == requests - 4;
        },
        10000));
    EXPECT_EQ(ann.Transfers().Count(), 4);
}

TEST_F(UploadServerTest, NumbersBeyondSixtyFourBitsAreRefusedAndOffsetsNeverPassTheEnd)
{
    Client& ann = MakeClient("ann");
    const std::string content = Content(20000, 45);
    const std::string full = Share(ann, "Offsets.mp3", content);
    // The number exceeds 2^64 and is refused outright. An offset that fits but lies past the end
    // is cut to the file's length instead, as the next request shows.
    RawReply r = RawGet(ann.listenPort, "GET", "raw \"" + full + "\" 99999999999999999999");
    EXPECT_EQ(r.reply, "INVALID REQUEST");
    EXPECT_TRUE(LogHas("request for bad offset: 99999999999999999999"));
    // The offset is judged before a record is made, so the refusal leaves no row behind.
    EXPECT_EQ(ann.Transfers().Count(), 0);

    // An offset beyond the end: the length, no data, and a row at 100 percent.
    r = RawGet(ann.listenPort, "GET", "raw \"" + full + "\" 1661992959");
    EXPECT_EQ(r.reply, "20000");
    CRemoteFile* upload = FinishedRecord(ann);
    ASSERT_NE(upload, nullptr);
    EXPECT_EQ(upload->state, TransferComplete);
    // Both figures are cut to the length of 20000, so the record never holds the 1661992959 that
    // was asked for.
    EXPECT_EQ(upload->bytesDone, 20000);
    EXPECT_EQ(upload->startOffset, 20000);

    // A push whose offset reply does not fit 64 bits sends nothing.
    Client& carl = MakeClient("carl", true);
    const std::string pushed = Share(carl, "Pushed.mp3", content);
    std::string received = "none";
    {
        PushTarget target([&](NetTcpSocket& s) {
            SendBytes(s, "1");
            if (Receive(s) != "SEND")
                return;
            // The announcement has to be read first, so that ReceiveAll below collects only what
            // follows the offset.
            Receive(s);
            SendBytes(s, "99999999999999999999");
            received = ReceiveAll(s);
        });
        server.SendTo("carl", MsgAltDownloadAck,
            "bob 16777343 " + std::to_string(target.Port()) + " \"" + pushed + "\" " + TestMd5 + " 20000 0");
        CRemoteFile* record = FinishedRecord(carl);
        ASSERT_NE(record, nullptr);
        // Unlike the refused GET, the push already has a record when the offset arrives, so the
        // failure shows there.
        EXPECT_EQ(record->state, TransferFailed);
    }
    // The block has ended and the script's thread is joined. An empty string instead of "none"
    // shows that the script got as far as reading and received nothing.
    EXPECT_EQ(received, "");
    EXPECT_TRUE(LogHas("Push: Unexpected response from client: 99999999999999999999"));
}

}  // namespace
}  // namespace xfertest
