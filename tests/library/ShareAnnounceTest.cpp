// One file's announcement: the Add File payload built from the file, each way
// it can be refused, and the send with its entry in the shared list.
// SPDX-License-Identifier: GPL-2.0-or-later

#include "library/ShareAnnounce.h"

#include "foundation/StdFile.h"
#include "foundation/SystemError.h"

#include "ShareTestSupport.h"

#include <sys/stat.h>

using namespace libtest;
using namespace sharetest;

namespace {

// Covers announcing one file, first the building of the payload text and then sending it through a
// live session. AddFilePayload normalises the path, opens the file, finds its first frame and
// fills either the payload or an error text. AddFile puts that payload on the connection and
// enters the file in the session's shared list once the send has worked. The payload tests need
// just a temporary directory; the AddFile tests use a logged-in session and compare what the test
// server received with the session's own list.
struct PayloadCase {
    const char* what;
    Bytes bytes;
    int rate;
    int frequency;
};

Bytes XingFile(size_t size)
{
    // 1000 frames in 417959 bytes at 44100 Hz average 127 kbit/s.
    Bytes b = Frame(0xFB, 0x90, 0x44, 32, true, 3, 1000, 417959);
    // The size must be at least that of the frame already built, because the subtraction is
    // unsigned and would wrap.
    b += Pattern(size - b.size(), 9);
    return b;
}

// A tag header declaring about 2 MB in a file of a few kilobytes.
Bytes TagPastTheEnd()
{
    Bytes b = Id3Tag(0);
    // Byte 7 is the second of four seven-bit size bytes, so it weighs 128 x 128: 127 x 16384 =
    // 2080768 bytes. The valid audio appended next lies inside the declared tag and so must not be
    // found.
    b[7] = 0x7F;
    b += Mp3Bytes(4000, 8);
    return b;
}

class AddFilePayloadTest : public TempDirTest {};

TEST_F(AddFilePayloadTest, FieldsFromTheFile)
{
    // Rate and frequency are what the first frame, or its Xing header, should yield. Sizes and
    // tags vary around them to show that a tag or leading junk does not disturb either value.
    const PayloadCase cases[] = {
        // A typical file: 4.5 MB at 128 kbit/s.
        {"4500000 bytes at 128 kbit/s and 44100 Hz", Mp3Bytes(4500000, 1), 128, 44100},
        {"exactly the smallest shared size", Mp3Bytes(310000, 2), 128, 44100},
        {"ID3v2 tag and junk before the first frame", Concat({Id3Tag(1000, 0xFF), Pattern(50, 3), Mp3Bytes(400000, 4)}),
            128, 44100},
        {"48000 Hz", Mp3Bytes(320000, 5, {0xFF, 0xFB, 0x94, 0x44}), 128, 48000},
        {"Xing average", XingFile(500000), 127, 44100},
        // No average without frames: the first frame's rate stands.
        {"Xing header with zero frames", Concat({Frame(0xFB, 0x90, 0x44, 32, true, 3, 0, 417959), Pattern(400000, 7)}),
            128, 44100},
        // MPEG-2 Layer III index 1: one byte per millisecond.
        {"8 kbit/s MPEG-2", Mp3Bytes(330000, 6, {0xFF, 0xF3, 0x10, 0xC4}), 8, 22050},
        // Audio shorter than the signature stretch after a large tag.
        {"short audio after a large tag", Concat({Id3Tag(200000), Mp3Bytes(120000, 7)}), 128, 44100},
    };
    int n = 0;
    for (const PayloadCase& c : cases) {
        SCOPED_TRACE(c.what);
        Estring path = dir.Write("f" + std::to_string(n++) + ".mp3", c.bytes).c_str();
        // Each case has its own file name, and the path must be a modifiable Estring because the
        // call rewrites it.
        Estring payload, error;
        ASSERT_TRUE(AddFilePayload(path, payload, error)) << error.Text();
        // The expected text is built from the path as it stands after the call, so the payload has
        // to carry the normalised name. The bytes come from memory, not from the file.
        EXPECT_EQ(Payload(path.Text(), c.bytes, c.rate, c.frequency), payload.Text());
    }
}

TEST_F(AddFilePayloadTest, LastFourFieldsWrittenOut)
{
    Estring path = dir.Write("x.mp3", Mp3Bytes(4500000, 1)).c_str();
    Estring payload, error;
    ASSERT_TRUE(AddFilePayload(path, payload, error));
    const std::string text = payload.Text();
    // The tail is 22 characters long: size, bit rate, frequency and seconds, each after a space.
    // The time is 4500000 / 16 = 281250 ms, cut to 281.
    EXPECT_EQ(" 4500000 128 44100 281", text.substr(text.size() - 22));
    // The field before the size ends in a hyphen and the same size, so the number appears twice in
    // a row.
    EXPECT_NE(std::string::npos, text.find("-4500000 4500000 "));
}

TEST_F(AddFilePayloadTest, PathIsNormalisedInPlace)
{
    dir.Write("Song.mp3", Mp3Bytes(310000, 1));
    std::string posix = dir.Posix("sub/../Song.mp3").string();
    // With sub in place, the spelling with .. leads to the real file even before it is normalised.
    std::filesystem::create_directory(dir.Posix("sub"));
    Estring path = posix.c_str();
    Estring payload, error;
    ASSERT_TRUE(AddFilePayload(path, payload, error)) << error.Text();
    EXPECT_EQ(dir.Name("Song.mp3"), path.Text());
    // Position 0 means the payload opens with the quoted name, and the name in it is the
    // normalised one.
    EXPECT_EQ(0, std::string(payload.Text()).find("\"" + dir.Name("Song.mp3") + "\" "));
}

struct RefusalCase {
    const char* what;
    Bytes bytes;
    std::string error;
};

TEST_F(AddFilePayloadTest, FilesThatAreRefused)
{
    // There are two kinds of refusal. Without a sync the file is not an MP3 at all; with a sync
    // whose header yields rate 0 the message speaks of the bit rate. 0xF9 differs from 0xFB only
    // in its layer bits, which are 0, and 0xEB only in its version bits, which hold the reserved
    // code 1.
    const RefusalCase cases[] = {
        // No sync anywhere: the header read meets the end of the file.
        {"not an MP3", Pattern(400000, 1), "No MPEG audio frame in the file: it is not an MP3 file"},
        {"only zeros", Filler(400000), "No MPEG audio frame in the file: it is not an MP3 file"},
        {"ID3v2 size past the end", TagPastTheEnd(), "No MPEG audio frame in the file: it is not an MP3 file"},
        {"free-format bit rate", Mp3Bytes(400000, 2, {0xFF, 0xFB, 0x00, 0x44}), "Invalid bit rate"},
        {"reserved layer", Mp3Bytes(400000, 3, {0xFF, 0xF9, 0x90, 0x44}), "Invalid bit rate"},
        {"reserved version", Mp3Bytes(400000, 4, {0xFF, 0xEB, 0x90, 0x44}), "Invalid bit rate"},
        {"bit-rate index 15", Mp3Bytes(400000, 5, {0xFF, 0xFB, 0xF0, 0x44}), "Invalid bit rate"},
        // A sync in the last two bytes: the header is cut short.
        {"sync at the very end", Concat({Pattern(400000, 6), Bytes{0xFF, 0xFB}}), "Invalid bit rate"},
    };
    int n = 0;
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.what);
        Estring path = dir.Write("r" + std::to_string(n++) + ".mp3", c.bytes).c_str();
        Estring payload, error;
        EXPECT_FALSE(AddFilePayload(path, payload, error));
        EXPECT_EQ(c.error, error.Text());
    }
}

