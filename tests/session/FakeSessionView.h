// SPDX-License-Identifier: GPL-2.0-or-later
// A session view without windows: it keeps what the controller showed, and
// runs the controller's timers by hand.
#pragma once

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "app/host/StatusCodes.h"
#include "app/session/SessionView.h"
#include "app/settings/NickList.h"

namespace sessiontest {

class FakeSessionView : public CSessionView {
public:
    void SetStatus(uint8_t code) override { status = code; }
    uint8_t Status() const override { return status; }
    void SetStatusCell(int cell, const Estring& text) override { cells[cell] = text.Text(); }
    void ShowBox(const Estring& text, const char* caption, CSessionBox kind) override
    {
        boxes.push_back(std::string(caption) + ": " + text.Text());
        lastBoxKind = kind;
    }
    void StartTimer(CSessionTimer timer, int ms) override { timers[timer] = ms; }
    void StopTimer(CSessionTimer timer) override { timers.erase(timer); }
    bool Running(CSessionTimer timer) const { return timers.count(timer) > 0; }

    bool StartLogin(const Estring& account, const Estring& server) override
    {
        if (loginBusy)
            return false;
        logins.push_back(std::string(account.Text()) + "@" + server.Text());
        return true;
    }
    bool LoginRunning() const override { return loginBusy; }
    Estring LoginAccount() const override { return loginAccount.c_str(); }
    Estring ChosenAccount() const override { return chosenAccount.c_str(); }
    bool UploadServerMade() const override { return false; }

    void ChannelsLost(const Estring& line) override { channelLines.push_back(line.Text()); }
    void RejoinChannels() override { ++rejoins; }
    void ChannelNotice(const Estring& channel, const Estring& text) override
    {
        channelNotices.push_back(std::string(channel.Text()) + "|" + text.Text());
    }
    void JoinChannel(const Estring& channel) override { joined.push_back(channel.Text()); }
    void ShowIgnored(const CNickList& nicks) override { shownIgnored = nicks.Text().Text(); }
    bool NoteInChatWindow(const Estring& nick, const Estring& text) override
    {
        if (CompareNoCase(nick, openChat.c_str()) != 0)
            return false;
        chatNotes.push_back(text.Text());
        return true;
    }
    bool NoteInChannelWindow(const Estring& channel, const Estring& text) override
    {
        if (CompareNoCase(channel, openChannel.c_str()) != 0)
            return false;
        channelNotes.push_back(text.Text());
        return true;
    }
    void NoteInStatusBar(const Estring& text) override { statusNotes.push_back(text.Text()); }
    void PostWakeUp() override { ++wakeUps; }

    uint8_t status = Disconnected;
    std::map<int, std::string> cells;
    std::vector<std::string> boxes;
    CSessionBox lastBoxKind = CSessionBox::Error;
    std::map<CSessionTimer, int> timers;
    std::vector<std::string> logins;  // "account@server" per login started
    bool loginBusy = false;
    std::string loginAccount = "home";
    std::string chosenAccount = "home";
    std::vector<std::string> channelLines;
    int rejoins = 0;
    std::vector<std::string> channelNotices;
    std::vector<std::string> joined;
    std::string shownIgnored;
    std::string openChat;  // the nick whose chat window is open
    std::vector<std::string> chatNotes;
    std::string openChannel;  // the channel whose window is open
    std::vector<std::string> channelNotes;
    std::vector<std::string> statusNotes;
    std::atomic<int> wakeUps{0};
};

}  // namespace sessiontest
