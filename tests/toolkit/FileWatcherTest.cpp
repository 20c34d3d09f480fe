// Tests: the file watcher reports the directory in which an entry came,
// went, was renamed or was rewritten through a rename, and follows what it
// is told to watch.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "ToolkitTestSupport.h"
#include "tests/support/TempDirectory.h"
#include "toolkit/PMFileWatcher.h"

namespace {

class FileWatcherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir.Root().empty());
        std::filesystem::create_directories(dir.Root() / "top");
    }
    std::string P(const std::string& below) const { return (dir.Root() / below).string(); }
    void Write(const std::string& below, const std::string& text) const
    {
        std::ofstream out(dir.Root() / below, std::ios::binary | std::ios::trunc);
        out << text;
    }
    // Runs events until the directory was reported, and forgets what came.
    bool Reported(const std::string& directory)
    {
        bool seen = testsupport::WaitForEvents([&] { return reported.count(directory) > 0; });
        reported.clear();
        return seen;
    }

    testsupport::TempDirectory dir{"quendrix-watch"};
    std::set<std::string> reported;
    PMFileWatcher watcher{[this](const Estring& d) { reported.insert(d.Text()); }};
};

TEST_F(FileWatcherTest, ReportsTheDirectoryOfEachKindOfChange)
{
    watcher.Watch({P("top").c_str()});
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return watcher.Count() == 1; }));
    Write("top/kept.mp3", "x");
    ASSERT_TRUE(Reported(P("top")));
    struct Case {
        const char* what;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"a file appears", [&] { Write("top/a.mp3", "a"); }},
        {"a file is renamed", [&] { std::filesystem::rename(P("top/a.mp3"), P("top/b.mp3")); }},
        {"a file is replaced by a rename over it",
            [&] {
                Write("top/new.tmp", "newer");
                std::filesystem::rename(P("top/new.tmp"), P("top/kept.mp3"));
            }},
        {"a file goes", [&] { std::filesystem::remove(P("top/b.mp3")); }},
        {"a subdirectory appears", [&] { std::filesystem::create_directory(P("top/sub")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.act();
        EXPECT_TRUE(Reported(P("top")));
    }
}

TEST_F(FileWatcherTest, FollowsWhatItIsToldToWatchFromAnyThread)
{
    std::filesystem::create_directories(P("top/sub"));
    // A worker hands the directories over without waiting for the window.
    std::thread([&] { watcher.Watch({P("top").c_str(), P("top/sub").c_str()}); }).join();
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return watcher.Count() == 2; }));
    Write("top/sub/a.mp3", "a");
    EXPECT_TRUE(Reported(P("top/sub")));

    std::thread([&] { watcher.Unwatch({P("top/sub").c_str()}); }).join();
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return watcher.Count() == 1; }));
    Write("top/sub/b.mp3", "b");
    Write("top/c.mp3", "c");
    EXPECT_TRUE(testsupport::WaitForEvents([&] { return reported.count(P("top")) > 0; })) << "still watched";
    testsupport::ProcessEventsFor(100);
    EXPECT_EQ(reported.count(P("top/sub")), 0u);
}

}  // namespace
