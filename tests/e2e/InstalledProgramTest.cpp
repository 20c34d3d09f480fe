// The program as an installed copy meets its user: the command line, a
// profile left beside the program by an older version, the trace in the
// state directory, and a server given for one run.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/settings/ProfilePath.h"
#include "tests/e2e/DrivenClient.h"
#include "tests/e2e/ScenarioUser.h"
#include "tests/e2e/TestFiles.h"
#include "tests/e2e/driver/DriverProtocol.h"
#include "tests/support/Polling.h"
#include "tests/support/TempDirectory.h"
#include "tests/testserver/NapsterTestServer.h"

namespace e2e {
namespace {

using e2edriver::Quote;

// Checks the program from outside, in two ways. RunProgram executes it once with given words and
// returns its exit code and output, which the command-line test compares with a table of cases.
// The InstalledScene tests write an old profile first, then start the driven program on it through
// DrivenClient, log in to a test server and look at the files left behind. Quit has to come before
// a second start on the same client and before the profile is read back.
struct Ran {
    bool ended = false;
    // -1 stands for a run that could not be forked or was ended by a signal; a real exit status
    // lies in 0 to 255, so the two cannot be confused.
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the real program with the words and no display of any kind, so a
// window it tried to make would end it with a failure; bounded in time.
Ran RunProgram(const testsupport::TempDirectory& dir, const std::vector<std::string>& words)
{
    // Output goes to files, not pipes: the parent reads nothing until the program has ended, and a
    // full pipe would block the program until the time-out.
    const std::string out = dir.File("stdout"), err = dir.File("stderr");
    std::vector<char*> argv{const_cast<char*>(QUENDRIX_PROGRAM)};
    for (const std::string& w : words)
        argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    Ran ran;
    pid_t pid = fork();
    // ended is still false here, so the caller's check on it catches a failed fork as well as a
    // time-out.
    if (pid < 0)
        return ran;
    if (pid == 0) {
        // Truncated because the cases share one directory; a shorter output would otherwise keep
        // the tail of the one before.
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // 126 and 127 differ from the 0 and 2 that the cases expect, so a failed start cannot pass
        // for an answer.
        if (o < 0 || e < 0)
            _exit(126);
        dup2(o, STDOUT_FILENO);
        dup2(e, STDERR_FILENO);
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            unsetenv(name);
        execv(QUENDRIX_PROGRAM, argv.data());
        _exit(127);
    }
    int status = 0;
    ran.ended = testsupport::WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 20000);
    if (!ran.ended) {
        // The blocking wait reaps the killed child. Its status then reports a signal, so exitCode
        // becomes -1.
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    ran.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ran.out = ReadWhole(out);
    ran.err = ReadWhole(err);
    return ran;
}

TEST(InstalledProgram, CommandLineAnswersWithoutAWindowAndRefusesWhatItCannotUse)
{
    testsupport::TempDirectory dir("quendrix-options");
    ASSERT_FALSE(dir.Path().empty());
    struct Case {
        std::vector<std::string> words;
        int exitCode;
        std::string out;  // the whole of standard output, or a part of it when inOut
        bool inOut;
        std::string inErr;
    } cases[] = {
        {{"--version"}, 0, "Quendrix v1.0a21\n", false, ""},
        {{"--help"}, 0, "Usage: quendrix [OPTION]...\n", true, ""},
        {{"--config-dir", dir.Path(), "--help"}, 0, "--server HOST:PORT", true, ""},
        {{"--frobnicate"}, 2, "", false, "quendrix: unknown option \"--frobnicate\"\nTry \"quendrix --help\""},
        {{"--server", "napster.example.org"}, 2, "", false, "HOST:PORT"},
        {{"--server=127.0.0.1:70000"}, 2, "", false, "1-65535"},
        {{"--config-dir"}, 2, "", false, "option --config-dir needs a value"},
    };
    for (const Case& c : cases) {
        std::string words;
        for (const std::string& w : c.words)
            words += w + " ";
        SCOPED_TRACE(words);
        Ran ran = RunProgram(dir, c.words);
        ASSERT_TRUE(ran.ended);
        EXPECT_EQ(ran.exitCode, c.exitCode) << ran.err;
        if (c.inOut)
            EXPECT_NE(ran.out.find(c.out), std::string::npos) << ran.out;
        else
            EXPECT_EQ(ran.out, c.out);
        if (c.inErr.empty())
            EXPECT_EQ(ran.err, "");
        else
            EXPECT_NE(ran.err.find(c.inErr), std::string::npos) << ran.err;
    }
}

// A profile as older versions wrote it, with one account on the server.
std::string OldProfile(int serverPort)
{
    return "[Accounts]\nNapster=127.0.0.1:" + std::to_string(serverPort) + ",ann,annsecret1\n";
}

bool WriteFile(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The temporary stream is flushed and closed at the end of this statement, so the size read
    // next covers the whole text and a short write returns false.
    std::ofstream(path, std::ios::binary) << text;
    return FileSize(path) == static_cast<long long>(text.size());
}

class InstalledScene : public ::testing::Test {
protected:
    void SetUp() override
    {
        signal(SIGPIPE, SIG_IGN);
        sandbox.emplace("quendrix-installed");
        root = sandbox->Path();
        ASSERT_FALSE(root.empty());
        ASSERT_TRUE(server.Start());
        server.AddUser("ann", "annsecret1");
    }

    void TearDown() override
    {
        // Runs after a failed assertion too. The program goes first, while its server and its
        // directories are still there.
        Quit();
        server.Stop();
        if (sandbox && std::getenv("E2E_KEEP"))
            sandbox->Keep();
        sandbox.reset();
    }

