// The session controller: what it owns, the server's messages and the lists.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/session/SessionController.h"

#include <chrono>

#include "app/settings/ProcessSettings.h"
#include "app/settings/ProfileStore.h"
#include "app/settings/SocialSettings.h"
#include "protocol/NapsterMessage.h"

CSessionController::CSessionController(CSessionView& sessionView, CProfileStore& profileStore,
    CSocialSettings& socialSettings, const CNapsterSettings& sessionSettings, CSessionOptions sessionOptions)
    : view(sessionView),
      profile(profileStore),
      social(socialSettings),
      options(sessionOptions),
      server(sessionSettings),
      transfers(server, transferSettings),
      reconnect(sessionOptions.stableSeconds),
      ignored(profileStore),
      pings(server, sessionView),
      notices(server, sessionView),
      live(server, transfers, sessionView, socialSettings)
{
    pings.SetWaitSeconds(options.pingWaitSeconds);
    transfers.Queue().SetOutcomeHook([this](const DownloadOutcome& outcome) { DownloadEnded(outcome); });
}

CSessionController::~CSessionController()
{
    closing = true;
    transfers.Queue().SetOutcomeHook(nullptr);
}

void CSessionController::ApplyProcessSettings()
{
    CProcessSettings& process = ProcessSettings();
    transferSettings.SetDownloadDirectory(process.DownloadDirectory().Text());
    CNapsterSettings& session = server.Settings();
    session.listenPort = process.ListenPort();
    session.firewalled = process.Firewalled();
    session.maxUploads = process.MaxUploads();
    session.shareMedia = social.shareMedia;
    transferSettings.maxDownloads = process.maxDownloads.load();
    transferSettings.maxDownloadsPerUser = process.maxDownloadsPerUser.load();
    transferSettings.maxUploadsPerUser = process.maxUploadsPerUser.load();
    transferSettings.retryLimit = process.retryLimit.load();
    transferSettings.retryPauseSeconds = process.retryPauseSeconds.load();
    transferSettings.uploadRateKBps = process.uploadRateKBps.load();
    transferSettings.downloadRateKBps = process.downloadRateKBps.load();
}

bool CSessionController::LoginRefused(const CSessionResult& login) const
{
    // The server said no to the login itself (wrong password, nick in
    // use...). Servers also refuse a nick that logs in again from the same
    // address within a few minutes ("too fast"); that one passes with time,
    // so a reconnect tries again after its next pause.
    return login.failure == SessionFailure::Refused;
}

bool CSessionController::HandleMessage(const CNapsterMessage& message)
{
    return ignored.FromIgnored(message) || notices.HandleMessage(message) || pings.HandleMessage(message)
           || HandleIgnoreMessage(message);
}

void CSessionController::TimerFired(CSessionTimer timer)
{
    switch (timer) {
    case CSessionTimer::Reconnect: ReconnectTick(); return;
    case CSessionTimer::Pings: pings.Tick(); return;
    case CSessionTimer::MoveServer: notices.MoveTick(); return;
    }
}

void CSessionController::DownloadEnded(const DownloadOutcome& outcome)
{
    if (closing)
        return;
    // One wake-up carries all that came before the window took them.
    if (outcomes.Append(outcome))
        view.PostWakeUp();
}

int64_t CSessionController::NowSeconds()
{
    using namespace std::chrono;
    return duration_cast<seconds>(steady_clock::now().time_since_epoch()).count();
}

// The ignore list and the per-account lists.

Estring CSessionController::ListAccount() const
{
    return reconnect.Account().Length() > 0 ? reconnect.Account() : view.ChosenAccount();
}

void CSessionController::ShowIgnored()
{
    view.ShowIgnored(ignored.Nicks());
    RefuseIgnoredUploads();
}

void CSessionController::RefuseIgnoredUploads()
{
    // The upload server runs on its own threads: it gets a copy.
    transfers.SetRefusedNicks(social.refuseIgnoredUploads ? ignored.Nicks().Entries() : std::vector<Estring>());
}

void CSessionController::LoadAccountLists()
{
    ignored.Load(ListAccount());
    ShowIgnored();
}

bool CSessionController::IgnoreNick(const Estring& nick)
{
    if (ignored.Follow(ListAccount()))
        ShowIgnored();
    if (!ignored.Add(nick))
        return false;
    ShowIgnored();
    if (server.IsLoggedIn())
        server.IgnoreUser(nick);
    return true;
}

bool CSessionController::UnignoreNick(const Estring& nick)
{
    if (ignored.Follow(ListAccount()))
        ShowIgnored();
    if (!ignored.Remove(nick))
        return false;
    ShowIgnored();
    if (server.IsLoggedIn())
        server.UnignoreUser(nick);
    return true;
}

void CSessionController::AccountRenamed(const Estring& oldName, const Estring& newName)
{
    ignored.AccountRenamed(oldName, newName);
    if (CompareNoCase(reconnect.Account(), oldName) == 0 && newName.Length() > 0)
        reconnect.Renamed(newName);
}

void CSessionController::JoinListedChannels()
{
    Estring rest = LoadAccountList(profile, ProfileAppJoinChannels, reconnect.Account());
    while (rest.Length() > 0) {
        Estring channel = NextField(rest);
        if (channel.Length() > 0)
            view.JoinChannel(channel);
    }
}

void CSessionController::RequestServerIgnoreList()
{
    // What the server lacks of ours is sent when its answer ends (320), and
    // its entries join ours. Asked once the shares are out, so as not to
    // hold up the announcements.
    ignored.ServerListStarts();
    server.RequestIgnoreList();
}

bool CSessionController::HandleIgnoreMessage(const CNapsterMessage& message)
{
    Estring rest = message.Payload();
    switch (message.Type()) {
    case MsgIgnoreEntry:
        if (ignored.ServerEntry(NextField(rest)))
            ShowIgnored();
        return true;
    case MsgIgnoreList:
        // The end of the server's list: ours that it lacks go to it.
        for (const Estring& nick : ignored.MissingOnServer())
            server.IgnoreUser(nick);
        return true;
    case MsgIgnoreUser:
    case MsgUnignoreUser:
    case MsgClearIgnore:
    case MsgNotIgnored:
    case MsgAlreadyIgnored: return true;  // the server's acknowledgements: our list says it already
    default: return false;
    }
}

bool CSessionController::PingNick(const Estring& nick, const CReplyPlace& place) { return pings.Ping(nick, place); }

void CSessionController::PasswordChanged(const Estring& account, const Estring& password)
{
    live.PasswordChanged(account, password, reconnect.Account());
}
