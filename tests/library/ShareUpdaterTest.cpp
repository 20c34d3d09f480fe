// Share directories that change while logged in: what goes is unshared at
// once and removed at the server, what comes is announced once the setting
// rests, and nothing already shared is announced again.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "library/ShareUpdater.h"

#include "foundation/Paths.h"
#include "protocol/NapsterMessage.h"
#include "tests/support/Polling.h"

#include "ShareTestSupport.h"

#include <atomic>

using namespace libtest;
using namespace sharetest;

namespace {

TEST(ShareDirectories, APathIsInADirectoryDirectlyOrWithRecursionBelow)
{
    const std::vector<Estring> dirs = {"C:\\music", "C:\\more\\"};
    const struct {
        const char* path;
        bool direct;
        bool below;
    } cases[] = {
        {"C:\\music\\a.mp3", true, true},
        {"c:\\MUSIC\\a.mp3", true, true},
        {"C:\\music\\sub\\a.mp3", false, true},
        {"C:\\more\\a.mp3", true, true},
        {"C:\\musical\\a.mp3", false, false},
        {"C:\\music", false, false},
        {"C:\\other\\music\\a.mp3", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(InShareDirectories(c.path, dirs, false), c.direct);
        EXPECT_EQ(InShareDirectories(c.path, dirs, true), c.below);
    }
    EXPECT_FALSE(InShareDirectories("C:\\music\\a.mp3", {}, true));
    const std::vector<Estring> list = ShareDirectoryList(" C:\\a ; ;C:\\b\\..\\c;C:\\..\\..");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_STREQ(list[0].Text(), "C:\\a");
    EXPECT_STREQ(list[1].Text(), "C:\\c");
}

// The walk thread calls the window from its own thread.
class LockedWindow : public CShareWalkWindow {
public:
    uint8_t Status() override { return 0; }
    int32_t SharedCount() override { return count.load(); }
    void SetSharedCount(int32_t value) override { count = value; }
    void SetSharedCell(const Estring&) override {}
    void ShowMessageBox(const Estring&, const Estring&, uint32_t) override { ++boxes; }
    std::atomic<int32_t> count{0};
    std::atomic<int> boxes{0};
};

class ShareUpdaterTest : public ShareSessionTest {
protected:
    std::string Mp3(const std::string& below) { return Write(below, Mp3Bytes(320000, ++seed)); }
    int Count(int type, const std::string& payload)
    {
        int n = 0;
        for (const auto& m : server.ReceivedFrom("ann"))
            n += m.type == type && m.payload.find(payload) != std::string::npos;
        return n;
    }
    bool ServerLists(const std::string& path)
    {
        for (const auto& f : server.SharedFiles("ann"))
            if (f.fileName == path)
                return true;
        return false;
    }
    uint32_t seed = 0;
};

TEST_F(ShareUpdaterTest, WhatLeavesIsUnsharedAtOnceAndWhatComesIsAnnounced)
{
    MakeDirectory("a/sub");
    MakeDirectory("b");
    MakeDirectory("c");
    const std::string a = Mp3("a/one.mp3");
    const std::string deep = Mp3("a/sub/two.mp3");
    const std::string b = Mp3("b/three.mp3");
    const std::string c = Mp3("c/four.mp3");
    LockedWindow shown;
    for (const char* dir : {"a", "b"})
        ASSERT_TRUE(UploadShareList(*session, shown, true, Name(dir).c_str()));
    ASSERT_TRUE(server.WaitFor([&] { return ServerLists(b) && ServerLists(deep); }, 5000));
    shown.count = 3;

    CShareUpdater updater(*session, shown, 50);
    // The second directory goes: its file is refused from this moment on.
    updater.Change((Name("a")).c_str(), true);
    EXPECT_FALSE(session->IsShared(b.c_str()));
    EXPECT_TRUE(session->IsShared(a.c_str()));
    EXPECT_TRUE(session->IsShared(deep.c_str()));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return updater.Idle(); }, 10000));
    EXPECT_TRUE(server.WaitFor([&] { return !ServerLists(b); }, 5000)) << "the server was told";
    EXPECT_EQ(Count(MsgRemoveFile, b), 1);
    EXPECT_EQ(shown.count.load(), 2);

    // Recursion off: the file below goes as well.
    updater.Change((Name("a")).c_str(), false);
    EXPECT_FALSE(session->IsShared(deep.c_str()));
    // Another directory comes: only its file is announced, once the text rests.
    updater.Change((Name("a") + ";" + Name("c")).c_str(), false);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return updater.Idle(); }, 10000));
    EXPECT_TRUE(session->IsShared(c.c_str()));
    EXPECT_TRUE(server.WaitFor([&] { return ServerLists(c) && !ServerLists(deep); }, 5000));
    EXPECT_EQ(Count(MsgAddFile, a), 1) << "announced once, at the first walk";
    EXPECT_EQ(Count(MsgAddFile, c), 1);
    EXPECT_EQ(shown.count.load(), 2);
    EXPECT_EQ(shown.boxes.load(), 0);

    // Everything goes with an empty setting.
    updater.Change("", false);
    EXPECT_FALSE(session->IsShared(a.c_str()));
    EXPECT_FALSE(session->IsShared(c.c_str()));
    EXPECT_TRUE(session->SharedPayloads().empty()) << "a direct browse no longer lists them";
}

TEST_F(ShareUpdaterTest, WhileLoggedOutNothingChangesUntilTheNextLogin)
{
    MakeDirectory("a");
    const std::string a = Mp3("a/one.mp3");
    LockedWindow shown;
    ASSERT_TRUE(UploadShareList(*session, shown, false, Name("a").c_str()));
    session->Disconnect();
    CShareUpdater updater(*session, shown, 50);
    updater.Change("", false);
    EXPECT_TRUE(updater.Idle());
}

}  // namespace