    void Quit()
    {
        // Does nothing when the program has already ended, so a test may call Quit itself and
        // leave TearDown to call it again.
        if (client.Running()) {
            client.Send("quit", 5000);
            if (!client.WaitExit(10000))
                client.Kill();
        }
    }

    std::optional<testsupport::TempDirectory> sandbox;
    std::string root;
    napstertest::NapsterTestServer server;
    DrivenClient client;
    ScenarioUser ann;
};

TEST_F(InstalledScene,
    ProfileBesideTheProgramMovesOnceToTheConfigDirectoryAndTheUserIsToldAndTheTraceGoesToTheStateDirectory)
{
    // A copy of the program outside any build tree, as a package installs it,
    // with the profile an older version kept beside it.
    const std::string bin = root + "/usr/bin";
    std::filesystem::create_directories(bin);
    ASSERT_FALSE(IsBuildDirectory(bin.c_str())) << bin;
    const std::string program = bin + "/quendrix-driven";
    std::filesystem::copy_file(QUENDRIX_DRIVEN, program);
    const std::string old = bin + "/Quendrix.ini";
    // Start gets root/ann as its root and, with ownConfigDir off, points XDG_CONFIG_HOME at
    // root/ann/xdg-config.
    const std::string moved = root + "/ann/xdg-config/Quendrix/Quendrix.ini";
    ASSERT_TRUE(WriteFile(old, OldProfile(server.Port())));

    StartOptions installed;
    installed.program = program;
    installed.ownConfigDir = false;
    // Left on, this would make Start create ostravel.trace in the work directory, and the check
    // below that none is there would fail.
    installed.stateFilesInWorkDir = false;
    std::string why;
    ASSERT_TRUE(client.Start(root + "/ann", why, 20000, installed)) << why;
    std::string boxes;
    ASSERT_TRUE(WaitFor(client, 10000, "Profile moved", "boxes", &boxes));
    EXPECT_NE(boxes.find("Profile moved: Your settings and accounts were moved from " + old + " to " + moved
                         + ", where Quendrix keeps them from now on."),
        std::string::npos)
        << boxes;
    EXPECT_NE(ReadWhole(client.ErrorLog()).find("moved the profile " + old), std::string::npos);
    // The old file gone and the account found in the new one together show a move, not a copy.
    EXPECT_FALSE(std::filesystem::exists(old));
    EXPECT_NE(ReadWhole(moved).find("ann,annsecret1"), std::string::npos);
    // The account came along: it logs in.
    ann = {&client, "ann", "annsecret1", FreeLoopbackPort()};
    ASSERT_TRUE(Configure(ann));
    ASSERT_TRUE(Do(client, "select 200 1059 Napster"));
    ASSERT_TRUE(Do(client, "click 200 206"));
    ASSERT_TRUE(WaitFor(client, 30000, "Ready", "status 0"));
    EXPECT_TRUE(server.IsOnline("ann"));
    // The trace of the run is in the state directory, none in the current one.
    EXPECT_GT(FileSize(root + "/ann/state/Quendrix/ostravel.trace"), 0);
    EXPECT_FALSE(std::filesystem::exists(client.WorkDir() + "/ostravel.trace"));
    // One DrivenClient holds one process, so this run must end before Start is called again.
    Quit();

    // Once only: the next start finds the profile where it is now.
    ASSERT_TRUE(client.Start(root + "/ann", why, 20000, installed)) << why;
    ASSERT_TRUE(Do(client, "boxes", &boxes));
    EXPECT_EQ(boxes.find("Profile moved"), std::string::npos) << boxes;
    // The account's name in the list shows that the second run read the profile from its new
    // place.
    EXPECT_TRUE(WaitFor(client, 10000, "Napster", "items 200 1059"));
    EXPECT_FALSE(std::filesystem::exists(old));
}

TEST_F(InstalledScene, ServerOnTheCommandLineTakesThePlaceOfTheAccountsServerForTheRun)
{
    napstertest::NapsterTestServer other;
    ASSERT_TRUE(other.Start());
    // Both servers accept the same nick and secret, so a login would succeed at either; only the
    // checks on who is online and connected tell them apart.
    other.AddUser("ann", "annsecret1");
    // With the default options the profile directory is config under the client's root, so the
    // file is in place before the program starts.
    const std::string profile = root + "/ann/config/Quendrix.ini";
    ASSERT_TRUE(WriteFile(profile, OldProfile(server.Port())));
    const std::string given = "127.0.0.1:" + std::to_string(other.Port());
    StartOptions options;
    options.arguments = {"--server", given};
    std::string why;
    ASSERT_TRUE(client.Start(root + "/ann", why, 20000, options)) << why;
    ann = {&client, "ann", "annsecret1", FreeLoopbackPort()};
    ASSERT_TRUE(Configure(ann));
    ASSERT_TRUE(Do(client, "select 200 1059 Napster"));
    ASSERT_TRUE(Do(client, "click 200 206"));
    ASSERT_TRUE(WaitFor(client, 30000, "Ready", "status 0"));
    EXPECT_TRUE(WaitFor(client, 10000, "Server: " + given, "status 4"));
    EXPECT_TRUE(other.IsOnline("ann"));
    // The account's own server was not contacted at all, not even before the given one was used.
    EXPECT_EQ(server.ConnectionCount(), 0);
    // The account itself keeps its server.
    Quit();
    // Read after the program has quit, so that anything it writes on leaving is included. The
    // comma ends the port: without it, 888 would also match 8888.
    EXPECT_NE(ReadWhole(profile).find("Napster=127.0.0.1:" + std::to_string(server.Port()) + ","), std::string::npos)
        << ReadWhole(profile);
    // This server is local to the test; TearDown stops only the fixture's own.
    other.Stop();
}

}  // namespace
}  // namespace e2e
