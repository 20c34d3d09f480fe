// The channels an account joins after each login, and Join on the Chat
// page's channel list.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <algorithm>

#include "PagesTestSupport.h"
#include "app/chat/ChatWindowCollections.h"
#include "app/settings/SocialSettings.h"

using namespace pagestest;

namespace {

// Member asks the test server whether ann is in a channel. The tests look at both sides, since an
// open channel window alone does not show that the server accepted the join.
class JoinAtLoginTest : public PagesTest {
protected:
    bool Member(const std::string& channel) const
    {
        auto members = server.ChannelMembers(channel);
        return std::find(members.begin(), members.end(), "ann") != members.end();
    }
};

}  // namespace

TEST_F(JoinAtLoginTest, TheAccountsChannelsAreJoinedAfterEachLogin)
{
    OpenPages();
    server.AddUser("ann", "secret");
    server.AddChannel("Rock", "Loud");
    // The account's list is one text with a blank between channels. It must be stored before the
    // login, which is when it is read. Rock was added to the server above, #jazz was not, and both
    // must be joined.
    SaveAccountList(main->Profile(), ProfileAppJoinChannels, "ann", "Rock #jazz");
    ASSERT_TRUE(LoginAs("ann", "secret"));
    EXPECT_TRUE(testsupport::WaitForEvents([&] { return main->ChannelWindows().Count() == 2; }));
    EXPECT_NE(main->ChannelWindows().Find("Rock"), nullptr);
    EXPECT_NE(main->ChannelWindows().Find("#jazz"), nullptr);
    // Membership is waited for separately because a window can be open before the server has
    // handled the join.
    EXPECT_TRUE(testsupport::WaitForEvents([&] { return Member("Rock") && Member("#jazz"); }));

    // Logged out and in again: the open windows are not doubled.
    apptest::Click(main->LoginPage(), IdLogoutButton);
    PressLogin();
    ASSERT_EQ(main->Status(), Ready);
    // A doubled window would turn up only once events run, so they get some time before the count.
    testsupport::ProcessEventsFor(100);
    EXPECT_EQ(main->ChannelWindows().Count(), 2);
    EXPECT_TRUE(testsupport::WaitForEvents([&] { return Member("Rock") && Member("#jazz"); }));
}

TEST_F(JoinAtLoginTest, JoinOpensTheChannelChosenInTheList)
{
    OpenPages();
    server.AddUser("ann", "secret");
    server.AddChannel("Rock", "Loud");
    ASSERT_TRUE(LoginAs("ann", "secret"));
    apptest::Click(main->ChatPage(), IdChannelListButton);
    ASSERT_TRUE(testsupport::WaitForEvents(
        [&] { return main->ChatPage().channelList.RecordCount() >= 1 && main->Status() == Ready; }));
    apptest::Click(main->ChatPage(), IdJoinChannelButton);  // nothing chosen: nothing happens
    EXPECT_EQ(main->ChannelWindows().Count(), 0);
    // The list is addressed by key, not by row, so the first row's key is looked up before
    // selecting it.
    main->ChatPage().channelList.SelectRecord(main->ChatPage().channelList.ShownKeys()[0]);
    apptest::Click(main->ChatPage(), IdJoinChannelButton);
    EXPECT_NE(main->ChannelWindows().Find("Rock"), nullptr);
    EXPECT_TRUE(testsupport::WaitForEvents([&] { return Member("Rock"); }));
}
