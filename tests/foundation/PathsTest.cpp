// Tests: program paths and wildcard matching.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "foundation/Paths.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <climits>
#include <string>

namespace {

// Current drive D at D:\MUSIC, drive C at C:\HOME.
class PathsTest : public ::testing::Test {
protected:
    // The directories are given without drive or leading backslash. The overrides are set through
    // free functions and outlast the fixture object, so TearDown has to clear them for the tests
    // that use the real directory.
    void SetUp() override
    {
        SetCurrentDriveOverride('D');
        SetCurrentDirectoryOverride('D', "MUSIC");
        SetCurrentDirectoryOverride('C', "HOME");
    }
    void TearDown() override { ResetPathOverrides(); }
};

struct PathCase {
    const char* input;
    const char* expected;  // null: failure
};

TEST_F(PathsTest, MakeFullPathTable)
{
    // One trailing backslash is dropped, except at a root. Two dots climb one level and three
    // climb two, so C:\A\B\C\...\D becomes C:\A\D, while C:\MP3\...\A fails because there is only
    // one level to climb. Paths without a drive start from D:\MUSIC, or from the root of D if they
    // begin with a single backslash.
    const PathCase cases[] = {
        {"c:/mp3/a.mp3", "c:\\mp3\\a.mp3"}, {"C:\\MP3\\..\\A.MP3", "C:\\A.MP3"},
        {"C:\\MP3\\.\\A.MP3", "C:\\MP3\\A.MP3"}, {"C:\\A\\\\B\\", "C:\\A\\B"}, {"C:\\A\\\\", "C:\\A\\"},
        {"C:\\", "C:\\"}, {"C:\\A\\..", "C:\\"}, {"C:\\..", nullptr}, {"C:\\MP3\\...\\A", nullptr},
        {"\\\\SERVER\\SHARE\\A.MP3", "\\\\SERVER\\SHARE\\A.MP3"}, {"A.MP3", "D:\\MUSIC\\A.MP3"},
        {"\\A.MP3", "D:\\A.MP3"}, {"C:", "C:\\HOME"}, {"C:B.MP3", "C:\\HOME\\B.MP3"}, {"ab:c", nullptr},
        {"..\\x", "D:\\x"}, {"C:\\A\\B\\C\\...\\D", "C:\\A\\D"}, {"/home/ann/x.mp3", "D:\\home\\ann\\x.mp3"},
        {"E:x", nullptr},  // no current directory on E
    };
    for (const PathCase& c : cases) {
        Estring path(c.input);
        // Rewrites the path in place and reports 0 for success or -1 for failure.
        int result = MakeFullPath(path);
        if (c.expected) {
            EXPECT_EQ(result, 0) << c.input;
            EXPECT_STREQ(path.Text(), c.expected) << c.input;
        } else {
            EXPECT_EQ(result, -1) << c.input;
            // A failed call still turns the slashes but resolves nothing, so the expected text is
            // the input with just that change.
            std::string slashes(c.input);
            for (char& ch : slashes)
                if (ch == '/')
                    ch = '\\';
            EXPECT_STREQ(path.Text(), slashes.c_str()) << c.input;
        }
    }
}

TEST_F(PathsTest, FailureStillTurnsSlashes)
{
    // The failing rows of the table above contain no forward slash, so this is the case that shows
    // the change happening on failure.
    Estring path("C:/..");
    EXPECT_EQ(MakeFullPath(path), -1);
    EXPECT_STREQ(path.Text(), "C:\\..");
}

TEST_F(PathsTest, MakeFullPathIsIdempotentExceptTrailingBackslash)
{
    const PathCase cases[] = {
        {"c:/mp3/a.mp3", "c:\\mp3\\a.mp3"},
        {"A.MP3", "D:\\MUSIC\\A.MP3"},
        {"C:\\", "C:\\"},
        {"C:\\A\\\\", "C:\\A"},
        {"\\\\S\\SH\\x", "\\\\S\\SH\\x"},
    };
    for (const PathCase& c : cases) {
        Estring path(c.input);
        ASSERT_EQ(MakeFullPath(path), 0);
        ASSERT_EQ(MakeFullPath(path), 0);
        EXPECT_STREQ(path.Text(), c.expected) << c.input;
    }
}

TEST_F(PathsTest, CurrentDriveAndDirectories)
{
    EXPECT_EQ(CurrentDrive(), 'D');
    EXPECT_STREQ(CurrentDirectory().Text(), "D:\\MUSIC");
    // The drive is looked up without regard to case, but the answer keeps the letter as the caller
    // wrote it.
    EXPECT_STREQ(CurrentDirectory('c').Text(), "c:\\HOME");
    // No directory was set for E, and the answer is an empty text rather than the root.
    EXPECT_STREQ(CurrentDirectory('E').Text(), "");
    // An empty directory stands for the root of the drive, unlike a drive that has none set.
    SetCurrentDirectoryOverride('D', "");
    EXPECT_STREQ(CurrentDirectory('D').Text(), "D:\\");
}

TEST(PathsRealTest, LinuxIsDriveC)
{
    // This test has no fixture, so it clears the overrides itself before it reads the real working
    // directory.
    ResetPathOverrides();
    EXPECT_EQ(CurrentDrive(), 'C');
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_STREQ(CurrentDirectory().Text(), PosixToDrivePath(cwd).Text());
    EXPECT_STREQ(CurrentDirectory('D').Text(), "");
}

TEST(PathsRealTest, PosixAndDriveForms)
{
    struct Case {
        const char* posix;
        const char* drive;
    };
    // Each row is checked in both directions. An absolute path gains or loses the drive; a
    // relative one only has its slashes turned.
    const Case cases[] = {
        {"/home/ann/mp3/a.mp3", "C:\\home\\ann\\mp3\\a.mp3"},
        {"/", "C:\\"},
        {"relative/x", "relative\\x"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(PosixToDrivePath(c.posix).Text(), c.drive);
        EXPECT_STREQ(DrivePathToPosix(c.drive).Text(), c.posix);
    }
    EXPECT_STREQ(DrivePathToPosix("c:\\tmp").Text(), "/tmp");
    // A path already in POSIX form passes through unchanged.
    EXPECT_STREQ(DrivePathToPosix("/already/posix").Text(), "/already/posix");
    // Only drive C corresponds to the POSIX root, so a path on D has no counterpart and gives an
    // empty text.
    EXPECT_STREQ(DrivePathToPosix("D:\\x").Text(), "");
}

TEST(WildcardTest, Patterns)
{
    struct Case {
        const char* pattern;
        const char* text;
        bool expected;
    };
    // A backslash in a pattern is an ordinary character, not an escape: ?:\* needs a real
    // backslash and so refuses "C:". Sets, ranges and alternatives ignore case too, and an
    // alternative may itself contain wildcards, as mp? does.
    const Case cases[] = {
        {"?:*", "C:", true},
        {"?:\\*", "C:", false},
        {"?:\\*", "C:\\x", true},
        {"", "", true},
        {"", "a", false},
        {"?", "", false},
        {"*", "", true},
        {"a*c", "abbbc", true},
        {"a*c", "abbbd", false},
        {"ABC", "abc", true},
        {"[a-c]x", "Bx", true},
        {"[^a-c]x", "bx", false},
        {"[^a-c]x", "dx", true},
        {"{mp3,ogg}", "OGG", true},
        {"x.{mp3,ogg}", "x.wav", false},
        {"*.{mp?,[o]gg}", "song.mp2", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WildcardMatch(c.pattern, c.text), c.expected) << c.pattern << " / " << c.text;
}

// Directory patterns know '?' and '*' alone: brackets and braces, common in
// file names, stand for themselves.
TEST(WildcardTest, PlainPatterns)
{
    struct Case {
        const char* pattern;
        const char* text;
        bool expected;
    };
    // "[*]" matches "[abc]" because the brackets match themselves while the star between them
    // still works.
    const Case cases[] = {
        {"", "", true},
        {"", "a", false},
        {"?", "", false},
        {"*", "", true},
        {"*.MP3", "song.mp3", true},
        {"?.mp3", "ab.mp3", false},
        {"a*c", "abbbc", true},
        {"[Band] *", "[band] Song.mp3", true},
        {"[Band] *", "B Song.mp3", false},
        {"{mp3,ogg}", "mp3", false},
        {"x.{mp3,ogg}", "x.{MP3,ogg}", true},
        {"[*]", "[abc]", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlainWildcardMatch(c.pattern, c.text), c.expected) << c.pattern << " / " << c.text;
    // Two null pointers match, just as two empty texts do.
    EXPECT_TRUE(PlainWildcardMatch(nullptr, nullptr));
}

// Many stars against a long name that almost matches: a matcher that
// backtracks on each '*' would not finish in any time worth waiting for.
TEST(WildcardTest, ManyStarsStayLinearInTheName)
{
    // Builds *a forty times. With a final b that the name lacks, a backtracking matcher would try
    // a vast number of ways to share 5000 letters among the stars before giving up.
    std::string pattern;
    for (int i = 0; i < 40; ++i)
        pattern += "*a";
    const std::string name(5000, 'a');
    EXPECT_FALSE(WildcardMatch((pattern + "b").c_str(), name.c_str()));
    // The counterpart that does match, so a matcher that merely gives up early fails here.
    EXPECT_TRUE(WildcardMatch((pattern + "b").c_str(), (name + "b").c_str()));
    // Alternatives of different length add a second source of choices, since each group can take
    // one letter or two.
    EXPECT_FALSE(WildcardMatch("*{a,aa}*{a,aa}*{a,aa}*{a,aa}*{a,aa}*{a,aa}b", name.c_str()));
    EXPECT_TRUE(WildcardMatch((pattern + "*").c_str(), name.c_str()));
    EXPECT_FALSE(PlainWildcardMatch((pattern + "b").c_str(), name.c_str()));
    EXPECT_TRUE(PlainWildcardMatch((pattern + "b").c_str(), (name + "b").c_str()));
}

}  // namespace
