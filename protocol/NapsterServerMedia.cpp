// Sharing media files other than MP3, and learning whether the server takes them.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "protocol/NapsterServer.h"

#include <chrono>

#include "net/SocketErrorText.h"
#include "protocol/MediaType.h"

CNapsterServer::MediaStance CNapsterServer::MediaSharing() const
{
    std::lock_guard<std::mutex> hold(stateGuard);
    return mediaStance;
}

CSessionResult CNapsterServer::ShareMedia(const Estring& path, const Estring& payload, const Estring& listing)
{
    auto refused = [] {
        return CSessionResult(SessionFailure::Refused, "The server takes no media files other than MP3");
    };
    bool ask = false;
    {
        std::lock_guard<std::mutex> hold(stateGuard);
        if (mediaStance == MediaStance::Refused)
            return refused();
        if (mediaStance == MediaStance::Unknown) {
            mediaStance = MediaStance::Asking;
            ask = true;
        }
    }
    int sent = Send(CNapsterMessage(MsgShareFile, payload));
    if (sent == 0 && ask)
        sent = Send(CNapsterMessage(MsgStats, Estring()));
    if (sent != 0) {
        std::lock_guard<std::mutex> hold(stateGuard);
        if (ask && mediaStance == MediaStance::Asking)
            mediaStance = MediaStance::Unknown;
        return CSessionResult(SessionFailure::SendFailed, SocketErrorText(sent));
    }
    {
        std::unique_lock<std::mutex> hold(stateGuard);
        // Another walk may be asking: every sender waits for the verdict.
        const bool answered = mediaVerdict.wait_for(hold, std::chrono::milliseconds(settings.mediaVerdictMilliseconds),
            [this] { return mediaStance != MediaStance::Asking || !connected; });
        if (mediaStance == MediaStance::Asking && !connected) {
            // The connection went before the answer: the next login asks again.
            mediaStance = MediaStance::Unknown;
            return CSessionResult(SessionFailure::ConnectionLost, SocketErrorText(SocketConnectionClosed));
        }
        // No answer in time: a slow server, taken to take them.
        if (!answered && mediaStance == MediaStance::Asking)
            mediaStance = MediaStance::Taken;
        if (mediaStance == MediaStance::Refused)
            return refused();
    }
    AddShared(path, listing);
    return {};
}

void CNapsterServer::NoteMediaRefused()
{
    bool first = false;
    {
        std::lock_guard<std::mutex> hold(stateGuard);
        first = mediaStance != MediaStance::Refused;
        mediaStance = MediaStance::Refused;
    }
    mediaVerdict.notify_all();
    if (!first)
        return;
    // Taken for granted before the refusal came: no upload of them now.
    RemoveShared([](const Estring& path) { return MediaContentType(path) != nullptr; });
    serverLog.Add("This server takes no media files other than MP3: only MP3 files are shared");
}

void CNapsterServer::NoteMediaStats()
{
    {
        std::lock_guard<std::mutex> hold(stateGuard);
        if (mediaStance != MediaStance::Asking)
            return;
        mediaStance = MediaStance::Taken;
    }
    mediaVerdict.notify_all();
}
