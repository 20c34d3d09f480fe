// Downloads end to end: two sessions through the test server on loopback,
// and scripted sharers for the bytes a real client would never send.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <sys/resource.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <fstream>
#include <thread>

#include <unistd.h>

#include "foundation/StdFile.h"
#include "library/FileAttributes.h"
#include "net/SocketErrorText.h"
#include "tests/peer/PeerTransfers.h"
#include "tests/transfer/TransferTestSupport.h"
#include "transfer/DownloadFile.h"
#include "transfer/PartialDownloadSet.h"

namespace xfertest {
namespace {

// Runs whole downloads over loopback sockets and checks what they leave behind: the transfer
// record, the bytes on disk, the log and the messages the server received. A test makes its
// clients, offers a file through a real sharer or a scripted peer, calls RequestDownload, then
// takes the record from FinishedRecord and compares. The return value of RequestDownload tells
// only how the transfer started, so a started download can still end as failed and its file must
// not be judged before the record is final. In the resume tests the sharer sends from up to 128
// bytes before the end of the local file, and that overlap is compared before new bytes are
// appended.
class DownloadTest : public TransferTest {};

// The plain case, seen from both ends: neither client is firewalled, so bob connects to ann
// himself and the start is DownloadDirect. The receiver's record, the saved file with its
// attributes, the sharer's record, the log and the server's messages are checked in turn.
TEST_F(DownloadTest, DirectDownloadArrivesWholeWithAttributesAndLogLines)
{
    Client& ann = MakeClient("ann");
    Client& bob = MakeClient("bob");
    const std::string content = Content(300000);
    const std::string full = Share(ann, "Tune.mp3", content);

    ASSERT_EQ(bob.manager->RequestDownload(Result(bob, "ann", full, content.size())), DownloadDirect)
        << bob.manager->ErrorText().Text();
    CRemoteFile* record = FinishedRecord(bob);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->state, TransferComplete) << record->errorText.Text();
    EXPECT_EQ(record->direction, DirectionDownload);
    EXPECT_EQ(record->size, 300000);
    EXPECT_EQ(record->startOffset, 0);
    // bytesDone counts up to the full size of the file. In a resumed transfer it includes the part
    // that was already on disk, as the test with files beyond 4 GiB shows.
    EXPECT_EQ(record->bytesDone, 300000);
    EXPECT_TRUE(SameBytes(ReadFile(DownloadPath(bob, "Tune.mp3")), content));

    // The attributes are read back from the saved file itself, not from the record, so this proves
    // they were stored with it. PartialFileIsFoundAgainAfterTheSessionIsMadeAnew expects the same
    // search text back from a scan of the directory.
    StdFile saved(DownloadPath(bob, "Tune.mp3").c_str(), 0, DenyNone);
    EXPECT_STREQ(GetTextAttribute(saved, FileSizeAttribute).Text(), "300000");
    EXPECT_STREQ(GetTextAttribute(saved, Md5Attribute).Text(), TestMd5);
    EXPECT_STREQ(GetTextAttribute(saved, SearchAttribute).Text(), "tune search");

    CRemoteFile* upload = FinishedRecord(ann);
    ASSERT_NE(upload, nullptr);
    EXPECT_EQ(upload->state, TransferComplete);
    EXPECT_EQ(upload->direction, DirectionUpload);
    EXPECT_STREQ(upload->nick.Text(), "bob");
    EXPECT_TRUE(LogHas("Connection from "));
    EXPECT_TRUE(LogHas("sending " + full + " to bob from offset 0"));
    EXPECT_TRUE(LogHas("sent 300000 bytes in "));
    // The sharer told the server when the upload began and ended.
    EXPECT_TRUE(server.WaitForMessage("ann", MsgUploadInform, 5000));
    // The server receives this message independently of the local record, so the test waits up to
    // 5000 ms for it instead of looking once.
    EXPECT_TRUE(server.WaitForMessage("ann", MsgUploadDoneInform, 5000));
}

// The second argument of MakeClient marks ann as firewalled, so bob cannot connect to her. The
// server passes the request on and ann connects to bob, which is why the result is DownloadPushed
// and the log lines differ from those of a direct transfer.
TEST_F(DownloadTest, FirewalledSharerPushesTheFile)
{
    Client& ann = MakeClient("ann", true);
    Client& bob = MakeClient("bob");
    const std::string content = Content(200000, 7);
    const std::string full = Share(ann, "Pushed.mp3", content);

    ASSERT_EQ(bob.manager->RequestDownload(Result(bob, "ann", full, content.size())), DownloadPushed)
        << bob.manager->ErrorText().Text();
    CRemoteFile* record = FinishedRecord(bob);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->state, TransferComplete) << record->errorText.Text();
    EXPECT_TRUE(SameBytes(ReadFile(DownloadPath(bob, "Pushed.mp3")), content));
    CRemoteFile* upload = FinishedRecord(ann);
    ASSERT_NE(upload, nullptr);
    EXPECT_EQ(upload->state, TransferComplete);
    EXPECT_EQ(upload->bytesDone, 200000);
    EXPECT_TRUE(LogHas("Push upload to bob at 127.0.0.1 for " + full));
    EXPECT_TRUE(LogHas("Push download from ann at "));
    EXPECT_TRUE(LogHas("Saving as "));
    EXPECT_TRUE(LogHas("Received 200000 in "));
    EXPECT_TRUE(LogHas("Sent 200000 bytes in "));
    EXPECT_TRUE(LogHas("(Done)"));
    // In a push the receiver reports to the server as well: here the begin and end messages are
    // awaited from bob, where the direct test awaits those of the sharer.
    EXPECT_TRUE(server.WaitForMessage("bob", MsgDownloadInform, 5000));
    EXPECT_TRUE(server.WaitForMessage("bob", MsgDownloadDoneInform, 5000));
}

