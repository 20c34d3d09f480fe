// Tests: user extended attributes.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "library/FileAttributes.h"

#include "library/Digest.h"

#include "LibraryFixtures.h"
#include "tests/support/UserAttributes.h"

#include <sys/xattr.h>

#include <cerrno>

using namespace libtest;

namespace {

using testsupport::KeepsUserAttributes;

// A scratch directory on a file system that keeps user attributes: the system
// temporary directory, else one under the working directory (the build tree).
class FileAttributesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = std::make_unique<TempDir>();
        // Valid() is asked first: with an empty path the probe would be written to the working
        // directory.
        if (dir->Valid() && KeepsUserAttributes(dir->path))
            return;
        dir = std::make_unique<TempDir>(std::filesystem::current_path());
        if (dir->Valid() && KeepsUserAttributes(dir->path))
            return;
        // A skip in SetUp keeps the test body from running, so the tests can rely on dir.
        GTEST_SKIP() << "neither the temporary directory nor the working directory keeps user extended attributes";
    }

    // ASSERT_EQ returns from this helper only, which is why it is void; the calling test goes on
    // after a failure here.
    void OpenNew(StdFile& file, const std::string& name)
    {
        const std::string path = dir->Write(name, Bytes{1, 2, 3});
        ASSERT_EQ(0, file.Open(path.c_str(), ReadOnly, DenyWrite));
    }

    // The raw value other tools see for the attribute.
    std::string Raw(const std::string& name, const char* key)
    {
        // getxattr returns a length and adds no terminator, so the string is built from n. A value
        // longer than 512 bytes makes the call fail and would read as "<absent>" too, so keep raw
        // checks to short values.
        char value[512];
        const ssize_t n = getxattr(dir->Posix(name).c_str(), key, value, sizeof value);
        return n < 0 ? "<absent>" : std::string(value, static_cast<size_t>(n));
    }

    std::unique_ptr<TempDir> dir;
};

TEST_F(FileAttributesTest, SetThenGet)
{
    StdFile file;
    OpenNew(file, "song.mp3");
    EXPECT_EQ(0, SetTextAttribute(file, FileSizeAttribute, "4500000"));
    EXPECT_EQ(0, SetTextAttribute(file, Md5Attribute, "000102030405060708090a0b0c0d0e0f"));
    EXPECT_EQ(0, SetTextAttribute(file, SearchAttribute, "artist - title"));

    // Read back only after all three are set, so attributes that overwrote each other would show.
    EXPECT_STREQ("4500000", GetTextAttribute(file, FileSizeAttribute).Text());
    EXPECT_STREQ("000102030405060708090a0b0c0d0e0f", GetTextAttribute(file, Md5Attribute).Text());
    EXPECT_STREQ("artist - title", GetTextAttribute(file, SearchAttribute).Text());
    // Names are exact.
    EXPECT_STREQ("", GetTextAttribute(file, "qmz.ostravel.filesize").Text());
}

// Stored as "user." + name holding the text alone, so other tools read it plainly.
TEST_F(FileAttributesTest, StoredFormIsTheTextAlone)
{
    StdFile file;
    OpenNew(file, "song.mp3");
    ASSERT_EQ(0, SetTextAttribute(file, SearchAttribute, "abc"));
    EXPECT_EQ("abc", Raw("song.mp3", "user.QMZ.Ostravel.Search"));
}

TEST_F(FileAttributesTest, EmptyTextRemoves)
{
    StdFile file;
    OpenNew(file, "song.mp3");
    ASSERT_EQ(0, SetTextAttribute(file, SearchAttribute, "first"));
    EXPECT_EQ(0, SetTextAttribute(file, SearchAttribute, ""));
    EXPECT_STREQ("", GetTextAttribute(file, SearchAttribute).Text());
    // The empty text above could also come from an attribute stored with no content; the raw read
    // shows that the attribute itself is gone.
    EXPECT_EQ("<absent>", Raw("song.mp3", "user.QMZ.Ostravel.Search"));
    // Removing what is not there is no failure.
    EXPECT_EQ(0, SetTextAttribute(file, SearchAttribute, ""));
    // A null text counts as empty and so means removal as well.
    EXPECT_EQ(0, SetTextAttribute(file, SearchAttribute, nullptr));
}

TEST_F(FileAttributesTest, ReplacedByALaterValue)
{
    StdFile file;
    OpenNew(file, "song.mp3");
    ASSERT_EQ(0, SetTextAttribute(file, FileSizeAttribute, "123456789"));
    // The second value is shorter and a prefix of the first, so a store that kept the old length
    // would still read "123456789".
    ASSERT_EQ(0, SetTextAttribute(file, FileSizeAttribute, "12"));
    EXPECT_STREQ("12", GetTextAttribute(file, FileSizeAttribute).Text());
}

