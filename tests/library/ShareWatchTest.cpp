// The share watch against the test server: after the login's walk, what
// comes into a watched directory is announced once it rests, what goes is
// withdrawn, what changes is withdrawn and announced again, new
// subdirectories are watched, and downloads in progress are left alone.
// The watcher is a stand-in here: the test says which directory changed.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "library/ShareWatch.h"

#include "foundation/Clock.h"
#include "foundation/Paths.h"
#include "protocol/NapsterMessage.h"
#include "tests/support/Polling.h"

#include "ShareTestSupport.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <set>

using namespace libtest;
using namespace sharetest;

namespace {

class RecordingSource : public CShareWatchSource {
public:
    void Watch(const std::vector<Estring>& list) override
    {
        {
            std::lock_guard<std::mutex> hold(lock);
            for (const Estring& d : list) {
                watched.insert(d.Text());
                ever.insert(d.Text());
            }
        }
        if (onWatch)
            onWatch(list);
    }
    void Unwatch(const std::vector<Estring>& list) override
    {
        std::lock_guard<std::mutex> hold(lock);
        for (const Estring& d : list)
            watched.erase(d.Text());
    }
    std::set<std::string> Watched()
    {
        std::lock_guard<std::mutex> hold(lock);
        return watched;
    }
    std::set<std::string> Ever()
    {
        std::lock_guard<std::mutex> hold(lock);
        return ever;
    }

    // Runs on the watch's thread as a directory is handed over.
    std::function<void(const std::vector<Estring>&)> onWatch;

private:
    std::mutex lock;
    std::set<std::string> watched, ever;
};

class CountingWindow : public CShareWalkWindow {
public:
    uint8_t Status() override { return 0; }
    int32_t SharedCount() override { return count.load(); }
    void SetSharedCount(int32_t value) override { count = value; }
    void SetSharedCell(const Estring& text) override
    {
        std::lock_guard<std::mutex> hold(lock);
        cell = text.Text();
    }
    void ShowMessageBox(const Estring&, const Estring&, uint32_t) override { ++boxes; }
    std::string Cell()
    {
        std::lock_guard<std::mutex> hold(lock);
        return cell;
    }
    std::atomic<int32_t> count{0};
    std::atomic<int> boxes{0};

private:
    std::mutex lock;
    std::string cell;
};

class ShareWatchTest : public ShareSessionTest {
protected:
    std::string Mp3(const std::string& below, size_t size = 320000) { return Write(below, Mp3Bytes(size, ++seed)); }
    // The messages of one type whose payload names something below `below`.
    std::vector<std::string> Sent(int type, const std::string& below)
    {
        std::vector<std::string> payloads;
        const std::string path = Name(below);
        for (const auto& m : server.ReceivedFrom("ann"))
            if (m.type == type && m.payload.find(path) != std::string::npos)
                payloads.push_back(m.payload);
        return payloads;
    }
    // The login's walk over the directory, then the watch from there.
    void Share(CShareWatch& watch, const std::string& below, bool recurse)
    {
        ASSERT_TRUE(UploadShareList(*session, shown, recurse, Name(below).c_str()));
        watch.Start(Name(below).c_str(), recurse);
        ASSERT_TRUE(testsupport::WaitUntil([&] { return watch.Idle(); }));
        Announced();  // the server has read the walk's announcements
    }
    void Changed(CShareWatch& watch, const std::string& below)
    {
        watch.DirectoryChanged(DrivePathToPosix(Name(below).c_str()));
    }
    // Waits until the watch is done and the server has read all that came.
    void Settled(CShareWatch& watch)
    {
        ASSERT_TRUE(testsupport::WaitUntil([&] { return watch.Idle(); }));
        Announced();
    }