// With neither side able to accept a connection a push cannot work either. The request must fail
// at once with its own text, and the loop over bob's messages proves that the server was not asked
// for a push that could not succeed.
TEST_F(DownloadTest, BothFirewalledSendsNoAlternateRequest)
{
    Client& ann = MakeClient("ann", true);
    Client& bob = MakeClient("bob", true);
    const std::string full = Share(ann, "Nowhere.mp3", Content(1000));
    EXPECT_EQ(bob.manager->RequestDownload(Result(bob, "ann", full, 1000)), DownloadFailed);
    EXPECT_STREQ(bob.manager->ErrorText().Text(), "Both clients are firewalled, transfer not possible");
    for (const auto& m : server.ReceivedFrom("bob"))
        EXPECT_NE(m.type, MsgAltDownloadReq);
}

// One resume: who connects to whom, how much of the file bob already has, and whether that part
// still agrees with the sharer's content.
struct ResumeCase {
    const char* name;
    // Makes the sharer firewalled, which turns the download into a push.
    bool push;
    // Bytes of the content written to bob's file beforehand. With 50, less than the overlap, the
    // whole local file is compared; with 100000 only its last 128 bytes are.
    size_t localLength;
    bool spoil;  // change a byte the overlap covers
};

// A resume may append only when the end of the local file equals the same range of the remote one.
// Each case runs with fresh clients and a fresh file name, numbered by n, so that no record or
// partial file of an earlier case gets in its way.
TEST_F(DownloadTest, ResumeChecksTheOverlapBeforeAppending)
{
    const ResumeCase cases[] = {
        {"direct, long partial", false, 100000, false},
        {"direct, 50 bytes compared whole", false, 50, false},
        {"direct, mismatch", false, 100000, true},
        {"direct, the overlap starts with a digit", false, 100001, false},
        {"push, long partial", true, 100000, false},
        {"push, mismatch", true, 100000, true},
    };
    std::string content = Content(250000, 3);
    // Puts a digit where the overlap of the 100001 byte case begins, at 100001 - 128 = 99873. The
    // sharer's size reply has no separator after it, so this byte follows directly on the digits
    // of "250000" and must not be read as part of the size.
    content[100001 - ResumeOverlap] = '5';
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Client& ann = MakeClient("ann" + std::to_string(n), c.push);
        Client& bob = MakeClient("bob" + std::to_string(n));
        std::string name = "Resume" + std::to_string(n++) + ".mp3";
        const std::string full = Share(ann, name, content);
        std::string local = content.substr(0, c.localLength);
        // Changes a byte ten from the end, for 100000 at index 99990, which lies within the
        // compared range 99872 to 99999. A change before that range would not be noticed by the
        // overlap check. The exclusive or with a value other than zero guarantees that the byte
        // differs.
        if (c.spoil)
            local[c.localLength - 10] ^= 0x55;
        WriteFile(DownloadPath(bob, name), local);

        CDownloadStart rc = bob.manager->RequestDownload(Result(bob, ann.session->Nick().Text(), full, content.size()));
        CRemoteFile* record = nullptr;
        // The moment of the mismatch depends on the direction. In a direct download the overlap is
        // compared before RequestDownload returns, so the call itself fails. In a push the call
        // has already returned DownloadPushed, and the mismatch shows only in the record and the
        // log.
        if (c.spoil && !c.push) {
            EXPECT_EQ(rc, DownloadFailed);
            EXPECT_STREQ(bob.manager->ErrorText().Text(), "File data missmatch, not resuming");
            record = FinishedRecord(bob);
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(record->state, TransferFailed);
        } else {
            EXPECT_EQ(rc, c.push ? DownloadPushed : DownloadDirect) << bob.manager->ErrorText().Text();
            record = FinishedRecord(bob);
            ASSERT_NE(record, nullptr);
        }
        if (c.spoil) {
            EXPECT_EQ(record->state, TransferFailed);
            EXPECT_TRUE(SameBytes(ReadFile(DownloadPath(bob, name)), local));  // untouched
            if (c.push) {
                EXPECT_TRUE(LogHas("File data missmatch, not resuming"));
            }
        } else {
            EXPECT_EQ(record->state, TransferComplete) << record->errorText.Text();
            // The receiver's startOffset is the length of the local file, where appending begins,
            // not the earlier position from which the overlap is sent.
            EXPECT_EQ(record->startOffset, static_cast<int32_t>(c.localLength));
            EXPECT_TRUE(SameBytes(ReadFile(DownloadPath(bob, name)), content));
        }
    }
}

