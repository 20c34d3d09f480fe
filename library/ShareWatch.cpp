// Following the share directories' files while logged in.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "library/ShareWatch.h"

#include <dirent.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <utility>

#include "foundation/Clock.h"
#include "foundation/Paths.h"
#include "library/MediaAnnounce.h"
#include "library/ShareAnnounce.h"
#include "library/ShareUpdater.h"
#include "library/ShareWalkWindow.h"
#include "library/ShareableFile.h"
#include "protocol/MediaType.h"
#include "protocol/NapsterMessage.h"
#include "protocol/NapsterServer.h"

namespace {

// Name lookups and the log need more than the default worker stack.
constexpr unsigned WatchStack = 256 * 1024;

std::string Prefix(const std::string& directory)
{
    return !directory.empty() && directory.back() == '\\' ? directory : directory + '\\';
}

// A path directly in the directory whose prefix is given.
bool DirectlyIn(const std::string& path, const std::string& prefix)
{
    return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0
           && path.find('\\', prefix.size()) == std::string::npos;
}

bool Below(const std::string& path, const std::string& prefix)
{
    return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0;
}

Estring Posix(const std::string& path)
{
    Estring posix = DrivePathToPosix(path.c_str());
    return posix.Length() ? posix : Estring(path.c_str());
}

// The directory as the watch keeps it: canonical, without a closing "\"
// unless it is the drive's root.
std::string Canonical(Estring path)
{
    if (MakeFullPath(path) != 0)
        return std::string();
    std::string text = path.Text();
    while (text.size() > 3 && text.back() == '\\')
        text.pop_back();
    return text;
}

}  // namespace

CShareWatch::CShareWatch(CNapsterServer& server, CShareWalkWindow& shareWindow, CShareWatchSource& watcher, int settle,
    int maxDirs)
    : session(server), window(shareWindow), source(watcher), settleMs(settle), maxDirectories(maxDirs)
{
}

CShareWatch::~CShareWatch()
{
    {
        std::lock_guard<std::mutex> hold(guard);
        thread.RequestStop();
    }
    changed.notify_all();
    thread.Join();
}

void CShareWatch::Start(const Estring& typed, bool deep, bool afterRest)
{
    if (!session.IsLoggedIn()) {
        Stop();
        return;
    }
    {
        std::lock_guard<std::mutex> hold(guard);
        askedDirectories = typed;
        askedRecurse = deep;
        startAsked = true;
        startAfterRest = afterRest;
        ++startGeneration;
        stopAsked = false;
        dirty.clear();
        if (!threadStarted)
            threadStarted = thread.Start([this] { Run(); }, WatchStack) > 0;
    }
    changed.notify_all();
}

void CShareWatch::Stop()
{
    {
        std::lock_guard<std::mutex> hold(guard);
        if (!threadStarted)
            return;
        stopAsked = true;
        startAsked = false;
        dirty.clear();
    }
    changed.notify_all();
}

void CShareWatch::Rescan()
{
    {
        std::lock_guard<std::mutex> hold(guard);
        if (!threadStarted)
            return;
        rescanAsked = true;
    }
    changed.notify_all();
}

void CShareWatch::DirectoryChanged(const Estring& posixDirectory)
{
    std::string directory = Canonical(PosixToDrivePath(posixDirectory.Text()));
    if (directory.empty())
        return;
    {
        std::lock_guard<std::mutex> hold(guard);
        if (!threadStarted)
            return;
        dirty.insert(std::move(directory));
    }
    changed.notify_all();
}

bool CShareWatch::Idle()
{
    std::lock_guard<std::mutex> hold(guard);
    return !startAsked && !stopAsked && !rescanAsked && dirty.empty() && !working && restingCount == 0;
}

int CShareWatch::WatchedCount()
{
    std::lock_guard<std::mutex> hold(guard);
    return watchedCount;
}

