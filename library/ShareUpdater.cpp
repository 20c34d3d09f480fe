// Following changes of the share directories while logged in.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "library/ShareUpdater.h"

#include <utility>

#include "foundation/Paths.h"
#include "library/ShareList.h"
#include "library/ShareWalkWindow.h"
#include "protocol/NapsterMessage.h"
#include "protocol/NapsterServer.h"

bool InShareDirectories(const Estring& path, const std::vector<Estring>& directories, bool recurse)
{
    for (const Estring& directory : directories) {
        Estring prefix = directory;
        if (prefix.Length() == 0 || prefix.CharAt(prefix.Length() - 1) != '\\')
            prefix += '\\';
        if (path.Length() <= prefix.Length() || CompareNoCase(path.Left(prefix.Length()), prefix) != 0)
            continue;
        if (recurse || path.Mid(prefix.Length()).Find('\\') < 0)
            return true;
    }
    return false;
}

std::vector<Estring> ShareDirectoryList(const Estring& typed)
{
    std::vector<Estring> list;
    Estring rest = typed.Trim();
    while (rest.Length() > 0) {
        int semicolon = rest.Find(';');
        Estring directory = (semicolon < 0 ? rest : rest.Left(semicolon)).Trim();
        rest = semicolon < 0 ? Estring() : rest.Mid(semicolon + 1);
        if (directory.Length() > 0 && MakeFullPath(directory) == 0)
            list.push_back(directory);
    }
    return list;
}

CShareUpdater::CShareUpdater(CNapsterServer& server, CShareWalkWindow& shareWindow, int settle)
    : session(server), window(shareWindow), settleMs(settle)
{
}

CShareUpdater::~CShareUpdater()
{
    {
        std::lock_guard<std::mutex> hold(guard);
        thread.RequestStop();
    }
    changed.notify_all();
    thread.Join();
}

std::vector<Estring> CShareUpdater::Unshare(const std::vector<Estring>& list, bool deep)
{
    return session.RemoveShared([&](const Estring& path) { return !InShareDirectories(path, list, deep); });
}

void CShareUpdater::Change(const Estring& typed, bool deep)
{
    if (!session.IsLoggedIn())
        return;
    // At once, on the caller's thread: from here on the upload server finds
    // none of these files in the shared list.
    std::vector<Estring> gone = Unshare(ShareDirectoryList(typed), deep);
    {
        std::lock_guard<std::mutex> hold(guard);
        directories = typed;
        recurse = deep;
        ++generation;
        for (Estring& path : gone)
            removed.push_back(std::move(path));
        if (!threadStarted)
            threadStarted = thread.Start([this] { Run(); }) > 0;
    }
    changed.notify_all();
}

bool CShareUpdater::Idle()
{
    std::lock_guard<std::mutex> hold(guard);
    return finished == generation && removed.empty();
}

void CShareUpdater::TellRemoved(const std::vector<Estring>& paths)
{
    if (paths.empty())
        return;
    for (const Estring& path : paths)
        session.Send(CNapsterMessage(MsgRemoveFile, path));
    int32_t count = window.SharedCount() - static_cast<int32_t>(paths.size());
    window.SetSharedCount(count < 0 ? 0 : count);
    window.SetSharedCell("Shared: " + FromInt(window.SharedCount()));
}

void CShareUpdater::Run()
{
    std::unique_lock<std::mutex> hold(guard);
    for (;;) {
        changed.wait(hold, [this] { return thread.StopRequested() || finished != generation || !removed.empty(); });
        if (thread.StopRequested())
            return;
        std::vector<Estring> gone = std::move(removed);
        removed.clear();
        hold.unlock();
        TellRemoved(gone);
        hold.lock();
        // Typing changes the text at every key: walk once it rests.
        uint64_t walked = generation;
        if (changed.wait_for(hold, std::chrono::milliseconds(settleMs),
                [&] { return thread.StopRequested() || generation != walked; }))
            continue;
        const Estring typed = directories;
        const bool deep = recurse;
        hold.unlock();
        auto stop = [&] {
            std::lock_guard<std::mutex> check(guard);
            return thread.StopRequested() || generation != walked || !session.IsLoggedIn();
        };
        // A file a walk of an older setting announced just as the setting
        // changed goes again here.
        std::vector<Estring> late = Unshare(ShareDirectoryList(typed), deep);
        TellRemoved(late);
        // A walk that a box or a newer change ended goes no further.
        for (const Estring& directory : ShareDirectoryList(typed))
            if (!AnnounceNewShares(session, window, deep, directory, stop))
                break;
        hold.lock();
        if (generation == walked)
            finished = walked;
    }
}
