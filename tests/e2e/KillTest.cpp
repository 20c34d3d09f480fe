// The program ended from outside: a kill -9 right after a change loses none
// of the user's settings, and SIGTERM, SIGINT or SIGHUP quit as closing the
// window does, also with a dialog open.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/settings/PrfProfileStore.h"
#include "app/settings/ProcessSettings.h"
#include "app/settings/QuendrixSettings.h"
#include "tests/e2e/DrivenClient.h"
#include "tests/e2e/ScenarioUser.h"
#include "tests/e2e/TestFiles.h"
#include "tests/e2e/driver/DriverProtocol.h"
#include "tests/support/TempDirectory.h"

namespace e2e {
namespace {

using e2edriver::Quote;

// The profile the killed program left, read by this process.
struct Left {
    CProcessSettings process;
    CQuendrixSettings settings;
};

void ReadProfile(const DrivenClient& c, Left& left)
{
    CPrfProfileStore store((c.ConfigDir() + "/Quendrix.ini").c_str());
    ASSERT_TRUE(store.IsOpen());
    LoadSettings(store, left.settings, left.process);
}

TEST(Kill, AKillRightAfterAChangeLosesNothing)
{
    signal(SIGPIPE, SIG_IGN);
    testsupport::TempDirectory dir("quendrix-kill");
    ASSERT_FALSE(dir.Path().empty());
    DrivenClient c;
    std::string why;
    ASSERT_TRUE(c.Start(dir.Path() + "/ann", why)) << why;
    // Typed with the focus still in the fields, and killed at once.
    ASSERT_TRUE(Do(c, "settext 317 319 " + Quote(c.DownloadDir())));
    ASSERT_TRUE(Do(c, "settext 317 335 7345"));
    ASSERT_TRUE(Do(c, "settext 317 1175 120"));  // the download speed cap
    ASSERT_TRUE(Do(c, "settext 1037 1018 bob"));
    ASSERT_TRUE(Do(c, "click 1037 1038"));  // Add friend
    ASSERT_TRUE(Do(c, "waitfor 5000 bob rows 1037 1041"));
    c.Kill();

    Left left;
    ReadProfile(c, left);
    EXPECT_STREQ(left.process.DownloadDirectory().Text(),
        CProcessSettings::DownloadDirectoryForm(c.DownloadDir().c_str()).Text());
    EXPECT_EQ(left.process.ListenPort(), 7345);
    EXPECT_EQ(left.process.downloadRateKBps.load(), 120);
    EXPECT_EQ(std::string(left.settings.friendList.Text()), "bob");

    // The next start shows them again.
    ASSERT_TRUE(c.Start(dir.Path() + "/ann", why)) << why;
    std::string port;
    ASSERT_TRUE(Do(c, "text 317 335", &port));
    EXPECT_EQ(port, "7345");
    c.Kill();
}

TEST(Kill, TermIntAndHupQuitAsClosingTheWindowDoes)
{
    signal(SIGPIPE, SIG_IGN);
    testsupport::TempDirectory dir("quendrix-term");
    ASSERT_FALSE(dir.Path().empty());
    struct Case {
        int signal;
        bool dialogOpen;  // the Accounts dialog waits for the user
    };
    const Case cases[] = {{SIGTERM, false}, {SIGINT, false}, {SIGHUP, false}, {SIGTERM, true}};
    int run = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(strsignal(k.signal)) + (k.dialogOpen ? ", a dialog open" : ""));
        DrivenClient c;
        std::string why;
        ASSERT_TRUE(c.Start(dir.Path() + "/run" + std::to_string(run++), why)) << why;
        ASSERT_TRUE(Do(c, "settext 317 335 7346"));
        if (k.dialogOpen) {
            ASSERT_TRUE(Do(c, "click 200 1053"));
            ASSERT_TRUE(Do(c, "waitfor 5000 1 exists 1054"));
        }
        ASSERT_TRUE(c.Signal(k.signal));
        ASSERT_TRUE(c.WaitExit(20000)) << "the program did not end";
        EXPECT_TRUE(WIFEXITED(c.exitStatus)) << "ended by the signal, not by a clean quit";
        EXPECT_EQ(WIFEXITED(c.exitStatus) ? WEXITSTATUS(c.exitStatus) : -1, 0);
        Left left;
        ReadProfile(c, left);
        EXPECT_EQ(left.process.ListenPort(), 7346);
    }
}

// A profile left damaged (here: junk where two lines were) is kept aside and
// the user is told at start; the rest is read, and the next start is quiet.
TEST(Kill, ADamagedProfileIsKeptAsideAndToldAtStart)
{
    signal(SIGPIPE, SIG_IGN);
    testsupport::TempDirectory dir("quendrix-damaged");
    ASSERT_FALSE(dir.Path().empty());
    DrivenClient c;
    const std::string root = dir.Path() + "/ann";
    std::filesystem::create_directories(root + "/config");
    const std::string ini = root + "/config/Quendrix.ini";
    const std::string text =
        "[Quendrix]\nFriendList=bob\n\x01\x02\x03\n"
        "a line cut sh\n[Accounts]\nann=127.0.0.1:8875,ann,pw\n";
    std::ofstream(ini, std::ios::binary) << text;
    std::string why;
    ASSERT_TRUE(c.Start(root, why)) << why;
    std::string boxes;
    ASSERT_TRUE(WaitFor(c, 5000, "Settings file: ", "boxes", &boxes));
    EXPECT_NE(boxes.find("2 lines of the settings file " + ini + " cannot be read (the first is line 3)"),
        std::string::npos)
        << boxes;
    EXPECT_NE(boxes.find("kept as " + ini + ".bad"), std::string::npos) << boxes;
    EXPECT_TRUE(WaitFor(c, 5000, "cannot be read", "text 200 205")) << "the Login page's log keeps the note";
    std::string rows;
    ASSERT_TRUE(Do(c, "rows 1037 1041", &rows));
    EXPECT_NE(rows.find("bob"), std::string::npos) << "the good lines were read: " << rows;
    c.Kill();
    EXPECT_EQ(ReadWhole(ini + ".bad"), text);

    ASSERT_TRUE(c.Start(root, why)) << why;
    ASSERT_TRUE(Do(c, "boxes", &boxes));
    EXPECT_EQ(boxes, "") << "the file written since is whole";
    c.Kill();
}

}  // namespace
}  // namespace e2e
