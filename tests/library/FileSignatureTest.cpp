// Tests: file signatures.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "library/FileSignature.h"

#include "library/Md5.h"

#include "LibraryFixtures.h"

using namespace libtest;

namespace {

// Checks that a file's signature is the MD5 of SignatureLength bytes counted from its first audio
// frame, or of fewer when the file ends sooner. The tests build files from tags, filler and audio,
// and where a digest is expected it is computed here from the bytes in memory. The made-up audio
// holds a single frame sync, at its start, so the offset where hashing must begin follows from the
// sizes of the parts in front.
std::string Md5Of(const Bytes& bytes, size_t from, size_t length)
{
    CMd5 md5;
    md5.Update(bytes.data() + from, length);
    Digest d;
    md5.Final(d);
    return DigestText(d).Text();
}

// Audio that starts with a frame header; no other sync inside.
Bytes Audio(size_t n, uint32_t seed)
{
    Bytes audio = {0xFF, 0xFB, 0x90, 0x64};
    audio += Pattern(n - 4, seed);
    return audio;
}

class FileSignatureTest : public TempDirTest {
protected:
    // The signature's text, or "failed <error>".
    std::string Signature(const std::string& name, const Bytes& bytes)
    {
        StdFile file;
        Open(file, name, bytes);
        // A failed ASSERT in Open leaves only Open, so without this check the signature would be
        // asked of a file that is not open.
        if (HasFatalFailure())
            return {};
        Digest d = {};
        if (!FileSignature(file, d))
            return "failed " + std::to_string(file.error);
        return DigestText(d).Text();
    }
};

TEST_F(FileSignatureTest, HashesTheStretchAfterTheTag)
{
    // The tag body is all 0xFF, which a plain search from the start would take for a sync. The 10
    // header bytes and 1000 body bytes put the audio at 1010.
    const Bytes bytes = Concat({Id3Tag(1000, 0xFF), Audio(400000, 1)});
    ASSERT_EQ(1010u + 400000u, bytes.size());
    EXPECT_EQ(Md5Of(bytes, 1010, SignatureLength), Signature("tagged.mp3", bytes));
}

TEST_F(FileSignatureTest, HashesFromTheFirstSyncAfterNonAudioBytes)
{
    // The tag takes 10 + 20 = 30 bytes; the 33 zeros and 77 bytes below 0x80 after it hold no
    // sync, so hashing starts at 140.
    const Bytes bytes = Concat({Id3Tag(20), Filler(33), Pattern(77, 2), Audio(310000, 3)});
    EXPECT_EQ(Md5Of(bytes, 30 + 33 + 77, SignatureLength), Signature("junk.mp3", bytes));
}

TEST_F(FileSignatureTest, ExactlyTheStretch)
{
    const Bytes bytes = Audio(SignatureLength, 4);
    EXPECT_EQ(Md5Of(bytes, 0, SignatureLength), Signature("exact.mp3", bytes));
}

// Tag, name and everything after the stretch do not count; a byte inside it does.
TEST_F(FileSignatureTest, OnlyTheStretchCounts)
{
    const Bytes audio = Audio(350000, 5);
    const std::string plain = Signature("a.mp3", audio);

    EXPECT_EQ(plain, Signature("other name.mp3", audio));
    EXPECT_EQ(plain, Signature("tag1.mp3", Concat({Id3Tag(100, 1), audio})));
    EXPECT_EQ(plain, Signature("tag2.mp3", Concat({Id3Tag(4000, 2), Filler(9), audio})));

    Bytes tail = audio;
    // The audio starts at offset 0, so this index is the first byte after the stretch, and the one
    // changed below is the last byte inside it.
    tail[SignatureLength] ^= 0x55;
    tail.push_back(0x12);
    EXPECT_EQ(plain, Signature("tail.mp3", tail));

    Bytes inside = audio;
    inside[SignatureLength - 1] ^= 0x55;
    EXPECT_NE(plain, Signature("inside.mp3", inside));
}

// A file ending inside the stretch is hashed over the bytes it has, at every
// cut, including cuts inside the last piece and on piece boundaries.
TEST_F(FileSignatureTest, ShortFileHashesTheBytesPresent)
{
    const Bytes full = Concat({Id3Tag(50), Audio(SignatureLength, 6)});
    for (size_t audioLength : {size_t(4), size_t(4096), size_t(5000), size_t(65536), size_t(65537),
             size_t(SignatureLength - 1024), size_t(SignatureLength - 1)}) {
        // The 60 is the 10-byte tag header plus its 50-byte body, so audioLength bytes of audio
        // remain; 4 leaves just the frame header.
        const Bytes cut(full.begin(), full.begin() + 60 + static_cast<std::ptrdiff_t>(audioLength));
        EXPECT_EQ(Md5Of(cut, 60, audioLength), Signature("short.mp3", cut)) << audioLength;
    }
}

TEST_F(FileSignatureTest, NoAudioFailsWithEndOfFile)
{
    // Three ways to have no audio: 5000 bytes without a sync, a tag with nothing after it, and no
    // bytes at all.
    EXPECT_EQ("failed -1", Signature("none.mp3", Pattern(5000, 7)));
    EXPECT_EQ("failed -1", Signature("tagonly.mp3", Id3Tag(300)));
    EXPECT_EQ("failed -1", Signature("empty.mp3", Bytes{}));
}

TEST_F(FileSignatureTest, StartsFromTheBeginningWhereverTheFileStands)
{
    const Bytes bytes = Concat({Id3Tag(10), Audio(SignatureLength + 10, 8)});
    StdFile file;
    Open(file, "moved.mp3", bytes);
    // This lies past the only sync, at offset 20, so a search going on from here would find none.
    ASSERT_EQ(0, file.Seek(123456));
    Digest d = {};
    ASSERT_TRUE(FileSignature(file, d));
    EXPECT_EQ(Md5Of(bytes, 20, SignatureLength), DigestText(d).Text());
}

}  // namespace
