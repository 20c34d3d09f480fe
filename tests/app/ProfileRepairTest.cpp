// A damaged profile at start: kept aside, told, never overwritten unseen;
// what can still be read is read.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "app/settings/AccountStore.h"
#include "app/settings/PrfProfileStore.h"
#include "app/settings/ProfileRepair.h"
#include "app/settings/QuendrixSettings.h"
#include "tests/app/ProfileTestDir.h"

namespace {

std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ProfileRepairTest : public ProfileTestDir {
protected:
    std::string ProfilePath() const { return Path("Quendrix.ini"); }
    void Write(const std::string& text) const { std::ofstream(ProfilePath(), std::ios::binary) << text; }
};

TEST_F(ProfileRepairTest, AGoodOrMissingProfileIsLeftAlone)
{
    CProfileRepair missing = RepairProfile(ProfilePath().c_str());
    EXPECT_EQ(missing.note, "");
    EXPECT_FALSE(missing.keepInMemory);
    Write("[Quendrix]\nListenPort=@ByteArray(\\x58\\x1b\\0\\0)\n[Accounts]\nann=host:8875,ann,pw\n");
    CProfileRepair good = RepairProfile(ProfilePath().c_str());
    EXPECT_EQ(good.note, "");
    EXPECT_EQ(good.keptAs, "");
    EXPECT_FALSE(std::filesystem::exists(ProfilePath() + ".bad"));
}

TEST_F(ProfileRepairTest, NothingReadableIsMovedAsideAndTheRunStartsAfresh)
{
    struct Case {
        const char* what;
        std::string text;
        const char* told;
    };
    const Case cases[] = {
        {"empty", "", "is empty"},
        {"zeros after a crash", std::string(2048, '\0'), "none of its lines is a setting"},
        {"not a profile",
            "\x7f"
            "ELF\x02\x01\x01\n\x01\x02\x03\n",
            "none of its lines is a setting"},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write(c.text);
        CProfileRepair repair = RepairProfile(ProfilePath().c_str());
        std::string bad = ProfilePath() + (run++ == 0 ? ".bad" : ".bad." + std::to_string(run));
        EXPECT_EQ(std::string(repair.keptAs.Text()), bad) << "an older kept file is never replaced";
        EXPECT_NE(std::string(repair.note.Text()).find(c.told), std::string::npos) << repair.note.Text();
        EXPECT_NE(std::string(repair.note.Text()).find("kept as " + bad), std::string::npos) << repair.note.Text();
        EXPECT_FALSE(repair.keepInMemory);
        EXPECT_FALSE(std::filesystem::exists(ProfilePath()));
        EXPECT_EQ(FileText(bad), c.text) << "kept byte for byte";
    }
}

TEST_F(ProfileRepairTest, DamagedLinesAreLeftOutAndTheFileAsItWasIsKept)
{
    const std::string text =
        "[Quendrix]\nDownloadDirectory=/home/ann/mp3\n\x01\x02garbage\nFriendList=bob carol\n[Accounts]\n"
        "ann=host:8875,ann,pw\nthis line is no setting\n";
    Write(text);
    CProfileRepair repair = RepairProfile(ProfilePath().c_str());
    std::string note = repair.note.Text();
    EXPECT_NE(note.find("2 lines of the settings file"), std::string::npos) << note;
    EXPECT_NE(note.find("the first is line 3"), std::string::npos) << note;
    EXPECT_EQ(std::string(repair.keptAs.Text()), ProfilePath() + ".bad");
    EXPECT_EQ(FileText(ProfilePath() + ".bad"), text);
    struct stat st {};
    ASSERT_EQ(stat((ProfilePath() + ".bad").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "it holds passwords";
    EXPECT_EQ(FileText(ProfilePath()),
        "[Quendrix]\nDownloadDirectory=/home/ann/mp3\nFriendList=bob carol\n[Accounts]\nann=host:8875,ann,pw\n")
        << "the good lines stay as they were, the others go";
    EXPECT_EQ(RepairProfile(ProfilePath().c_str()).note, "") << "the next start is quiet";

    // The rest is read, and a save writes a clean file.
    CPrfProfileStore store(ProfilePath().c_str());
    ASSERT_TRUE(store.IsOpen());
    Estring value;
    EXPECT_TRUE(store.ReadString("Quendrix", "DownloadDirectory", value));
    EXPECT_EQ(value, "/home/ann/mp3");
    EXPECT_TRUE(store.ReadString("Quendrix", "FriendList", value));
    EXPECT_EQ(value, "bob carol");
    EXPECT_TRUE(store.ReadString("Accounts", "ann", value));
    EXPECT_TRUE(store.WriteString("Quendrix", "SortField", "2"));
    std::string written = FileText(ProfilePath());
    EXPECT_EQ(written.find("garbage"), std::string::npos) << written;
    EXPECT_NE(written.find("FriendList=bob carol"), std::string::npos) << written;
}

TEST_F(ProfileRepairTest, ADirectoryWhereTheFileShouldBeIsMovedAside)
{
    // No reading it, but it can go aside.
    std::filesystem::create_directory(ProfilePath());
    CProfileRepair repair = RepairProfile(ProfilePath().c_str());
    EXPECT_NE(std::string(repair.note.Text()).find("cannot be read (Is a directory)"), std::string::npos)
        << repair.note.Text();
    EXPECT_EQ(std::string(repair.keptAs.Text()), ProfilePath() + ".bad");
    EXPECT_TRUE(std::filesystem::is_directory(ProfilePath() + ".bad"));
    EXPECT_FALSE(std::filesystem::exists(ProfilePath()));
    EXPECT_FALSE(repair.keepInMemory);
}

TEST_F(ProfileRepairTest, AFileThatCannotBeReadIsNeverWrittenOver)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every file and writes every directory";
    Write("[Quendrix]\nListenPort=7000\n");
    ASSERT_EQ(chmod(ProfilePath().c_str(), 0), 0);
    CProfileRepair repair = RepairProfile(ProfilePath().c_str());
    EXPECT_NE(std::string(repair.note.Text()).find("cannot be read (Permission denied)"), std::string::npos)
        << repair.note.Text();
    EXPECT_EQ(std::string(repair.keptAs.Text()), ProfilePath() + ".bad");
    // Where it cannot even be moved aside, it stays untouched and the run
    // keeps its settings in memory.
    ASSERT_EQ(rename((ProfilePath() + ".bad").c_str(), ProfilePath().c_str()), 0);
    ASSERT_EQ(chmod(root.c_str(), 0500), 0);
    repair = RepairProfile(ProfilePath().c_str());
    chmod(root.c_str(), 0700);
    EXPECT_TRUE(repair.keepInMemory);
    EXPECT_NE(std::string(repair.note.Text()).find("changes made now are not kept"), std::string::npos)
        << repair.note.Text();
    chmod(ProfilePath().c_str(), 0600);
    EXPECT_EQ(FileText(ProfilePath()), "[Quendrix]\nListenPort=7000\n");
}

}  // namespace
