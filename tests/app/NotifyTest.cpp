// Desktop notifications of private messages and friends, and the unread
// count behind the tray icon; each can be turned off, and without a
// notification service or a tray the program goes on as before.
// SPDX-License-Identifier: GPL-2.0-or-later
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
        ASSERT_TRUE(LoginPeer(bob));
    }

    // The nick's chat window, once it is open and the main window is the
    // active one again.
    PMChatWindow* InBackground(const char* nick)
    {
        if (!testsupport::WaitForEvents([&] { return main->ChatWindows().Find(nick) != nullptr; }))
            return nullptr;
        testsupport::ProcessEventsFor(50);
        main->Activate();
        PMChatWindow* chat = main->ChatWindows().Find(nick);
        if (!chat || !testsupport::WaitForEvents([&] { return !chat->IsActive(); }))
            return nullptr;
        return chat;
    }

    CPeer bob{server, "bob"};
};

}  // namespace

TEST_F(Notify, APrivateMessageInAWindowNotActiveIsNotifiedAndCountedUnread)
{
    ASSERT_TRUE(bob.session.SendPrivateMessage("ann", "are you <b>there</b>?"));
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return main->ChatWindows().Find("bob") != nullptr; }));
    auto records = PMTakeNotifyRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].title, "Message from bob");
    EXPECT_EQ(records[0].text, "are you <b>there</b>?");
    // The headless platform makes a new window active by itself, which
    // reads it: the main window comes first again.
    PMChatWindow* chat = InBackground("bob");
    ASSERT_NE(chat, nullptr);
    const int unread = main->UnreadPrivateMessages();

    // Turned off: no notification, the message is shown all the same.
    main->SocialSettings().notifyPrivate = false;
    ASSERT_TRUE(bob.session.SendPrivateMessage("ann", "hello?"));
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return Lines(chat->conversation.hwnd).size() == 2; }));
    EXPECT_TRUE(PMTakeNotifyRecords().empty());
    EXPECT_EQ(main->UnreadPrivateMessages(), unread + 1) << "counted unread all the same";

    // The tray icon's click opens the main window and clears the count.
    WinSendMsg(main->hwnd, WM_COMMAND, MPFROMSHORT(CmdTrayIcon), 0);
    EXPECT_EQ(main->UnreadPrivateMessages(), 0);
}

TEST_F(Notify, MessagesCountAsReadOnceTheirWindowIsActiveOrClosed)
{
    CPeer carl{server, "carl"};
    ASSERT_TRUE(LoginPeer(carl));
    ASSERT_TRUE(bob.session.SendPrivateMessage("ann", "one"));
    ASSERT_TRUE(carl.session.SendPrivateMessage("ann", "two"));
    PMChatWindow* bobWindow = InBackground("bob");
    ASSERT_NE(bobWindow, nullptr);
    ASSERT_NE(InBackground("carl"), nullptr);
    WinSendMsg(main->hwnd, WM_COMMAND, MPFROMSHORT(CmdTrayIcon), 0);
    ASSERT_EQ(main->UnreadPrivateMessages(), 0);

    ASSERT_TRUE(bob.session.SendPrivateMessage("ann", "three"));
    ASSERT_TRUE(bob.session.SendPrivateMessage("ann", "four"));
    ASSERT_TRUE(carl.session.SendPrivateMessage("ann", "five"));
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return main->UnreadPrivateMessages() == 3; }))
        << main->UnreadPrivateMessages();

    // bob's window comes to the front: his two are read, carl's is not.
    WinSendMsg(bobWindow->hwnd, WM_ACTIVATE, MPFROMSHORT(TRUE), 0);
    EXPECT_EQ(main->UnreadPrivateMessages(), 1);

    // Closed unread: nothing is left to read.
    WinSendMsg(main->ChatWindows().Find("carl")->hwnd, WM_CLOSE, 0, 0);
    ASSERT_TRUE(testsupport::WaitForEvents([&] { return main->ChatWindows().Find("carl") == nullptr; }));
    EXPECT_EQ(main->UnreadPrivateMessages(), 0);
}

TEST_F(Notify, AFriendComingOnlineOrGoingOfflineIsNotified)
{
    ASSERT_TRUE(main->ChatPage().AddFriend("carl"));
    CPeer carl(server, "carl");
    bool in = false;
    ASSERT_TRUE(RunAside([&] { in = carl.Login(); }));
    ASSERT_TRUE(in);
    ASSERT_TRUE(testsupport::WaitForEvents([&] {
        for (const auto& r : PMTakeNotifyRecords())
            if (r.title == "carl is online")
                return true;
        return false;
    }));
    main->SocialSettings().notifyFriends = false;
    carl.Logout();
    testsupport::ProcessEventsFor(300);
    EXPECT_TRUE(PMTakeNotifyRecords().empty());
}

TEST_F(Notify, ADownloadThatFailsForGoodIsNotifiedUnlessTurnedOff)
{
    CTransferManager& transfers = main->Transfers();
    transfers.Settings().retryLimit = 1;
    const char* payload =
        "\"C:\\music\\Gone.mp3\" 0123456789abcdef0123456789abcdef-1000 1000 128 44100 281 nobody "
        "16777343 0";
    CRemoteFile result(&transfers.Session(), CNapsterMessage(MsgFound, payload), "gone");
    CDownloadStart rc = DownloadFailed;
    ASSERT_TRUE(RunAside([&] { rc = transfers.Queue().Download(result); }));
    EXPECT_EQ(rc, DownloadQueued);  // kept in the queue as failed
    std::vector<PMNotifyRecord> records;
    ASSERT_TRUE(testsupport::WaitForEvents([&] {
        for (auto& r : PMTakeNotifyRecords())
            records.push_back(r);
        return !records.empty();
    }));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].title, "Download failed");
    EXPECT_EQ(records[0].text, "Gone.mp3 from nobody: Error requesting download: User nobody is not online");

    // Turned off: the queue gives up again, and says nothing.
    main->SocialSettings().notifyDownloads = false;
    std::vector<QueueRow> rows = transfers.Queue().Rows(0);
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_TRUE(transfers.Queue().RetryNow(rows[0].id));
    ASSERT_TRUE(testsupport::WaitForEvents([&] {
        auto now = transfers.Queue().Rows(0);
        return now.size() == 1 && now[0].state == QueueState::GaveUp && now[0].reason.Length() > 0;
    }));
    testsupport::ProcessEventsFor(300);
    EXPECT_TRUE(PMTakeNotifyRecords().empty());
    transfers.Queue().Remove(rows[0].id);
}