TEST_F(AddFilePayloadTest, NamesAndFilesThatCannotBeOpened)
{
    {
        // The name is refused for its form, so no such file has to exist. The other two blocks use
        // valid names and expect the system's own error text.
        Estring path = "bad:name.mp3";
        Estring payload, error;
        EXPECT_FALSE(AddFilePayload(path, payload, error));
        EXPECT_STREQ("Invalid file name", error.Text());
    }
    {
        Estring path = dir.Name("missing.mp3").c_str();
        Estring payload, error;
        EXPECT_FALSE(AddFilePayload(path, payload, error));
        EXPECT_EQ(SystemErrorText(ErrorFileNotFound), error);
    }
    {
        // Another opener that denies reading refuses ours, as root too.
        const std::string name = dir.Write("held.mp3", Mp3Bytes(310000, 1));
        StdFile holder(name.c_str(), ReadOnly, DenyReadWrite);
        // Without the hold in place the file would open normally and the refusal below would not
        // be tested.
        ASSERT_TRUE(holder.IsOpen());
        Estring path = name.c_str();
        Estring payload, error;
        EXPECT_FALSE(AddFilePayload(path, payload, error));
        EXPECT_EQ(SystemErrorText(ErrorSharingViolation), error);
    }
}

TEST_F(AddFilePayloadTest, UnreadableFile)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads files without read permission";
    const std::string name = dir.Write("locked.mp3", Mp3Bytes(310000, 1));
    // Mode 0 takes away every permission, which must give access denied and not the sharing
    // violation of a held file. The file can still be deleted afterwards, since that depends on
    // the directory's permissions.
    chmod(dir.Posix("locked.mp3").c_str(), 0);
    Estring path = name.c_str();
    Estring payload, error;
    EXPECT_FALSE(AddFilePayload(path, payload, error));
    EXPECT_EQ(SystemErrorText(ErrorAccessDenied), error);
}