    CountingWindow shown;
    RecordingSource source;
    uint32_t seed = 0;
};

TEST_F(ShareWatchTest, WhatComesGoesAndChangesInAWatchedDirectory)
{
    struct Case {
        const char* what;
        std::function<void(const std::string& dir)> before;  // the walk sees this
        std::function<void(const std::string& dir)> act;
        std::string changed;                      // below dir: the directory the watcher names
        std::vector<std::string> added, removed;  // file names below dir
    };
    const Case cases[] = {
        {"a file appears", nullptr, [&](const std::string& d) { Mp3(d + "/new.mp3"); }, "", {"new.mp3"}, {}},
        {"a file goes", [&](const std::string& d) { Mp3(d + "/old.mp3"); },
            [&](const std::string& d) { std::filesystem::remove(sandbox.Posix("share/" + d + "/old.mp3")); }, "", {},
            {"old.mp3"}},
        {"a file changes", [&](const std::string& d) { Mp3(d + "/song.mp3"); },
            [&](const std::string& d) { Mp3(d + "/song.mp3", 330000); }, "", {"song.mp3"}, {"song.mp3"}},
        {"a file is renamed", [&](const std::string& d) { Mp3(d + "/before.mp3"); },
            [&](const std::string& d) {
                std::filesystem::rename(sandbox.Posix("share/" + d + "/before.mp3"),
                    sandbox.Posix("share/" + d + "/after.mp3"));
            },
            "", {"after.mp3"}, {"before.mp3"}},
        {"a new subdirectory with a file", nullptr,
            [&](const std::string& d) {
                MakeDirectory(d + "/sub/deeper");
                Mp3(d + "/sub/deeper/inside.mp3");
            },
            "", {"sub\\deeper\\inside.mp3"}, {}},
        {"a subdirectory goes",
            [&](const std::string& d) {
                MakeDirectory(d + "/sub");
                Mp3(d + "/sub/a.mp3");
            },
            [&](const std::string& d) { std::filesystem::remove_all(sandbox.Posix("share/" + d + "/sub")); }, "", {},
            {"sub\\a.mp3"}},
        {"a download in progress", nullptr, [&](const std::string& d) { Mp3(d + "/coming.mp3.part"); }, "", {}, {}},
        {"a file too small", nullptr, [&](const std::string& d) { Mp3(d + "/short.mp3", 1000); }, "", {}, {}},
        {"a file in a hidden directory", nullptr,
            [&](const std::string& d) {
                MakeDirectory(d + "/.cache");
                Mp3(d + "/.cache/x.mp3");
            },
            "", {}, {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = "case" + std::to_string(n++);
        MakeDirectory(dir);
        if (c.before)
            c.before(dir);
        CShareWatch watch(*session, shown, source, 50);
        Share(watch, dir, true);
        const size_t addedBefore = Sent(MsgAddFile, dir).size();
        c.act(dir);
        Changed(watch, c.changed.empty() ? dir : dir + "/" + c.changed);
        Settled(watch);
        std::vector<std::string> added = Sent(MsgAddFile, dir);
        added.erase(added.begin(), added.begin() + static_cast<std::ptrdiff_t>(addedBefore));
        ASSERT_EQ(added.size(), c.added.size());
        for (size_t i = 0; i < added.size(); ++i)
            EXPECT_EQ(added[i].find("\"" + Name(dir) + "\\" + c.added[i] + "\" "), 0u) << added[i];
        const std::vector<std::string> removed = Sent(MsgRemoveFile, dir);
        ASSERT_EQ(removed.size(), c.removed.size());
        for (size_t i = 0; i < removed.size(); ++i)
            EXPECT_EQ(removed[i], Name(dir) + "\\" + c.removed[i]);
        for (const std::string& name : c.removed) {
            if (std::find(c.added.begin(), c.added.end(), name) == c.added.end()) {
                EXPECT_FALSE(session->IsShared((Name(dir) + "\\" + name).c_str()));
            }
        }
        for (const std::string& name : c.added)
            EXPECT_TRUE(session->IsShared((Name(dir) + "\\" + name).c_str()));
        if (!added.empty() || !removed.empty()) {
            EXPECT_EQ(shown.Cell(), "Shared: " + std::to_string(shown.count.load()));
        }
    }
    EXPECT_EQ(shown.boxes.load(), 0);
}

TEST_F(ShareWatchTest, NewSubdirectoriesAreWatchedAndGoneOnesNoLonger)
{
    MakeDirectory("w/sub");
    CShareWatch watch(*session, shown, source, 50);
    Share(watch, "w", true);
    const std::string top = DrivePathToPosix(Name("w").c_str()).Text();
    EXPECT_EQ(source.Watched(), (std::set<std::string>{top, top + "/sub"}));
    EXPECT_EQ(watch.WatchedCount(), 2);

    MakeDirectory("w/sub/new");
    Changed(watch, "w/sub");
    Settled(watch);
    EXPECT_EQ(source.Watched(), (std::set<std::string>{top, top + "/sub", top + "/sub/new"}));
    // A file in the new directory is seen through its own watch.
    const std::string inside = Mp3("w/sub/new/a.mp3");
    Changed(watch, "w/sub/new");
    Settled(watch);
    EXPECT_TRUE(session->IsShared(inside.c_str()));

    std::filesystem::remove_all(sandbox.Posix("share/w/sub"));
    Changed(watch, "w");
    Settled(watch);
    EXPECT_EQ(source.Watched(), std::set<std::string>{top});
    EXPECT_FALSE(session->IsShared(inside.c_str()));

    watch.Stop();
    Settled(watch);
    EXPECT_TRUE(source.Watched().empty());
}

// A folder copied in: its files arrive after it was listed and before the
// watcher held it, so no notice comes for them; a second listing finds them.
TEST_F(ShareWatchTest, FilesThatCameBeforeTheWatcherHeldTheirDirectoryAreFound)
{
    MakeDirectory("copied");
    CShareWatch watch(*session, shown, source, 50);
    Share(watch, "copied", true);
    const std::string sub = DrivePathToPosix(Name("copied/album").c_str()).Text();
    std::string late;
    source.onWatch = [&](const std::vector<Estring>& list) {
        for (const Estring& d : list)
            if (sub == d.Text())
                late = Mp3("copied/album/late.mp3");
    };
    MakeDirectory("copied/album");
    Changed(watch, "copied");
    Settled(watch);
    ASSERT_FALSE(late.empty());
    EXPECT_TRUE(session->IsShared(late.c_str()));
    source.onWatch = nullptr;
}

TEST_F(ShareWatchTest, WatchesAreBoundedAndTheLogSaysSo)
{
    for (const char* d : {"b/one", "b/two", "b/three"})
        MakeDirectory(d);
    session->ServerLog().Clear();
    CShareWatch watch(*session, shown, source, 50, 2);
    Share(watch, "b", true);
    EXPECT_EQ(source.Watched().size(), 2u);
    const std::string log = session->ServerLog().Text().Text();
    EXPECT_NE(log.find("Only 2 folders of the shares are watched for changes"), std::string::npos) << log;
    EXPECT_EQ(watch.WatchedCount(), 2);
}

// A copy still being written is not announced half done: the file is
// announced once, with its final size, after it stopped growing.
TEST_F(ShareWatchTest, AFileIsAnnouncedOnceItRests)
{
    MakeDirectory("g");
    CShareWatch watch(*session, shown, source, 1500);
    Share(watch, "g", false);
    const Bytes bytes = Mp3Bytes(330000, 9);
    const std::filesystem::path posix = sandbox.Posix("share/g/growing.mp3");
    {
        std::ofstream out(posix, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), 200000);
    }
    Changed(watch, "g");
    // The writer pauses, well within the time the file must rest.
    SleepMs(300);
    {
        std::ofstream out(posix, std::ios::binary | std::ios::app);
        out.write(reinterpret_cast<const char*>(bytes.data()) + 200000, 130000);
    }
    Settled(watch);
    const std::vector<std::string> added = Sent(MsgAddFile, "g");
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0], Payload(Name("g/growing.mp3"), bytes, 128, 44100));
    EXPECT_TRUE(Sent(MsgRemoveFile, "g").empty());
}