// An interrupted download must be resumable by a new session, from another user and under another
// remote name. The first part leaves 60000 of 150000 bytes on disk, the second finds them by
// scanning the directory and completes them from ann.
TEST_F(DownloadTest, PartialFileIsFoundAgainAfterTheSessionIsMadeAnew)
{
    const std::string content = Content(150000, 9);
    const std::string remote = "C:\\music\\Again.mp3";
    {
        // A sharer that stops half way.
        ScriptedSharer sharer([&](NetTcpSocket& s) {
            ReadGetRequest(s);
            SendBytes(s, std::to_string(content.size()));
            // Announces 150000 bytes but sends only 60000. The connection then closes when the
            // script returns, which the receiver reports as a failed transfer while keeping what
            // it has.
            SendBytes(s, content.substr(0, 60000));
        });
        AddVirtualSharer("vic", sharer.Port(), remote, content.size());
        Client& bob = MakeClient("bob");
        ASSERT_EQ(bob.manager->RequestDownload(Result(bob, "vic", remote, content.size())), DownloadDirect);
        CRemoteFile* record = FinishedRecord(bob);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->state, TransferFailed);
        EXPECT_STREQ(record->errorText.Text(), "Error receiving data from file server: Connection closed");
    }
    Client& bob = MakeClient("bob");
    CPartialDownloadSet partials;
    // Rebuild scans the download directory and returns how many partial files it found. Exactly
    // one is expected: the file that vic left unfinished.
    ASSERT_EQ(partials.Rebuild(bob.settings.DownloadDirectory()), 1);
    CRemoteFile found = Result(bob, "ann", "", content.size());
    // The lookup goes by MD5 alone. The result built for it carries an empty file name, so the
    // match cannot come from the name.
    PartialDownload* partial = partials.Lookup(found.md5);
    ASSERT_NE(partial, nullptr);
    EXPECT_EQ(partial->size, 150000);
    EXPECT_STREQ(partial->searchText.Text(), "tune search");

    Client& ann = MakeClient("ann");
    const std::string full = Share(ann, "Another name.mp3", content);
    CRemoteFile result = Result(bob, "ann", full, content.size());
    // Directs the download into the existing partial file. The remote file is called "Another
    // name.mp3", and without this line the target would be named after it and start from nothing;
    // the last two checks confirm that only Again.mp3 exists.
    result.localName = partial->path;
    ASSERT_EQ(bob.manager->RequestDownload(result), DownloadDirect) << bob.manager->ErrorText().Text();
    CRemoteFile* record = FinishedRecord(bob);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->state, TransferComplete) << record->errorText.Text();
    EXPECT_EQ(record->startOffset, 60000);
    EXPECT_TRUE(SameBytes(ReadFile(DownloadPath(bob, "Again.mp3")), content));
    EXPECT_FALSE(std::filesystem::exists(DownloadPath(bob, "Another name.mp3")));
}

// One scripted peer and the outcome it must lead to, both for the call that starts the download
// and for the finished record.
struct PeerCase {
    const char* name;
    // Runs on the accepted connection. The connection ends when the script returns, so a script
    // that sends too little also tests an early close.
    std::function<void(NetTcpSocket&, const std::string& content)> script;
    size_t localLength;  // bytes of the content already on disk
    uint8_t state;
    // Compared as a prefix, because some texts go on with a reason from the socket layer that the
    // test does not fix.
    const char* errorStart;                  // null: no error text
    size_t bytesAfter;                       // the local file's length afterwards
    // Left out in most rows, which then expect DownloadFailed. Rows whose size reply is valid and
    // fits the local file name DownloadDirect, even when the data fail later.
    CDownloadStart result = DownloadFailed;  // of RequestDownload
};