// ---- with the session ------------------------------------------------------

class AddFileTest : public ShareSessionTest {};

TEST_F(AddFileTest, SendsThePayloadAndEntersTheSharedList)
{
    const Bytes bytes = Mp3Bytes(320000, 1);
    Estring path = Write("One.mp3", bytes).c_str();
    Estring error;
    ASSERT_TRUE(AddFile(*session, path, error)) << error.Text();
    // Comparing whole vectors also proves that exactly one announcement was sent and one entry
    // made.
    EXPECT_EQ(std::vector<std::string>{Payload(Name("One.mp3"), bytes, 128, 44100)}, Announced());
    EXPECT_EQ(std::vector<std::string>{Name("One.mp3")}, SharedList());
    // The server lists it as announced.
    const auto files = server.SharedFiles("ann");
    ASSERT_EQ(1u, files.size());
    EXPECT_EQ(Name("One.mp3"), files[0].fileName);
    EXPECT_EQ(320000, files[0].size);
}

TEST_F(AddFileTest, AnnouncedTwiceIsListedOnce)
{
    Estring first = Write("Two.mp3", Mp3Bytes(320000, 1)).c_str();
    Estring second = Name("TWO.MP3").c_str();  // the same name but for case; not a file
    // Copied before the first call, so the second call gets the original spelling even if the
    // first one rewrites its argument.
    Estring again = first;
    Estring error;
    ASSERT_TRUE(AddFile(*session, first, error));
    ASSERT_TRUE(AddFile(*session, again, error));
    // Each call sends, but the list keeps one entry per name. The upper-case spelling is used just
    // for the lookup and shows that names match without regard to case.
    EXPECT_EQ(2u, Announced().size());
    EXPECT_EQ(1u, SharedList().size());
    EXPECT_TRUE(session->IsShared(second));
}

TEST_F(AddFileTest, SendFailureLeavesTheFileUnshared)
{
    // The file itself is good, so the payload is built and the send is the step that fails. The
    // empty list then shows that the entry is not made ahead of the send.
    session->Disconnect();
    Estring path = Write("Three.mp3", Mp3Bytes(320000, 1)).c_str();
    Estring error;
    EXPECT_FALSE(AddFile(*session, path, error));
    EXPECT_STREQ("Connection closed", error.Text());
    EXPECT_TRUE(SharedList().empty());
}

TEST_F(AddFileTest, RefusedFileIsNeitherSentNorShared)
{
    Estring path = Write("noise.mp3", Pattern(320000, 1)).c_str();
    Estring error;
    EXPECT_FALSE(AddFile(*session, path, error));
    // The payload is refused before anything goes out, so neither the server nor the list sees the
    // file, although the connection is up.
    EXPECT_TRUE(Announced().empty());
    EXPECT_TRUE(SharedList().empty());
}

}  // namespace
