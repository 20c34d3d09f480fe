// Direct browse: our files listed straight to a requester (on GETLIST, or
// pushed with SENDLIST when we are firewalled), and our own direct browse
// of another client with its fall-back when the peer does not take part.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "tests/peer/PeerServerLink.h"
#include "tests/peer/PeerTransfers.h"
#include "tests/transfer/TransferTestSupport.h"

namespace xfertest {
namespace {

class DirectBrowseTest : public TransferTest {
protected:
    // Shares three files; returns the lines a list must hold for them.
    std::vector<std::string> ShareThree(Client& c)
    {
        std::vector<std::string> lines;
        for (const char* name : {"One.mp3", "Two.mp3", "Three.mp3"}) {
            const std::string content = Content(1000 + lines.size(), 81);
            const std::string full = Share(c, name, content);
            const std::string size = std::to_string(content.size());
            lines.push_back("\"" + full + "\" " + TestMd5 + "-" + size + " " + size + " 128 44100 281");
        }
        return lines;
    }
    static std::vector<std::string> Names(CNapsterServer& session)
    {
        std::vector<std::string> names;
        for (int i = 0; i < session.Results().Count(); ++i)
            names.push_back(session.Results().ItemAt(i)->fileName.Text());
        return names;
    }
    static std::vector<std::string> NamesOf(const std::vector<std::string>& lines)
    {
        std::vector<std::string> names;
        for (const auto& line : lines)
            names.push_back(testpeer::ListLineFields(line).at(0));
        return names;
    }
};

TEST_F(DirectBrowseTest, OurListGoesToAPeerThatAsksWithGetlist)
{
    Client& ann = MakeClient("ann");
    const std::vector<std::string> lines = ShareThree(ann);
    server.SendTo("ann", MsgBrowseDirect, "peer");
    napstertest::NapsterTestMsg accept;
    ASSERT_TRUE(server.WaitForMessage("ann", MsgBrowseDirectAccept, 5000, &accept));
    EXPECT_EQ(accept.payload, "peer");
    testpeer::BrowseResult r = testpeer::BrowseDirect(ann.listenPort);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.nick, "ann");
    EXPECT_EQ(r.lines, lines);
    EXPECT_TRUE(LogHas("Direct browse from "));
}

TEST_F(DirectBrowseTest, AListLongerThanOneSendArrivesWholeAndInOrder)
{
    Client& ann = MakeClient("ann");
    std::vector<std::string> lines;
    for (int i = 0; i < 3000; ++i) {
        const std::string name = "C:\\music\\album " + std::to_string(i / 12) + "\\track " + std::to_string(i) + ".mp3";
        const std::string line = "\"" + name + "\" " + TestMd5 + "-1000 1000 128 44100 281";
        ann.session->AddShared(name.c_str(), line.c_str());
        lines.push_back(line);
    }
    server.SendTo("ann", MsgBrowseDirect, "peer");
    ASSERT_TRUE(server.WaitForMessage("ann", MsgBrowseDirectAccept, 5000));
    testpeer::BrowseResult r = testpeer::BrowseDirect(ann.listenPort);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.nick, "ann");
    EXPECT_EQ(r.lines, lines);
}

TEST_F(DirectBrowseTest, FirewalledWeConnectToTheRequesterAndSendTheList)
{
    Client& ann = MakeClient("ann", true);
    const std::vector<std::string> lines = ShareThree(ann);
    testpeer::PeerListener listener;
    server.SendTo("ann", MsgBrowseDirect, "peer 16777343 " + std::to_string(listener.Port()));
    testpeer::BrowseResult r = testpeer::ReceiveSendList(listener);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.nick, "ann");
    EXPECT_EQ(r.lines, lines);
    EXPECT_TRUE(server.WaitForMessage("ann", MsgBrowseDirectAccept, 5000));
    // Without the requester's address a firewalled client cannot help.
    server.SendTo("ann", MsgBrowseDirect, "other");
    EXPECT_FALSE(server.WaitForMessage("ann", MsgBrowseDirectAccept, 500));
}

