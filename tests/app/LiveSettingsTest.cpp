// Settings changed while logged in reach the server at once (700-703) and
// the log says so; the upload listener moves with the port. Logged out,
// they wait for the next login.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <QLineEdit>

#include <fstream>
#include <sstream>

#include "PagesTestSupport.h"
#include "app/settings/ProcessSettings.h"
#include "net/NetTcpSocket.h"
#include "toolkit/PMMessageBox.h"

using namespace pagestest;

namespace {

// The tests change settings on the Configuration page as a user would, then look at what the
// server recorded, at how many messages of a type it received, and at the log. The message counts
// are what catches a setting sent twice or sent when it should not be.
class LiveSettingsTest : public PagesTest {
protected:
    // Types the text and leaves the field, as the user does.
    void Type(ULONG id, const std::string& text)
    {
        auto* field = qobject_cast<QLineEdit*>(apptest::ControlWidget(main->ConfigurationPage(), id));
        ASSERT_NE(field, nullptr);
        field->setText(QString::fromStdString(text));
        // QLineEdit emits editingFinished for Return or loss of focus, not for setText, so the
        // signal is raised by hand. It is raised even when the text is the same as before, which
        // the test of an unchanged address relies on.
        emit field->editingFinished();
    }

    int Received(int type) const
    {
        int n = 0;
        for (const auto& m : server.ReceivedFrom("ann"))
            n += m.type == type;
        return n;
    }

    std::string Log() const { return main->LoginPage().LogText().Text(); }

    static bool Accepts(int port)
    {
        // The probe lives only for this call, so no connection is left behind on the port that was
        // tried.
        NetTcpSocket probe;
        return probe.Connect("127.0.0.1", port) == 0;
    }
};

}  // namespace

TEST_F(LiveSettingsTest, LinkSpeedEmailAndPasswordGoToTheServerAtOnce)
{
    OpenPages();
    server.AddUser("ann", "secret");
    ASSERT_TRUE(LoginAs("ann", "secret"));

    apptest::Click(main->ConfigurationPage(), IdLinkSpeedFirst + 8);
    EXPECT_TRUE(server.WaitFor([&] { return server.SettingsOf("ann").linkSpeed == 8; }, 3000));
    EXPECT_TRUE(
        testsupport::WaitForEvents([&] { return Log().find("Link speed changed to DSL") != std::string::npos; }));

    Type(IdEmail, "ann@example.org");
    EXPECT_TRUE(server.WaitFor([&] { return server.SettingsOf("ann").email == "ann@example.org"; }, 3000));
    Type(IdEmail, "ann@example.org");  // unchanged: not sent again
    testsupport::ProcessEventsFor(100);
    EXPECT_EQ(Received(702), 1);

    main->Session().PasswordChanged("ann", "newsecret");
    EXPECT_TRUE(server.WaitFor([&] { return server.SettingsOf("ann").password == "newsecret"; }, 3000));
    main->Session().PasswordChanged("otheraccount", "x");  // not the account logged in
    testsupport::ProcessEventsFor(100);
    EXPECT_EQ(Received(701), 1);

    // The new password never reaches the trace in the clear.
    std::ifstream trace(Path("ostravel.trace"));
    std::stringstream text;
    text << trace.rdbuf();
    EXPECT_EQ(text.str().find("newsecret"), std::string::npos);
    EXPECT_NE(text.str().find("********"), std::string::npos);
}

TEST_F(LiveSettingsTest, ThePortMovesTheListenerAndTellsTheServer)
{
    OpenPages();
    server.AddUser("ann", "secret");
    ASSERT_TRUE(LoginAs("ann", "secret"));
    // The port in use is kept, so that it can be probed after the move.
    int first = listenPort;
    ASSERT_EQ(main->Transfers().ListenPort(), first);

    int moved = xfertest::FreePort();
    Type(IdListenPort, std::to_string(moved));
    EXPECT_TRUE(server.WaitFor([&] { return server.SettingsOf("ann").dataPort == moved; }, 3000));
    EXPECT_EQ(main->Transfers().ListenPort(), moved);
    EXPECT_TRUE(Accepts(moved));
    EXPECT_FALSE(Accepts(first)) << "the old port is let go";
    EXPECT_TRUE(testsupport::WaitForEvents(
        [&] { return Log().find("Data port changed to " + std::to_string(moved)) != std::string::npos; }));

    // Firewalled: the server hears port 0 and nothing listens any more.
    apptest::Click(main->ConfigurationPage(), IdFirewalled);
    EXPECT_TRUE(server.WaitFor([&] { return server.SettingsOf("ann").dataPort == 0; }, 3000));
    EXPECT_EQ(main->Transfers().ListenPort(), 0);
    EXPECT_FALSE(Accepts(moved));
    apptest::Click(main->ConfigurationPage(), IdFirewalled);
    // Unticking brings back the moved port and not the first one, so being firewalled does not
    // overwrite the port chosen.
    EXPECT_TRUE(server.WaitFor([&] { return server.SettingsOf("ann").dataPort == moved; }, 3000));
    EXPECT_TRUE(Accepts(moved));
}

TEST_F(LiveSettingsTest, APortThatIsTakenKeepsTheListenerAndSaysSo)
{
    OpenPages();
    server.AddUser("ann", "secret");
    ASSERT_TRUE(LoginAs("ann", "secret"));
    // Holds the port for the rest of the test. It must stay in scope, or the port would be free
    // again when the page tries it.
    NetTcpSocket holder;
    int taken = xfertest::FreePort();
    ASSERT_EQ(holder.Listen(taken), 0);
    // Boxes from the login are thrown away, so that the single box counted below belongs to the
    // port change.
    PMTakeMessageBoxRecords();
    Type(IdListenPort, std::to_string(taken));
    auto boxes = PMTakeMessageBoxRecords();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Error changing listen port");
    // The old listener is still in place, so a failed move costs the user nothing that worked
    // before.
    EXPECT_EQ(main->Transfers().ListenPort(), listenPort);
    testsupport::ProcessEventsFor(100);
    EXPECT_EQ(Received(703), 0) << "the server is not told of a port nobody listens on";
}

TEST_F(LiveSettingsTest, LoggedOutNothingIsSentAndTheNextLoginCarriesTheChanges)
{
    OpenPages();
    server.AddUser("ann", "secret");
    apptest::Click(main->ConfigurationPage(), IdLinkSpeedFirst + 9);
    Type(IdEmail, "later@example.org");
    // The session takes the new speed at once, even without a connection; that is where the login
    // below finds it.
    EXPECT_EQ(main->Server().LinkSpeed(), 9);
    ASSERT_TRUE(LoginAs("ann", "secret"));
    // No separate change message was needed: the server knows speed 9 from the login alone.
    EXPECT_EQ(Received(700), 0);
    EXPECT_EQ(Received(702), 0);
    EXPECT_EQ(server.SettingsOf("ann").linkSpeed, 9);
}
