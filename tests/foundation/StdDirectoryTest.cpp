// Tests: directory searches.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "foundation/StdDirectory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <filesystem>
#include <set>
#include <string>

#include "foundation/Paths.h"
#include "foundation/SystemError.h"
#include "tests/support/TempDirectory.h"

namespace {

// Runs directory searches against a small tree made afresh for each test: plain files, a hidden
// one, a subdirectory and a named pipe. List drives a search from FindFirst through FindNext and
// gathers the names in a set, so the order in which the system returns entries does not matter.
// The other tests call the search directly to see its result codes and the fields of entry.
class StdDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir.Write("a.mp3", "12345");
        dir.Write("B.MP3", "");
        dir.Write("notes.txt", "x");
        dir.Write(".hidden.mp3", "hh");
        std::filesystem::create_directory(dir.File("sub"));
        // The pipe matches "*.mp3" but is in none of the expected listings: a search leaves out
        // what is neither file nor directory.
        mkfifo(dir.File("pipe.mp3").c_str(), 0600);
    }

    std::set<std::string> List(const char* pattern, int mask, int batch = 100)
    {
        StdDirectory d(dir.Path().c_str());
        d.batchRequest = batch;
        std::set<std::string> names;
        // Any result but 0 ends the loop, so a failed search and one without matches both give an
        // empty set.
        for (int r = d.FindFirst(pattern, mask); r == 0; r = d.FindNext())
            names.insert(d.entry.name);
        return names;
    }

    testsupport::TempDirectory dir{"quendrix-files"};
};

TEST_F(StdDirectoryTest, PatternsAndMasks)
{
    using Names = std::set<std::string>;
    EXPECT_EQ(List("*.mp3", 0x27), (Names{"a.mp3", "B.MP3", ".hidden.mp3"}));
    // With "*", this mask adds the dot entries, "sub" and the hidden file to what mask 0 finds.
    EXPECT_EQ(List("*", 0x37), (Names{".", "..", "a.mp3", "B.MP3", "notes.txt", ".hidden.mp3", "sub"}));
    EXPECT_EQ(List("*", 0x00), (Names{"a.mp3", "B.MP3", "notes.txt"}));
    EXPECT_EQ(List("?.mp3", 0x27), (Names{"a.mp3", "B.MP3"}));
    // Small batches give the same listing.
    EXPECT_EQ(List("*", 0x37, 2), List("*", 0x37));
}

// Brackets in a name are letters, and a pattern of many stars against long
// names that almost match is answered (a backtracking match would not end).
TEST_F(StdDirectoryTest, PlainPatternsAndManyStars)
{
    using Names = std::set<std::string>;
    dir.Write("[Live] a.mp3", "");
    const std::string almost(240, 'a');
    dir.Write(almost, "");
    dir.Write(almost + "b", "");
    EXPECT_EQ(List("[Live]*", 0x27), (Names{"[Live] a.mp3"}));
    EXPECT_EQ(List("[L]*", 0x27), Names{});
    // The final "ab" fits only the name of 240 letters plus "b"; the next pattern ends in "a" and
    // fits only the other.
    EXPECT_EQ(List("*a*a*a*a*a*a*a*a*a*a*a*a*a*a*ab", 0x27), (Names{almost + "b"}));
    EXPECT_EQ(List("*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a", 0x27), (Names{almost}));
}

TEST_F(StdDirectoryTest, EntryFields)
{
    StdDirectory d(dir.Path().c_str());
    ASSERT_EQ(d.FindFirst("a.mp3", 0x37), 0);
    EXPECT_EQ(d.entry.size, 5u);
    EXPECT_EQ(d.entry.attributes & AttrDirectory, 0);
    EXPECT_NE(d.entry.writeDate, 0);
    EXPECT_EQ(d.FindNext(), ErrorNoMoreFiles);
    EXPECT_EQ(d.FindNext(), ErrorNoMoreFiles);

    // A search that has run out can be started again on the same object.
    ASSERT_EQ(d.FindFirst("sub", 0x37), 0);
    EXPECT_EQ(d.entry.size, 0u);
    EXPECT_NE(d.entry.attributes & AttrDirectory, 0);
}

TEST_F(StdDirectoryTest, NothingMatchesOrNoDirectory)
{
    StdDirectory d(dir.Path().c_str());
    EXPECT_EQ(d.FindFirst("*.ogg", 0x37), ErrorNoMoreFiles);
    StdDirectory missing(dir.File("missing").c_str());
    EXPECT_EQ(missing.FindFirst("*", 0x37), ErrorPathNotFound);
}

TEST_F(StdDirectoryTest, DrivePathWithTrailingBackslash)
{
    Estring drive = PosixToDrivePath(dir.Path().c_str()) + "\\";
    StdDirectory d(drive.Text());
    EXPECT_FALSE(d.fileSystem.Length() == 0);
    // Matching ignores case, but entry.name keeps the spelling on disk.
    ASSERT_EQ(d.FindFirst("A.MP3", 0x27), 0);
    EXPECT_STREQ(d.entry.name, "a.mp3");
}

}  // namespace