// Whatever a peer sends, the record must reach a final state, carry a reason if it failed, and
// leave only correct bytes in the file. The rows follow the exchange in order of depth: greeting,
// size reply, overlap, data.
TEST_F(DownloadTest, MisbehavingSharersEndInAFinalStateWithAReason)
{
    const std::string content = Content(20000, 5);
    const PeerCase cases[] = {
        {"greets with another byte", [](NetTcpSocket& s, const std::string&) { SendBytes(s, "2"); }, 0, TransferFailed,
            "Unexpected response from file server: 2", 0},
        {"greets with more than the byte", [](NetTcpSocket& s, const std::string&) { SendBytes(s, "1xyz"); }, 0,
            TransferFailed, "Unexpected response from file server: 1xyz", 0},
        {"closes at once", [](NetTcpSocket&, const std::string&) {}, 0, TransferFailed,
            "Error receiving data from file server: ", 0},
        {"refuses the request",
            [](NetTcpSocket& s, const std::string&) {
                ReadGetRequest(s);
                SendBytes(s, "INVALID REQUEST");
            },
            0, TransferFailed, "File server responded: INVALID REQUEST", 0},
        {"a size of letters",
            [](NetTcpSocket& s, const std::string&) {
                ReadGetRequest(s);
                SendBytes(s, "lots");
            },
            0, TransferFailed, "File server responded: lots", 0},
        {"a size beyond 64 bits",
            [](NetTcpSocket& s, const std::string&) {
                ReadGetRequest(s);
                // Twenty nines exceed the largest unsigned 64 bit value, 18446744073709551615, so
                // the digits are valid but the number cannot be held. It gets a text of its own,
                // distinct from the one for a reply that is no number.
                SendBytes(s, "99999999999999999999");
            },
            0, TransferFailed, "File server sent a size too large: 99999999999999999999", 0},
        {"size and data in one segment",
            [](NetTcpSocket& s, const std::string& c) {
                ReadGetRequest(s);
                // A TCP stream has no message borders, so one read may return the size and the
                // first data together. Bytes read along with the size must go into the file
                // instead of being dropped.
                SendBytes(s, std::to_string(c.size()) + c);
            },
            0, TransferComplete, nullptr, 20000, DownloadDirect},
        {"size, overlap and data in one segment",
            [](NetTcpSocket& s, const std::string& c) {
                ReadGetRequest(s);
                // Sends from 5000 - 128 = 4872 onwards, as a sharer does on a resume: 15128 bytes,
                // of which the first 128 are compared and the other 15000 appended, giving 20000
                // in the file.
                SendBytes(s, std::to_string(c.size()) + c.substr(5000 - 128));
            },
            5000, TransferComplete, nullptr, 20000, DownloadDirect},
        {"more bytes than announced",
            [](NetTcpSocket& s, const std::string& c) {
                ReadGetRequest(s);
                SendBytes(s, std::to_string(c.size()));
                // Sends 25000 bytes after announcing 20000. The receiver stops at the announced
                // size, so the 5000 extra bytes never reach the file and the transfer still counts
                // as complete.
                SendBytes(s, c + std::string(5000, 'z'));
            },
            0, TransferComplete, nullptr, 20000, DownloadDirect},
        {"a size smaller than the local file",
            [](NetTcpSocket& s, const std::string&) {
                ReadGetRequest(s);
                // 3000 is less than the 5000 bytes already on disk, so there is nothing to resume.
                // The download fails before any write and the local file keeps its length.
                SendBytes(s, "3000");
            },
            5000, TransferFailed, "File server's file is smaller than the local file", 5000},
        {"closes early",
            [](NetTcpSocket& s, const std::string& c) {
                ReadGetRequest(s);
                SendBytes(s, std::to_string(c.size()));
                // The size was accepted, so the call returned DownloadDirect and only the record
                // fails. The 7000 bytes that did arrive stay on disk, where a later resume can use
                // them.
                SendBytes(s, c.substr(0, 7000));
            },
            0, TransferFailed, "Error receiving data from file server: Connection closed", 7000, DownloadDirect},
        {"sends nothing after the request",
            [](NetTcpSocket& s, const std::string&) {
                ReadGetRequest(s);
                // Silent for longer than the 1 s socket time-out: the case itself.
                std::this_thread::sleep_for(std::chrono::milliseconds(2500));
            },
            0, TransferFailed, "Error receiving data size from file server: ", 0},
    };
    Client& bob = MakeClient("bob");
    // Shortens the wait so that the silent sharer, which sleeps 2500 ms, is given up after about
    // one second.
    bob.settings.socketTimeoutSeconds = 1;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string name = "Peer" + std::to_string(n++) + ".mp3";
        // Writes the part that bob already holds. With a localLength of 0 this makes an empty
        // file, and the download starts at offset 0 as if there were none.
        WriteFile(DownloadPath(bob, name), content.substr(0, c.localLength));
        ScriptedSharer sharer([&](NetTcpSocket& s) { c.script(s, content); });
        const std::string remote = "C:\\music\\" + name;
        AddVirtualSharer("vic", sharer.Port(), remote, content.size());
        CDownloadStart rc = bob.manager->RequestDownload(Result(bob, "vic", remote, content.size()));
        CRemoteFile* record = FinishedRecord(bob);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->state, c.state) << record->errorText.Text();
        EXPECT_EQ(rc, c.result);
        if (c.errorStart) {
            EXPECT_EQ(std::string(record->errorText.Text()).rfind(c.errorStart, 0), 0u) << record->errorText.Text();
        } else {
            EXPECT_EQ(record->errorText.Length(), 0);
        }
        // When the start itself fails, the manager and the record must give the same reason, since
        // a caller may show either of them.
        if (c.result == DownloadFailed) {
            EXPECT_STREQ(bob.manager->ErrorText().Text(), record->errorText.Text());
        }
        std::string saved = ReadFile(DownloadPath(bob, name));
        EXPECT_EQ(saved.size(), c.bytesAfter);
        // Checks the content as well as the length: whatever was kept must be a true beginning of
        // the remote file, or a later resume would build on wrong bytes.
        EXPECT_TRUE(SameBytes(saved, content.substr(0, c.bytesAfter)));
    }
}

// The size reply runs straight into the data: data that start with digits
// must not be read as more digits of the size. A resume whose overlap began
// with a digit was refused as a mismatch although the file was fine.
TEST_F(DownloadTest, DataStartingWithDigitsAreNotTakenForTheSize)
{
    const struct {
        const char* name;
        size_t localLength;
        const char* digitsAt;  // written over the content at the start offset
    } cases[] = {
        {"fresh download, data start with a digit", 0, "7"},
        {"fresh download, data start with many digits", 0, "0123456789012345"},
        {"resume, overlap starts with a digit", 5000, "4"},
        {"resume, overlap starts with digits", 5000, "31415"},
        {"resume of a file shorter than the overlap", 50, "99"},
    };
    Client& bob = MakeClient("bob");
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string content = Content(20000, 11);
        // The offset from which the sharer sends. For 5000 local bytes it is 5000 - 128 = 4872;
        // for 50 the overlap is the whole file, so it is 0.
        size_t from = c.localLength - OverlapOf(c.localLength);
        // Must come before the local file is written, so that both sides hold the digits and the
        // overlap agrees.
        content.replace(from, std::strlen(c.digitsAt), c.digitsAt);
        std::string name = "Digits" + std::to_string(n++) + ".mp3";
        WriteFile(DownloadPath(bob, name), content.substr(0, c.localLength));
        // Size and data in one segment, as a reply read a little late arrives.
        ScriptedSharer sharer([&](NetTcpSocket& s) {
            ReadGetRequest(s);
            // The stream for "31415" begins with 2000031415, and nothing in it marks where the
            // size ends. Read greedily it would give a wrong size and lose the first bytes of the
            // overlap.
            SendBytes(s, std::to_string(content.size()) + content.substr(from));
        });
        const std::string remote = "C:\\music\\" + name;
        AddVirtualSharer("vic", sharer.Port(), remote, content.size());
        CDownloadStart rc = bob.manager->RequestDownload(Result(bob, "vic", remote, content.size()));
        EXPECT_EQ(rc, DownloadDirect) << bob.manager->ErrorText().Text();
        CRemoteFile* record = FinishedRecord(bob);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->state, TransferComplete) << record->errorText.Text();
        // Catches a size that swallowed digits of the data, even if the transfer went on to
        // finish.
        EXPECT_EQ(record->size, static_cast<int64_t>(content.size()));
        EXPECT_TRUE(SameBytes(ReadFile(DownloadPath(bob, name)), content));
    }
}

