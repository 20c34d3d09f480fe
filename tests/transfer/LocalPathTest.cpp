// Tests: local names of downloaded files.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "protocol/NapsterMessage.h"
#include "protocol/RemoteFile.h"
#include "transfer/LocalPath.h"

namespace {

struct NameCase {
    const char* fileName;
    const char* path;  // null: refused
};

// Both kinds of slash separate, whatever the mix, and only the text after the last one is kept, so
// "x/../../.profile" cannot climb out of the directory. Control characters turn into one
// underscore each ("\r\n" gives two), while bytes above 127 pass unchanged.
TEST(LocalPath, TakesThePartAfterTheLastSeparatorAndRefusesNamesOfNoFile)
{
    const NameCase cases[] = {
        {"C:\\mp3\\Band - Song.mp3", "C:\\dl\\Band - Song.mp3"},
        {"song.mp3", "C:\\dl\\song.mp3"},
        {"x/../../.profile", "C:\\dl\\.profile"},
        {"C:\\a/b\\c/d.mp3", "C:\\dl\\d.mp3"},
        {"..\\..\\etc\\passwd", "C:\\dl\\passwd"},
        {"/etc/cron.d/job", "C:\\dl\\job"},
        {"", nullptr},
        {".", nullptr},
        {"..", nullptr},
        {"C:\\mp3\\..", nullptr},
        {"songs/..", nullptr},
        {"C:\\mp3\\", nullptr},
        {"music/", nullptr},
        {"C:\\mp3\\two\r\nlines.mp3", "C:\\dl\\two__lines.mp3"},
        {"C:\\mp3\\bell\a tab\t esc\x1b del\x7f.mp3", "C:\\dl\\bell_ tab_ esc_ del_.mp3"},
        {"C:\\mp3\\Caf\xe9.mp3", "C:\\dl\\Caf\xe9.mp3"},
    };
    for (const auto& c : cases) {
        // A fresh record for each row keeps `localName` unset; a local name would take the place
        // of the one derived from `fileName`.
        CRemoteFile record(nullptr, CNapsterMessage(), Estring());
        record.fileName = c.fileName;
        Estring path;
        Estring error;
        bool ok = LocalPath(record, "C:\\dl\\", path, error);
        if (c.path) {
            EXPECT_TRUE(ok) << c.fileName;
            EXPECT_STREQ(path.Text(), c.path) << c.fileName;
        } else {
            EXPECT_FALSE(ok) << c.fileName;
            EXPECT_NE(error.FindText("Invalid file name"), -1) << c.fileName;
            // The short overload has no error argument, so it reports a refused name by returning
            // an empty path.
            EXPECT_EQ(LocalPath(record, "C:\\dl\\").Length(), 0) << c.fileName;
        }
    }
}

TEST(LocalPath, LocalNameWinsAndAnEmptyDirectoryMeansTheCurrentOne)
{
    CRemoteFile record(nullptr, CNapsterMessage(), Estring());
    record.fileName = "C:\\mp3\\song.mp3";
    EXPECT_STREQ(LocalPath(record, "").Text(), "song.mp3");
    // The separator is added only where it is missing: "C:\\dl" and "C:\\dl\\" lead to the same
    // path, and an empty directory gets none.
    EXPECT_STREQ(LocalPath(record, "C:\\dl").Text(), "C:\\dl\\song.mp3");
    record.localName = "C:\\dl\\older copy.mp3";
    // A local name is already a full path and is returned as it is, without the directory in
    // front.
    EXPECT_STREQ(LocalPath(record, "C:\\dl\\").Text(), "C:\\dl\\older copy.mp3");
}

}  // namespace
