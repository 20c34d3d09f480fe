// A newcomer's first hour with one copy of the program and the test server:
// ordinary mistakes are refused where they are typed and the program
// recovers from a failed registration.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "tests/e2e/DrivenClient.h"
#include "tests/e2e/ScenarioUser.h"
#include "tests/e2e/driver/DriverProtocol.h"
#include "tests/support/TempDirectory.h"
#include "tests/testserver/NapsterTestServer.h"

namespace e2e {
namespace {

using e2edriver::Quote;

// Takes one program and one test server through four steps of typing, clicking and waiting for
// text. SetUpTestSuite starts both once and keeps them in static members, so a setting changed in
// one step is still there in the next. SetUp fails a step when the client did not become ready.
// The account steps open their dialogs through OpenNewAccount and close them again before they
// end, which leaves the main window free for what follows.
class FirstHour : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Writing to a program that has ended would otherwise kill the whole test process; with
        // the signal ignored, write fails and Send returns "err cannot write".
        signal(SIGPIPE, SIG_IGN);
        sandbox.emplace("quendrix-firsthour");
        root = sandbox->Path();
        // An early return here or below leaves ready false and client null; SetUp then fails each
        // step before C() is dereferenced.
        if (root.empty())
            return;
        server = std::make_unique<napstertest::NapsterTestServer>();
        if (!server->Start())
            return;
        // Step 4 asks for this nick to provoke a failed registration.
        server->AddUser("taken", "whatever");
        client = std::make_unique<DrivenClient>();
        ready = client->Start(root + "/cara", why);
    }
    static void TearDownTestSuite()
    {
        // client is still null when the suite's setup gave up early. A program that does not leave
        // within ten seconds of "quit" is killed.
        if (client && client->Running()) {
            client->Send("quit", 5000);
            if (!client->WaitExit(10000))
                client->Kill();
        }
        client.reset();
        if (server)
            server->Stop();
        server.reset();
        if (sandbox && std::getenv("E2E_KEEP"))
            sandbox->Keep();
        sandbox.reset();
    }
    void SetUp() override
    {
        // GTEST_FAIL returns from SetUp, so the command below is not sent through a null client,
        // and the step's body is skipped.
        if (!ready)
            GTEST_FAIL() << "the client did not start: " << why;
        // Steps search the text of "boxes"; clearing it keeps a message from an earlier step from
        // satisfying a later wait.
        Do(C(), "clearboxes");
    }

    static DrivenClient& C() { return *client; }
    static std::string ServerText() { return "127.0.0.1:" + std::to_string(server->Port()); }
    static std::string Boxes()
    {
        std::string boxes;
        Do(C(), "boxes", &boxes);
        return boxes;
    }
    // The Account Edit dialog of a new account, on the test server.
    static ::testing::AssertionResult OpenNewAccount(const std::string& name, const std::string& nick)
    {
        // The order matters: each waitfor holds the sequence until the window used by the next
        // commands exists. The first command that fails ends the loop, and its result becomes the
        // caller's failure message.
        for (const std::string& s : {std::string("page 200"), std::string("click 200 1053"),
                 std::string("waitfor 10000 1 exists 1054"), std::string("click 1054 1058"),
                 std::string("waitfor 10000 1 exists 1060"), "settext 1060 1063 " + Quote(name),
                 "settext 1060 206 " + Quote(nick), std::string("settext 1060 204 secret1"),
                 std::string("click 1060 1069"), "settext 1060 1070 " + Quote(ServerText())})
            if (auto r = Do(C(), s); !r)
                return r;
        return ::testing::AssertionSuccess();
    }

    static std::optional<testsupport::TempDirectory> sandbox;
    static std::string root;
    static std::string why;
    static bool ready;
    static std::unique_ptr<napstertest::NapsterTestServer> server;
    static std::unique_ptr<DrivenClient> client;
};

std::optional<testsupport::TempDirectory> FirstHour::sandbox;
std::string FirstHour::root;
std::string FirstHour::why;
bool FirstHour::ready = false;
std::unique_ptr<napstertest::NapsterTestServer> FirstHour::server;
std::unique_ptr<DrivenClient> FirstHour::client;

TEST_F(FirstHour, Step1_ADownloadDirectoryThatIsMissingIsMade)
{
    // Three levels are missing below the root, so the program has to make the parents too.
    const std::string fresh = root + "/not/yet/there";
    ASSERT_TRUE(Do(C(), "settext 317 319 " + Quote(fresh)));
    ASSERT_TRUE(WaitFor(C(), 5000, "does not exist yet", "text 317 1105"));
    // Looked at only after the note has appeared, which shows that the program has already taken
    // in the typed path.
    EXPECT_FALSE(std::filesystem::exists(fresh)) << "made while still being typed";
    // Leaving the field makes it.
    ASSERT_TRUE(Do(C(), "settext 317 1007 " + Quote(C().ShareDir())));
    ASSERT_TRUE(WaitFor(C(), 5000, "Made the download directory " + fresh, "text 317 1105"));
    EXPECT_TRUE(std::filesystem::is_directory(fresh));
}