// Sizes and offsets must survive in 64 bits on both sides and in both directions. 5000000000 is
// beyond 4294967296, so a value cut to 32 bits would turn into 705032704 and fail the checks on
// size, offset and bytesDone.
TEST_F(DownloadTest, FilesBeyondFourGiBResumeDirectAndPushed)
{
    // Sparse files: only the last block holds bytes, so the test costs no disk.
    const int64_t size = 5000000000LL;
    const std::string tail = Content(10000, 51);
    const bool pushes[] = {false, true};
    int n = 0;
    for (bool push : pushes) {
        SCOPED_TRACE(push ? "pushed" : "direct");
        Client& ann = MakeClient("bigann" + std::to_string(n), push);
        Client& bob = MakeClient("bigbob" + std::to_string(n));
        const std::string name = "Big" + std::to_string(n++) + ".mp3";
        const std::string full = Share(ann, name, "");
        const std::string shared = (dir / "share" / name).string();
        // Extends the empty shared file to 4999990000 bytes without writing them; the hole reads
        // as zeros. Appending the 10000 byte tail then gives exactly the full size.
        std::filesystem::resize_file(shared, static_cast<uintmax_t>(size - 10000));
        {
            std::ofstream out(shared, std::ios::binary | std::ios::app);
            out << tail;
        }
        const std::string local = DownloadPath(bob, name);
        WriteFile(local, "");
        // Bob's file is the same hole without the tail. Its last 128 bytes are zeros like those of
        // the shared file, so the overlap agrees and only the tail is missing.
        std::filesystem::resize_file(local, static_cast<uintmax_t>(size - 10000));

        CDownloadStart rc =
            bob.manager->RequestDownload(Result(bob, ann.session->Nick().Text(), full, static_cast<size_t>(size)));
        ASSERT_EQ(rc, push ? DownloadPushed : DownloadDirect) << bob.manager->ErrorText().Text();
        CRemoteFile* record = FinishedRecord(bob);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->state, TransferComplete) << record->errorText.Text();
        EXPECT_EQ(record->size, size);
        EXPECT_EQ(record->startOffset, size - 10000);
        EXPECT_EQ(record->bytesDone, size);
        EXPECT_EQ(std::filesystem::file_size(local), static_cast<uintmax_t>(size));
        std::ifstream in(local, std::ios::binary);
        // Reads only the last 10000 bytes. Comparing the whole file would pull 5 GB of zeros
        // through memory.
        in.seekg(size - 10000);
        std::string got(10000, '\0');
        in.read(got.data(), 10000);
        EXPECT_TRUE(SameBytes(got, tail));

        CRemoteFile* upload = FinishedRecord(ann);
        ASSERT_NE(upload, nullptr);
        EXPECT_EQ(upload->state, TransferComplete);
        EXPECT_EQ(upload->size, size);
        // The sharer's offset lies 128 bytes before the receiver's because it sends the overlap
        // too: 5000000000 - 10000 - 128 = 4999989872, the number expected in the log. The amount
        // sent is therefore 10000 + 128 = 10128.
        EXPECT_EQ(upload->startOffset, size - 10000 - 128);
        EXPECT_EQ(upload->bytesDone, size);
    }
    EXPECT_TRUE(LogHas("sending "));
    EXPECT_TRUE(LogHas(" from offset 4999989872"));
    EXPECT_TRUE(LogHas("Sent 10128 bytes in "));
}

// The file system refuses bytes past a limit, as a full disk does.
class FileSizeLimit {
public:
    // Lowers only the soft limit and leaves the hard one, so the destructor can raise it again
    // without privileges. The limit holds for the whole process, hence for the download's thread
    // too, and for every file written while the object lives.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved);
        // Going past the limit raises SIGXFSZ, which by default ends the process. With the signal
        // ignored the write fails with an error instead, which is what the download has to handle.
        // It must be ignored before the limit is set.
        previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // The limit is lifted before the old signal handling returns. In the other order, a write
        // by another thread in between could end the process.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
    }

private:
    rlimit saved{};
    void (*previous)(int) = nullptr;
};

TEST_F(DownloadTest, AFailedWriteShowsWhatTheFileHolds)
{
    const std::string content = Content(300000, 53);
    ScriptedSharer sharer([&](NetTcpSocket& s) {
        ReadGetRequest(s);
        SendBytes(s, std::to_string(content.size()));
        SendBytes(s, content);
    });
    const std::string remote = "C:\\music\\Full.mp3";
    AddVirtualSharer("vic", sharer.Port(), remote, content.size());
    Client& bob = MakeClient("bob");
    CRemoteFile* record = nullptr;
    {
        FileSizeLimit full(100000);
        ASSERT_EQ(bob.manager->RequestDownload(Result(bob, "vic", remote, content.size())), DownloadDirect);
        record = FinishedRecord(bob);
    }
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->state, TransferFailed);
    EXPECT_EQ(std::string(record->errorText.Text()).rfind("Error writing ", 0), 0u) << record->errorText.Text();
    const std::string saved = ReadFile(DownloadPath(bob, "Full.mp3.part"));
    EXPECT_LT(saved.size(), content.size());
    EXPECT_EQ(record->bytesDone, static_cast<int64_t>(saved.size()));
    EXPECT_TRUE(SameBytes(saved, content.substr(0, saved.size())));
}

