// The queue file: entries survive the text whole, old files still read,
// older versions can read ours, and lines that cannot be read are kept aside.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "library/Digest.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDirectory.h"
#include "transfer/QueueStore.h"

namespace {

StoredDownload Sample(const char* nick, const char* name)
{
    StoredDownload d;
    d.nick = nick;
    d.fileName = name;
    ParseDigest("0123456789abcdef0123456789abcdef", d.md5);
    d.size = 4000000;
    d.bitRate = 128;
    d.frequency = 44100;
    d.length = 281;
    d.linkSpeed = 7;
    d.localName = "C:\\down\\Tune.mp3";
    d.searchText = "band tune";
    d.attempts = 3;
    d.reason = "No more downloads allowed";
    d.bytesDone = 123456;
    return d;
}

void ExpectSame(const StoredDownload& a, const StoredDownload& b)
{
    EXPECT_STREQ(a.nick.Text(), b.nick.Text());
    EXPECT_STREQ(a.fileName.Text(), b.fileName.Text());
    EXPECT_EQ(std::memcmp(a.md5, b.md5, sizeof a.md5), 0);
    EXPECT_EQ(a.size, b.size);
    EXPECT_EQ(a.bitRate, b.bitRate);
    EXPECT_EQ(a.frequency, b.frequency);
    EXPECT_EQ(a.length, b.length);
    EXPECT_EQ(a.linkSpeed, b.linkSpeed);
    EXPECT_STREQ(a.localName.Text(), b.localName.Text());
    EXPECT_STREQ(a.searchText.Text(), b.searchText.Text());
    EXPECT_EQ(a.attempts, b.attempts);
    EXPECT_STREQ(a.reason.Text(), b.reason.Text());
    EXPECT_EQ(a.bytesDone, b.bytesDone);
    EXPECT_EQ(a.gaveUp, b.gaveUp);
    EXPECT_EQ(a.utf8Name, b.utf8Name);
    EXPECT_EQ(a.paused, b.paused);
}

TEST(QueueStore, EntriesComeBackWholeWhateverTheirTextsHold)
{
    std::vector<StoredDownload> entries;
    entries.push_back(Sample("ann", "C:\\music\\Tune.mp3"));
    StoredDownload odd = Sample("b\\ob", "C:\\a\tb\\c\nd\re.mp3");
    odd.reason = "Error requesting download: line\none\ttab \\n";
    odd.gaveUp = true;
    entries.push_back(odd);
    StoredDownload utf8 = Sample("cy", "C:\\music\\Beyonc\xC3\xA9.mp3");
    utf8.utf8Name = true;
    entries.push_back(utf8);
    const std::string text = CQueueStore::Format(entries);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << "one line each";
    QueueStoreText back = CQueueStore::Parse(text);
    EXPECT_TRUE(back.badLines.empty());
    ASSERT_EQ(back.entries.size(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        ExpectSame(back.entries[i], entries[i]);
    }
}

// Files written before the name's encoding was kept have fourteen fields;
// ours carry a fifteenth and a sixteenth (paused) that an older version,
// which takes any line of fourteen fields or more, passes over; a line of
// fifteen, written before pausing was kept, reads as not paused.
TEST(QueueStore, OldLinesReadAndOurLinesKeepTheOldFieldsFirst)
{
    const std::string old =
        "ann\tC:\\\\music\\\\Tune.mp3\t0123456789abcdef0123456789abcdef\t4000000\t128\t44100\t281\t7\t"
        "C:\\\\down\\\\Tune.mp3\tband tune\t3\tNo more downloads allowed\t123456\t0\n";
    QueueStoreText back = CQueueStore::Parse(old);
    ASSERT_EQ(back.entries.size(), 1u);
    EXPECT_TRUE(back.badLines.empty());
    ExpectSame(back.entries[0], Sample("ann", "C:\\music\\Tune.mp3"));
    EXPECT_FALSE(back.entries[0].utf8Name);

    StoredDownload utf8 = Sample("ann", "C:\\music\\Tune.mp3");
    utf8.utf8Name = true;
    const std::string ours = CQueueStore::Format({utf8});
    EXPECT_EQ(ours, old.substr(0, old.size() - 1) + "\t1\t0\n");
    StoredDownload paused = utf8;
    paused.paused = true;
    EXPECT_EQ(CQueueStore::Format({paused}), old.substr(0, old.size() - 1) + "\t1\t1\n");

    const std::string fifteen = old.substr(0, old.size() - 1) + "\t1\n";
    back = CQueueStore::Parse(fifteen + CQueueStore::Format({paused}));
    ASSERT_EQ(back.entries.size(), 2u);
    EXPECT_TRUE(back.entries[0].utf8Name);
    EXPECT_FALSE(back.entries[0].paused);
    EXPECT_TRUE(back.entries[1].paused);
}

TEST(QueueStore, LinesThatCannotBeReadAreSetAsideAsTheyStood)
{
    const std::string good = CQueueStore::Format({Sample("ann", "C:\\music\\Tune.mp3")});
    const std::string body = good.substr(0, good.size() - 1);
    const struct {
        const char* name;
        std::string line;
    } bad[] = {
        {"too few fields", "ann\tC:\\music\\Tune.mp3\t0123"},
        {"no nick", body.substr(body.find('\t'))},
        {"no file name", "ann\t" + body.substr(body.find('\t', 4))},
        {"a size of letters", std::string(body).replace(body.find("4000000"), 7, "lots")},
        {"a negative size", std::string(body).replace(body.find("4000000"), 7, "-5")},
        {"a link speed beyond a byte", std::string(body).replace(body.find("\t7\t"), 3, "\t700\t")},
        {"a nick that is a NUL", std::string(1, '\0') + body.substr(3)},
        {"junk", "\x01\x02\x03 not a queue line at all"},
    };
    std::string text = good;
    for (const auto& c : bad)
        text += c.line + "\n";
    text += "\n\r\n";       // empty lines are no entries and not bad
    text += body + "\r\n";  // written elsewhere: read all the same
    QueueStoreText back = CQueueStore::Parse(text);
    EXPECT_EQ(back.entries.size(), 2u);
    ASSERT_EQ(back.badLines.size(), std::size(bad));
    for (size_t i = 0; i < std::size(bad); ++i)
        EXPECT_EQ(back.badLines[i], bad[i].line) << bad[i].name;
}

TEST(QueueStore, LoadKeepsTheUnreadLinesInABadFileAndCountsThem)
{
    testsupport::TempDirectory dir("quendrix-queue-store");
    const std::string path = (dir.Root() / "Quendrix.queue").string();
    EXPECT_TRUE(CQueueStore::Load(path, nullptr).empty()) << "no file: no entries";

    ASSERT_TRUE(CQueueStore::Save(path, {Sample("ann", "C:\\music\\Tune.mp3")}));
    testsupport::WriteFile(path, testsupport::ReadFile(path) + "garbled line\n");
    int bad = -1;
    EXPECT_EQ(CQueueStore::Load(path, &bad).size(), 1u);
    EXPECT_EQ(bad, 1);
    EXPECT_EQ(testsupport::ReadFile(path + ".bad"), "garbled line\n");
    // A second start with the same damage appends; nothing is overwritten.
    testsupport::WriteFile(path, testsupport::ReadFile(path) + "another\n");
    CQueueStore::Load(path, &bad);
    EXPECT_EQ(bad, 2);
    EXPECT_EQ(testsupport::ReadFile(path + ".bad"), "garbled line\ngarbled line\nanother\n");
    EXPECT_FALSE(std::filesystem::exists(path + ".new"));
}

}  // namespace
