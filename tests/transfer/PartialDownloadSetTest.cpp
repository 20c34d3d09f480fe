// Tests: the set of partial downloads.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "foundation/Paths.h"
#include "foundation/StdFile.h"
#include "library/FileAttributes.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/UserAttributes.h"
#include "transfer/PartialDownloadSet.h"

namespace {

class PartialDownloadSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(scratch.Root().empty());
        dir = scratch.Root().string();
        Estring full = dir.c_str();
        MakeFullPath(full);
        programDir = full.Text();
        // Skip where the file system keeps no user attributes, as the
        // system says, not as the code under test would.
        if (!testsupport::KeepsUserAttributes(dir))
            GTEST_SKIP() << "no user extended attributes here";
    }

    void Make(const std::string& name, size_t length, const char* size, const char* md5, const char* search)
    {
        // The stream is a temporary that closes at the end of this statement, so the full length
        // is on disk before the file is opened again for its attributes.
        std::ofstream(dir + "/" + name, std::ios::binary) << std::string(length, 'x');
        StdFile file((dir + "/" + name).c_str(), 0, DenyNone);
        SetTextAttribute(file, FileSizeAttribute, size);
        SetTextAttribute(file, Md5Attribute, md5);
        SetTextAttribute(file, SearchAttribute, search);
    }

    testsupport::TempDirectory scratch{"quendrix-partial"};
    std::string dir;
    std::string programDir;
};

const char* const md5a = "00112233445566778899aabbccddeeff";
const char* const md5b = "ffeeddccbbaa99887766554433221100";