// The remote name comes from another user and must not decide where a file lands. Only its last
// part is used, and names whose last part is "." or ".." are refused.
TEST_F(DownloadTest, PeerNamesNeverLeaveTheDownloadDirectory)
{
    Client& bob = MakeClient("bob");
    const std::string content = Content(3000, 11);
    // Counts completed replies. It is atomic because the script runs on the sharer's thread while
    // the test reads it.
    std::atomic<int> served{0};
    ScriptedSharer sharer([&](NetTcpSocket& s) {
        ReadGetRequest(s);
        SendBytes(s, std::to_string(content.size()) + content);
        ++served;
    });
    // Climbs with slashes: saved under its last part, in the download directory.
    const std::string climbing = "x/../../escaped.mp3";
    AddVirtualSharer("vic", sharer.Port(), climbing, content.size());
    ASSERT_EQ(bob.manager->RequestDownload(Result(bob, "vic", climbing, content.size())), DownloadDirect);
    CRemoteFile* record = FinishedRecord(bob);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->state, TransferComplete);
    EXPECT_TRUE(SameBytes(ReadFile(DownloadPath(bob, "escaped.mp3")), content));
    EXPECT_FALSE(std::filesystem::exists(dir / "escaped.mp3"));
    EXPECT_FALSE(std::filesystem::exists(dir.parent_path() / "escaped.mp3"));

    // A name that is no file at all is refused before anything is sent to the peer.
    for (const char* name : {"C:\\music\\..", "music/."}) {
        SCOPED_TRACE(name);
        AddVirtualSharer("vic", sharer.Port(), name, 100);
        EXPECT_EQ(bob.manager->RequestDownload(Result(bob, "vic", name, 100)), DownloadFailed);
        record = FinishedRecord(bob);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->state, TransferFailed);
        EXPECT_NE(Estring(record->errorText).FindText("Invalid file name"), -1) << record->errorText.Text();
    }
    // Still one, from the first download: neither of the refused names led to a request being
    // served.
    EXPECT_EQ(served, 1);
}

// One name in two encodings: the e with an acute accent is the single byte E9 in code page 1252
// and the two bytes C3 A9 in UTF-8. The request must leave in 1252, or the peer would not find the
// file, while the saved file keeps the UTF-8 name.
TEST_F(DownloadTest, NamesTravelInCodePage1252)
{
    Client& bob = MakeClient("bob");
    const std::string content = Content(5000, 13);
    std::string requested;
    ScriptedSharer sharer([&](NetTcpSocket& s) {
        requested = ReadGetRequest(s);
        SendBytes(s, std::to_string(content.size()) + content);
    });
    // The server and the peer speak 1252; the session holds UTF-8.
    AddVirtualSharer("vic", sharer.Port(), "C:\\music\\Caf\xe9.mp3", content.size());
    ASSERT_EQ(bob.manager->RequestDownload(Result(bob, "vic", "C:\\music\\Caf\xc3\xa9.mp3", content.size())),
        DownloadDirect)
        << bob.manager->ErrorText().Text();
    CRemoteFile* record = FinishedRecord(bob);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->state, TransferComplete) << record->errorText.Text();
    // The request as the peer read it: nick, quoted file name and start offset, here 0 because
    // nothing is on disk yet.
    EXPECT_EQ(requested, "bob \"C:\\music\\Caf\xe9.mp3\" 0");
    EXPECT_TRUE(SameBytes(ReadFile(DownloadPath(bob, "Caf\xc3\xa9.mp3")), content));
}

// Shows that an abort takes effect in the middle of a transfer and keeps the bytes received so
// far. The sharer pauses after 20000 of 400000 bytes, so the download is certain to be running
// when the abort is requested.
TEST_F(DownloadTest, KillStopsARunningDownload)
{
    Client& bob = MakeClient("bob");
    const std::string content = Content(400000, 17);
    std::atomic<bool> killed{false};
    ScriptedSharer sharer([&](NetTcpSocket& s) {
        ReadGetRequest(s);
        SendBytes(s, std::to_string(content.size()));
        SendBytes(s, content.substr(0, 20000));
        testsupport::WaitUntil([&] { return killed.load(); }, 5000);
        // The download notices the flag at its next block.
        SendBytes(s, content.substr(20000, 20000));
        // Keeps the sharer's end open after the second block, so that the transfer ends through
        // the abort and not through a closed connection.
        ReceiveAll(s);
    });
    AddVirtualSharer("vic", sharer.Port(), "C:\\music\\Killed.mp3", content.size());
    ASSERT_EQ(bob.manager->RequestDownload(Result(bob, "vic", "C:\\music\\Killed.mp3", content.size())),
        DownloadDirect);
    CRemoteFile* record = nullptr;
    ASSERT_TRUE(testsupport::WaitUntil([&] {
        // The transfer thread changes the list and its records at the same time, so they are read
        // under the list's mutex.
        MutexSemLock hold(bob.Transfers().Mutex());
        record = bob.Transfers().ItemAt(0);
        return record && record->bytesDone >= 20000;
    }));
    // The abort is requested before killed releases the sharer. The next block therefore meets a
    // flag that is already set; the other way round, it could be taken in before the abort.
    bob.Transfers().RequestAbort(record->transferId);
    killed = true;
    record = FinishedRecord(bob);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->state, TransferAborted);
    std::string saved = ReadFile(DownloadPath(bob, "Killed.mp3"));
    EXPECT_LT(saved.size(), content.size());
    EXPECT_TRUE(SameBytes(saved, content.substr(0, saved.size())));
}

TEST_F(DownloadTest, PushThatNeverComesFailsAfterItsTurns)
{
    Client& bob = MakeClient("bob");
    // Three turns of 100 ms limit the wait to about 0.3 s, so the test need not sit through a full
    // push wait.
    bob.settings.pushWaitTurns = 3;
    bob.settings.pushTurnMilliseconds = 100;
    // Port 0 registers vic as a sharer that cannot be connected to, so bob asks for a push. Nobody
    // stands behind the name, and the push never arrives.
    AddVirtualSharer("vic", 0, "C:\\music\\Late.mp3", 1000);
    EXPECT_EQ(bob.manager->RequestDownload(Result(bob, "vic", "C:\\music\\Late.mp3", 1000)), DownloadFailed);
    EXPECT_STREQ(bob.manager->ErrorText().Text(), "Timeout waiting for push connection");
    CRemoteFile* record = FinishedRecord(bob);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->state, TransferFailed);
    // The empty target it made for the push is gone again.
    EXPECT_FALSE(std::filesystem::exists(DownloadPath(bob, "Late.mp3")));
}