TEST_F(FileAttributesTest, MissingSignatureReadsAsEmptyDigest)
{
    StdFile file;
    OpenNew(file, "song.mp3");
    const Estring text = GetTextAttribute(file, Md5Attribute);
    EXPECT_STREQ("", text.Text());
    Digest d = {};
    // A missing attribute gives empty text, which changes no byte, so d must start as zero for the
    // check below to hold.
    ParseDigest(text.Text(), d);
    EXPECT_TRUE(IsEmptyDigest(d));
}

// Longer than the 282 bytes an OS/2 attribute area held: kept whole.
TEST_F(FileAttributesTest, LongValueKeptWhole)
{
    StdFile file;
    OpenNew(file, "song.mp3");
    std::string text;
    // The letters run on through the alphabet, so the end differs from the start: the last one, at
    // 1499, is 'r' because 1499 % 26 is 17.
    for (int i = 0; i < 1500; ++i)
        text += static_cast<char>('a' + i % 26);
    ASSERT_EQ(0, SetTextAttribute(file, SearchAttribute, text.c_str()));
    EXPECT_EQ(text, GetTextAttribute(file, SearchAttribute).Text());
}

// Written while the download has its file open for writing, read back by a
// later reader of the same file.
TEST_F(FileAttributesTest, WrittenThroughAWriterReadThroughAReader)
{
    StdFile writer;
    const std::string path = dir->Name("part.mp3");
    // Name() only forms the path, so this Open has to create the file. The attribute is then set
    // before the first byte of content.
    ASSERT_EQ(0, writer.Open(path.c_str(), 15, DenyWrite));
    ASSERT_EQ(0, SetTextAttribute(writer, FileSizeAttribute, "5000000"));
    ASSERT_EQ(0, writer.Write("abc", 3));
    // From here on the attribute must outlast the writer that set it.
    ASSERT_EQ(0, writer.Close());

    StdFile reader;
    ASSERT_EQ(0, reader.Open(path.c_str(), ReadOnly, DenyWrite));
    EXPECT_STREQ("5000000", GetTextAttribute(reader, FileSizeAttribute).Text());
}

TEST_F(FileAttributesTest, FailuresAreNumbersAndEmptyTexts)
{
    StdFile file;
    const std::string missing = dir->Name("missing.mp3");
    EXPECT_NE(0, file.Open(missing.c_str(), ReadOnly, DenyWrite));
    EXPECT_EQ(2, SetTextAttribute(file, SearchAttribute, "x"));  // file not found
    EXPECT_STREQ("", GetTextAttribute(file, SearchAttribute).Text());

    // Never given to Open at all, unlike the file above, so only a nonzero result is expected and
    // no particular number.
    StdFile none;
    EXPECT_NE(0, SetTextAttribute(none, SearchAttribute, "x"));
    EXPECT_STREQ("", GetTextAttribute(none, SearchAttribute).Text());

    StdFile song;
    OpenNew(song, "song.mp3");
    // The file is open here, so the empty name alone is the reason for the refusal.
    EXPECT_EQ(87, SetTextAttribute(song, "", "x"));  // invalid parameter
    EXPECT_STREQ("", GetTextAttribute(song, "").Text());
}

// A file system without user attributes: a clean number, and reads stay empty.
TEST(FileAttributesRefused, ReportsNotSupported)
{
    // Tried in turn: a directory that is absent, cannot be written or does keep user attributes is
    // passed over, and the first one left is used for the test.
    for (const char* candidate : {"/dev/shm", "/run", "/sys/fs/cgroup"}) {
        // With an error_code, is_directory reports trouble as false and does not throw.
        std::error_code ec;
        if (!std::filesystem::is_directory(candidate, ec))
            continue;
        TempDir dir(candidate);
        if (!dir.Valid() || KeepsUserAttributes(dir.path))
            continue;
        const std::string path = dir.Write("song.mp3", Bytes{1});
        StdFile file;
        ASSERT_EQ(0, file.Open(path.c_str(), ReadOnly, DenyWrite));
        EXPECT_EQ(ErrorEasNotSupported, SetTextAttribute(file, SearchAttribute, "x"));
        EXPECT_STREQ("", GetTextAttribute(file, SearchAttribute).Text());
        // One refusing file system is enough; without this return the loop would go on and could
        // end in the skip below.
        return;
    }
    GTEST_SKIP() << "no writable file system here refuses user extended attributes";
}

}  // namespace
