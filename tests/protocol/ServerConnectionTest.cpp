// The server connection: framing after translation, the NUL cut, refused
// payloads, truncated frames, concurrent senders and the trace file.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "foundation/CodePage.h"
#include "foundation/Thread.h"
#include "protocol/NapsterServerConnection.h"
#include "tests/protocol/ProtocolTestSupport.h"
#include "tests/protocol/RawPeer.h"
#include "tests/testserver/TestWire.h"

namespace {

using prototest::Frame;
using prototest::RawPeer;

// Runs a real connection against a scripted loopback peer and compares the bytes on the wire, the
// messages read back and the trace file. Payloads are UTF-8 on this side and code page 1252 on the
// wire, behind a header of two length and two type bytes, low byte first. The fixture therefore
// sets the local code page to UTF-8 and puts the former setting back afterwards. Where sent bytes
// are captured, the connection is closed first, which ends the peer's reading, and the peer's
// destructor joins its thread before the bytes are looked at.
class ServerConnection : public prototest::Sandbox {
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        wasUtf8 = LocalCodePageIsUtf8();
        SetLocalCodePageUtf8(true);
    }
    void TearDown() override
    {
        SetLocalCodePageUtf8(wasUtf8);
        Sandbox::TearDown();
    }
    bool wasUtf8 = false;
};

TEST_F(ServerConnection, SentFrameCountsTheTranslatedBytes)
{
    // Declared outside the block because the peer's thread writes it; it may be read only after
    // the block has ended and the thread is joined.
    std::string wire;
    {
        RawPeer peer([&](NetTcpSocket& c) { wire = prototest::ReadAll(c); });
        CNapsterServerConnection connection;
        ASSERT_EQ(connection.Connect("127.0.0.1", peer.Port(), 5), 0);
        // "é" is two bytes here and one in code page 1252.
        EXPECT_EQ(connection.SendMessage(CNapsterMessage(205, "bob caf\xc3\xa9")), 0);
        EXPECT_EQ(connection.SendMessage(CNapsterMessage(2, std::string(40, 'x').c_str())), 0);
        connection.Close();
    }
    // The first payload has nine bytes here and eight on the wire, so a length taken before
    // translation would be one too high and put the next frame out of step.
    EXPECT_EQ(wire, Frame(205, "bob caf\xe9") + Frame(2, std::string(40, 'x')));
    // The second frame starts at 12, after four header bytes and eight of payload. Its length 40
    // is 0x28. The explicit size is needed because the text contains NUL bytes.
    EXPECT_EQ(wire.substr(12, 4), std::string("\x28\x00\x02\x00", 4));
}

TEST_F(ServerConnection, ReceivedMessages)
{
    struct Case {
        std::string frame;
        uint16_t type;
        // The payload ends at the first NUL, but the bytes behind it still belong to the frame and
        // must be consumed. Text that is valid UTF-8 as a whole is kept; otherwise each byte is
        // taken as 1252, so C3 A9 becomes two characters. 65535 is the longest payload the two
        // length bytes can express.
        std::string payload;
    } cases[] = {
        {Frame(3, ""), 3, ""},
        {Frame(205, std::string("bob hi\0hidden", 13)), 205, "bob hi"},
        {Frame(205, "bob caf\xe9"), 205, "bob caf\xc3\xa9"},
        // Clients that write UTF-8: private, channel and topic text as written.
        {Frame(205, "bob \xc3\xa9 \xc3\xb6 \xe2\x82\xac"), 205, "bob \xc3\xa9 \xc3\xb6 \xe2\x82\xac"},
        {Frame(403, "#jazz bob Sigur R\xc3\xb3s"), 403, "#jazz bob Sigur R\xc3\xb3s"},
        {Frame(410,
             "#jazz \xc5\x81\xc3\xb3"
             "d\xc5\xba"),
            410,
            "#jazz \xc5\x81\xc3\xb3"
            "d\xc5\xba"},
        // Not all of it UTF-8: all of it 1252, every byte kept.
        {Frame(403, "#jazz bob \xc3\xa9 \xe9"), 403, "#jazz bob \xc3\x83\xc2\xa9 \xc3\xa9"},
        {Frame(9999, "x"), 9999, "x"},
        {Frame(65535, "lost?"), 65535, "lost?"},
        {Frame(214, std::string(65535, 'a')), 214, std::string(65535, 'a')},
    };
    std::string all;
    // All frames go out as one stream, so a frame that consumes too few or too many bytes spoils
    // the ones after it.
    for (const Case& c : cases)
        all += c.frame;
    RawPeer peer([&](NetTcpSocket& c) {
        prototest::SendBytes(c, all);
        // Keeps the peer's end open until the client closes.
        prototest::ReadAll(c);
    });
    CNapsterServerConnection connection;
    ASSERT_EQ(connection.Connect("127.0.0.1", peer.Port(), 5), 0);
    for (const Case& c : cases) {
        CNapsterMessage m;
        ASSERT_EQ(connection.ReceiveMessage(m), 0);
        EXPECT_EQ(m.type, c.type);
        EXPECT_EQ(std::string(m.payload.Text()), c.payload);
    }
    connection.Close();
}