// A push is arranged through the server, so waiting on makes no sense once that connection is
// gone. The wait must end early, with a text that differs from the ordinary time-out.
TEST_F(DownloadTest, PushWaitEndsWhenTheServerConnectionIsLost)
{
    Client& bob = MakeClient("bob");
    bob.settings.pushWaitTurns = 90;
    AddVirtualSharer("vic", 0, "C:\\music\\Lost.mp3", 1000);
    // RequestDownload blocks this thread during the wait, so the disconnect has to come from
    // another one. It waits for the pending record first; a disconnect before that would test a
    // request made while logged out.
    std::thread drop([&] {
        testsupport::WaitUntil([&] {
            MutexSemLock hold(bob.Transfers().Mutex());
            CRemoteFile* record = bob.Transfers().ItemAt(0);
            return record && record->state == TransferPending;
        });
        bob.session->Disconnect();
    });
    EXPECT_EQ(bob.manager->RequestDownload(Result(bob, "vic", "C:\\music\\Lost.mp3", 1000)), DownloadFailed);
    drop.join();
    // Well before the 90 turns; the queue retries it once logged in again.
    EXPECT_STREQ(bob.manager->ErrorText().Text(), "Connection to the server lost while waiting for the push");
    EXPECT_FALSE(std::filesystem::exists(DownloadPath(bob, "Lost.mp3")));
}

// Three refusals with different causes: the sharer's upload limit, a file that is not shared, and
// a user who is not online. Each must arrive as its own text, not as a general failure or the text
// of the request before.
TEST_F(DownloadTest, RefusalsOfTheServerBecomeTheErrorText)
{
    Client& ann = MakeClient("ann");
    Client& bob = MakeClient("bob");
    const std::string full = Share(ann, "Limited.mp3", Content(1000));
    // The sharer's upload limit answers the relayed request with 619.
    ann.session->Settings().maxUploads = 0;
    EXPECT_EQ(bob.manager->RequestDownload(Result(bob, "ann", full, 1000)), DownloadFailed);
    EXPECT_STREQ(bob.manager->ErrorText().Text(), "No more downloads allowed");
    napstertest::NapsterTestMsg refusal;
    ASSERT_TRUE(server.WaitForMessage("ann", MsgQueueLimit, 5000, &refusal));
    // Shows that the refusal came from ann, with the nick and file of this request, and not from
    // the server alone.
    EXPECT_EQ(refusal.payload, "bob \"" + full + "\" 0");

    EXPECT_EQ(bob.manager->RequestDownload(Result(bob, "ann", "C:\\not\\there.mp3", 1000)), DownloadFailed);
    EXPECT_STREQ(bob.manager->ErrorText().Text(), "File unavailable");
    EXPECT_EQ(bob.manager->RequestDownload(Result(bob, "nobody", "C:\\x.mp3", 1000)), DownloadFailed);
    EXPECT_STREQ(bob.manager->ErrorText().Text(), "Error requesting download: User nobody is not online");
}

// Against a server that sends each answer's last reply once more and a 404
// after it: every request, one right after the other, gets its own answer.
TEST_F(DownloadTest, DownloadRequestsInARowTakeOnlyTheirOwnReplies)
{
    // Set before the clients are made, so the extra replies apply to their sessions from the
    // start.
    server.Configure([](napstertest::WorldOptions& o) { o.trailingReplies = true; });
    Client& ann = MakeClient("ann");
    Client& bob = MakeClient("bob");
    const std::string annContent = Content(50000, 3);
    const std::string annFile = Share(ann, "Ann.mp3", annContent);
    const std::string vicContent = Content(60000, 4);
    testpeer::PeerListener vic;
    AddVirtualSharer("vic", vic.Port(), "C:\\music\\Vic.mp3", vicContent.size());

    struct Step {
        const char* nick;
        std::string file;
        const std::string* content;  // null: refused
        const char* error;
    };
    // Refused and granted requests alternate, so a leftover reply of one kind would give the next
    // step the wrong result. Vic.mp3 comes twice, since a late reply for the same file is the
    // hardest to tell from the right one.
    const Step steps[] = {
        {"nobody", "C:\\x.mp3", nullptr, "Error requesting download: User nobody is not online"},
        {"vic", "C:\\music\\Vic.mp3", &vicContent, ""},
        {"vic", "C:\\music\\Gone.mp3", nullptr, "File unavailable"},
        {"vic", "C:\\music\\Vic.mp3", &vicContent, ""},
        {"ann", annFile, &annContent, ""},
    };
    int round = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.nick) + " " + step.file);
        const std::string name = step.file.substr(step.file.rfind('\\') + 1);
        // The second download of Vic.mp3 would otherwise find the finished file of the first and
        // not start afresh. Removing a file that is not there does no harm.
        std::filesystem::remove(DownloadPath(bob, name));
        const size_t size = step.content ? step.content->size() : 1000;
        std::thread sharer;
        // Only a granted request to vic brings a connection to the listener, so only then is a
        // thread started to serve one. Ann serves her own file as a real client.
        if (step.content && std::string(step.nick) == "vic")
            sharer = std::thread([&] {
                testpeer::SharerScript script;
                script.content = *step.content;
                testpeer::ServeOneGet(vic, script);
            });
        CDownloadStart rc = bob.manager->RequestDownload(Result(bob, step.nick, step.file, size));
        if (!step.content) {
            EXPECT_EQ(rc, DownloadFailed);
            EXPECT_STREQ(bob.manager->ErrorText().Text(), step.error);
            continue;
        }
        ASSERT_EQ(rc, DownloadDirect) << bob.manager->ErrorText().Text();
        ++round;
        // Counts completed downloads instead of taking a single record, because bob's list keeps
        // those of earlier steps. The granted steps bring round to 1, 2 and 3; refused ones leave
        // it as it is.
        ASSERT_TRUE(
            testsupport::WaitUntil([&] { return CountInState(bob, DirectionDownload, TransferComplete) == round; },
                15000));
        if (sharer.joinable())
            sharer.join();
        EXPECT_TRUE(SameBytes(ReadFile(DownloadPath(bob, name)), *step.content));
    }
}