// Firewalled, every accepted request costs a thread and a connection: a
// flood of them is answered only as far as the bound goes, and once those
// lists are done the next request is answered again.
TEST_F(DirectBrowseTest, FirewalledAFloodOfRequestsSendsFewListsAtOnce)
{
    Client& ann = MakeClient("ann", true);
    ShareThree(ann);
    testpeer::PeerListener listener;
    const std::string request = "peer 16777343 " + std::to_string(listener.Port());
    auto accepted = [&] {
        int n = 0;
        for (const auto& m : server.ReceivedFrom("ann"))
            n += m.type == MsgBrowseDirectAccept;
        return n;
    };
    const int bound = CTransferManager::MaxListPushes;
    for (int i = 0; i <= bound; ++i)
        server.SendTo("ann", MsgBrowseDirect, request);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return LogHas("file lists are being sent"); }, 5000));
    // Sent before the refusal was logged, they may still be on their way.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return accepted() == bound; }, 5000)) << accepted();
    // The requester hangs up on each without a greeting: each list ends.
    for (int i = 0; i < bound; ++i) {
        auto socket = listener.Accept(5000);
        ASSERT_NE(socket, nullptr);
    }
    EXPECT_EQ(listener.Accept(300), nullptr) << "no connection beyond the bound";
    EXPECT_TRUE(testsupport::WaitUntil(
        [&] {
            server.SendTo("ann", MsgBrowseDirect, request);
            return testsupport::WaitUntil([&] { return accepted() > bound; }, 200);
        },
        5000));
    testpeer::BrowseResult r = testpeer::ReceiveSendList(listener);
    EXPECT_TRUE(r.ok);
}

TEST_F(DirectBrowseTest, WeBrowseAnotherClientDirectlyEitherWay)
{
    for (bool firewalled : {false, true}) {
        SCOPED_TRACE(firewalled ? "the browsed client is firewalled" : "the browsed client listens");
        Client& ann = MakeClient("ann", firewalled);
        Client& bob = MakeClient("bob");
        const std::vector<std::string> lines = ShareThree(ann);
        ASSERT_TRUE(bob.manager->BrowseDirect("ann"));
        EXPECT_EQ(Names(*bob.session), NamesOf(lines));
        const CRemoteFile* first = bob.session->Results().ItemAt(0);
        ASSERT_NE(first, nullptr);
        EXPECT_STREQ(first->nick.Text(), "ann");
        EXPECT_STREQ(first->ip.Text(), "127.0.0.1");
        EXPECT_EQ(first->size, 1000);
        EXPECT_EQ(first->bitRate, 128);
        EXPECT_EQ(first->length, 281);
        EXPECT_STREQ(first->searchText.Text(), "USER:ann");
        for (const auto& m : server.ReceivedFrom("bob"))
            EXPECT_NE(m.type, MsgListUser) << "browsed through the server";
        // And the result downloads as a server browse's would.
        ASSERT_EQ(bob.manager->RequestDownload(*first), firewalled ? DownloadPushed : DownloadDirect)
            << bob.manager->ErrorText().Text();
        CRemoteFile* record = FinishedRecord(bob);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->state, TransferComplete) << record->errorText.Text();
    }
}

// A peer that lists more than a browse keeps: the first ones stay, the
// rest are counted as a server browse counts them.
TEST_F(DirectBrowseTest, ADirectBrowseKeepsNoMoreThanItsLimit)
{
    for (bool firewalled : {false, true}) {
        SCOPED_TRACE(firewalled ? "the browsed client is firewalled" : "the browsed client listens");
        Client& ann = MakeClient("ann", firewalled);
        Client& bob = MakeClient("bob");
        bob.session->Settings().browseMaxResults = 2;
        const std::vector<std::string> lines = ShareThree(ann);
        ASSERT_TRUE(bob.manager->BrowseDirect("ann"));
        std::vector<std::string> kept = NamesOf(lines);
        kept.pop_back();
        EXPECT_EQ(Names(*bob.session), kept);
        EXPECT_EQ(bob.session->DroppedResults(), 1);
        // Within the limit nothing is dropped, and the count starts anew.
        bob.session->Settings().browseMaxResults = 3;
        ASSERT_TRUE(bob.manager->BrowseDirect("ann"));
        EXPECT_EQ(Names(*bob.session), NamesOf(lines));
        EXPECT_EQ(bob.session->DroppedResults(), 0);
    }
}