TEST_F(PartialDownloadSetTest, WithoutADigestAResultMatchesByNameAndSize)
{
    // One recorded with a signature, one from a server that gave none.
    Make("Signed Song.mp3", 100, "5000", md5a, "x");
    Make("Plain Song.mp3", 100, "7000", "", "y");
    CPartialDownloadSet set;
    set.Rebuild((programDir + "\\").c_str());
    Digest none = {};
    Digest a = {};
    ParseDigest(md5a, a);
    Digest b = {};
    ParseDigest(md5b, b);
    struct {
        const char* what;
        const Digest* md5;
        const char* remote;
        int64_t size;
        const char* found;  // nullptr: none
    } cases[] = {
        {"signature and size", &a, "C:\\other\\name.mp3", 5000, "Signed Song.mp3"},
        {"signature of another size", &a, "C:\\mp3\\Signed Song.mp3", 1, nullptr},
        {"another signature wins over the name", &b, "C:\\mp3\\Signed Song.mp3", 5000, nullptr},
        {"no digest: name and size", &none, "C:\\mp3\\Plain Song.mp3", 7000, "Plain Song.mp3"},
        {"no digest: case and separators", &none, "D:/music/PLAIN SONG.MP3", 7000, "Plain Song.mp3"},
        {"no digest, signed partial", &none, "C:\\x\\Signed Song.mp3", 5000, "Signed Song.mp3"},
        {"no digest: other size", &none, "C:\\mp3\\Plain Song.mp3", 6999, nullptr},
        {"no digest: other name", &none, "C:\\mp3\\Plain Song 2.mp3", 7000, nullptr},
        {"no digest: no name", &none, "C:\\mp3\\", 7000, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const PartialDownload* found = set.Find(*c.md5, c.remote, c.size);
        if (c.found == nullptr) {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_STREQ(found->path.Text(), (programDir + "\\" + c.found).c_str());
    }
    set.Clear();
    EXPECT_EQ(set.Find(none, "C:\\mp3\\Plain Song.mp3", 7000), nullptr);
}

// One signature on files of different sizes (a client that sends a made-up
// one for all): each result continues the part of its own size, or none.
TEST_F(PartialDownloadSetTest, ASharedSignatureMatchesOnlyThePartOfTheSameSize)
{
    Make("First.mp3", 100, "5000", md5a, "x");
    Make("Second.mp3", 100, "9000", md5a, "y");
    CPartialDownloadSet set;
    set.Rebuild(programDir.c_str());
    Digest a = {};
    ParseDigest(md5a, a);
    const struct {
        int64_t size;
        const char* found;
    } cases[] = {{5000, "First.mp3"}, {9000, "Second.mp3"}, {7000, nullptr}, {0, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const PartialDownload* found = set.Find(a, "C:\\music\\Song.mp3", c.size);
        if (c.found == nullptr) {
            EXPECT_EQ(found, nullptr);
        } else {
            ASSERT_NE(found, nullptr);
            EXPECT_STREQ(found->path.Text(), (programDir + "\\" + c.found).c_str());
        }
    }
}

TEST_F(PartialDownloadSetTest, FindsUnfinishedDownloadsOnlyByTheirAttributes)
{
    Make("partial.mp3", 100, "5000", md5a, "band - song");
    Make("finished.mp3", 5000, "5000", md5b, "done");
    Make("longer.mp3", 6000, "5000", "aaaa", "x");
    Make("unsigned.mp3", 10, "5000", "", "x");
    Make("zero.mp3", 10, "5000", "00000000000000000000000000000000", "x");
    Make("nosize.mp3", 10, "", "bbbbbbbb", "x");
    Make("letters.mp3", 10, "many", "cccccccc", "x");
    Make("partial.mp3.bak", 10, "5000", "dddddddd", "x");
    std::filesystem::create_directory(dir + "/sub.mp3");
    Make("sub.mp3/inner.mp3", 10, "5000", "eeeeeeee", "x");

    CPartialDownloadSet set;
    ASSERT_EQ(set.Rebuild((programDir + "\\").c_str()), 1);
    Digest key = {};
    ParseDigest(md5a, key);
    PartialDownload* found = set.Lookup(key);
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->path.Text(), (programDir + "\\partial.mp3").c_str());
    EXPECT_EQ(found->size, 5000);
    EXPECT_STREQ(found->searchText.Text(), "band - song");
    Digest other = {};
    ParseDigest(md5b, other);
    EXPECT_EQ(set.Lookup(other), nullptr);
}

// Both numbers lie beyond a signed 32-bit value. Cut to 32 bits, 5000000000 becomes 705032704,
// which is less than the 3000000000 bytes on disk, and the partial file would pass for finished.
TEST_F(PartialDownloadSetTest, SizesBeyondThirtyTwoBitsInTheSameDecimalForm)
{
    // Sparse: a partial download of a 5 GB file that holds 3 GB so far.
    Make("big.mp3", 0, "5000000000", md5a, "big");
    std::filesystem::resize_file(dir + "/big.mp3", 3000000000ULL);
    Make("bigdone.mp3", 0, "3000000000", md5b, "done");
    // Here recorded size and length are equal, so the file is complete. A length read into a
    // signed 32-bit value would be -1294967296 and make it look unfinished.
    std::filesystem::resize_file(dir + "/bigdone.mp3", 3000000000ULL);
    Make("huge.mp3", 10, "99999999999999999999", "cccccccc", "x");
    CPartialDownloadSet set;
    ASSERT_EQ(set.Rebuild(programDir.c_str()), 1);
    Digest key = {};
    ParseDigest(md5a, key);
    PartialDownload* found = set.Lookup(key);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->size, 5000000000LL);
}

TEST_F(PartialDownloadSetTest, KeepsOneFilePerSignatureAndIsReplacedByEachRebuild)
{
    Make("one.mp3", 10, "5000", md5a, "first");
    // The second file has the same signature and an extension in capitals. One entry remains for
    // the two; the test leaves open which file it names.
    Make("two.MP3", 10, "5000", md5a, "second");
    CPartialDownloadSet set;
    EXPECT_EQ(set.Rebuild(programDir.c_str()), 1);

    std::filesystem::remove(dir + "/one.mp3");
    std::filesystem::remove(dir + "/two.MP3");
    // Nothing of the earlier scan may survive, or a search result would be matched with a file
    // that is gone. A directory that does not exist gives an empty set as well, not an error.
    EXPECT_EQ(set.Rebuild(programDir.c_str()), 0);
    EXPECT_EQ(set.Rebuild((programDir + "\\missing").c_str()), 0);
}

}  // namespace