TEST_F(ServerConnection, TruncatedFramesLeaveTheMessageUnchanged)
{
    // The stream ends before the header, inside it, right after it, and after two of the five
    // announced bytes. Sizes are given because of the NUL bytes, and the last literal is split so
    // that "ab" is not read as part of the hex escape.
    const std::string cuts[] = {"", std::string("\x05", 1), std::string("\x05\x00\xcd\x00", 4),
        std::string("\x05\x00\xcd\x00"
                    "ab",
            6)};
    for (const std::string& cut : cuts) {
        RawPeer peer([&](NetTcpSocket& c) { prototest::SendBytes(c, cut); });
        CNapsterServerConnection connection;
        ASSERT_EQ(connection.Connect("127.0.0.1", peer.Port(), 5), 0);
        // Recognisable values, to show that a failed read does not touch the caller's message.
        CNapsterMessage m(77, "kept");
        EXPECT_EQ(connection.ReceiveMessage(m), -1) << cut.size();
        EXPECT_EQ(m.type, 77);
        EXPECT_STREQ(m.payload.Text(), "kept");
    }
}

TEST_F(ServerConnection, ATimeOutInsideAFrameKeepsWhatArrived)
{
    std::string frame = Frame(205, "bob slow");
    std::atomic<bool> timedOut{false};
    RawPeer peer([&](NetTcpSocket& c) {
        // Six bytes are the whole header and the first two of eight payload bytes.
        prototest::SendBytes(c, frame.substr(0, 6));
        // The rest only once the receiver has given up on the first part.
        testsupport::WaitUntil([&] { return timedOut.load(); });
        // The extra empty frame shows that the stream is still in step after the resumed one.
        prototest::SendBytes(c, frame.substr(6) + Frame(3, ""));
        prototest::ReadAll(c);
    });
    CNapsterServerConnection connection;
    ASSERT_EQ(connection.Connect("127.0.0.1", peer.Port(), 1), 0);
    CNapsterMessage m;
    // A time-out has its own result, unlike the -1 of a closed stream, and the connection stays
    // usable: the next call goes on with the six bytes already received.
    EXPECT_EQ(connection.ReceiveMessage(m), 10060);
    // Releases the rest of the frame. It must come after the first receive has returned, or that
    // call could get the whole frame and never time out.
    timedOut = true;
    ASSERT_EQ(connection.ReceiveMessage(m), 0);
    EXPECT_EQ(m.type, 205);
    EXPECT_STREQ(m.payload.Text(), "bob slow");
    ASSERT_EQ(connection.ReceiveMessage(m), 0);
    EXPECT_EQ(m.type, 3);
    connection.Close();
}

TEST_F(ServerConnection, PayloadTooLongIsRefusedAndNothingIsSent)
{
    std::string wire;
    {
        RawPeer peer([&](NetTcpSocket& c) { wire = prototest::ReadAll(c); });
        CNapsterServerConnection connection;
        ASSERT_EQ(connection.Connect("127.0.0.1", peer.Port(), 5), 0);
        // One byte more than the two length bytes can hold.
        EXPECT_EQ(connection.SendMessage(CNapsterMessage(205, std::string(65536, 'a').c_str())), MessageTooLong);
        // 32768 two-byte characters become 32768 bytes: that fits.
        std::string wide;
        for (int i = 0; i < 32768; ++i)
            wide += "\xc3\xa9";
        // This text also has 65536 bytes before translation, so the limit has to be applied to the
        // translated length.
        EXPECT_EQ(connection.SendMessage(CNapsterMessage(205, wide.c_str())), 0);
        connection.Close();
    }
    // Only the second frame arrives, so the refused message did not leave even a header behind.
    EXPECT_EQ(wire, Frame(205, std::string(32768, '\xe9')));
}

TEST_F(ServerConnection, WithoutSocketSendsFail)
{
    CNapsterServerConnection connection;
    EXPECT_EQ(connection.SendMessage(CNapsterMessage(205, "x")), -1);
    CNapsterMessage m;
    EXPECT_EQ(connection.ReceiveMessage(m), -1);
}