TEST_F(DirectBrowseTest, APeerThatRefusesOrKeepsSilentIsLeftToTheServerBrowse)
{
    Client& bob = MakeClient("bob");
    bob.settings.directBrowseSeconds = 1;
    AddVirtualSharer("vic", 0, "C:\\music\\Vic.mp3", 1000);
    EXPECT_FALSE(bob.manager->BrowseDirect("vic"));  // 642 from the server
    EXPECT_FALSE(bob.manager->BrowseDirect("nobody"));
    // A client without an upload server never answers the 640.
    CNapsterServer carol(SessionSettings(false));
    Estring where = ("127.0.0.1:" + std::to_string(server.Port())).c_str();
    ASSERT_TRUE(carol.Connect(where));
    ASSERT_TRUE(carol.Login("carol", "secret"));
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(bob.manager->BrowseDirect("carol"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    // The server browse still works after each.
    EXPECT_TRUE(bob.session->ListUser("vic"));
    EXPECT_EQ(bob.session->Results().Count(), 1);
}

// A peer that accepts and then fails us: the browse gives up at once, so
// that the page can ask the server instead.
struct BrokenListCase {
    const char* name;
    bool listening;
    std::function<void(testpeer::PeerSocket&)> act;  // after the connection came
};

TEST_F(DirectBrowseTest, APeerThatAcceptsAndThenFailsIsLeftToTheServerBrowse)
{
    Client& bob = MakeClient("bob");
    AddVirtualSharer("vic", 0, "C:\\music\\Vic.mp3", 1000);
    server.AddUser("eve", "evesecret");
    const std::string line = "\"C:\\eve\\One.mp3\" " + std::string(TestMd5) + "-1000 1000 128 44100 281";
    const BrokenListCase cases[] = {
        {"nobody listens on the port it names", false, nullptr},
        {"greets with something else", true, [](testpeer::PeerSocket& s) { s.Send("X"); }},
        {"closes before the list ends", true,
            [&](testpeer::PeerSocket& s) {
                s.Send("1");
                s.ReceiveExactly(7);
                s.Send("eve\n" + line + "\n");
            }},
        {"closes without a list", true,
            [](testpeer::PeerSocket& s) {
                s.Send("1");
                s.ReceiveExactly(7);
            }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(testsupport::WaitUntil([&] { return !server.IsOnline("eve"); }, 5000));
        auto data = std::make_unique<testpeer::PeerListener>();
        testpeer::PeerServerLink eve;
        ASSERT_TRUE(eve.Login(server.Port(), "eve", "evesecret", data->Port()));
        if (!c.listening)
            data.reset();
        std::thread peer([&] {
            testpeer::ServerMessage request;
            if (!eve.Wait(MsgBrowseDirect, request, 5000) || !eve.Send(MsgBrowseDirectAccept, "bob") || !data)
                return;
            if (auto s = data->Accept(5000))
                c.act(*s);
        });
        auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(bob.manager->BrowseDirect("eve"));
        peer.join();
        EXPECT_LT(std::chrono::steady_clock::now() - start,
            std::chrono::seconds(bob.settings.socketTimeoutSeconds + 2));
        EXPECT_TRUE(bob.session->ListUser("vic"));
        EXPECT_EQ(bob.session->Results().Count(), 1);
    }
}

// Lines of a direct browse that cannot be read are dropped and counted.
TEST_F(DirectBrowseTest, UnreadableListLinesAreDroppedAndCounted)
{
    Client& bob = MakeClient("bob");
    server.AddUser("eve", "evesecret");
    testpeer::PeerListener data;
    testpeer::PeerServerLink eve;
    ASSERT_TRUE(eve.Login(server.Port(), "eve", "evesecret", data.Port()));
    const std::string good = "\"C:\\eve\\One.mp3\" " + std::string(TestMd5) + "-1000 1000 128 44100 281";
    std::string nul = "\"C:\\eve\\Two.mp3\" 00 1000 128 44100 281";
    nul.insert(10, 1, '\0');
    const std::string open = "\"C:\\eve\\Three.mp3 00 1000 128 44100 281";
    std::thread peer([&] {
        testpeer::ServerMessage request;
        if (!eve.Wait(MsgBrowseDirect, request, 5000) || !eve.Send(MsgBrowseDirectAccept, "bob"))
            return;
        if (auto s = data.Accept(5000)) {
            s->Send("1");
            s->ReceiveExactly(7);
            s->Send("eve\n" + nul + "\n" + good + "\n" + open + "\n\n");
        }
    });
    EXPECT_TRUE(bob.manager->BrowseDirect("eve"));
    peer.join();
    ASSERT_EQ(bob.session->Results().Count(), 1);
    EXPECT_STREQ(bob.session->Results().ItemAt(0)->fileName.Text(), "C:\\eve\\One.mp3");
    EXPECT_EQ(bob.session->UnreadableResults(), 2);
}

// A port that takes no connection and refuses none, as a filtered one: a
// listener whose backlog is full, so the system drops further SYNs.
class FullListener {
public:
    FullListener()
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof at;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(fd, 0) != 0
            || ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &length) != 0)
            return;
        port = ntohs(at.sin_port);
        // Connections nobody accepts fill the backlog.
        for (int i = 0; i < 3; ++i) {
            int filler = ::socket(AF_INET, SOCK_STREAM, 0);
            ::fcntl(filler, F_SETFL, O_NONBLOCK);
            ::connect(filler, reinterpret_cast<sockaddr*>(&at), sizeof at);
            fillers.push_back(filler);
        }
    }
    ~FullListener()
    {
        for (int filler : fillers)
            ::close(filler);
        ::close(fd);
    }
    int Port() const { return port; }

private:
    int fd = -1;
    int port = 0;
    std::vector<int> fillers;
};