void CShareWatch::Run()
{
    const int tick = settleMs / 4 > 10 ? settleMs / 4 : 10;
    std::unique_lock<std::mutex> hold(guard);
    for (;;) {
        auto asked = [this] {
            return thread.StopRequested() || startAsked || stopAsked || rescanAsked || !dirty.empty();
        };
        if (resting.empty() && recheck.empty())
            changed.wait(hold, asked);
        else
            changed.wait_for(hold, std::chrono::milliseconds(tick), asked);
        if (thread.StopRequested())
            return;
        if (startAsked && startAfterRest) {
            // Typing changes the setting at every key: start once it rests.
            const uint64_t seen = startGeneration;
            if (changed.wait_for(hold, std::chrono::milliseconds(settleMs),
                    [&] { return thread.StopRequested() || stopAsked || startGeneration != seen; }))
                continue;
            startAfterRest = false;
        }
        const bool doStop = stopAsked, doStart = startAsked, doRescan = rescanAsked;
        const Estring typed = askedDirectories;
        const bool deep = askedRecurse;
        std::set<std::string> changedDirectories;
        changedDirectories.swap(dirty);
        startAsked = stopAsked = rescanAsked = false;
        working = true;
        hold.unlock();

        if (doStop)
            Clear();
        if (doStart)
            Begin(typed, deep);
        if (!session.IsLoggedIn()) {
            Clear();
        } else {
            if (doRescan)
                RescanAll();
            for (const std::string& directory : changedDirectories)
                if (directories.count(directory))
                    Scan(directory, false);
            Recheck(doStart);
            Settle();
        }
        Flush();

        hold.lock();
        working = false;
        restingCount = resting.size() + recheck.size();
        watchedCount = handed;
    }
}

void CShareWatch::Clear()
{
    for (const auto& entry : directories)
        toUnwatch.push_back(Posix(entry.first));
    directories.clear();
    identities.clear();
    files.clear();
    resting.clear();
    recheck.clear();
    justWatched.clear();
    roots.clear();
    handed = 0;
    boundNoted = false;
}

void CShareWatch::Begin(const Estring& typed, bool deep)
{
    Clear();
    recurse = deep;
    for (const Estring& directory : ShareDirectoryList(typed)) {
        std::string root = Canonical(directory);
        if (root.empty())
            continue;
        roots.push_back(root);
        if (!directories.count(root))
            AddDirectory(root, true);
    }
}

void CShareWatch::RescanAll()
{
    const uint32_t now = MilliSeconds();
    // What could not be announced is tried again at once.
    for (const auto& [path, state] : files) {
        const std::string name = path.substr(path.rfind('\\') + 1);
        if (ShareableFile(name.c_str(), state.size) == ShareVerdict::Share && !session.IsShared(path.c_str()))
            resting[path] = Resting{state, now - static_cast<uint32_t>(settleMs)};
    }
    for (const std::string& root : roots)
        if (!directories.count(root))
            AddDirectory(root, false);
    std::vector<std::string> known;
    for (const auto& entry : directories)
        known.push_back(entry.first);
    for (const std::string& directory : known)
        if (directories.count(directory))
            Scan(directory, false);
}

void CShareWatch::AddDirectory(const std::string& first, bool known)
{
    // A list, not recursion: the tree may be deep and the stack is small.
    std::vector<std::string> waiting = {first};
    while (!waiting.empty()) {
        std::string directory = std::move(waiting.back());
        waiting.pop_back();
        if (handed >= maxDirectories) {
            // Beyond the bound nothing is looked at: a share directory of
            // "/" would otherwise have the whole disk listed.
            if (!boundNoted) {
                boundNoted = true;
                session.ServerLog().Add("Only " + FromInt(maxDirectories)
                                        + " folders of the shares are watched for changes; files in the others "
                                          "are shared at login");
            }
            continue;
        }
        struct stat info {};
        if (stat(Posix(directory).Text(), &info) != 0 || !S_ISDIR(info.st_mode))
            continue;
        // A link back to a directory already watched would never end.
        if (!identities.insert({info.st_dev, info.st_ino}).second)
            continue;
        ++handed;
        toWatch.push_back(Posix(directory));
        justWatched.push_back(directory);
        directories[directory] = Directory{info.st_dev, info.st_ino};
        Scan(directory, known, &waiting);
    }
}