TEST_F(ServerConnection, TwoThreadsSendWholeFramesAndWholeTraceLines)
{
    constexpr int perThread = 300;
    std::string wire;
    {
        RawPeer peer([&](NetTcpSocket& c) { wire = prototest::ReadAll(c); });
        CNapsterServerConnection connection;
        ASSERT_EQ(connection.Connect("127.0.0.1", peer.Port(), 5), 0);
        auto sender = [&](char tag) {
            // Each payload carries its sender's letter and a running number, so mixed, lost or
            // reordered frames can be told apart.
            for (int i = 0; i < perThread; ++i)
                connection.SendMessage(CNapsterMessage(205,
                    (std::string(1, tag) + " " + std::to_string(i) + " " + std::string(3000, tag)).c_str()));
        };
        std::thread a(sender, 'a');
        std::thread b(sender, 'b');
        a.join();
        b.join();
        connection.Close();
    }
    napstertest::FrameDecoder decoder;
    decoder.Append(wire.data(), wire.size());
    napstertest::NapsterTestMsg m;
    // The order between the two threads is open, but each thread's own messages must arrive in
    // sequence, so each has its own counter.
    int next[2] = {0, 0};
    while (decoder.Next(m)) {
        ASSERT_EQ(m.type, 205);
        int who = m.payload[0] == 'a' ? 0 : 1;
        std::string expected =
            std::string(1, m.payload[0]) + " " + std::to_string(next[who]++) + " " + std::string(3000, m.payload[0]);
        ASSERT_EQ(m.payload, expected);
    }
    // Bytes left over would mean an incomplete frame at the end.
    EXPECT_EQ(decoder.Buffered(), 0u);
    EXPECT_EQ(next[0], perThread);
    EXPECT_EQ(next[1], perThread);

    std::vector<std::string> lines = prototest::TraceLines();
    // Both senders share one trace, with one line for each message: 600 in all.
    ASSERT_EQ(lines.size(), 2u * perThread);
    for (const std::string& line : lines) {
        char tag = line[17];  // after "-> Priv Message: "
        ASSERT_TRUE(tag == 'a' || tag == 'b') << line.substr(0, 40);
        EXPECT_EQ(line.substr(line.size() - 3000), std::string(3000, tag));
    }
}

TEST_F(ServerConnection, TraceIsRecreatedAndHeldByOneConnection)
{
    {
        std::ofstream old(CNapsterTrace::FileName);
        old << "from an earlier run\r\n";
    }
    CNapsterServerConnection first;
    EXPECT_TRUE(first.TraceOpen());
    // Opening the trace empties the file left by an earlier run.
    EXPECT_TRUE(prototest::ReadFile(CNapsterTrace::FileName).empty());

    CNapsterServerConnection second;
    // The first connection still holds the file, so the second goes without a trace and its
    // message below leaves no line.
    EXPECT_FALSE(second.TraceOpen());
    second.SendMessage(CNapsterMessage(205, "not traced"));
    // Neither connection has a socket, so nothing is sent, yet the message is still traced.
    first.SendMessage(CNapsterMessage(2, "ann pw 0 \"Quendrix v1.0a21\" 0"));
    EXPECT_EQ(prototest::ReadFile(CNapsterTrace::FileName), "-> Login: ann ******** 0 \"Quendrix v1.0a21\" 0\r\n");
}

// Each message is one line, written out at once, and the line is the one
// TraceLine makes, whichever way the trace builds it.
TEST_F(ServerConnection, EveryTracedMessageIsItsLineFlushedAtOnce)
{
    const CNapsterMessage messages[] = {
        CNapsterMessage(MsgUserFile, "bob \"C:\\a b.mp3\" 00 1 128 44100 1"),
        CNapsterMessage(MsgUserDone, ""),
        CNapsterMessage(9999, "a type without a name"),
        CNapsterMessage(MsgPrivMessage, "bob two\r\nlines"),
        CNapsterMessage(MsgLogin, "ann pw 0 \"Quendrix v1.0a21\" 0"),
        CNapsterMessage(MsgChangePassword, "secret"),
        CNapsterMessage(MsgPublicMessage, ("chan bob " + std::string(9000, 'x')).c_str()),
    };
    CNapsterTrace trace;
    ASSERT_TRUE(trace.IsOpen());
    std::string expected;
    for (const CNapsterMessage& m : messages) {
        SCOPED_TRACE(m.type);
        trace.Write("<- ", m);
        expected += std::string(TraceLine("<- ", m).Text()) + "\r\n";
        // Read while the trace is still open, so a line held back in a buffer would be missing
        // here. The whole file is compared each time, which also shows that earlier lines stay as
        // they were.
        EXPECT_EQ(prototest::ReadFile(CNapsterTrace::FileName), expected);
    }
    // The file has just been compared with this text, so the new password is in neither of them.
    EXPECT_EQ(expected.find("secret"), std::string::npos);
}

