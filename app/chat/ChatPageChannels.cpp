// The Chat page's channel list, fetched from the server on a worker.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/chat/ChatPage.h"
#include "app/chat/ChatPageColumns.h"
#include "app/host/SessionHost.h"
#include "app/host/WindowHost.h"
#include "foundation/WindowThread.h"
#include "protocol/ChannelList.h"
#include "protocol/NapsterServer.h"
#include "toolkit/PMWin.h"

bool CChatPage::GetChannelList()
{
    AssertWindowThread("GetChannelList");
    windowHost.SetStatus(Searching);
    if (queryThreads.Start([this] { ChannelListThread(); }) < 0) {
        windowHost.SetStatus(Ready);
        return false;
    }
    return true;
}

// The page outlives this thread: its destructor waits for it.
void CChatPage::ChannelListThread()
{
    HAB anchor = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(anchor, 0);
    CNapsterServer& server = sessionHost.Server();
    PMContainerDetailCtrl& list = channelList;
    list.RemoveAllRecords();
    if (server.ListChannels()) {
        // Staged here, handed to the window in one call.
        PMRecordBatch batch(list);
        CChannelList& channels = server.Channels();
        for (int i = 0; i < channels.Count(); ++i) {
            const ChannelEntry* entry = channels.ItemAt(i);
            batch.columns[ChannelColName].text = entry->name;
            batch.columns[ChannelColUsers].value = static_cast<ULONG>(entry->userCount);
            batch.columns[ChannelColTopic].text = entry->topic;
            batch.Add(i);
        }
        list.AddRecords(batch);
    }
    // Posted, not sent: the thread ends without waiting for the window,
    // which settles the status when it gets to it.
    WinPostMsg(hwnd, WM_CHANNELLISTDONE, 0, 0);
    WinDestroyMsgQueue(hmq);
    WinTerminate(anchor);
}

void CChatPage::SetChannelUsers(const Estring& channel, int users)
{
    AssertWindowThread("SetChannelUsers");
    for (LONG key : channelList.ShownKeys()) {
        if (CompareNoCase(channelList.ShownText(key, ChannelColName), channel) != 0)
            continue;
        if (!channelList.GetRecord(key))
            return;
        channelList.columns[ChannelColUsers].value = static_cast<ULONG>(users < 0 ? 0 : users);
        channelList.UpdateRecord(key);
        return;
    }
}

void CChatPage::ChannelListDone()
{
    // A connection lost meanwhile has set Disconnected: keep that. This runs
    // on the main thread, as the connection-lost handling does, so the two
    // cannot interleave.
    if (windowHost.Status() == Searching)
        windowHost.SetStatus(Ready);
}