void CShareWatch::Scan(const std::string& directory, bool known, std::vector<std::string>* newDirectories)
{
    DIR* listing = opendir(Posix(directory).Text());
    if (!listing) {
        DropDirectory(directory);
        return;
    }
    const std::string prefix = Prefix(directory);
    const uint32_t now = MilliSeconds();
    std::set<std::string> seenFiles, seenDirectories;
    std::vector<std::string> added;
    while (const dirent* entry = readdir(listing)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        struct stat info {};
        if (fstatat(dirfd(listing), name, &info, 0) != 0)
            continue;
        std::string path = prefix + name;
        if (S_ISDIR(info.st_mode)) {
            // As the walk: hidden directories are passed over.
            if (!recurse || name[0] == '.')
                continue;
            seenDirectories.insert(path);
            if (!directories.count(path))
                added.push_back(path);
        } else if (S_ISREG(info.st_mode)) {
            const FileState state{static_cast<uint64_t>(info.st_size),
                static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
            seenFiles.insert(path);
            auto file = files.find(path);
            if (file != files.end() && !(file->second != state))
                continue;
            if (known) {
                files[path] = state;
                continue;
            }
            auto rest = resting.find(path);
            if (rest == resting.end() || rest->second.state != state)
                resting[path] = Resting{state, now};
        }
    }
    closedir(listing);

    std::vector<std::string> gone;
    for (auto file = files.lower_bound(prefix); file != files.end() && Below(file->first, prefix); ++file)
        if (DirectlyIn(file->first, prefix) && !seenFiles.count(file->first))
            gone.push_back(file->first);
    for (auto rest = resting.lower_bound(prefix); rest != resting.end() && Below(rest->first, prefix);)
        rest = DirectlyIn(rest->first, prefix) && !seenFiles.count(rest->first) ? resting.erase(rest) : ++rest;
    for (const std::string& path : gone)
        Vanished(path);

    std::vector<std::string> goneDirectories;
    for (auto sub = directories.lower_bound(prefix); sub != directories.end() && Below(sub->first, prefix); ++sub)
        if (DirectlyIn(sub->first, prefix) && !seenDirectories.count(sub->first))
            goneDirectories.push_back(sub->first);
    for (const std::string& sub : goneDirectories)
        DropDirectory(sub);

    for (std::string& path : added) {
        if (newDirectories)
            newDirectories->push_back(std::move(path));
        else
            AddDirectory(path, known);
    }
}

void CShareWatch::Recheck(bool started)
{
    const uint32_t now = MilliSeconds();
    // What was listed before the watcher held the directory: a file that
    // came in between would give no notice, so the directory is listed
    // again once the watcher surely has it.
    if (!started && !recheck.empty() && now - recheckSince >= static_cast<uint32_t>(settleMs / 4)) {
        std::vector<std::string> again;
        again.swap(recheck);
        for (const std::string& directory : again)
            if (directories.count(directory))
                Scan(directory, false);
    }
    if (!justWatched.empty()) {
        if (recheck.empty())
            recheckSince = now;
        for (std::string& directory : justWatched)
            recheck.push_back(std::move(directory));
        justWatched.clear();
    }
}

void CShareWatch::DropDirectory(const std::string& directory)
{
    const std::string prefix = Prefix(directory);
    std::vector<std::string> dropped;
    for (auto sub = directories.lower_bound(directory); sub != directories.end(); ++sub) {
        if (sub->first != directory && !Below(sub->first, prefix))
            break;
        dropped.push_back(sub->first);
    }
    for (const std::string& sub : dropped) {
        const Directory& entry = directories[sub];
        toUnwatch.push_back(Posix(sub));
        --handed;
        identities.erase({entry.device, entry.inode});
        directories.erase(sub);
    }
    std::vector<std::string> gone;
    for (auto file = files.lower_bound(prefix); file != files.end() && Below(file->first, prefix); ++file)
        gone.push_back(file->first);
    for (auto rest = resting.lower_bound(prefix); rest != resting.end() && Below(rest->first, prefix);)
        rest = resting.erase(rest);
    for (const std::string& path : gone)
        Vanished(path);
}

void CShareWatch::Vanished(const std::string& path)
{
    files.erase(path);
    resting.erase(path);
    Withdraw(path);
}

void CShareWatch::Settle()
{
    const uint32_t now = MilliSeconds();
    std::vector<std::pair<std::string, FileState>> rested;
    for (auto rest = resting.begin(); rest != resting.end();) {
        struct stat info {};
        if (stat(Posix(rest->first).Text(), &info) != 0 || !S_ISREG(info.st_mode)) {
            // Gone again: the directory's change says what to do.
            rest = resting.erase(rest);
            continue;
        }
        const FileState state{static_cast<uint64_t>(info.st_size),
            static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
        if (state != rest->second.state) {
            rest->second = Resting{state, now};
            ++rest;
        } else if (now - rest->second.since < static_cast<uint32_t>(settleMs)) {
            ++rest;
        } else {
            rested.emplace_back(rest->first, state);
            rest = resting.erase(rest);
        }
    }
    for (const auto& [path, state] : rested)
        Rested(path, state);
}

void CShareWatch::Rested(const std::string& path, const FileState& state)
{
    files[path] = state;
    // A changed file is withdrawn first: its signature and size are new.
    if (session.IsShared(path.c_str()))
        Withdraw(path);
    const size_t slash = path.rfind('\\');
    const std::string name = path.substr(slash + 1);
    switch (ShareableFile(name.c_str(), state.size)) {
    case ShareVerdict::Share: Announce(path); break;
    case ShareVerdict::TooSmall: session.ServerLog().Add(TooSmallNote(1, Posix(path.substr(0, slash)))); break;
    case ShareVerdict::Other:
        if (session.Settings().shareMedia && MediaContentType(name.c_str()) != nullptr)
            AnnounceMedia(path);
        break;
    }
}

void CShareWatch::AnnounceMedia(const std::string& path)
{
    Estring full = path.c_str();
    Estring error;
    bool refused = false;
    if (AddMediaFile(session, full, error, refused)) {
        window.SetSharedCount(window.SharedCount() + 1);
        countChanged = true;
    } else if (!refused) {
        // A server that takes no media files has been told nothing more.
        session.ServerLog().Add("Not shared: " + Posix(path) + ": " + error);
    }
}

void CShareWatch::Announce(const std::string& path)
{
    Estring full = path.c_str();
    Estring error;
    if (AddFile(session, full, error)) {
        window.SetSharedCount(window.SharedCount() + 1);
        countChanged = true;
    } else {
        session.ServerLog().Add("Not shared: " + Posix(path) + ": " + error);
    }
}

void CShareWatch::Withdraw(const std::string& path)
{
    const std::vector<Estring> removed =
        session.RemoveShared([&](const Estring& shared) { return std::strcmp(shared.Text(), path.c_str()) == 0; });
    if (removed.empty())
        return;
    session.Send(CNapsterMessage(MsgRemoveFile, Estring(path.c_str())));
    const int32_t count = window.SharedCount() - 1;
    window.SetSharedCount(count < 0 ? 0 : count);
    countChanged = true;
}

void CShareWatch::Flush()
{
    if (!toUnwatch.empty())
        source.Unwatch(std::exchange(toUnwatch, {}));
    if (!toWatch.empty())
        source.Watch(std::exchange(toWatch, {}));
    if (countChanged) {
        countChanged = false;
        window.SetSharedCell("Shared: " + FromInt(window.SharedCount()));
    }
}
