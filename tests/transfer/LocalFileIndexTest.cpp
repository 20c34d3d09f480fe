// Tests: the index of files the user has already.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/TempDirectory.h"
#include "transfer/DownloadFile.h"
#include "transfer/LocalFileIndex.h"

TEST(LocalFileIndex, MatchesByLastNamePartAndSizeFromTheDownloadDirectoryAndTheShares)
{
    testsupport::TempDirectory scratch;
    ASSERT_FALSE(scratch.Root().empty());
    const std::string dir = scratch.Root().string();
    std::ofstream(dir + "/Band - Done.mp3", std::ios::binary) << std::string(1000, 'x');
    std::ofstream(PartialNameOf((dir + "/Band - Half.mp3").c_str()).Text(), std::ios::binary) << std::string(500, 'x');
    std::filesystem::create_directory(dir + "/sub");

    CLocalFileIndex index;
    EXPECT_EQ(index.AddDirectory(dir.c_str()), 1) << "the in-progress file and the directory are not had";
    EXPECT_TRUE(
        index.AddAnnouncement("\"/home/ann/mp3/Shared Song.mp3\" 0123456789abcdef0123456789abcdef-4000000 "
                              "4000000 128 44100 250"));
    const char* notAnnouncements[] = {"", "no quotes 12", "\"open quote 12", "\"/a.mp3\" md5", "\"/a.mp3\" md5 -4"};
    for (const char* payload : notAnnouncements)
        EXPECT_FALSE(index.AddAnnouncement(payload)) << payload;

    struct {
        const char* name;
        int64_t size;
        bool had;
    } cases[] = {
        {"C:\\mp3\\band - done.MP3", 1000, true},  // a remote name, letter case ignored
        {"Band - Done.mp3", 1001, false},          // another size
        {"D:\\x\\Band - Half.mp3", 500, false},    // still being fetched
        {"D:\\x\\Band - Half.mp3", 1000, false},
        {"E:\\other\\Shared Song.mp3", 4000000, true},
        {"E:\\other\\Shared Song.mp3", 0, false},
        {"Shared", 4000000, false},
        {"", 1000, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(index.Has(c.name, c.size), c.had) << c.name << " " << c.size;
    index.Clear();
    EXPECT_FALSE(index.Has("Band - Done.mp3", 1000));
}