// What one receive brought is traced in one write: while frames of it wait
// in the reader, their lines wait too; once the last is read, the file holds
// every line so far. A send writes what waited, then its own line.
TEST_F(ServerConnection, ReceivedLinesGoOutTogetherWhenTheBurstIsRead)
{
    constexpr int burst = 300;
    std::string bytes;
    for (int i = 0; i < burst; ++i)
        bytes += Frame(MsgUserFile, "bob \"C:\\track " + std::to_string(i) + ".mp3\" 00 1 128 44100 1");
    std::atomic<bool> sent{false};
    RawPeer peer([&](NetTcpSocket& c) {
        prototest::SendBytes(c, bytes);
        sent = true;
        prototest::ReadAll(c);
    });
    CNapsterServerConnection connection;
    ASSERT_EQ(connection.Connect("127.0.0.1", peer.Port(), 5), 0);
    while (!sent)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    CNapsterFrameReader reader(connection.Socket());
    size_t received = 0;
    bool gathered = false;
    bool sentOne = false;
    std::vector<std::string> expected;
    while (received < burst) {
        CNapsterMessage m;
        ASSERT_EQ(connection.ReceiveMessage(reader, m), 0);
        ++received;
        expected.push_back(TraceLine("<- ", m).Text());
        std::vector<std::string> lines = prototest::TraceLines();
        if (reader.HasFrame()) {
            EXPECT_LT(lines.size(), expected.size()) << "a line of the burst was written alone";
            gathered = true;
            if (!sentOne) {
                sentOne = true;
                CNapsterMessage ping(MsgPing, "bob");
                connection.SendMessage(ping);
                expected.push_back(TraceLine("-> ", ping).Text());
                EXPECT_EQ(prototest::TraceLines(), expected) << "the send writes what waited before its line";
            }
        } else {
            EXPECT_EQ(lines, expected) << "after " << received;
        }
    }
    EXPECT_TRUE(gathered) << "the burst came in one receive";
    connection.Close();
}

// A full trace is moved aside whole, line by line, and a fresh one begun;
// only one older file is kept, and passwords stay masked in both.
TEST_F(ServerConnection, TraceRotatesAtItsSizeKeepingOneOlderFile)
{
    std::vector<std::string> written;
    {
        CNapsterTrace trace;
        trace.SetRotateBytes(1000);
        ASSERT_TRUE(trace.IsOpen());
        for (int i = 0; i < 20; ++i) {
            CNapsterMessage m(MsgPrivMessage, ("bob " + std::to_string(i) + " " + std::string(280, 'x')).c_str());
            if (i == 9)
                m = CNapsterMessage(MsgLogin, "ann secret 0 \"Quendrix v1.0a21\" 0");
            trace.Write("-> ", m);
            written.push_back(TraceLine("-> ", m).Text());
            uint64_t size = std::filesystem::file_size(CNapsterTrace::FileName);
            EXPECT_LT(size, 1000u) << "the file moved aside once it reached its size";
        }
        CNapsterTrace second;
        EXPECT_FALSE(second.IsOpen()) << "the fresh file is held as the first was";
    }
    auto linesOf = [](const std::string& text) {
        std::vector<std::string> lines;
        size_t start = 0;
        for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
            lines.push_back(text.substr(start, end - start));
        EXPECT_EQ(start, text.size()) << "no line is cut";
        return lines;
    };
    std::vector<std::string> older = linesOf(prototest::ReadFile(CNapsterTrace::OlderFileName));
    std::vector<std::string> current = linesOf(prototest::ReadFile(CNapsterTrace::FileName));
    // Where the file was full: at 1000 bytes or more, after a whole line.
    std::vector<std::string> expectOlder, expectCurrent;
    size_t bytes = 0;
    int rotations = 0;
    for (const std::string& line : written) {
        expectCurrent.push_back(line);
        bytes += line.size() + 2;
        if (bytes >= 1000) {
            expectOlder = std::move(expectCurrent);
            expectCurrent.clear();
            bytes = 0;
            ++rotations;
        }
    }
    EXPECT_GE(rotations, 3);
    EXPECT_EQ(older, expectOlder);
    EXPECT_EQ(current, expectCurrent);
    EXPECT_FALSE(std::filesystem::exists("ostravel.trace.2"));
    for (const std::string& line : written)
        EXPECT_EQ(line.find("secret"), std::string::npos);
}

}  // namespace