int DirectBrowsesAsked(napstertest::NapsterTestServer& server)
{
    int n = 0;
    for (const auto& m : server.ReceivedFrom("bob"))
        n += m.type == MsgBrowseDirect;
    return n;
}

// A peer that accepts the 640 and then never greets, or whose port takes no
// connection: the browse gives up in its few seconds, without the request
// lock held meanwhile, and the next browse of that peer in this session
// goes to the server at once.
TEST_F(DirectBrowseTest, APeerThatNeverGreetsIsGivenUpSoonAndRemembered)
{
    struct Case {
        const char* name;
        bool filtered;
    } cases[] = {{"accepts and never greets", false}, {"a filtered port", true}};
    AddVirtualSharer("vic", 0, "C:\\music\\Vic.mp3", 1000);
    server.AddUser("eve", "evesecret");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new login of bob: what the last one remembered is forgotten.
        Client& me = MakeClient("bob");
        me.settings.directBrowseSeconds = 1;
        me.settings.socketTimeoutSeconds = 30;  // what a greeting took before
        ASSERT_TRUE(testsupport::WaitUntil([&] { return !server.IsOnline("eve"); }, 5000));
        testpeer::PeerListener open;
        FullListener full;
        testpeer::PeerServerLink eve;
        ASSERT_TRUE(eve.Login(server.Port(), "eve", "evesecret", c.filtered ? full.Port() : open.Port()));
        std::atomic<bool> lockFree{false};
        std::thread peer([&] {
            testpeer::ServerMessage request;
            if (!eve.Wait(MsgBrowseDirect, request, 5000) || !eve.Send(MsgBrowseDirectAccept, "bob"))
                return;
            if (c.filtered) {
                // Let the 641 reach bob and the connect begin.
                testsupport::WaitUntil([&] { return !me.session->QueryMutex().IsHeld(); }, 5000);
                lockFree = !me.session->QueryMutex().IsHeld();
                return;
            }
            // Connected and waiting for the greeting: no request is held up.
            auto s = open.Accept(5000);
            lockFree = s && !me.session->QueryMutex().IsHeld();
            if (s)
                s->ReceiveExactly(1);  // until the browse gives up and closes
        });
        int asked = DirectBrowsesAsked(server);
        auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(me.manager->BrowseDirect("eve"));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        peer.join();
        EXPECT_TRUE(lockFree.load());
        EXPECT_EQ(DirectBrowsesAsked(server), asked + 1);
        // Remembered: the next one does not ask the peer again.
        EXPECT_FALSE(me.manager->BrowseDirect("eve"));
        EXPECT_EQ(DirectBrowsesAsked(server), asked + 1);
        // The server browse is the way.
        EXPECT_TRUE(me.session->ListUser("vic"));
        EXPECT_EQ(me.session->Results().Count(), 1);
    }
}

}  // namespace
}  // namespace xfertest