// Rescan looks again without a word from the watcher, and tries again what
// could not be announced before.
TEST_F(ShareWatchTest, RescanFindsWhatTheWatcherMissed)
{
    MakeDirectory("r");
    const std::string bad = Write("r/bad.mp3", Pattern(320000, 1));
    CShareWatch watch(*session, shown, source, 50);
    Share(watch, "r", false);
    const std::string quiet = Mp3("r/quiet.mp3");
    Write("r/bad.mp3", Mp3Bytes(320000, 2));
    // Same size: only a rescan tries the file again.
    watch.Rescan();
    Settled(watch);
    EXPECT_TRUE(session->IsShared(quiet.c_str()));
    EXPECT_TRUE(session->IsShared(bad.c_str()));
}

// Each key typed in the setting is a new set of directories: the watch
// lists only the one the typing rested on.
TEST_F(ShareWatchTest, ASettingBeingTypedIsTakenOnceItRests)
{
    MakeDirectory("typed");
    MakeDirectory("typed2");
    CShareWatch watch(*session, shown, source, 1000);
    watch.Start(Name("typed").c_str(), false, true);
    watch.Start(Name("typed2").c_str(), false, true);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return watch.Idle(); }));
    const std::string last = DrivePathToPosix(Name("typed2").c_str()).Text();
    EXPECT_EQ(source.Watched(), std::set<std::string>{last});
    EXPECT_EQ(source.Ever(), std::set<std::string>{last});
}

TEST_F(ShareWatchTest, LoggedOutTheWatchStops)
{
    MakeDirectory("o");
    CShareWatch watch(*session, shown, source, 50);
    Share(watch, "o", false);
    EXPECT_FALSE(source.Watched().empty());
    session->Disconnect();
    Mp3("o/late.mp3");
    Changed(watch, "o");
    ASSERT_TRUE(testsupport::WaitUntil([&] { return watch.Idle(); }));
    EXPECT_TRUE(source.Watched().empty());
    // Starting while logged out only stops.
    watch.Start(Name("o").c_str(), false);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return watch.Idle(); }));
    EXPECT_TRUE(source.Watched().empty());
}

}  // namespace

// Other media come and go through the watch as through the walk: 10300 when
// the user shares them, nothing when not, and 102 when they go.
TEST_F(ShareWatchTest, MediaFilesFollowTheShareAllMediaSetting)
{
    for (const bool media : {false, true}) {
        SCOPED_TRACE(media ? "media shared" : "MP3 only");
        const std::string dir = media ? "media-on" : "media-off";
        MakeDirectory(dir);
        session->Settings().shareMedia = media;
        CShareWatch watch(*session, shown, source, 50);
        Share(watch, dir, false);
        const std::string wav = Write(dir + "/tone.wav", Wav(1));
        Changed(watch, dir);
        Settled(watch);
        EXPECT_EQ(Sent(MsgShareFile, dir).size(), media ? 1u : 0u);
        EXPECT_EQ(session->IsShared(wav.c_str()), media);

        ASSERT_TRUE(std::filesystem::remove(sandbox.Posix("share/" + dir + "/tone.wav")));
        Changed(watch, dir);
        Settled(watch);
        EXPECT_EQ(Sent(MsgRemoveFile, dir).size(), media ? 1u : 0u);
        EXPECT_FALSE(session->IsShared(wav.c_str()));
        watch.Stop();
        Settled(watch);
    }
}