TEST_F(FirstHour, Step2_AListenPortOutOfRangeIsRefused)
{
    // Key by key this passes 9, 99, 999 and 9999, which lie within 1 to 65535; the fifth digit
    // makes 99999, which does not.
    ASSERT_TRUE(Do(C(), "settext 317 335 99999"));
    std::string notes;
    ASSERT_TRUE(WaitFor(C(), 5000, "a number from 1 to 65535", "text 317 1105", &notes));
    // Typed key by key, 9999 was a port on the way.
    EXPECT_NE(notes.find("The port stays 9999"), std::string::npos) << notes;
    ASSERT_TRUE(Do(C(), "settext 317 1007 " + Quote(C().ShareDir())));
    ASSERT_TRUE(WaitFor(C(), 5000, "9999", "text 317 335")) << "the field shows the port in use again";
    ASSERT_TRUE(WaitNot(C(), 5000, "65535", "text 317 1105"));
}

TEST_F(FirstHour, Step3_ANickWithASpaceIsRefused)
{
    ASSERT_TRUE(OpenNewAccount("Spaced", "ux ann"));
    ASSERT_TRUE(Do(C(), "click 1060 1"));
    ASSERT_TRUE(WaitFor(C(), 10000, "Nick: The nick \"ux ann\" has a space", "boxes"));
    std::string value;
    ASSERT_TRUE(Do(C(), "exists 1060", &value));
    EXPECT_EQ("1", value) << "the dialog stays open for another nick";
    // "ux" is the nick a server would see if it split the text at the space. Nothing received
    // under it shows that the refusal came before anything was sent.
    EXPECT_TRUE(server->ReceivedFrom("ux").empty());
    ASSERT_TRUE(Do(C(), "click 1060 2"));
    // The inner dialog has to be gone before the one beneath it is clicked.
    ASSERT_TRUE(WaitFor(C(), 10000, "0", "exists 1060"));
    ASSERT_TRUE(Do(C(), "click 1054 1"));
    ASSERT_TRUE(WaitFor(C(), 10000, "0", "exists 1054"));
}

TEST_F(FirstHour, Step4_AFailedRegistrationLeavesTheDialogUsableAndASecondTrySucceeds)
{
    ASSERT_TRUE(OpenNewAccount("cara", "taken"));
    ASSERT_TRUE(Do(C(), "click 1060 1"));
    ASSERT_TRUE(WaitFor(C(), 30000, "Error creating account: Nick already registered", "boxes"));
    // Back to the user: OK and Cancel answer, "Create on server" is cleared.
    ASSERT_TRUE(WaitFor(C(), 10000, "1", "enabled 1060 1"));
    std::string value;
    EXPECT_TRUE(Do(C(), "enabled 1060 2", &value));
    EXPECT_EQ("1", value);
    EXPECT_TRUE(Do(C(), "checked 1060 1071", &value));
    EXPECT_EQ("0", value);
    EXPECT_TRUE(Do(C(), "text 1060 1074", &value));
    EXPECT_EQ("", value) << "no progress text left behind";

    // Another nick, registered this time.
    ASSERT_TRUE(Do(C(), "settext 1060 206 cara"));
    // The failed try cleared this box, so it must be ticked again for the second nick to be
    // registered.
    ASSERT_TRUE(Do(C(), "check 1060 1071 1"));
    ASSERT_TRUE(Do(C(), "click 1060 1"));
    // Here the dialog closes by itself, unlike after the refusal, where it stayed open for another
    // try.
    ASSERT_TRUE(WaitFor(C(), 30000, "0", "exists 1060"));
    ASSERT_TRUE(WaitFor(C(), 10000, "cara", "rows 1054 1056"));
    ASSERT_TRUE(Do(C(), "click 1054 1"));
    ASSERT_TRUE(WaitFor(C(), 10000, "0", "exists 1054"));

    ASSERT_TRUE(Do(C(), "select 200 1059 cara"));
    ASSERT_TRUE(Do(C(), "click 200 206"));
    // The boxes are printed on failure, since a refused login may have left its reason there.
    ASSERT_TRUE(WaitFor(C(), 30000, "Ready", "status 0")) << Boxes();
    EXPECT_TRUE(WaitFor(C(), 10000, "Quendrix v1.0a21 - cara", "title main"));
    ASSERT_TRUE(Do(C(), "click 200 1014"));
    ASSERT_TRUE(WaitFor(C(), 10000, "Disconnected", "status 0"));
    EXPECT_TRUE(Do(C(), "status 4", &value));
    EXPECT_EQ("", value) << "no server after the logout";
}

}  // namespace
}  // namespace e2e