// A request that must end on bob's side, before a download request goes to the server, and the
// reason it must leave.
struct EarlyStopCase {
    const char* name;
    bool loggedIn;
    const char* ip;
    const char* error;
};

TEST_F(DownloadTest, RequestsThatStopBeforeTheServerIsAskedGiveTheirOwnReason)
{
    // The logged out case has to stay last: bob is disconnected in it and not logged in again,
    // while every round begins with a request that needs the server.
    const EarlyStopCase cases[] = {
        {"peer address that is not dotted", true, "not.an.address", "No response to PING"},
        // No text: the page says the user is not logged in.
        {"logged out", false, "127.0.0.1", ""},
    };
    Client& bob = MakeClient("bob");
    // Counts the download requests from bob that have reached the server. Comparing the count
    // before and after shows whether another was sent.
    auto asked = [&] {
        int n = 0;
        for (const auto& m : server.ReceivedFrom("bob"))
            n += m.type == MsgDownloadReq;
        return n;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A reason left from an earlier request.
        EXPECT_EQ(bob.manager->RequestDownload(Result(bob, "nobody", "C:\\x.mp3", 1000)), DownloadFailed);
        // Makes sure an old reason is in place; otherwise the later check could not show that the
        // new request replaced it.
        EXPECT_STRNE(bob.manager->ErrorText().Text(), "");
        if (!c.loggedIn)
            bob.session->Disconnect();
        // Taken after the request to "nobody", which does reach the server and so belongs in the
        // count.
        int before = asked();
        CRemoteFile result = Result(bob, "vic", "C:\\music\\Early.mp3", 1000);
        result.ip = c.ip;
        EXPECT_EQ(bob.manager->RequestDownload(result), DownloadFailed);
        EXPECT_STREQ(bob.manager->ErrorText().Text(), c.error);
        if (c.loggedIn) {
            // What bob sends reaches the server in order: once this stats
            // request is there, a download request sent before it would be too.
            auto stats = [&] {
                int n = 0;
                for (const auto& m : server.ReceivedFrom("bob"))
                    n += m.type == MsgStats;
                return n;
            };
            // Each round sends another stats request, so the wait is for a count above the present
            // one, not for any such message.
            const int sent = stats();
            ASSERT_GE(bob.session->Send(CNapsterMessage(MsgStats)), 0);
            ASSERT_TRUE(testsupport::WaitUntil([&] { return stats() > sent; }));
        }
        EXPECT_EQ(asked(), before);
        // A request that stops this early leaves no record in the transfer list, unlike a download
        // that failed after it was started.
        EXPECT_EQ(bob.Transfers().Count(), 0);
    }
}

// The download directory as the user left it: missing (made for the first
// download, parents too), a file, or read-only. A failure names its cause
// with the paths as the user writes them, never in drive-letter form.
TEST_F(DownloadTest, TheDownloadDirectoryIsMadeWhenMissingAndFailuresNameTheirCause)
{
    Client& ann = MakeClient("ann");
    Client& bob = MakeClient("bob");
    const std::string content = Content(100000, 3);
    const std::string full = Share(ann, "Tune.mp3", content);
    const std::string base = (dir / "places").string();
    std::filesystem::create_directories(base + "/locked");
    WriteFile(base + "/plain-file", "not a directory");
    std::filesystem::permissions(base + "/locked",
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const bool root = geteuid() == 0;  // root writes anywhere
    struct Case {
        std::string directory;
        bool completes;
        std::string errorStart;
    } cases[] = {
        {base + "/new/deeper", true, ""},
        {base + "/plain-file", false,
            "Error opening " + base + "/plain-file/Tune.mp3.part: the download directory " + base
                + "/plain-file is a file, not a directory"},
        {base + "/locked", root, "Error opening " + base + "/locked/Tune.mp3: no permission to write"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.directory);
        bob.settings.SetDownloadDirectory(ProgramPath(c.directory).c_str());
        bob.manager->RequestDownload(Result(bob, "ann", full, content.size()));
        CRemoteFile* record = FinishedRecord(bob);
        ASSERT_NE(record, nullptr);
        std::string error = record->errorText.Text();
        if (c.completes) {
            EXPECT_EQ(record->state, TransferComplete) << error;
            EXPECT_TRUE(SameBytes(ReadFile(c.directory + "/Tune.mp3"), content));
        } else {
            EXPECT_EQ(record->state, TransferFailed);
            EXPECT_EQ(error.rfind(c.errorStart, 0), 0u) << error;
            EXPECT_EQ(error.find("C:\\"), std::string::npos) << error;
        }
        bob.Transfers().RemoveFinished();
    }
    std::filesystem::permissions(base + "/locked", std::filesystem::perms::owner_all);
}

}  // namespace
}  // namespace xfertest
