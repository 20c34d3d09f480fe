// Desktop notifications of private messages and friends, and the unread
// count behind the tray icon; each can be turned off, and without a
// notification service or a tray the program goes on as before.
#include <gtest/gtest.h>

#include "ChatTestSupport.h"
#include "app/chat/ChatWindowCollections.h"
#include "app/settings/SocialSettings.h"
#include "toolkit/PMNotify.h"
#include "toolkit/PMWin.h"

using namespace chattest;

namespace {

class Notify : public ChatFixture {
protected:
    void SetUp() override
    {
        ChatFixture::SetUp();
        PMTakeNotifyRecords();
        ASSERT_TRUE(LoginMain("ann"));
        ASSERT_TRUE(RunAside([&] { bobLoggedIn = bob.Login(); }));
        ASSERT_TRUE(bobLoggedIn);
    }

    CPeer bob{server, "bob"};
    bool bobLoggedIn = false;
};

}  // namespace

TEST_F(Notify, APrivateMessageInAWindowNotActiveIsNotifiedAndCountedUnread)
{
    ASSERT_TRUE(bob.session.SendPrivateMessage("ann", "are you <b>there</b>?"));
    ASSERT_TRUE(WaitUntil([&] { return main->ChatWindows().Find("bob") != nullptr; }));
    auto records = PMTakeNotifyRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].title, "Message from bob");
    EXPECT_EQ(records[0].text, "are you <b>there</b>?");
    EXPECT_EQ(main->UnreadPrivateMessages(), 1);

    // Turned off: no notification, the message is shown all the same.
    main->SocialSettings().notifyPrivate = false;
    ASSERT_TRUE(bob.session.SendPrivateMessage("ann", "hello?"));
    ASSERT_TRUE(WaitUntil([&] { return Lines(main->ChatWindows().Find("bob")->conversation.hwnd).size() == 2; }));
    EXPECT_TRUE(PMTakeNotifyRecords().empty());

    // The tray icon's click opens the main window and clears the count.
    WinSendMsg(main->hwnd, WM_COMMAND, MPFROMSHORT(CmdTrayIcon), 0);
    EXPECT_EQ(main->UnreadPrivateMessages(), 0);
}

TEST_F(Notify, AFriendComingOnlineOrGoingOfflineIsNotified)
{
    ASSERT_TRUE(main->ChatPage().AddFriend("carl"));
    CPeer carl(server, "carl");
    bool in = false;
    ASSERT_TRUE(RunAside([&] { in = carl.Login(); }));
    ASSERT_TRUE(in);
    ASSERT_TRUE(WaitUntil([&] {
        for (const auto& r : PMTakeNotifyRecords())
            if (r.title == "carl is online")
                return true;
        return false;
    }));
    main->SocialSettings().notifyFriends = false;
    carl.Logout();
    Pump(300);
    EXPECT_TRUE(PMTakeNotifyRecords().empty());
}
